#pragma once
// Timed routines on C++20 coroutines. A routine suspends on one of the waits below and
// is resumed by the frame loop; `co_await other` waits for another routine to end.
#include <coroutine>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <string>

#include "engine/frame_need.h"

namespace engine {

class Component;
struct RoutineState;

class Routine {
public:
    struct promise_type {
        std::shared_ptr<RoutineState> state;
        std::exception_ptr error;
        Routine get_return_object() { return Routine{std::coroutine_handle<promise_type>::from_promise(*this)}; }
        std::suspend_always initial_suspend() noexcept { return {}; }
        struct FinalAwaiter {
            bool await_ready() noexcept { return false; }
            void await_suspend(std::coroutine_handle<promise_type> h) noexcept;
            void await_resume() noexcept {}
        };
        FinalAwaiter final_suspend() noexcept { return {}; }
        void return_void() {}
        void unhandled_exception() { error = std::current_exception(); }
    };
    using Handle = std::coroutine_handle<promise_type>;

    Routine() = default;
    explicit Routine(Handle h) : h_(h) {}
    Routine(Routine&& o) noexcept : h_(o.h_) { o.h_ = {}; }
    Routine& operator=(Routine&& o) noexcept;
    Routine(const Routine&) = delete;
    ~Routine();
    Handle release() { auto h = h_; h_ = {}; return h; }
    bool valid() const { return bool(h_); }

    // `co_await SomeRoutine()` starts it on the same owner and waits for its end.
    struct Awaiter;
    Awaiter operator co_await() &&;

private:
    Handle h_;
};

enum class WaitKind { None, Frame, EndOfFrame, FixedStep, Seconds, RealSeconds, Until, Routine };

// Shared between a running routine, its handle and the scheduler.
struct RoutineState {
    Routine::Handle handle;
    Component* owner = nullptr;                  // null: held by no component
    std::shared_ptr<struct LifeToken> ownerToken;
    WaitKind wait = WaitKind::None;
    double wakeTime = 0;
    long long suspendFrame = -1;
    std::function<bool()> until;  // a condition wait's test; a frame wait's "needed"
    bool quiet = false;           // the idle loop asks `until` rather than waking for it
    std::shared_ptr<RoutineState> waitingFor;
    std::vector<std::weak_ptr<RoutineState>> waiters;
    bool done = false;
    bool running = false;  // inside resume()
    unsigned generation = 0;  // bumped at every suspension; queue entries of older ones are stale
    std::string label;
};

class RoutineHandle {
public:
    RoutineHandle() = default;
    explicit RoutineHandle(std::shared_ptr<RoutineState> s) : state_(std::move(s)) {}
    bool done() const { return !state_ || state_->done; }
    bool valid() const { return bool(state_); }
    const std::shared_ptr<RoutineState>& state() const { return state_; }
    bool operator==(const RoutineHandle& o) const { return state_ == o.state_; }
    // `co_await handle` waits until that routine ends.
    struct Awaiter {
        std::shared_ptr<RoutineState> target;
        bool await_ready() const { return !target || target->done; }
        void await_suspend(Routine::Handle h);
        void await_resume() const {}
    };
    Awaiter operator co_await() const { return Awaiter{state_}; }

private:
    std::shared_ptr<RoutineState> state_;
};

struct Routine::Awaiter {
    Routine::Handle child;
    std::shared_ptr<RoutineState> childState;
    bool await_ready() const { return false; }
    bool await_suspend(Routine::Handle h);
    void await_resume() const {}
};

// --- waits ---
struct NextFrame {  // resumes in the next frame, after the updates
    bool await_ready() const { return false; }
    void await_suspend(Routine::Handle h) const;
    void await_resume() const {}
};
struct EndOfFrame {  // resumes at the end of this frame, after rendering
    bool await_ready() const { return false; }
    void await_suspend(Routine::Handle h) const;
    void await_resume() const {}
};
struct FixedStep {  // resumes after the next fixed step
    bool await_ready() const { return false; }
    void await_suspend(Routine::Handle h) const;
    void await_resume() const {}
};
struct WaitSeconds {  // scaled game time
    double seconds;
    explicit WaitSeconds(double s) : seconds(s) {}
    bool await_ready() const { return false; }
    void await_suspend(Routine::Handle h) const;
    void await_resume() const {}
};
struct WaitRealSeconds {  // unscaled time
    double seconds;
    explicit WaitRealSeconds(double s) : seconds(s) {}
    bool await_ready() const { return false; }
    void await_suspend(Routine::Handle h) const;
    void await_resume() const {}
};
// The condition waits are trivially destructible on purpose: the compiler in use destroys
// some temporaries of a co_await expression twice, which would free a captured lambda twice.
// The condition lives in a table until the wait takes it (or ends without waiting).
namespace detail {
std::uint64_t holdCondition(std::function<bool()> c);
// The condition's value, or `missing` when there is none.
bool testCondition(std::uint64_t id, bool missing = true);
std::function<bool()> takeCondition(std::uint64_t id);
}  // namespace detail
struct WaitUntil {  // checked once per frame
    std::uint64_t id;
    explicit WaitUntil(std::function<bool()> c) : id(detail::holdCondition(std::move(c))) {}
    bool await_ready() const { return detail::testCondition(id); }
    void await_suspend(Routine::Handle h) const;
    void await_resume() const { detail::takeCondition(id); }
};
// Resumes in the next frame like NextFrame; meanwhile the window loop may sleep while
// `needed` is false (a per-frame loop with nothing to do).
struct NextFrameIf {
    std::uint64_t id;
    explicit NextFrameIf(std::function<bool()> needed) : id(detail::holdCondition(std::move(needed))) {}
    bool await_ready() const { return false; }
    void await_suspend(Routine::Handle h) const;
    void await_resume() const { detail::takeCondition(id); }
};
// WaitUntil for a condition that only code running in a frame can make true (a download
// done, a flag set by another object): meanwhile the window loop may sleep while it is false.
struct WaitUntilSet {
    std::uint64_t id;
    explicit WaitUntilSet(std::function<bool()> c) : id(detail::holdCondition(std::move(c))) {}
    bool await_ready() const { return detail::testCondition(id); }
    void await_suspend(Routine::Handle h) const;
    void await_resume() const { detail::takeCondition(id); }
};
struct WaitWhile {
    std::uint64_t id;
    explicit WaitWhile(std::function<bool()> c) : id(detail::holdCondition(std::move(c))) {}
    bool await_ready() const { return !detail::testCondition(id, false); }
    void await_suspend(Routine::Handle h) const;
    void await_resume() const { detail::takeCondition(id); }
};

namespace routines {
// Starts a routine: runs it to its first wait now. `owner` may be null.
RoutineHandle start(Routine routine, Component* owner, std::string label = {});
void stop(const RoutineHandle& handle);
void stopAllOf(const Component* owner);
// Called by the frame loop.
void resumeFrame();
void resumeEndOfFrame();
void resumeFixed();
std::size_t runningCount();
// When a waiting routine next has to be looked at: now for frame, end-of-frame, fixed-step
// and condition waits (they are checked every frame), at the earliest deadline of the
// waits on seconds, and only on an event when every routine waits on another routine.
FrameNeed nextWake();
void stopEverything();
}  // namespace routines

}  // namespace engine
