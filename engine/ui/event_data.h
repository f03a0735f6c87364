#pragma once
// Pointer events: what one pointer did this frame, the handler interfaces that components
// implement to hear about it, and the helpers that find a handler up the hierarchy.
//
// Pointer ids: fingers are 0, 1, ... (the input's finger ids); the mouse buttons left,
// right and middle are -1, -2 and -3.
#include <string>
#include <vector>

#include "engine/gameobject.h"
#include "engine/log.h"
#include "engine/math.h"

namespace engine {
class Camera;
}

namespace engine::ui {

class Graphic;
class Canvas;
class BaseRaycaster;

// One thing under a screen point, as a raycaster found it.
struct RaycastResult {
    GameObject* object = nullptr;
    Graphic* graphic = nullptr;     // for UI hits
    bool interactable = true;       // false when a canvas group above says so
    BaseRaycaster* module = nullptr;  // null for a canvas without a raycaster of its own
    Canvas* canvas = nullptr;       // the root canvas of a UI hit
    float distance = 0;             // from the event camera, world units (0 on overlay canvases)
    int sortingLayer = 0;           // sorting layer position (draw order) of a scene hit
    int sortingOrder = 0;           // the canvas's or the sprite's order
    int depth = 0;                  // draw index inside a canvas: higher is drawn later
    int index = 0;                  // position in the raycaster's own list
    Vec2 screenPosition;
    Vec3 worldPosition;
    Vec3 worldNormal;
    bool isValid() const { return object != nullptr; }
    // Came from a canvas rather than from the scene.
    bool isUI() const { return graphic != nullptr; }
};

enum class InputButton { Left = 0, Right = 1, Middle = 2 };

class PointerEventData {
public:
    int pointerId = 0;
    InputButton button = InputButton::Left;
    Vec2 position;       // screen pixels from the bottom-left
    Vec2 delta;          // since the last frame
    Vec2 pressPosition;  // where the press began
    Vec2 scrollDelta;    // wheel steps this frame (the mouse only)
    float clickTime = 0;  // unscaled time of the last press
    int clickCount = 0;   // presses on the same object within 0.3 s, counting this one

    Ref<GameObject> pointerEnter;    // the object the pointer is over (touches: while pressed)
    Ref<GameObject> pointerPress;    // the object that took the press (it hears up and click)
    Ref<GameObject> rawPointerPress; // the object hit by the press, handler or not
    Ref<GameObject> lastPress;       // the pointerPress of the previous press
    Ref<GameObject> pointerDrag;     // the drag handler the press found
    std::vector<Ref<GameObject>> hovered;  // pointerEnter and its parents that were entered

    RaycastResult pointerCurrentRaycast;
    RaycastResult pointerPressRaycast;
    // pointerCurrentRaycast's object as a weak handle: the raycast may be read after its
    // scene was unloaded (releasing every pointer when the event system goes).
    Ref<GameObject> currentObject;

    bool eligibleForClick = false;
    bool dragging = false;
    bool useDragThreshold = true;  // a potential-drag handler may clear it to drag at once
    bool pressed = false;          // between its press and its release

    bool isPointerMoving() const { return delta.x != 0 || delta.y != 0; }
    bool isMouse() const { return pointerId < 0; }
};

// Handler interfaces. A component implements the ones it wants; the event system finds the
// handler on the object hit or, for presses, clicks and drags, on its nearest parent.
class IEventSystemHandler {
public:
    virtual ~IEventSystemHandler() = default;
};
class IPointerDownHandler : public virtual IEventSystemHandler {
public:
    virtual void OnPointerDown(PointerEventData& eventData) = 0;
};
class IPointerUpHandler : public virtual IEventSystemHandler {
public:
    virtual void OnPointerUp(PointerEventData& eventData) = 0;
};
class IPointerClickHandler : public virtual IEventSystemHandler {
public:
    virtual void OnPointerClick(PointerEventData& eventData) = 0;
};
class IPointerEnterHandler : public virtual IEventSystemHandler {
public:
    virtual void OnPointerEnter(PointerEventData& eventData) = 0;
};
class IPointerExitHandler : public virtual IEventSystemHandler {
public:
    virtual void OnPointerExit(PointerEventData& eventData) = 0;
};
class IInitializePotentialDragHandler : public virtual IEventSystemHandler {
public:
    virtual void OnInitializePotentialDrag(PointerEventData& eventData) = 0;
};
class IBeginDragHandler : public virtual IEventSystemHandler {
public:
    virtual void OnBeginDrag(PointerEventData& eventData) = 0;
};
class IDragHandler : public virtual IEventSystemHandler {
public:
    virtual void OnDrag(PointerEventData& eventData) = 0;
};
class IEndDragHandler : public virtual IEventSystemHandler {
public:
    virtual void OnEndDrag(PointerEventData& eventData) = 0;
};
// The mouse wheel turned over the object (or a child without a handler of its own).
class IScrollHandler : public virtual IEventSystemHandler {
public:
    virtual void OnScroll(PointerEventData& eventData) = 0;
};

// True when `go` has an active and enabled component implementing H.
template <class H>
bool canHandle(const GameObject* go) {
    if (!go || !go->activeInHierarchy()) return false;
    for (auto& c : go->components())
        if (c->enabled() && !c->destroyPending() && dynamic_cast<H*>(c.get())) return true;
    return false;
}

// `go` or its nearest parent that can handle H, or null.
template <class H>
GameObject* getEventHandler(GameObject* go) {
    for (GameObject* g = go; g; g = g->parent())
        if (canHandle<H>(g)) return g;
    return nullptr;
}

// The first handler of kind H on `go` or its nearest parent, or null. Used by components
// that pass events on to an enclosing one (a button inside a scroll view).
template <class H>
H* findHandlerUpward(GameObject* go) {
    GameObject* g = getEventHandler<H>(go);
    if (!g) return nullptr;
    for (auto& c : g->components())
        if (c->enabled() && !c->destroyPending())
            if (auto* h = dynamic_cast<H*>(c.get())) return h;
    return nullptr;
}

namespace detail {
void handlerFailed(const Component* c, const char* what);
}

// Calls `fn` on every active and enabled handler H of `go` (not its parents), in
// component order; true when there was one. A handler that throws is logged and the
// others still run.
template <class H, class F>
bool execute(GameObject* go, F&& fn) {
    if (!go || !go->activeInHierarchy()) return false;
    std::vector<Ref<Component>> list;
    for (auto& c : go->components())
        if (dynamic_cast<H*>(c.get())) list.emplace_back(c.get());
    bool any = false;
    for (auto& r : list) {
        Component* c = r.get();
        if (!c || !c->enabled() || c->destroyPending() || !go->activeInHierarchy()) continue;
        any = true;
        try {
            fn(*dynamic_cast<H*>(c));
        } catch (const std::exception& e) {
            detail::handlerFailed(c, e.what());
        }
    }
    return any;
}

// Bubbles: the nearest object from `go` upward that handles H gets the call; returns it.
template <class H, class F>
GameObject* executeHierarchy(GameObject* go, F&& fn) {
    GameObject* target = getEventHandler<H>(go);
    if (target) execute<H>(target, fn);
    return target;
}

}  // namespace engine::ui
