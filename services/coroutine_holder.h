#pragma once
// One object that runs routines for code that has no component of its own, and a loop that
// calls registered functions once a frame until they return false.
#include <functional>
#include <memory>
#include <vector>

#include "engine/routine.h"
#include "services/mono_singleton.h"

namespace Moonfern::Tools {

// A function called once a frame by the holder's loop: true keeps it, false drops it.
// Compared by identity: copies of one PoolableFunction are equal, two made from the same
// lambda are not. Keep the handle to release it later. Making one is explicit so that a
// temporary lambda cannot be registered by accident where it could never be released.
class PoolableFunction {
public:
    PoolableFunction() = default;
    explicit PoolableFunction(std::function<bool()> fn)
        : fn_(fn ? std::make_shared<const std::function<bool()>>(std::move(fn)) : nullptr) {}

    bool operator()() const { return (*fn_)(); }
    explicit operator bool() const { return fn_ != nullptr; }
    bool operator==(const PoolableFunction& o) const { return fn_ == o.fn_; }

    // A handle that does not keep the function alive, for an owner that the function itself
    // owns (a player holding its own per-frame step): the two never keep each other alive.
    class Weak {
    public:
        Weak() = default;
        Weak(const PoolableFunction& p) : fn_(p.fn_) {}
        PoolableFunction lock() const {
            PoolableFunction p;
            p.fn_ = fn_.lock();
            return p;
        }
        explicit operator bool() const { return !fn_.expired(); }

    private:
        std::weak_ptr<const std::function<bool()>> fn_;
    };

private:
    std::shared_ptr<const std::function<bool()>> fn_;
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

    // Keeps the holder's object through scene changes.
    void Init() override;

private:
    static engine::Routine BaseLoop();
    static void CallAll();
};

}  // namespace Moonfern::Tools
