#include "toolkit/controllers/player.h"

#include <stdexcept>

namespace Moonfern::Tools {

void Player<void>::Reset() {
    throw std::logic_error("Si c'est call, c'est que tu en as besoin, donc implemente le :]]]");
}

void Player<void>::HoldUpdates() {
    if (!tick_) {
        // The function owns the player while it is listed; Step() drops that hold on release,
        // so the player and its function do not keep each other alive.
        std::shared_ptr<Player<void>> self = shared_from_this();
        tick_ = CoroutineHolder::Poolable([self] {
            try {
                return self->Step();
            } catch (...) {
                // The holder logs it and drops the function.
                self->tick_ = {};
                throw;
            }
        });
    }
    CoroutineHolder::HoldPoolable(tick_);
}

void Player<void>::ReleaseUpdates() {
    if (!tick_) return;
    CoroutineHolder::ReleasePoolable(tick_);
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
