/*
 * Runs coroutines in step with the game loop. routines::start gives a Routine a shared
 * RoutineState and runs it to its first wait; a wait for time, a frame or a condition puts an
 * Entry in the queue of its kind, and resumeFrame, resumeEndOfFrame and resumeFixed continue the
 * ready ones. A routine waiting for another sits in that one's waiters instead, and finish
 * continues it. Stopping leaves queue entries behind, which are later skipped as stale. The queues
 * live in one Scheduler without locks, so calls must not overlap between threads.
 */
#include "engine/routine.h"

#include <algorithm>
#include <queue>
#include <unordered_map>
#include <vector>

#include "engine/gameobject.h"
#include "engine/log.h"
#include "engine/time.h"

namespace engine {

namespace {

// A routine waiting in a queue, as it was when it suspended.
struct Entry {
    std::shared_ptr<RoutineState> state;
    unsigned generation;
    double wake;
    // Each suspension raises the generation, so an entry made for generation 3 is void once the
    // state says 4. A finished routine voids its entries without a search through the queues.
    bool stale() const { return state->done || !state->handle || state->generation != generation; }
};
// priority_queue keeps the greatest on top, so the reversed comparison puts the earliest wake
// there.
struct LaterFirst {
    bool operator()(const Entry& a, const Entry& b) const { return a.wake > b.wake; }
};

// Each kind of wait has its own queue, so a frame only looks at routines that can wake:
// timed waits sit in heaps ordered by wake time.
struct Scheduler {
    std::vector<std::shared_ptr<RoutineState>> all;
    std::unordered_map<const Component*, std::vector<std::weak_ptr<RoutineState>>> byOwner;
    std::vector<Entry> frame, endOfFrame, fixed, until;
    std::priority_queue<Entry, std::vector<Entry>, LaterFirst> seconds, realSeconds;
    std::size_t finished = 0;
};
Scheduler& sched() {
    static Scheduler s;
    return s;
}

RoutineState* stateOf(Routine::Handle h) { return h.promise().state.get(); }

void enqueue(Routine::Handle h, WaitKind kind, double wake = 0) {
    RoutineState* s = stateOf(h);
    s->wait = kind;
    s->suspendFrame = Time::frameCount;
    s->wakeTime = wake;
    // Raised before the entry copies it, so the new entry is valid and earlier ones turn stale.
    s->generation += 1;
    Entry e{h.promise().state, s->generation, wake};
    Scheduler& q = sched();
    switch (kind) {
        case WaitKind::Frame: q.frame.push_back(std::move(e)); break;
        case WaitKind::EndOfFrame: q.endOfFrame.push_back(std::move(e)); break;
        case WaitKind::FixedStep: q.fixed.push_back(std::move(e)); break;
        case WaitKind::Until: q.until.push_back(std::move(e)); break;
        case WaitKind::Seconds: q.seconds.push(std::move(e)); break;
        case WaitKind::RealSeconds: q.realSeconds.push(std::move(e)); break;
        default: break;
    }
}

// The token is tested before s.owner is followed, because the raw pointer may outlive the
// component. An inactive object also counts as not alive, so resumeState ends its routine rather
// than pausing it.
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
    // Cleared before resuming, since the body sets these fields anew at its next co_await and
    // clearing afterwards would wipe that.
    s.wait = WaitKind::None;
    s.until = nullptr;
    s.quiet = false;
    s.waitingFor.reset();
    s.running = true;
    s.handle.resume();
    s.running = false;
    // done is set by the final awaiter or by the routine stopping itself. The coroutine is
    // suspended by now, so finish may destroy it, while sp keeps the state alive.
    if (s.done) finish(s);
}

void finish(RoutineState& s) {
    sched().finished += 1;
    if (!s.handle) return;
    auto h = s.handle;
    s.handle = {};
    // The exception lives in the promise, so it is reported before destroy. The waiters below are
    // resumed with or without an error.
    if (auto& err = h.promise().error) {
        const std::string who = s.label.empty() ? std::string("(unnamed)") : s.label;
        try {
            std::rethrow_exception(err);
        } catch (const std::exception& e) {
            log::error("Routine " + who + " ended with an error: " + e.what());
        } catch (...) {
            log::error("Routine " + who + " ended with an unknown error");
        }
    }
    h.destroy();
    // Moved out first, because a resumed waiter may run code that changes the list. Waiters
    // continue within this call, not a frame later.
    auto waiters = std::move(s.waiters);
    for (auto& w : waiters)
        if (auto ws = w.lock(); ws && !ws->done && ws->wait == WaitKind::Routine) resumeState(ws);
}

// Resumes the entries of a plain queue that are ready; keeps the others, in order, ahead
// of the routines that start waiting while we walk.
template <class Ready>
void drain(std::vector<Entry>& queue, Ready ready) {
    std::vector<Entry> current;
    // Routines that suspend during the walk land in the emptied queue and wait for the next call,
    // so one waiting in a loop cannot hold the walk up. With A and C not ready and B resumed and
    // waiting again, the queue ends as A, C, B.
    current.swap(queue);
    std::size_t kept = 0;
    for (std::size_t i = 0; i < current.size(); ++i) {
        Entry& e = current[i];
        if (e.stale()) continue;
        if (!ready(e)) {
            if (kept != i) current[kept] = std::move(e);
            ++kept;
            continue;
        }
        std::shared_ptr<RoutineState> s = e.state;
        resumeState(s);
    }
    current.resize(kept);
    if (!queue.empty()) current.insert(current.end(), std::make_move_iterator(queue.begin()), std::make_move_iterator(queue.end()));
    queue.swap(current);
}

void drainHeap(std::priority_queue<Entry, std::vector<Entry>, LaterFirst>& heap, double now, long long frame) {
    std::vector<Entry> notYet;  // due, but suspended in this very frame
    while (!heap.empty()) {
        const Entry& top = heap.top();
        if (top.stale()) {
            heap.pop();
            continue;
        }
        if (top.wake > now) break;
        // Copied because pop invalidates `top`, and resuming may push into this heap.
        Entry e = top;
        heap.pop();
        // A wait of 0 seconds is due again at once; set aside until the loop is over, it resumes
        // in a later frame instead of spinning here.
        if (e.state->suspendFrame >= frame) {
            notYet.push_back(std::move(e));
            continue;
        }
        resumeState(e.state);
    }
    for (auto& e : notYet) heap.push(std::move(e));
}

void compact() {
    Scheduler& q = sched();
    // Sweeping only after at least 64 endings that also make up half the list spreads the cost:
    // with 200 states it waits for a count of 100.
    if (q.finished < 64 || q.finished * 2 < q.all.size()) return;
    q.all.erase(std::remove_if(q.all.begin(), q.all.end(), [](auto& s) { return s->done; }), q.all.end());
    for (auto it = q.byOwner.begin(); it != q.byOwner.end();) {
        auto& v = it->second;
        v.erase(std::remove_if(v.begin(), v.end(), [](auto& w) {
                    auto s = w.lock();
                    return !s || s->done;
                }), v.end());
        it = v.empty() ? q.byOwner.erase(it) : std::next(it);
    }
    q.finished = 0;
}
}  // namespace

// Only marks the end; finish destroys the coroutine after resume() has returned to resumeState.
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

// A Routine that was not started still owns its coroutine; start takes it over through release.
Routine::~Routine() {
    if (h_) h_.destroy();
}

Routine::Awaiter Routine::operator co_await() && { return Awaiter{release(), nullptr}; }

bool Routine::Awaiter::await_suspend(Routine::Handle parent) {
    RoutineState* ps = stateOf(parent);
    // The child runs at once, under the parent's owner, up to its first wait. If it ends there,
    // false lets the parent go on without suspending; the parent is not yet among the waiters, so
    // finish does not try to resume it.
    RoutineHandle child = routines::start(Routine(this->child), ps ? ps->owner : nullptr, ps ? ps->label + "/child" : "child");
    this->child = {};
    childState = child.state();
    if (!childState || childState->done) return false;  // ended at once: go on
    ps->wait = WaitKind::Routine;
    ps->suspendFrame = Time::frameCount;
    ps->generation += 1;
    ps->waitingFor = childState;
    childState->waiters.push_back(parent.promise().state);
    return true;
}

void RoutineHandle::Awaiter::await_suspend(Routine::Handle h) {
    RoutineState* s = stateOf(h);
    s->wait = WaitKind::Routine;
    s->suspendFrame = Time::frameCount;
    s->generation += 1;
    s->waitingFor = target;
    target->waiters.push_back(h.promise().state);
}

void NextFrame::await_suspend(Routine::Handle h) const { enqueue(h, WaitKind::Frame); }
void EndOfFrame::await_suspend(Routine::Handle h) const { enqueue(h, WaitKind::EndOfFrame); }
void FixedStep::await_suspend(Routine::Handle h) const { enqueue(h, WaitKind::FixedStep); }
// The wake time is absolute: 2 seconds awaited at time 12.5 give 14.5, and the first resumeFrame
// at or past that continues the routine.
void WaitSeconds::await_suspend(Routine::Handle h) const { enqueue(h, WaitKind::Seconds, Time::time + seconds); }
void WaitRealSeconds::await_suspend(Routine::Handle h) const {
    enqueue(h, WaitKind::RealSeconds, Time::unscaledTime + seconds);
}
namespace detail {
namespace {
std::unordered_map<std::uint64_t, std::function<bool()>>& conditions() {
    static std::unordered_map<std::uint64_t, std::function<bool()>> m;
    return m;
}
std::uint64_t g_nextCondition = 1;
}  // namespace
// takeCondition later moves the callable into the routine's state and removes it here, so an id
// serves one suspension.
std::uint64_t holdCondition(std::function<bool()> c) {
    std::uint64_t id = g_nextCondition++;
    conditions().emplace(id, std::move(c));
    return id;
}
// Tests without removing; `missing` is the answer for an id already taken or an empty callable.
bool testCondition(std::uint64_t id, bool missing) {
    auto it = conditions().find(id);
    if (it == conditions().end() || !it->second) return missing;
    return it->second();
}
std::function<bool()> takeCondition(std::uint64_t id) {
    auto it = conditions().find(id);
    if (it == conditions().end()) return {};
    auto fn = std::move(it->second);
    conditions().erase(it);
    return fn;
}
}  // namespace detail

void WaitUntil::await_suspend(Routine::Handle h) const {
    stateOf(h)->until = detail::takeCondition(id);
    enqueue(h, WaitKind::Until);
}
// The condition does not decide the resume: resumeFrame continues Frame entries by frame number
// alone. nextWake tests it to see whether this routine needs a frame at all.
void NextFrameIf::await_suspend(Routine::Handle h) const {
    stateOf(h)->until = detail::takeCondition(id);
    enqueue(h, WaitKind::Frame);
}
void WaitUntilSet::await_suspend(Routine::Handle h) const {
    stateOf(h)->until = detail::takeCondition(id);
    // quiet makes nextWake hold back its request for a frame until the condition is true; other
    // Until waits request one each time.
    stateOf(h)->quiet = true;
    enqueue(h, WaitKind::Until);
}
void WaitWhile::await_suspend(Routine::Handle h) const {
    auto c = detail::takeCondition(id);
    stateOf(h)->until = [c] { return !c || !c(); };
    enqueue(h, WaitKind::Until);
}

namespace routines {

RoutineHandle start(Routine routine, Component* owner, std::string label) {
    if (!routine.valid()) return {};
    auto h = routine.release();
    auto s = std::make_shared<RoutineState>();
    s->handle = h;
    s->owner = owner;
    if (owner) {
        s->ownerToken = owner->token();
        sched().byOwner[owner].push_back(s);
    }
    s->label = std::move(label);
    // The state must be in the promise before the first resume, because the body's awaits reach it
    // from there. The body runs now, so the returned handle may already be done.
    h.promise().state = s;
    sched().all.push_back(s);
    resumeState(s);
    return RoutineHandle(s);
}

void stop(const RoutineHandle& handle) {
    auto s = handle.state();
    if (!s || s->done) return;
    // Set before destroy: destructors in the coroutine may call back here and then find the
    // routine already stopped.
    s->done = true;
    sched().finished += 1;
    if (s->running) return;  // stopping itself: its frame is freed when it suspends next
    if (auto h = s->handle) {
        s->handle = {};
        h.destroy();
    }
    // An awaited routine with a second waiter or another owner runs on.
    if (auto child = s->waitingFor; child && child->owner == s->owner && child->waiters.size() == 1 &&
                                    child->waiters[0].lock() == s)
        stop(RoutineHandle(child));  // a child started with `co_await Routine()` belongs to its parent
    s->waiters.clear();
}

void stopAllOf(const Component* owner) {
    if (!owner) return;
    auto& m = sched().byOwner;
    auto it = m.find(owner);
    if (it == m.end()) return;
    // Taken out and erased before stopping, since destructors run by stop may start routines of
    // the same owner and change the map.
    auto list = std::move(it->second);
    m.erase(it);
    for (auto& w : list)
        if (auto s = w.lock(); s && !s->done) stop(RoutineHandle(s));
}

void resumeFrame() {
    Scheduler& q = sched();
    const long long frame = Time::frameCount;
    // A routine suspended in frame 10 goes on in frame 11 at the earliest, even if it was resumed
    // and suspended again within this walk.
    drain(q.frame, [frame](const Entry& e) { return e.state->suspendFrame < frame; });
    drainHeap(q.seconds, Time::time, frame);
    drainHeap(q.realSeconds, Time::unscaledTime, frame);
    drain(q.until, [frame](const Entry& e) { return e.state->suspendFrame < frame && (!e.state->until || e.state->until()); });
    compact();
}

// There is no frame test, so a wait begun earlier in this frame ends in it.
void resumeEndOfFrame() {
    drain(sched().endOfFrame, [](const Entry&) { return true; });
}

void resumeFixed() {
    drain(sched().fixed, [](const Entry&) { return true; });
}

// Counts waiting routines too; finished ones are skipped because they may stay in `all` until
// compact.
std::size_t runningCount() {
    std::size_t n = 0;
    for (auto& s : sched().all)
        if (!s->done) ++n;
    return n;
}

// Tells how soon the next frame is needed. Conditions are called here as well as in resumeFrame,
// so they may run several times a frame and should have no side effects.
FrameNeed nextWake() {
    Scheduler& q = sched();
    auto live = [](const std::vector<Entry>& v) { return std::any_of(v.begin(), v.end(), [](const Entry& e) { return !e.stale(); }); };
    if (live(q.endOfFrame) || live(q.fixed)) return FrameNeed::now();
    for (const Entry& e : q.until)
        if (!e.stale() && (!e.state->quiet || !e.state->until || e.state->until())) return FrameNeed::now();
    for (const Entry& e : q.frame)
        if (!e.stale() && (!e.state->until || e.state->until())) return FrameNeed::now();
    // Stale entries at the top of a heap are dropped here, as the next drain would.
    auto earliest = [](auto& heap) -> const Entry* {
        while (!heap.empty() && heap.top().stale()) heap.pop();
        return heap.empty() ? nullptr : &heap.top();
    };
    FrameNeed need = FrameNeed::onEvent();
    // Only the earliest wake of each heap matters: a wake of 14.5 at time 12.5 passes on 2 scaled
    // seconds with the time scale.
    if (const Entry* e = earliest(q.seconds)) need |= FrameNeed::afterScaled(e->wake - Time::time, Time::timeScale);
    if (const Entry* e = earliest(q.realSeconds)) need |= FrameNeed::after(e->wake - Time::unscaledTime);
    return need;
}

void stopEverything() {
    Scheduler& q = sched();
    // A copy, because destructors run by stop may start routines and grow q.all during the walk.
    auto all = q.all;
    for (auto& s : all) stop(RoutineHandle(s));
    q.all.clear();
    q.byOwner.clear();
    q.frame.clear();
    q.endOfFrame.clear();
    q.fixed.clear();
    q.until.clear();
    q.seconds = {};
    q.realSeconds = {};
    q.finished = 0;
}

}  // namespace routines
}  // namespace engine
