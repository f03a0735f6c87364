/*
 * Turns touches and mouse buttons into pointer events and hands them to listeners. One routine on
 * the coroutine holder loops: Gather stores the frame's input in a list per event type, Dispatch
 * delivers the lists at the end of the frame, and RecordPositions keeps the positions the next
 * Gather measures movement from. A press casts a ray, calls the ITouchable listeners it finds and
 * subscribes them to OnRelease and OnDrag, which is how later events reach them. Pause and Abort
 * only set flags, after cancelling current listeners; the routine acts on them when it next looks.
 */
#include "toolkit/touch/touch_event_manager.h"

#include <algorithm>

#include "engine/input/input.h"
#include "engine/log.h"
#include "engine/physics/collider2d.h"
#include "engine/physics/collider3d.h"
#include "engine/physics/physics2d.h"
#include "engine/physics/physics3d.h"
#include "engine/reflect.h"
#include "engine/ui/event_system.h"
#include "services/coroutine_holder.h"

namespace Moonfern::Tools {

WW_REGISTER(TouchEventManager, "Moonfern.Tools.TouchEventManager", MonoSingletonBase)

using engine::Vec2;
using engine::Vec3;

// ---------------------------------------------------------------- PointerEvent

bool PointerEvent::Remove(const void* key) {
    // Stops at the first match, the oldest subscription with this key, so a listener added twice
    // keeps its later one.
    for (auto it = subs_.begin(); it != subs_.end(); ++it)
        if (it->key == key) {
            subs_.erase(it);
            return true;
        }
    return false;
}

std::size_t PointerEvent::Count(const void* key) const {
    return std::size_t(std::count_if(subs_.begin(), subs_.end(), [key](const Sub& s) { return s.key == key; }));
}

void PointerEvent::DropGone() {
    subs_.erase(std::remove_if(subs_.begin(), subs_.end(), [](const Sub& s) { return s.gone(); }), subs_.end());
}

void PointerEvent::Dispatch(PointerData& data) {
    DropGone();
    // Listeners may subscribe or remove themselves while being called, as OnTouch does on release,
    // which would break a walk over subs_ itself. With the copy, one added now waits for the next
    // pass, and one removed now but still alive is still called in this one.
    auto copy = subs_;
    for (auto& s : copy) {
        if (s.gone()) continue;  // freed by an earlier listener of this pass
        try {
            s.fn(data);
        } catch (const std::exception& e) {
            engine::log::error(std::string("Touch listener failed: ") + e.what());
            Remove(s.key);
        }
    }
}

void PointerEvent::Invoke(PointerData& data) {
    // Same copy as in Dispatch, but an exception leaves the loop at once, so listeners after the
    // throwing one are not called.
    DropGone();
    auto copy = subs_;
    for (auto& s : copy)
        if (!s.gone()) s.fn(data);
}

// ---------------------------------------------------------------- TouchEventManager

void TouchEventManager::visit(engine::Visitor& v) {
    WW_FIELD(v, triggerTouchable);
    WW_FIELD(v, multipleTouch);
    WW_FIELD(v, range);
    WW_FIELD(v, deadZone);
    WW_FIELD(v, bubbleTouch);
    WW_FIELD(v, backFace);
    WW_FIELD(v, showRayCastAsGizmo);
}

void TouchEventManager::onEnable() { Launch(); }

void TouchEventManager::onDestroy() {
    // The routine lives on the routine holder, which outlives this manager's scene.
    engine::routines::stop(_coroutine);
    _coroutine = {};
    _started = false;
    MonoSingleton<TouchEventManager>::onDestroy();
}

void TouchEventManager::Launch() {
    // The routine sets _started itself when it begins, so enabling the manager again while the
    // loop runs adds no second loop.
    if (_started) return;
    _coroutine = CoroutineHolder::HoldCoroutine(RunTouchManager());
}

void TouchEventManager::Pause() {
    // Listeners get their Cancel before the pause starts; otherwise a pressed object would wait
    // for a release that is not delivered while paused.
    ResetAll();
    _paused = true;
}

void TouchEventManager::Resume() { _paused = false; }

void TouchEventManager::Abort() {
    ResetAll();
    _abort = true;
}

void TouchEventManager::Deinit() {
    ResetAll();
    _abort = true;
    engine::destroy(static_cast<engine::Component*>(this));
}

void TouchEventManager::ResetAll() {
    ReleaseAll();
    for (auto& [type, list] : cachedDatas) numInput[type] = 0;
}

void TouchEventManager::ReleaseAll() {
    if (!OnRelease.HasListeners()) return;
    // Stands for no real pointer: the position is zero and the id equals that of mouse button 0,
    // so a listener must test for Cancel before it compares ids.
    PointerData cancel({0, 0}, TypeEvent::Cancel, -1);
    OnRelease.Invoke(cancel);
}

int TouchEventManager::count(TypeEvent t) const {
    auto it = numInput.find(t);
    return it == numInput.end() ? 0 : it->second;
}

bool TouchEventManager::IsInputUp() const {
    // Once a release was ever counted only releases matter; before that, cancels.
    if (numInput.count(TypeEvent::Release)) return count(TypeEvent::Release) > 0;
    return count(TypeEvent::Cancel) > 0;
}

Vec3 TouchEventManager::GetInputPosition(int pointerID) {
    // Finger ids are 0 or more, so a mouse id such as -1 matches no touch and falls through to the
    // mouse position, as does a finger that has been lifted.
    for (int i = 0; i < engine::input::touchCount(); ++i) {
        auto t = engine::input::getTouch(i);
        if (t.fingerId == pointerID) return {t.position.x, t.position.y, 0};
    }
    Vec2 m = engine::input::mousePosition();
    return {m.x, m.y, 0};
}

// Gives a screen position, not a world one: the newest touch as last recorded, or the current
// input when there is no touch or no record of it yet.
Vec3 TouchEventManager::lastInputOnWorld() const {
    int n = engine::input::touchCount();
    if (n > 0) {
        auto it = backupInput.find(engine::input::getTouch(n - 1).fingerId);
        if (it != backupInput.end()) return it->second;
    }
    return GetInputPosition(0);
}

bool TouchEventManager::IsPointerOverGameObject(int pointerID) {
    engine::ui::EventSystem* es = engine::ui::EventSystem::current();
    // Without a current event system one is added to this object, so the test has something to
    // ask.
    if (!es) es = gameObject()->addComponent<engine::ui::EventSystem>();
    Vec3 p = GetInputPosition(pointerID);
    return es->isPointerOverUI(Vec2{p.x, p.y});
}

void TouchEventManager::Subscribe(ITouchable* t) {
    // A listener destroyed while subscribed must not be called: tie each subscription to it.
    auto* owner = dynamic_cast<engine::Object*>(t);
    // The key is the interface pointer, whose address can differ from the object's under multiple
    // inheritance; a listener that removes itself must cast to the same interface. An owner that
    // is no engine object gives null, and such a subscription stays until it is removed.
    if (auto* r = dynamic_cast<ITouchableAndRelease*>(t)) OnRelease.Add(r, [r](PointerData& d) { r->OnRelease(d); }, owner);
    if (auto* d = dynamic_cast<IDragable*>(t)) OnDrag.Add(d, [d](PointerData& p) { d->OnDrag(p); }, owner);
}

// Delivers a press without a ray, for a listener the caller already knows. Subscribing comes
// before OnPress, so a listener can already drop its subscription inside that call.
void TouchEventManager::RegisterTouch(ITouchable* pTouch, PointerData& data) {
    if (!pTouch || !pTouch->Enabled()) return;
    Subscribe(pTouch);
    pTouch->OnPress(data);
}

engine::Routine TouchEventManager::RunTouchManager() {
    // A second routine started while the first runs ends here, before it touches any state.
    if (_started) co_return;
    _started = true;
    engine::Ref<TouchEventManager> self(this);
    // backFace needs no setting: the engine's 3D queries test solid shapes, which have no back faces.
    RecordPositions();
    for (;;) {
        // Flags are cleared as the loop ends, so a later Launch starts afresh and not paused.
        if (_abort) {
            _abort = false;
            _started = false;
            _paused = false;
            co_return;
        }
        // The wait also ends when the manager is freed or aborted, not just on Resume; otherwise
        // the routine would hang. The two tests after it sort out those cases, with `self` first
        // because _abort is a member.
        if (_paused) {
            // Named: a temporary of the co_await would be destroyed twice by the compiler in use.
            engine::WaitUntil resumed([self] { return !self || !self->_paused || self->_abort; });
            co_await resumed;
        }
        if (!self) co_return;
        if (_abort) continue;
        Gather();
        // The manager can be freed during any wait, so `self` is tested after each one before
        // members are used.
        co_await engine::EndOfFrame{};
        if (!self) co_return;
        if (!_paused) Dispatch();
        if (!self) co_return;  // a listener may have ended the scene that held the manager
        // Comes after Dispatch, so that listeners still see the previous positions in backupInput
        // and the next Gather measures from this frame's.
        RecordPositions();
        // A pointer down or coming keeps frames running by itself; the loop needs one only
        // for records stored from outside. Named for the compiler in use, as above.
        engine::NextFrameIf next([self] {
            // A freed manager must also wake the routine, so that it can reach its end.
            return !self || std::any_of(self->cachedDatas.begin(), self->cachedDatas.end(),
                                        [](const auto& list) { return !list.second.empty(); });
        });
        co_await next;
        if (!self) co_return;
    }
}

// Adds the ray and files the record under its type. The lists stand in the order in which their
// types first came, and Dispatch delivers them in that order, not in the order of the events
// across types.
void TouchEventManager::Store(PointerData data) {
    data.Ray = engine::physics::screenPointToRay(Vec3{data.pointerPos.x, data.pointerPos.y, 0});
    for (auto& [type, list] : cachedDatas)
        if (type == data.type) {
            list.push_back(std::move(data));
            return;
        }
    cachedDatas.push_back({data.type, {}});
    cachedDatas.back().second.push_back(std::move(data));
}

void TouchEventManager::Gather() {
    bool fingerZero = false;
    TypeEvent previous = TypeEvent::Cancel;
    for (int i = 0; i < engine::input::touchCount(); ++i) {
        auto t = engine::input::getTouch(i);
        int id = t.fingerId;
        fingerZero |= id == 0;
        Vec3 pos = GetInputPosition(id);
        TypeEvent type = TypeEvent::Cancel;
        switch (t.phase) {
            case engine::input::TouchPhase::Began: type = TypeEvent::Press; break;
            case engine::input::TouchPhase::Moved: {
                auto it = backupInput.find(id);
                if (it == backupInput.end()) {
                    type = previous;
                } else {
                    Vec2 d{pos.x - it->second.x, pos.y - it->second.y};
                    // Movement is measured from the last recorded position, not from the press.
                    // With deadZone 5, going from (100, 100) to (103, 104) is a length of 5 and
                    // stays Stay, while (103, 105) is about 5.8 and becomes Drag.
                    type = d.length() <= deadZone ? TypeEvent::Stay : TypeEvent::Drag;
                }
                break;
            }
            case engine::input::TouchPhase::Stationary: type = TypeEvent::Stay; break;
            case engine::input::TouchPhase::Ended: type = TypeEvent::Release; break;
            case engine::input::TouchPhase::Canceled: type = TypeEvent::Cancel; break;
        }
        previous = type;
        Store(PointerData({pos.x, pos.y}, type, id));
    }
    // A touch with finger 0 is the same pointer the mouse would report.
    if (fingerZero) return;
    for (int b = 0; b < 3; ++b) {
        // Buttons 0, 1 and 2 become -1, -2 and -3, clear of the finger ids and matching the ids in
        // RecordPositions.
        int id = -1 - b;
        // No finger 0 is present at this point, so this lookup gives the mouse position.
        Vec3 pos = GetInputPosition(0);
        TypeEvent type;
        if (engine::input::getMouseButtonDown(b)) {
            type = TypeEvent::Press;
        } else if (engine::input::getMouseButtonUp(b)) {
            type = TypeEvent::Release;
        } else if (engine::input::getMouseButton(b)) {
            auto it = backupInput.find(id);
            Vec3 last = it == backupInput.end() ? pos : it->second;
            type = (pos - last).length() > deadZone ? TypeEvent::Drag : TypeEvent::Stay;
        } else {
            continue;
        }
        Store(PointerData({pos.x, pos.y}, type, id));
    }
}

void TouchEventManager::Dispatch() {
    // Walks by index because a listener that stores a new type grows cachedDatas, which would
    // invalidate references and iterators. The size is read again each round, so such a type is
    // still delivered in this pass.
    for (std::size_t i = 0; i < cachedDatas.size(); ++i) {
        TypeEvent type = cachedDatas[i].first;
        // Listeners may add records of new types; take this list's records out first.
        std::vector<PointerData> records;
        records.swap(cachedDatas[i].second);
        for (auto& r : records) {
            switch (type) {
                case TypeEvent::Drag:
                // Stay goes to the drag listeners too, so a held pointer that does not move still
                // reports every frame.
                case TypeEvent::Stay: OnDrag.Dispatch(r); break;
                case TypeEvent::Press: PointerDown(r); break;
                case TypeEvent::Release:
                case TypeEvent::Cancel: OnRelease.Dispatch(r); break;
                case TypeEvent::ForcePress: break;
            }
        }
        // Empty lists are walked as well, which sets the count back to 0 on the frame after an
        // event.
        numInput[type] = int(records.size());
        records.clear();
        // Keep the list's storage for the next frame.
        if (cachedDatas[i].second.empty()) cachedDatas[i].second.swap(records);
    }
}

void TouchEventManager::RecordPositions() {
    for (int i = 0; i < engine::input::touchCount(); ++i) {
        auto t = engine::input::getTouch(i);
        backupInput[t.fingerId] = {t.position.x, t.position.y, 0};
    }
    Vec2 m = engine::input::mousePosition();
    // All three button ids share the one mouse position, pressed or not, so a button held later
    // has a point to measure from.
    for (int id = -1; id >= -3; --id) backupInput[id] = {m.x, m.y, 0};
}

// Presses every enabled listener of one object and tells whether the press was taken. A null list
// means the climb went past the top and counts as taken; an empty list, or one with only disabled
// listeners, does not.
bool TouchEventManager::ProcessTouches(const std::vector<ITouchable*>* listeners, PointerData& data) {
    if (!listeners) return true;
    if (listeners->empty()) return false;
    bool handled = false;
    for (ITouchable* t : *listeners) {
        auto* c = dynamic_cast<engine::Component*>(t);
        // Both switches count: the listener's own Enabled and, for a component, the engine's
        // enabled state.
        if (!t->Enabled() || (c && !c->enabled())) continue;
        Subscribe(t);
        t->OnPress(data);
        handled = true;
    }
    return handled;
}

namespace {
std::vector<ITouchable*> listenersOf(engine::GameObject* go) { return go->getComponents<ITouchable>(); }
}  // namespace

void TouchEventManager::PointerDown(PointerData& data) {
    // A press on the user interface stops here and does not reach the objects behind it.
    if (IsPointerOverGameObject(data.idPointer)) return;
    if (showRayCastAsGizmo) engine::log::info("Press ray from (" + std::to_string(data.Ray.origin.x) + ", " + std::to_string(data.Ray.origin.y) + ")");
    // The range is a set of bits, so both passes can run for one press. A hit taken in the 2D pass
    // ends only that pass, and the 3D pass still follows.
    const int r = int(range);
    if (r & int(TouchRange::Dimension_2)) {
        for (auto& hit : engine::physics2d::RaycastAll(data.Ray, engine::physics::kInfinity, engine::physics::kAllLayers, true)) {
            if (!hit.collider || (hit.isTrigger && !triggerTouchable)) continue;
            // Written anew for each hit before its listeners are called, so each reads the point
            // and normal of its own object.
            data.HitPosition = {hit.point.x, hit.point.y, 0};
            data.HitNormal = {hit.normal.x, hit.normal.y, 0};
            engine::GameObject* go = hit.collider->gameObject();
            auto list = listenersOf(go);
            bool handled = ProcessTouches(&list, data);
            if (!handled && bubbleTouch) {
                for (engine::GameObject* p = go->parent();; p = p ? p->parent() : nullptr) {
                    if (!p) {
                        // With bubbling on, a 2D hit that nobody takes still counts as taken, so
                        // unless multipleTouch is set it shields the objects after it. With
                        // bubbling off, the loop goes on to the next hit.
                        handled = ProcessTouches(nullptr, data);  // past the top: counts as handled
                        break;
                    }
                    auto up = listenersOf(p);
                    if (ProcessTouches(&up, data)) {
                        handled = true;
                        break;
                    }
                }
            }
            if (handled && !multipleTouch) break;
        }
    }
    if (r & int(TouchRange::Dimension_3)) {
        for (auto& hit : engine::physics3d::RaycastAll(data.Ray, engine::physics::kInfinity, engine::physics::kAllLayers, true)) {
            // Unlike the 2D pass, this one also tests that the collider is enabled.
            if (!hit.collider || (hit.isTrigger && !triggerTouchable) || !hit.collider->enabled()) continue;
            data.HitPosition = hit.point;
            data.HitNormal = hit.normal;
            engine::GameObject* go = hit.collider->gameObject();
            auto list = listenersOf(go);
            bool handled = ProcessTouches(&list, data);
            if (!handled && bubbleTouch) {
                // Unlike the 2D pass, running out of parents here leaves the hit unhandled.
                for (engine::GameObject* p = go->parent(); p && !handled; p = p->parent()) {
                    auto up = listenersOf(p);
                    handled = ProcessTouches(&up, data);
                }
            }
            if (handled && !multipleTouch) break;
        }
    }
}

}  // namespace Moonfern::Tools
