#pragma once
// A player: one running instance of something a container started (an animation, a sound,
// an interaction). Held, it is called once a frame by the routine holder until it releases
// itself, which it announces through onRelease.
//
// Player<> is the common base; Player<T> adds what is played. Players are shared objects:
// the holder's per-frame function keeps a running one alive, the controller lists it.
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "services/coroutine_holder.h"

namespace Moonfern::Tools {

template <class T = void>
class Player;

// Callbacks of one event; ones added or removed while it is raised take effect next time.
template <class... Args>
class Event {
public:
    using Callback = std::function<void(Args...)>;
    int Add(Callback cb) {
        const int id = ++next_;
        callbacks_.emplace_back(id, std::move(cb));
        return id;
    }
    bool Remove(int id) {
        for (auto it = callbacks_.begin(); it != callbacks_.end(); ++it)
            if (it->first == id) {
                callbacks_.erase(it);
                return true;
            }
        return false;
    }
    void Invoke(Args... args) const {
        auto copy = callbacks_;
        for (auto& [id, cb] : copy)
            if (cb) cb(args...);
    }
    std::size_t Count() const { return callbacks_.size(); }
    void Clear() { callbacks_.clear(); }

private:
    std::vector<std::pair<int, Callback>> callbacks_;
    int next_ = 0;
};

template <>
class Player<void> : public std::enable_shared_from_this<Player<void>> {
public:
    using PlayerEvent = Event<Player<void>*>;

    virtual ~Player() = default;

    PlayerEvent onRelease;
    std::string controllerId;
    float lifetime = 0;
    bool abort = false;
    bool pause = false;

    // Seconds the player runs in all; -1 for endless.
    virtual float Lifetime() const = 0;
    virtual void Abort() { abort = true; }
    virtual void Pause() {
        Pausing();
        pause = true;
    }
    virtual void Resume() {
        Resuming();
        pause = false;
    }
    // Restarting is for the families that support it.
    virtual void Reset();
    virtual void Hold() = 0;

    bool IsAborted() const { return abort; }
    bool IsPaused() const { return pause; }
    // Whether it is in the holder's per-frame list.
    bool IsHeld() const { return bool(tick_); }

protected:
    virtual void SetLifetime(float value) = 0;
    virtual bool ReleaseCondition() = 0;
    virtual void Releasing() = 0;
    virtual void Updating() = 0;
    virtual void Pausing() = 0;
    virtual void Resuming() = 0;

    // Puts the per-frame step in the holder's list (once).
    void HoldUpdates();
    // Takes it out again without releasing.
    void ReleaseUpdates();

private:
    // One frame; false once released.
    bool Step();

    CoroutineHolder::Poolable::Weak tick_;
};

template <class T>
class Player : public Player<void> {
public:
    T elements{};

    void Hold() override { HoldUpdates(); }
    // Stops the player without releasing it: no onRelease, and its controller keeps it listed.
    void ReleasePoolable() { ReleaseUpdates(); }
};

}  // namespace Moonfern::Tools
