/*
 * Turns the mouse and the fingers into pointer events once a frame. A hook in the input phase
 * calls processPointers, which handles touches and then the mouse. Each position is raycast
 * against the raycasters and canvases, and the front hit drives enter, exit, press, release, drag
 * and scroll. Pointer state sits in one map shared by all event systems, of which the latest
 * enabled is current. A handler may switch the last event system off, which empties that map in
 * the middle of a dispatch, so the steps hold shared pointers and check goOn before they continue.
 */
#include "engine/ui/event_system.h"

#include <algorithm>
#include <map>
#include <memory>
#include <set>

#include "engine/engine.h"
#include "engine/input/input.h"
#include "engine/log.h"
#include "engine/ui/event_trigger.h"
#include "engine/render/camera.h"
#include "engine/time.h"
#include "engine/ui/canvas.h"
#include "engine/ui/graphic.h"
#include "engine/ui/layout.h"
#include "engine/ui/layout_group.h"
#include "engine/ui/physics_raycaster.h"
#include "engine/ui/raw_image.h"
#include "engine/ui/scroll_rect.h"
#include "engine/ui/selectable.h"

namespace engine::ui {

WW_REGISTER(EventSystem, "Engine.UI.EventSystem", Component)
WW_REGISTER_ABSTRACT(BaseRaycaster, "Engine.UI.BaseRaycaster", Component)
WW_REGISTER(GraphicRaycaster, "Engine.UI.GraphicRaycaster", BaseRaycaster)

namespace {
// Enabled event systems, the latest enabled last.
std::vector<Ref<EventSystem>>& enabledList() {
    static std::vector<Ref<EventSystem>> v;
    return v;
}
// Also prunes handles whose event system is gone.
void drop(EventSystem* e) {
    auto& v = enabledList();
    v.erase(std::remove_if(v.begin(), v.end(), [e](const Ref<EventSystem>& r) { return !r || r.get() == e; }), v.end());
}

// In the order they were enabled, which decides between hits that otherwise compare equal.
std::vector<Ref<BaseRaycaster>>& raycasterList() {
    static std::vector<Ref<BaseRaycaster>> v;
    return v;
}

// --- pointer state ---

// Shared, so that a handler that switches the event system off (and so lets every pointer
// go) does not pull the state from under the dispatch that called it.
using PointerPtr = std::shared_ptr<PointerEventData>;

// One set for the program rather than one per event system, so pointers carry over when another
// event system becomes current.
struct Pointers {
    std::map<int, PointerPtr> data;
    bool mouseSeen = false;  // the mouse has moved or been pressed: from then on it hovers
    Vec2 lastMouse;          // where it was when dispatch began
    // Id of the installed frame hook; 0 means there is none.
    int hook = 0;
};
Pointers& ptrs() {
    static Pointers p;
    return p;
}

void hookFrame();

void ensureHook() {
    if (!ptrs().hook) ptrs().hook = app::addHook(Phase::Input, hookFrame);
}

// Dispatch starts: the mouse hovers once it moves from here or is pressed.
void startDispatch() {
    // Enabling a second event system while dispatch runs must not make the mouse unseen again.
    if (ptrs().hook) return;
    ptrs().mouseSeen = false;
    ptrs().lastMouse = input::mousePosition();
    ensureHook();
}
void dropHook() {
    if (ptrs().hook) app::removeHook(ptrs().hook);
    ptrs().hook = 0;
}

void hookFrame() {
    // Back to the end of the list, so that from the next frame on it runs after the input
    // update even when input was started again after this hook was added.
    dropHook();
    ensureHook();
    // Comes after the hook is added back: a handler that disables the last event system drops the
    // hook, and adding it afterwards would undo that.
    detail::processPointers();
}

// A hit without a module came from a canvas that has no raycaster, so here and in the two
// functions below the canvas answers instead.
Camera* cameraOf(const RaycastResult& r) {
    if (r.module) return r.module->eventCamera();
    return r.canvas ? r.canvas->eventCamera() : nullptr;
}
int renderPriority(const RaycastResult& r) {
    return r.module ? r.module->renderOrderPriority() : canvasRenderOrderPriority(r.canvas);
}
int sortPriority(const RaycastResult& r) {
    return r.module ? r.module->sortOrderPriority() : canvasSortOrderPriority(r.canvas);
}

// Orders hits front first. Hits of different raycasters or canvases are settled by camera depth
// when both have a camera, then by render priority, then by sort priority; what is still equal
// goes on to the finer keys. An overlay canvas (INT_MAX) thus beats a camera canvas (0) whatever
// their sortingOrder.
bool topMostFirst(const RaycastResult& a, const RaycastResult& b) {
    if (a.module != b.module || a.canvas != b.canvas) {
        Camera* ca = cameraOf(a);
        Camera* cb = cameraOf(b);
        if (ca && cb && ca != cb && ca->depth != cb->depth) return ca->depth > cb->depth;
        int ra = renderPriority(a), rb = renderPriority(b);
        if (ra != rb) return ra > rb;
        int sa = sortPriority(a), sb = sortPriority(b);
        if (sa != sb) return sa > sb;
    }
    if (a.sortingLayer != b.sortingLayer) return a.sortingLayer > b.sortingLayer;
    if (a.sortingOrder != b.sortingOrder) return a.sortingOrder > b.sortingOrder;
    if (a.depth != b.depth) return a.depth > b.depth;
    // The nearer hit wins, while for layer, order and depth the larger value does.
    if (a.distance != b.distance) return a.distance < b.distance;
    return a.index < b.index;
}

// With nothing hit the result has a null object, which the dispatch steps take as no target.
RaycastResult topHit(Vec2 p) {
    auto hits = raycastEverything(p);
    return hits.empty() ? RaycastResult{} : hits.front();
}

// Hit positions of pointers: a finger that is down, or the mouse for -1..-3.
bool pointerPosition(int id, Vec2& out) {
    if (id < 0) {
        if (id < -3) return false;
        out = input::mousePosition();
        return true;
    }
    // A touch's place in the list is not its finger id, so the list is searched.
    for (int i = 0; i < input::touchCount(); ++i) {
        input::Touch t = input::getTouch(i);
        if (t.fingerId == id) {
            out = t.position;
            return true;
        }
    }
    return false;
}

// --- dispatch steps ---

GameObject* commonRoot(GameObject* a, GameObject* b) {
    // Finds the nearest object that is a or b or a parent of both; an object counts as its own
    // ancestor. Null when they share none or either is null.
    for (GameObject* x = a; x; x = x->parent())
        for (GameObject* y = b; y; y = y->parent())
            if (x == y) return x;
    return nullptr;
}

// Moves the hover from the old object to `target`. Exits run upward from the old one and enters
// upward from the new one, both stopping below their common parent: going from child B to child C
// of A exits B and enters C, and A hears nothing. A null target exits everything.
void enterExit(PointerEventData& d, GameObject* target) {
    // Also taken when the old object has been destroyed: there is no path to walk up from it, so
    // whatever is left in `hovered` gets its exit.
    if (!target || !d.pointerEnter) {
        // A copy, because an exit handler that switches the event system off re-enters this
        // function and clears d.hovered.
        auto hovered = d.hovered;
        for (auto& h : hovered) execute<IPointerExitHandler>(h.get(), [&](IPointerExitHandler& x) { x.OnPointerExit(d); });
        d.hovered.clear();
        if (!target) {
            d.pointerEnter = nullptr;
            return;
        }
    }
    if (d.pointerEnter.get() == target) return;
    GameObject* old = d.pointerEnter.get();
    GameObject* common = commonRoot(old, target);
    for (GameObject* t = old; t && t != common; t = t->parent()) {
        execute<IPointerExitHandler>(t, [&](IPointerExitHandler& x) { x.OnPointerExit(d); });
        d.hovered.erase(std::remove_if(d.hovered.begin(), d.hovered.end(), [t](const Ref<GameObject>& r) { return !r || r.get() == t; }),
                        d.hovered.end());
    }
    // Set between the two loops, so exit handlers still see the old object and enter handlers the
    // new one.
    d.pointerEnter = target;
    for (GameObject* t = target; t && t != common; t = t->parent()) {
        execute<IPointerEnterHandler>(t, [&](IPointerEnterHandler& x) { x.OnPointerEnter(d); });
        d.hovered.emplace_back(t);
    }
}

// Starts a press on what pointerCurrentRaycast holds, so position and raycast must be up to date.
// With nothing hit, the press, click and drag targets stay null.
void press(PointerEventData& d) {
    GameObject* over = d.pointerCurrentRaycast.object;
    d.pressed = true;
    d.eligibleForClick = true;
    // Without movement drag() returns early, so a drag cannot begin in the frame of the press.
    d.delta = {0, 0};
    d.dragging = false;
    d.useDragThreshold = true;
    d.pressPosition = d.position;
    d.pointerPressRaycast = d.pointerCurrentRaycast;
    GameObject* taken = executeHierarchy<IPointerDownHandler>(over, [&](IPointerDownHandler& h) { h.OnPointerDown(d); });
    // An object that handles only clicks must still become pointerPress, or release would have
    // nothing to click.
    if (!taken) taken = getEventHandler<IPointerClickHandler>(over);
    float now = float(Time::unscaledTime);
    // Each press is timed against the one before: presses on one object at 10.0, 10.2 and 10.4 s
    // count 1, 2, 3, and one at 11.0 s counts 1 again.
    if (taken && d.lastPress.get() == taken && now - d.clickTime < 0.3f) ++d.clickCount;
    else d.clickCount = 1;
    d.clickTime = now;
    d.pointerPress = taken;
    d.lastPress = taken;
    d.rawPointerPress = over;
    // Looked up separately from the press, so a button can take the press while the scroll view
    // around it takes the drag.
    d.pointerDrag = getEventHandler<IDragHandler>(over);
    if (GameObject* drag = d.pointerDrag.get())
        execute<IInitializePotentialDragHandler>(drag, [&](IInitializePotentialDragHandler& h) { h.OnInitializePotentialDrag(d); });
}

// Ends a press with up, then click, then end of drag. Does nothing when the pointer is not
// pressed, so a repeated call sends no second set of events.
void release(PointerEventData& d, bool allowClick) {
    if (!d.pressed) return;
    // The state is cleared first, so a handler that lets every pointer go finds this one done.
    Ref<GameObject> pressedRef = d.pointerPress, dragRef = d.pointerDrag;
    bool click = allowClick && d.eligibleForClick, wasDragging = d.dragging;
    d.pressed = false;
    d.eligibleForClick = false;
    d.pointerPress = nullptr;
    d.rawPointerPress = nullptr;
    d.dragging = false;
    d.pointerDrag = nullptr;
    GameObject* pressedObject = pressedRef.get();
    execute<IPointerUpHandler>(pressedObject, [&](IPointerUpHandler& h) { h.OnPointerUp(d); });
    // Compares handlers rather than the objects hit: pressing a button's label and letting go over
    // its icon still clicks the button.
    GameObject* upHandler = getEventHandler<IPointerClickHandler>(d.currentObject.get());
    // The handle is read again because OnPointerUp may have destroyed the object. A group that is
    // not interactable stops the click here, though down and up were delivered.
    if (click && (pressedObject = pressedRef.get()) && pressedObject == upHandler && groupsAllowInteraction(pressedObject))
        execute<IPointerClickHandler>(pressedObject, [&](IPointerClickHandler& h) { h.OnPointerClick(d); });
    if (GameObject* drag = dragRef.get(); drag && wasDragging)
        execute<IEndDragHandler>(drag, [&](IEndDragHandler& h) { h.OnEndDrag(d); });
}

// Compares the state as well as the id: if a handler switched the event system off and on, the id
// may already have a new state, and the old one must not go on.
bool alive(const PointerPtr& d) {
    auto& m = ptrs().data;
    auto it = m.find(d->pointerId);
    return it != m.end() && it->second == d;
}

// After a handler: false when the event system went off meanwhile (the pointer was let go
// then; a press that was still being set up is let go now).
bool goOn(const PointerPtr& d) {
    if (alive(d)) return true;
    release(*d, false);
    enterExit(*d, nullptr);
    return false;
}

// Creates the state on first use, so the map keeps no null entries.
PointerPtr pointer(int id) {
    auto& slot = ptrs().data[id];
    if (!slot) {
        slot = std::make_shared<PointerEventData>();
        slot->pointerId = id;
    }
    return slot;
}

// Sends nothing in a frame in which the pointer stands still, even during a drag.
void drag(PointerEventData& d, int threshold) {
    GameObject* handler = d.pointerDrag.get();
    if (!d.pressed || !handler || !d.isPointerMoving()) return;
    if (!d.dragging) {
        Vec2 m = d.position - d.pressPosition;
        float t = float(threshold);
        // Compares squares to spare the root: with threshold 10, a move of (6, 8) gives 100 >= 100
        // and starts the drag.
        if (!d.useDragThreshold || m.x * m.x + m.y * m.y >= t * t) {
            execute<IBeginDragHandler>(handler, [&](IBeginDragHandler& h) { h.OnBeginDrag(d); });
            d.dragging = true;
        }
    }
    if (!d.dragging) return;
    // When one object handles both press and drag it stays eligible for a click. Otherwise the
    // pressed object hears up and loses its click; later frames come through with a null
    // pointerPress, which execute ignores.
    if (d.pointerPress.get() != handler) {  // the drag takes over from the press
        execute<IPointerUpHandler>(d.pointerPress.get(), [&](IPointerUpHandler& h) { h.OnPointerUp(d); });
        d.eligibleForClick = false;
        d.pointerPress = nullptr;
        d.rawPointerPress = nullptr;
    }
    execute<IDragHandler>(handler, [&](IDragHandler& h) { h.OnDrag(d); });
}

// Takes each finger through enter and press, hover and drag, or release and exit, according to its
// phase. Returns as soon as a handler has switched the event system off.
void touches(int threshold) {
    auto& P = ptrs();
    std::set<int> seen;
    for (int i = 0; i < input::touchCount(); ++i) {
        input::Touch t = input::getTouch(i);
        int id = t.fingerId;
        seen.insert(id);
        // Asked before pointer() adds the id: a new finger has no earlier position to take a delta
        // from.
        bool known = P.data.count(id) > 0;
        PointerPtr dp = pointer(id);
        PointerEventData& d = *dp;
        d.button = InputButton::Left;
        bool began = t.phase == input::TouchPhase::Began;
        bool ended = t.phase == input::TouchPhase::Ended || t.phase == input::TouchPhase::Canceled;
        d.delta = known && !began ? t.position - d.position : Vec2{0, 0};
        d.position = t.position;
        d.pointerCurrentRaycast = topHit(d.position);
        d.currentObject = d.pointerCurrentRaycast.object;
        GameObject* over = d.pointerCurrentRaycast.object;
        if (began) {
            if (d.pressed) release(d, false);  // a new touch on an id whose end went unseen
            if (!goOn(dp)) return;
            if (d.pointerEnter.get() != over) enterExit(d, over);
            if (!goOn(dp)) return;
            press(d);
            if (!goOn(dp)) return;
        }
        if (ended) {
            // A cancelled touch still sends up and end of drag, but no click.
            release(d, t.phase == input::TouchPhase::Ended);
            enterExit(d, nullptr);
            // Erases only its own state, since a handler may have caused the id to get another.
            if (alive(dp)) P.data.erase(id);
            if (!EventSystem::current()) return;
            continue;
        }
        // Runs for resting fingers too, so the hover follows objects that move beneath them.
        enterExit(d, over);
        if (!goOn(dp)) return;
        drag(d, threshold);
        if (!goOn(dp)) return;
    }
    // Fingers gone without an end (input was reset): let them go.
    std::vector<PointerPtr> gone;
    // Collected first, because the loop below erases from the map and its handlers may change it.
    // Negative ids belong to the mouse.
    for (auto& [id, d] : P.data)
        if (id >= 0 && !seen.count(id)) gone.push_back(d);
    for (auto& d : gone) {
        P.data.erase(d->pointerId);
        release(*d, false);
        enterExit(*d, nullptr);
    }
}

// Treats the three buttons as three pointers with one position and one raycast. Only the left one
// carries hover and scroll, so objects hear those once.
void mouse(int threshold) {
    auto& P = ptrs();
    Vec2 mp = input::mousePosition();
    bool anyButton = false;
    for (int b = 0; b < 3; ++b) anyButton = anyButton || input::getMouseButtonDown(b) || input::getMouseButton(b);
    // Until then an idle cursor enters nothing. Once set, the flag holds until dispatch is started
    // afresh.
    if (!(mp == P.lastMouse) || anyButton || !(input::mouseScrollDelta() == Vec2{0, 0})) P.mouseSeen = true;
    if (!P.mouseSeen) return;
    RaycastResult hit = topHit(mp);
    for (int b = 0; b < 3; ++b) {
        // Buttons 0, 1, 2 become ids -1, -2, -3.
        int id = -1 - b;
        bool known = P.data.count(id) > 0;
        PointerPtr dp = pointer(id);
        PointerEventData& d = *dp;
        d.button = InputButton(b);
        d.delta = known ? mp - d.position : Vec2{0, 0};
        d.position = mp;
        d.pointerCurrentRaycast = hit;
        d.currentObject = hit.object;
        // Press comes before release, so a button that goes down and up within one frame still
        // clicks.
        if (input::getMouseButtonDown(b)) press(d);
        if (!goOn(dp)) return;
        if (input::getMouseButtonUp(b)) release(d, true);
        else if (d.pressed && !input::getMouseButton(b)) release(d, false);  // its release went unseen
        if (!goOn(dp)) return;
        if (b == 0) enterExit(d, hit.object);
        if (!goOn(dp)) return;
        if (b == 0) {
            d.scrollDelta = input::mouseScrollDelta();
            if (!(d.scrollDelta == Vec2{0, 0}))
                executeHierarchy<IScrollHandler>(hit.object, [&](IScrollHandler& h) { h.OnScroll(d); });
            if (!goOn(dp)) return;
        }
        drag(d, threshold);
        if (!goOn(dp)) return;
    }
}

}  // namespace

namespace detail {
void handlerFailed(const Component* c, const char* what) {
    log::error(std::string("UI event handler ") + (c ? c->toString() : std::string("?")) + " failed: " + what);
}

void processPointers() {
    EventSystem* es = EventSystem::current();
    if (!es) {
        releaseAllPointers();
        return;
    }
    // A negative setting counts as 0, where any movement starts a drag.
    int threshold = std::max(0, es->pixelDragThreshold);
    touches(threshold);
    mouse(threshold);
}

// Lets every pointer go without clicks; up, end of drag and exit are still sent.
void releaseAllPointers() {
    auto& P = ptrs();
    // The map is emptied before any handler runs, so an interrupted dispatch finds its pointer no
    // longer alive, while `data` keeps the states in existence for the loop.
    auto data = std::move(P.data);
    P.data.clear();
    for (auto& [id, d] : data) {
        release(*d, false);
        enterExit(*d, nullptr);
    }
}
}  // namespace detail

// --- raycasting ---

void BaseRaycaster::onEnable() {
    auto& v = raycasterList();
    for (auto& r : v)
        if (r.get() == this) return;
    v.emplace_back(this);
}

void BaseRaycaster::onDisable() {
    auto& v = raycasterList();
    v.erase(std::remove_if(v.begin(), v.end(), [this](const Ref<BaseRaycaster>& r) { return !r || r.get() == this; }), v.end());
}

namespace raycasters {
std::vector<BaseRaycaster*> all() {
    std::vector<BaseRaycaster*> out;
    // Checks the state at the time of the call, not just presence in the list.
    for (auto& r : raycasterList())
        if (r && r->isActiveAndEnabled()) out.push_back(r.get());
    return out;
}
}  // namespace raycasters

int canvasSortOrderPriority(const Canvas* c) { return c ? c->sortingOrder : INT_MIN; }
// Puts overlay canvases above camera ones; a missing canvas ranks lowest.
int canvasRenderOrderPriority(const Canvas* c) {
    if (!c) return INT_MIN;
    return c->isOverlay() ? INT_MAX : 0;
}

void raycastCanvas(Canvas* canvas, Vec2 p, BaseRaycaster* module, std::vector<RaycastResult>& out) {
    if (!canvas || !canvas->isRootCanvas()) return;
    // Depth counts across canvases in draw order, so equal orders fall back on scene order.
    auto roots = rootCanvases();
    auto at = std::find(roots.begin(), roots.end(), canvas);
    if (at == roots.end()) return;
    // Gives each root canvas its own range of a million: the fifth graphic of the third canvas
    // gets 2000005. A canvas with more graphics would run into the next range.
    int depth = int(at - roots.begin()) * 1000000;
    Camera* cam = canvas->eventCamera();
    forEachNode(canvas, [&](const UiNode& n) {
        for (Graphic* g : n.object->getComponents<Graphic>()) {
            // Counted before the test below, so depth is the place in draw order, whatever was
            // hit.
            ++depth;
            if (!n.blocksRaycasts || !g->enabled() || !g->hit(n, p)) continue;
            RaycastResult r;
            r.object = n.object;
            r.graphic = g;
            // Recorded rather than filtered: a graphic that is not interactable still covers what
            // lies behind it.
            r.interactable = n.interactable;
            r.module = module;
            r.canvas = canvas;
            r.distance = cam ? canvas->planeDistance : 0;
            r.sortingOrder = canvas->sortingOrder;
            r.depth = depth;
            r.screenPosition = p;
            r.worldPosition = screenToWorld(n, p);
            r.worldNormal = {0, 0, -1};
            out.push_back(r);
        }
    });
}

// Stops at the first root canvas on the object; without one it adds nothing.
void GraphicRaycaster::raycast(Vec2 p, std::vector<RaycastResult>& out) {
    for (Canvas* c : gameObject()->getComponents<Canvas>())
        if (c->isRootCanvas()) return raycastCanvas(c, p, this, out);
}

Camera* GraphicRaycaster::eventCamera() const {
    Canvas* c = getComponent<Canvas>();
    return c ? c->eventCamera() : nullptr;
}
int GraphicRaycaster::sortOrderPriority() const { return canvasSortOrderPriority(getComponent<Canvas>()); }
int GraphicRaycaster::renderOrderPriority() const { return canvasRenderOrderPriority(getComponent<Canvas>()); }

// Gathers hits from the active raycasters, then from root canvases without a GraphicRaycaster, and
// sorts them front first.
std::vector<RaycastResult> raycastEverything(Vec2 p) {
    std::vector<RaycastResult> out;
    for (BaseRaycaster* m : raycasters::all()) {
        std::size_t from = out.size();
        m->raycast(p, out);
        for (std::size_t i = from; i < out.size(); ++i) {
            // Set here for each hit, so a raycaster need not fill in module or index itself.
            out[i].module = m;
            out[i].index = int(i - from);
        }
    }
    for (Canvas* c : rootCanvases()) {
        if (c->gameObject()->getComponent<GraphicRaycaster>()) continue;  // its own raycaster decides
        std::size_t from = out.size();
        raycastCanvas(c, p, nullptr, out);
        for (std::size_t i = from; i < out.size(); ++i) out[i].index = int(i - from);
    }
    std::stable_sort(out.begin(), out.end(), topMostFirst);
    return out;
}

// Keeps the front-first order but drops scene hits, even those in front of the UI.
std::vector<RaycastResult> raycastAll(Vec2 p) {
    auto all = raycastEverything(p);
    all.erase(std::remove_if(all.begin(), all.end(), [](const RaycastResult& r) { return !r.isUI(); }), all.end());
    return all;
}

// --- the event system ---

void EventSystem::visit(Visitor& v) { WW_FIELD(v, pixelDragThreshold); }

void EventSystem::onEnable() {
    // Removing it first moves a listed event system to the end, where it is current, without a
    // duplicate.
    drop(this);
    enabledList().push_back(Ref<EventSystem>(this));
    startDispatch();
}

void EventSystem::onDisable() {
    drop(this);
    // If another event system is still enabled it takes over the pointers as they stand, presses
    // included.
    if (!current()) {
        detail::releaseAllPointers();
        dropHook();
    }
}

// Discards dead or inactive entries from the end as it looks; only onEnable lists them again.
EventSystem* EventSystem::current() {
    auto& v = enabledList();
    while (!v.empty() && (!v.back() || !v.back()->isActiveAndEnabled())) v.pop_back();
    return v.empty() ? nullptr : v.back().get();
}

// Only the front hit counts, so UI behind a scene object gives false.
bool EventSystem::isPointerOverUI(Vec2 p) const {
    auto hits = raycastEverything(p);
    return !hits.empty() && hits.front().isUI();
}

bool EventSystem::isPointerOverUI(int pointerId) const {
    Vec2 p;
    return pointerPosition(pointerId, p) && isPointerOverUI(p);
}

// The map owns the result: it is gone once the touch ends or the pointers are let go, so callers
// should not keep it. Null for an id without state.
const PointerEventData* EventSystem::pointerData(int pointerId) {
    auto& d = ptrs().data;
    auto it = d.find(pointerId);
    return it == d.end() ? nullptr : it->second.get();
}

}  // namespace engine::ui
