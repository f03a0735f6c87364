/*
 * Forwards scroll gestures to events and lets outside code cut a drag short through shouldDrag.
 * The handlers share dragging: it is set when a drag begins, cleared when one ends, and gates the
 * enter and exit events.
 */
#include "toolkit/layout/custom_scroller.h"

namespace Moonfern::Tools {

WW_REGISTER(CustomScroller, "Moonfern.Tools.CustomScroller", engine::ui::ScrollRect)

void CustomScroller::OnBeginDrag(PointerEventData& e) {
    ScrollRect::OnBeginDrag(e);
    onDragBegin.invoke(e);
    dragging = true;
}

void CustomScroller::OnDrag(PointerEventData& e) {
    if (shouldDrag) {
        ScrollRect::OnDrag(e);
        onDrag.invoke(e);
    } else if (dragging) {
        OnEndDrag(e);
        StopMovement();
    }
}

void CustomScroller::OnEndDrag(PointerEventData& e) {
    // Must be read before dragging is cleared. An end forced by OnDrag arrives with dragging still
    // true and leaves shouldDrag false; a later end finds it false and allows drags again.
    if (!dragging) shouldDrag = true;
    dragging = false;
    ScrollRect::OnEndDrag(e);
    onDragEnd.invoke(e);
}

void CustomScroller::OnPointerEnter(PointerEventData& e) {
    if (dragging) onEnter.invoke(e);
}

void CustomScroller::OnPointerExit(PointerEventData& e) {
    if (dragging) onExit.invoke(e);
}

void CustomScroller::OnPointerDown(PointerEventData& e) { onPointerDown.invoke(e); }
void CustomScroller::OnPointerUp(PointerEventData& e) { onPointerUp.invoke(e); }

}  // namespace Moonfern::Tools
