/*
 * Makes a button work inside a draggable container such as a scrolling list, telling a held press
 * from a drag. A press starts HoldTimer, which reports it once the delay has passed without a drag
 * or a release. A drag that begins earlier goes to the container through OnBeginDrag, OnDrag and
 * OnEndDrag, unless isMoveDrag claims it for the button. The flags pressed, timerDone, buttonDrag
 * and dragContainer carry this decision between the handlers.
 */
#include "toolkit/controllers/button_repeatable.h"

#include "engine/time.h"
#include "engine/ui/scroll_rect.h"

namespace Moonfern::Tools {

WW_REGISTER(ButtonRepeatable, "Moonfern.Tools.ButtonRepeatable", engine::ui::Button)

using engine::ui::PointerEventData;

void ButtonRepeatable::visit(engine::Visitor& v) {
    Button::visit(v);
    WW_FIELD(v, onPointerDown);
    WW_FIELD(v, onPointerUp);
    WW_FIELD(v, onPointerExit);
    WW_FIELD(v, hoverIsPress);
    WW_FIELD(v, unhoverIsRelease);
    WW_FIELD(v, onBeginDrag);
    WW_FIELD(v, delay);
}

void ButtonRepeatable::start() {
    Button::start();
    engine::GameObject* parent = gameObject()->parent();
    // The search starts at the parent, because the button handles drags itself and would otherwise
    // be found first.
    auto* handler = parent ? engine::ui::findHandlerUpward<engine::ui::IDragHandler>(parent) : nullptr;
    container = dynamic_cast<engine::Component*>(handler);
}

template <class H>
H* ButtonRepeatable::ContainerHandler() const {
    engine::Component* c = container.get();
    // A container that is switched off gets no events; neither does one that lacks the interface
    // asked for.
    if (!c || !c->isActiveAndEnabled()) return nullptr;
    return dynamic_cast<H*>(c);
}

bool ButtonRepeatable::ContainerDragged() const {
    if (dragContainer) return true;
    // The list may also be dragged without this button's part in it, which the list's own state
    // shows.
    auto* scroll = dynamic_cast<engine::ui::ScrollRect*>(container.get());
    return scroll && scroll->isDragging();
}

engine::Routine ButtonRepeatable::HoldTimer(float seconds) {
    const double start = engine::Time::time;
    co_await engine::WaitWhile{[start, seconds] { return engine::Time::time - start < seconds; }};
    // Checked after the wait, since a drag or a release during it means the press was no hold.
    if (buttonDrag || ContainerDragged() || !pressed) co_return;
    // From here on OnBeginDrag ignores the press, so a held button does not start scrolling the
    // list.
    timerDone = true;
    onPointerDown.invokeFrom(this);
    onBeginDrag.invokeFrom(this);
    buttonDrag = false;
    dragContainer = false;
}

void ButtonRepeatable::OnPointerDown(PointerEventData& e) {
    if (!isInteractable()) return;
    PointerID = e.pointerId;
    pressed = true;
    timerDone = false;
    Button::OnPointerDown(e);
    // Without a container there is no drag to tell apart, and a negative delay switches the
    // waiting off; both report the press at once.
    if (container && delay >= 0) {
        // With a delay of 0.5, a press at 0, a release at 0.2 and a new press at 0.4, the first
        // timer would report a hold at 0.5, after only 0.1 seconds.
        if (lastTimer.valid()) stopCoroutine(lastTimer);
        lastTimer = startCoroutine(HoldTimer(delay));
    } else {
        onPointerDown.invokeFrom(this);
    }
}

void ButtonRepeatable::OnPointerUp(PointerEventData& e) {
    if (!isInteractable()) return;
    Button::OnPointerUp(e);
    // Raised even if the hold was never reported, so listeners may get an up without a down.
    onPointerUp.invokeFrom(this);
    pressed = false;
}

void ButtonRepeatable::OnPointerEnter(PointerEventData& e) {
    // While the list is dragged, buttons passing under the pointer must not react, above all not
    // press themselves through hoverIsPress.
    if (!isInteractable() || ContainerDragged()) return;
    Button::OnPointerEnter(e);
    if (hoverIsPress) OnPointerDown(e);
}

void ButtonRepeatable::OnPointerExit(PointerEventData& e) {
    if (!isInteractable() || ContainerDragged()) return;
    Button::OnPointerExit(e);
    onPointerExit.invokeFrom(this);
    if (unhoverIsRelease) OnPointerUp(e);
}

void ButtonRepeatable::OnPointerClick(PointerEventData& e) {
    if (!isInteractable() || ContainerDragged()) return;
    Button::OnPointerClick(e);
}

void ButtonRepeatable::OnInitializePotentialDrag(PointerEventData& e) {
    // The list hears of the press as if it had been pressed itself (it stops its inertia).
    if (auto* h = ContainerHandler<engine::ui::IInitializePotentialDragHandler>()) h->OnInitializePotentialDrag(e);
}

void ButtonRepeatable::OnBeginDrag(PointerEventData& e) {
    if (!isInteractable() || timerDone) return;
    if (isMoveDrag && isMoveDrag(e)) {
        // Also makes a running HoldTimer give up. dragContainer stays false, so OnDrag and
        // OnEndDrag pass nothing on to the container.
        buttonDrag = true;
        PointerID = e.pointerId;
        onBeginDrag.invokeFrom(this);
        return;
    }
    // Set even if no container takes the drag: the gesture then still does not count as a hold or
    // a click.
    dragContainer = true;
    if (auto* h = ContainerHandler<engine::ui::IBeginDragHandler>()) h->OnBeginDrag(e);
}

void ButtonRepeatable::OnDrag(PointerEventData& e) {
    if (!isInteractable() || !dragContainer) return;
    if (auto* h = ContainerHandler<engine::ui::IDragHandler>()) h->OnDrag(e);
}

void ButtonRepeatable::OnEndDrag(PointerEventData& e) {
    if (!isInteractable()) return;
    // The container is told before the flag is cleared, and only if the drag was its own, so it
    // gets an end for the begin it was sent.
    if (dragContainer)
        if (auto* h = ContainerHandler<engine::ui::IEndDragHandler>()) h->OnEndDrag(e);
    buttonDrag = false;
    dragContainer = false;
}

}  // namespace Moonfern::Tools
