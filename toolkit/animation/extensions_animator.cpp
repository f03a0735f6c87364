#include "toolkit/animation/extensions_animator.h"

#include "engine/time.h"

namespace Moonfern::Tools {

engine::Routine Extensions_Animator::WaitAnimationEnd(engine::Animator* animator, int layerIndex) {
    if (!animator) co_return;
    const float length = animator->GetCurrentAnimatorStateInfo(layerIndex).length;
    co_await engine::WaitSeconds{length};
}

engine::Routine Extensions_Animator::WaitUntilOrAnimationEnd(engine::Animator* animator,
                                                             std::function<bool()> predicate, int layerIndex) {
    const float length = animator ? animator->GetCurrentAnimatorStateInfo(layerIndex).length : 0;
    const double end = engine::Time::time + length;
    // Named: a temporary of the co_await would be destroyed twice by the compiler in use,
    // freeing the captured predicate twice.
    engine::WaitUntil over{[predicate, end] { return (predicate && predicate()) || engine::Time::time >= end; }};
    co_await over;
}

}  // namespace Moonfern::Tools
