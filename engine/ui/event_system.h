#pragma once
// The UI's pointer hub: which event system is current, what is under a screen point, and
// the dispatch of pointer events to the handlers of engine/ui/event_data.h.
//
// Dispatch runs once a frame in the Input phase, after the input update, while an event
// system is current. For every finger and every mouse button (ids in event_data.h):
//   - press: the pointer enters what it is over (touches only; the mouse enters by hovering),
//     the nearest pointer-down handler up from the top-most hit takes the press (or, without
//     one, the nearest click handler), and the nearest drag handler is remembered (it hears
//     OnInitializePotentialDrag at once);
//   - move: once the pointer is pixelDragThreshold pixels from where it was pressed, the drag
//     handler hears OnBeginDrag and then OnDrag each frame it moves; when that is not the
//     object that took the press, the press is given up (OnPointerUp, no click);
//   - release: OnPointerUp to the pressed object, OnPointerClick when the release is over
//     the same click handler and nothing above it says not interactable, OnEndDrag to a
//     dragged handler; a touch then exits what it was over. A cancelled touch gives no click.
//   - the mouse (once it has moved or been pressed) enters and exits what it hovers.
// Enter and exit go to each object from the one hit up to the first parent that both the old
// and the new object share. When the last event system is switched off, pointers that are
// down are let go (up, end of drag, exit; no click) and nothing more is sent until one is on.
#include <vector>

#include "engine/gameobject.h"
#include "engine/math.h"
#include "engine/reflect.h"
#include "engine/ui/event_data.h"
#include "engine/ui/raycaster.h"

namespace engine::ui {

// Every UI raycast target under `screenPoint` (pixels from the bottom-left), top-most first:
// enabled graphics whose hit test accepts the point, under an enabled root canvas that takes
// pointer input, with no canvas group above that does not block raycasts.
std::vector<RaycastResult> raycastAll(Vec2 screenPoint);

// Component "Engine.UI.EventSystem".
class EventSystem final : public Component {
    WW_TYPE(EventSystem)
public:
    void visit(Visitor& v) override;
    void onEnable() override;
    void onDisable() override;
    bool wantsUpdate() const override { return false; }

    // Pixels a pressed pointer must move before a drag begins.
    int pixelDragThreshold = 10;

    // The most recently enabled event system that is still enabled, or null.
    static EventSystem* current();
    // True when the top-most hit of all raycasters at the point is UI.
    bool isPointerOverUI(Vec2 screenPoint) const;
    // The same at the pointer's current place: a finger id that is down, or -1..-3 for the
    // mouse. False for a finger that is not down.
    bool isPointerOverUI(int pointerId) const;
    // Every raycaster's hits, top-most first.
    std::vector<RaycastResult> raycastAll(Vec2 screenPoint) const { return raycastEverything(screenPoint); }
    // The pointer's state as the last dispatch left it, or null when it is unknown.
    static const PointerEventData* pointerData(int pointerId);
};

namespace detail {
// One frame's dispatch, as the Input hook runs it (tests may call it after input::update).
void processPointers();
// Lets every pointer go without a click and forgets them (the last event system went off).
void releaseAllPointers();
}  // namespace detail

}  // namespace engine::ui
