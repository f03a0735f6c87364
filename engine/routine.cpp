#include "engine/routine.h"

#include <algorithm>
#include <vector>

#include "engine/gameobject.h"
#include "engine/log.h"
#include "engine/time.h"

namespace engine {

namespace {
std::vector<std::shared_ptr<RoutineState>>& live() {
    static std::vector<std::shared_ptr<RoutineState>> v;
    return v;
}

RoutineState* stateOf(Routine::Handle h) { return h.promise().state.get(); }

void suspendWith(Routine::Handle h, WaitKind kind) {
    RoutineState* s = stateOf(h);
    s->wait = kind;
    s->suspendFrame = Time::frameCount;
}

bool ownerAlive(const RoutineState& s) {
    if (!s.ownerToken) return true;
    if (!s.ownerToken->object) return false;
    GameObject* go = s.owner->gameObject();
    return go && go->activeInHierarchy();
}

void finish(RoutineState& s);

void resumeState(const std::shared_ptr<RoutineState>& sp) {
    RoutineState& s = *sp;
    if (s.done || s.running || !s.handle) return;
    if (!ownerAlive(s)) {
        routines::stop(RoutineHandle(sp));
        return;
    }
    s.wait = WaitKind::None;
    s.until = nullptr;
    s.waitingFor.reset();
    s.running = true;
    s.handle.resume();
    s.running = false;
    if (s.done) finish(s);
}

void finish(RoutineState& s) {
    if (!s.handle) return;
    auto h = s.handle;
    s.handle = {};
    if (auto& err = h.promise().error) {
        try {
            std::rethrow_exception(err);
        } catch (const std::exception& e) {
            log::error("Routine " + (s.label.empty() ? std::string("(unnamed)") : s.label) + " ended with an error: " + e.what());
        } catch (...) {
            log::error("Routine " + (s.label.empty() ? std::string("(unnamed)") : s.label) + " ended with an unknown error");
        }
    }
    h.destroy();
    auto waiters = std::move(s.waiters);
    for (auto& w : waiters)
        if (auto ws = w.lock(); ws && !ws->done && ws->wait == WaitKind::Routine) resumeState(ws);
}

template <class Pred>
void resumeMatching(Pred ready) {
    // Only the routines present now: ones started while resuming ran to their first wait already.
    auto& v = live();
    const std::size_t n = v.size();
    for (std::size_t i = 0; i < n; ++i) {
        RoutineState& st = *v[i];
        if (st.done || st.running || !st.handle || !ready(st)) continue;
        std::shared_ptr<RoutineState> keep = v[i];  // v may grow while it runs
        resumeState(keep);
    }
    v.erase(std::remove_if(v.begin(), v.end(), [](auto& s) { return s->done; }), v.end());
}
}  // namespace

void Routine::promise_type::FinalAwaiter::await_suspend(std::coroutine_handle<promise_type> h) noexcept {
    if (auto& s = h.promise().state) s->done = true;
}

Routine& Routine::operator=(Routine&& o) noexcept {
    if (this != &o) {
        if (h_) h_.destroy();
        h_ = o.h_;
        o.h_ = {};
    }
    return *this;
}

Routine::~Routine() {
    if (h_) h_.destroy();
}

Routine::Awaiter Routine::operator co_await() && { return Awaiter{release(), nullptr}; }

bool Routine::Awaiter::await_suspend(Routine::Handle parent) {
    RoutineState* ps = stateOf(parent);
    RoutineHandle child = routines::start(Routine(this->child), ps ? ps->owner : nullptr, ps ? ps->label + "/child" : "child");
    this->child = {};
    childState = child.state();
    if (!childState || childState->done) return false;  // ended at once: go on
    ps->wait = WaitKind::Routine;
    ps->suspendFrame = Time::frameCount;
    ps->waitingFor = childState;
    childState->waiters.push_back(parent.promise().state);
    return true;
}

void RoutineHandle::Awaiter::await_suspend(Routine::Handle h) {
    RoutineState* s = stateOf(h);
    s->wait = WaitKind::Routine;
    s->suspendFrame = Time::frameCount;
    s->waitingFor = target;
    target->waiters.push_back(h.promise().state);
}

void NextFrame::await_suspend(Routine::Handle h) const { suspendWith(h, WaitKind::Frame); }
void EndOfFrame::await_suspend(Routine::Handle h) const { suspendWith(h, WaitKind::EndOfFrame); }
void FixedStep::await_suspend(Routine::Handle h) const { suspendWith(h, WaitKind::FixedStep); }
void WaitSeconds::await_suspend(Routine::Handle h) const {
    suspendWith(h, WaitKind::Seconds);
    stateOf(h)->wakeTime = Time::time + seconds;
}
void WaitRealSeconds::await_suspend(Routine::Handle h) const {
    suspendWith(h, WaitKind::RealSeconds);
    stateOf(h)->wakeTime = Time::unscaledTime + seconds;
}
void WaitUntil::await_suspend(Routine::Handle h) const {
    suspendWith(h, WaitKind::Until);
    stateOf(h)->until = condition;
}
void WaitWhile::await_suspend(Routine::Handle h) const {
    suspendWith(h, WaitKind::Until);
    auto c = condition;
    stateOf(h)->until = [c] { return !c(); };
}

namespace routines {

RoutineHandle start(Routine routine, Component* owner, std::string label) {
    if (!routine.valid()) return {};
    auto h = routine.release();
    auto s = std::make_shared<RoutineState>();
    s->handle = h;
    s->owner = owner;
    if (owner) s->ownerToken = owner->token();
    s->label = std::move(label);
    h.promise().state = s;
    live().push_back(s);
    resumeState(s);
    return RoutineHandle(s);
}

void stop(const RoutineHandle& handle) {
    auto s = handle.state();
    if (!s || s->done) return;
    s->done = true;
    if (s->running) return;  // stopping itself: its frame is freed when it suspends next
    if (auto h = s->handle) {
        s->handle = {};
        h.destroy();
    }
    if (auto child = s->waitingFor; child && child->owner == s->owner) {
        // A child started with `co_await Routine()` belongs to its parent.
        bool owned = false;
        for (auto& w : child->waiters)
            if (w.lock() == s) owned = true;
        if (owned && child->waiters.size() == 1) stop(RoutineHandle(child));
    }
    s->waiters.clear();
}

void stopAllOf(const Component* owner) {
    if (!owner) return;
    auto snapshot = live();
    for (auto& s : snapshot)
        if (s->owner == owner && !s->done) stop(RoutineHandle(s));
}

void resumeFrame() {
    const long long frame = Time::frameCount;
    resumeMatching([frame](RoutineState& s) {
        if (s.suspendFrame >= frame) return false;
        switch (s.wait) {
            case WaitKind::Frame: return true;
            case WaitKind::Seconds: return Time::time >= s.wakeTime;
            case WaitKind::RealSeconds: return Time::unscaledTime >= s.wakeTime;
            case WaitKind::Until: return !s.until || s.until();
            default: return false;
        }
    });
}

void resumeEndOfFrame() {
    resumeMatching([](RoutineState& s) { return s.wait == WaitKind::EndOfFrame; });
}

void resumeFixed() {
    resumeMatching([](RoutineState& s) { return s.wait == WaitKind::FixedStep; });
}

std::size_t runningCount() {
    std::size_t n = 0;
    for (auto& s : live())
        if (!s->done) ++n;
    return n;
}

void stopEverything() {
    auto snapshot = live();
    for (auto& s : snapshot) stop(RoutineHandle(s));
    live().clear();
}

}  // namespace routines
}  // namespace engine
