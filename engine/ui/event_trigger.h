#pragma once
// Component "Engine.UI.EventTrigger": lets content bind pointer events on its object to named
// operations of other objects' components, the same operations that animation events name
// (engine/anim/animation_event.h). A click on a button can so start a transition, a drag on a
// carousel's area can move it, without code for each wiring.
#include <string>
#include <vector>

#include "engine/anim/animation_event.h"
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
    // One named operation to run on the components of `target`.
    struct Call {
        Ref<GameObject> target;
        std::string function;
        std::string stringParameter;
        float floatParameter = 0;
        int intParameter = 0;
        void visit(Visitor& v);
    };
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
