#pragma once
// A button inside a scrolling list that tells a press from a scroll: a press held for `delay`
// seconds without the list moving counts as a press (and as the start of a drag of the
// button); a drag that starts before that belongs to the list.
#include <functional>

#include "engine/reflect.h"
#include "engine/routine.h"
#include "engine/ui/event_data.h"
#include "engine/ui/selectable.h"
#include "engine/ui/ui_event.h"

namespace Moonfern::Tools {

class ButtonRepeatable : public engine::ui::Button,
                         public engine::ui::IInitializePotentialDragHandler,
                         public engine::ui::IBeginDragHandler,
                         public engine::ui::IDragHandler,
                         public engine::ui::IEndDragHandler {
    WW_TYPE(ButtonRepeatable)
public:
    using PointerEventData = engine::ui::PointerEventData;

    // Content wires calls to these as to a button's onClick ("onPointerDown": [...]); they run
    // before the code listeners. A press held for `delay` raises onPointerDown then
    // onBeginDrag.
    engine::ui::UiEvent<> onPointerDown;
    engine::ui::UiEvent<> onPointerUp;
    engine::ui::UiEvent<> onPointerExit;
    bool hoverIsPress = false;
    bool unhoverIsRelease = false;
    int PointerID = 0;
    // The enclosing drag handler (a scroll view), found on the first frame.
    engine::Ref<engine::Component> container;
    engine::ui::UiEvent<> onBeginDrag;
    // When set and true for a drag, the drag moves the button instead of the list.
    std::function<bool(const PointerEventData&)> isMoveDrag;
    // Seconds a press must be held; below 0 the press counts at once.
    float delay = 0.1f;
    bool pressed = false;
    bool timerDone = false;
    engine::RoutineHandle lastTimer;
    bool dragContainer = false;
    bool buttonDrag = false;

    void visit(engine::Visitor& v) override;
    void start() override;

    void OnPointerDown(PointerEventData& eventData) override;
    void OnPointerUp(PointerEventData& eventData) override;
    void OnPointerEnter(PointerEventData& eventData) override;
    void OnPointerExit(PointerEventData& eventData) override;
    void OnPointerClick(PointerEventData& eventData) override;
    void OnInitializePotentialDrag(PointerEventData& eventData) override;
    void OnBeginDrag(PointerEventData& eventData) override;
    void OnDrag(PointerEventData& eventData) override;
    void OnEndDrag(PointerEventData& eventData) override;

    // Whether the list is being dragged, through this button or directly.
    bool ContainerDragged() const;

private:
    template <class H>
    H* ContainerHandler() const;
    engine::Routine HoldTimer(float seconds);
};

}  // namespace Moonfern::Tools
