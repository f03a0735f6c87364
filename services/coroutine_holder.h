#pragma once
// One object that runs routines for code that has no component of its own, and a loop that
// calls registered functions once a frame until they return false.
#include <functional>
#include <memory>
#include <vector>

#include "engine/frame_need.h"
#include "engine/routine.h"
#include "services/mono_singleton.h"

namespace Moonfern::Tools {

// A function called once a frame by the holder's loop: true keeps it, false drops it.
// Compared by identity: copies of one PoolableFunction are equal, two made from the same
// lambda are not. Keep the handle to release it later. Making one is explicit so that a
// temporary lambda cannot be registered by accident where it could never be released.
//
// `needsFrame`, when given, tells whether the next call would do anything (something to
// move, a state to catch up with): while no registered function needs one, the window loop
// may sleep. Without it the function asks for every frame, so nothing is frozen by default.
// A need given as a FrameNeed can also name a deadline (a timer's end): the loop sleeps
// until then. The function is still called in every frame that runs, needed or not.
class PoolableFunction {
public:
    PoolableFunction() = default;
    explicit PoolableFunction(std::function<bool()> fn, std::function<bool()> needsFrame = {})
        : PoolableFunction(std::move(fn), needsFrame ? std::function<engine::FrameNeed()>([needsFrame] {
                                                           return needsFrame() ? engine::FrameNeed::now()
                                                                               : engine::FrameNeed::onEvent();
                                                       })
                                                     : std::function<engine::FrameNeed()>()) {}
    PoolableFunction(std::function<bool()> fn, std::function<engine::FrameNeed()> need)
        : body_(fn ? std::make_shared<const Body>(Body{std::move(fn), std::move(need)}) : nullptr) {}

    bool operator()() const { return body_->fn(); }
    // When the next call would do something; now when it has no way to tell.
    engine::FrameNeed Need() const { return body_->need ? body_->need() : engine::FrameNeed::now(); }
    bool NeedsFrame() const { return Need().isNow(); }
    explicit operator bool() const { return body_ != nullptr; }
    // Asks the cache for the function's body ahead of a call.
    void prefetch() const { __builtin_prefetch(body_.get()); }
    bool operator==(const PoolableFunction& o) const { return body_ == o.body_; }

private:
    struct Body {
        std::function<bool()> fn;
        std::function<engine::FrameNeed()> need;
    };

public:
    // A handle that does not keep the function alive, for an owner that the function itself
    // owns (a player holding its own per-frame step): the two never keep each other alive.
    class Weak {
    public:
        Weak() = default;
        Weak(const PoolableFunction& p) : body_(p.body_) {}
        PoolableFunction lock() const {
            PoolableFunction p;
            p.body_ = body_.lock();
            return p;
        }
        explicit operator bool() const { return !body_.expired(); }

    private:
        std::weak_ptr<const Body> body_;
    };

private:
    std::shared_ptr<const Body> body_;
};

class CoroutineHolder : public MonoSingleton<CoroutineHolder> {
    WW_TYPE(CoroutineHolder)
public:
    using Poolable = PoolableFunction;

    // Registered functions in call order.
    static inline std::vector<Poolable> enumerators;
    // Set to end the loop after its current frame.
    static inline bool abort = false;
    // True while a loop runs (also cleared when the holder carrying it goes away).
    static inline bool running = false;

    // Starts `routine` on the holder's object (made when needed). Invalid when there is no
    // holder (after quit) or its object is inactive.
    static engine::RoutineHandle HoldCoroutine(engine::Routine routine);
    // Registers `p` once (an empty one is ignored), starting the loop first if none runs.
    static void HoldPoolable(const Poolable& p);
    // False when `p` is not registered. Safe from inside a registered function, itself included.
    static bool ReleasePoolable(const Poolable& p);
    // Whether a registered function needs the next frame (the loop's wish to the window).
    static bool AnyNeedsFrame();
    // The earliest need of the registered functions, deadlines included.
    static engine::FrameNeed NextNeed();
    // Scaled seconds the game clock moved since the previous frame, a sleep before this one
    // included when the countdown began in an earlier frame: what a function counting a
    // delay down takes off, as it is not called while the loop sleeps towards its deadline.
    // The plain delta in a run that never sleeps.
    static float ElapsedThisFrame(long long countdownFrame);

    // Keeps the holder's object through scene changes.
    void Init() override;

private:
    static engine::Routine BaseLoop();
    static void CallAll();
};

}  // namespace Moonfern::Tools
