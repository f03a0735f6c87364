#pragma once
// A running thing an emitter started: held by the routine holder, called once a frame until
// it releases itself, which it announces through onRelease with its pool key and elements.
#include <memory>
#include <string>

#include "services/coroutine_holder.h"
#include "toolkit/controllers/player.h"

namespace Moonfern::Tools {

template <class T>
class EmitterContainer : public std::enable_shared_from_this<EmitterContainer<T>> {
public:
    using ContainerEvent = Event<const std::string&, T>;

    virtual ~EmitterContainer() = default;

    T elements{};
    // Pool key: the source object's name when the sound started.
    std::string id;
    ContainerEvent onRelease;
    bool abort = false;
    bool pause = false;

    virtual void Abort() { abort = true; }
    virtual void Pause() {
        Pausing();
        pause = true;
    }
    virtual void Resume() {
        Resuming();
        pause = false;
    }
    // Puts the per-frame update in the holder's list (once).
    virtual void Hold() {
        if (tick_) return;
        // The holder's list owns the function and the function owns the container; the
        // container keeps only a weak handle on it, so a dropped list frees both.
        std::shared_ptr<EmitterContainer<T>> self = this->shared_from_this();
        std::weak_ptr<EmitterContainer<T>> weak = self;
        CoroutineHolder::Poolable tick(
            [self] {
                try {
                    return self->Step();
                } catch (...) {
                    self->tick_ = {};
                    throw;
                }
            },
            [weak] {
                auto me = weak.lock();
                return me ? me->Need() : engine::FrameNeed::now();
            });
        tick_ = tick;
        CoroutineHolder::HoldPoolable(tick);
    }

    bool IsHeld() const { return bool(tick_); }

protected:
    // When Updating next has something to do, while running unpaused; a kind that cannot
    // tell is given every frame.
    virtual engine::FrameNeed UpdateNeed() const { return engine::FrameNeed::now(); }
    virtual bool ReleaseCondition() = 0;
    virtual void Releasing() = 0;
    virtual void Updating() = 0;
    virtual void Pausing() = 0;
    virtual void Resuming() = 0;

private:
    // Paused (also aborted) it only waits for a resume, which code in a frame makes.
    engine::FrameNeed Need() const {
        if (pause) return engine::FrameNeed::onEvent();
        if (abort) return engine::FrameNeed::now();
        return UpdateNeed();
    }

    bool Step() {
        // Paused stays paused, aborted or not: it releases once resumed.
        if (pause) return true;
        Updating();
        if (!ReleaseCondition() && !abort) return true;
        Releasing();
        onRelease.Invoke(id, elements);
        tick_ = {};
        return false;
    }

    CoroutineHolder::Poolable::Weak tick_;
};

}  // namespace Moonfern::Tools
