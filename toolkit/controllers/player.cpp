#include "toolkit/controllers/player.h"

#include <stdexcept>

namespace Moonfern::Tools {

void Player<void>::Reset() {
    throw std::logic_error("Si c'est call, c'est que tu en as besoin, donc implemente le :]]]");
}

void Player<void>::HoldUpdates() {
    CoroutineHolder::Poolable tick = tick_.lock();
    if (!tick) {
        // The holder's list owns the function and the function owns the player; the player
        // keeps only a weak handle on it, so a dropped list frees both.
        std::shared_ptr<Player<void>> self = shared_from_this();
        // A paused player only waits (for a resume or an abort, both made in a frame).
        std::weak_ptr<Player<void>> weak = self;
        tick = CoroutineHolder::Poolable(
            [self] {
                try {
                    return self->Step();
                } catch (...) {
                    // The holder logs it and drops the function.
                    self->tick_ = {};
                    throw;
                }
            },
            [weak] {
                auto p = weak.lock();
                return p && (!p->pause || p->abort);
            });
        tick_ = tick;
    }
    CoroutineHolder::HoldPoolable(tick);
}

void Player<void>::ReleaseUpdates() {
    if (CoroutineHolder::Poolable tick = tick_.lock()) CoroutineHolder::ReleasePoolable(tick);
    tick_ = {};
}

bool Player<void>::Step() {
    if (pause && !abort) return true;
    Updating();
    if (!ReleaseCondition() && !abort) return true;
    Releasing();
    onRelease.Invoke(this);
    tick_ = {};
    return false;
}

}  // namespace Moonfern::Tools
