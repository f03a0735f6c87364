#pragma once
// Component "Engine.UI.EventTrigger": lets content bind pointer events on its object to named
// operations of other objects, the same calls that UI events and clip events make
// (engine/content_call.h). A press on a picture can so start a transition, a drag on a
// carousel's area can move it, without code for each wiring:
//   "triggers": [{"eventID": "PointerDown", "callback": [{"target": "Story/Tree", "function": "Shake"}]}]
#include <string>
#include <vector>

#include "engine/content_call.h"
#include "engine/gameobject.h"
#include "engine/reflect.h"
#include "engine/ui/event_data.h"

namespace engine::ui {

enum class EventTriggerType {
    PointerEnter = 0, PointerExit = 1, PointerDown = 2, PointerUp = 3, PointerClick = 4,
    Drag = 5, BeginDrag = 13, EndDrag = 14,
};

class EventTrigger final : public Component,
                           public IPointerEnterHandler, public IPointerExitHandler,
                           public IPointerDownHandler, public IPointerUpHandler,
                           public IPointerClickHandler, public IBeginDragHandler,
                           public IDragHandler, public IEndDragHandler {
    WW_TYPE(EventTrigger)
public:
    using Call = ContentCall;
    struct Entry {
        EventTriggerType eventID = EventTriggerType::PointerClick;
        std::vector<Call> callback;
        void visit(Visitor& v);
    };

    void visit(Visitor& v) override;
    bool wantsUpdate() const override { return false; }

    void OnPointerEnter(PointerEventData& e) override { fire(EventTriggerType::PointerEnter, e); }
    void OnPointerExit(PointerEventData& e) override { fire(EventTriggerType::PointerExit, e); }
    void OnPointerDown(PointerEventData& e) override { fire(EventTriggerType::PointerDown, e); }
    void OnPointerUp(PointerEventData& e) override { fire(EventTriggerType::PointerUp, e); }
    void OnPointerClick(PointerEventData& e) override { fire(EventTriggerType::PointerClick, e); }
    void OnBeginDrag(PointerEventData& e) override { fire(EventTriggerType::BeginDrag, e); }
    void OnDrag(PointerEventData& e) override { fire(EventTriggerType::Drag, e); }
    void OnEndDrag(PointerEventData& e) override { fire(EventTriggerType::EndDrag, e); }

    std::vector<Entry> triggers;

private:
    void fire(EventTriggerType type, PointerEventData& e);
};

}  // namespace engine::ui

WW_ENUM(engine::ui::EventTriggerType, {"PointerEnter", 0}, {"PointerExit", 1}, {"PointerDown", 2}, {"PointerUp", 3},
        {"PointerClick", 4}, {"Drag", 5}, {"BeginDrag", 13}, {"EndDrag", 14})
