/*
 * Moves the current animation to a random point, on enabling if PlayOnWake is set, or when called.
 * An Animator takes precedence; the older Animation is looked for only without one.
 */
#include "toolkit/animation/random_start_animation.h"

#include "engine/anim/animation.h"
#include "engine/anim/animator.h"
#include "toolkit/controllers/random_range.h"

namespace Moonfern::Tools {

WW_REGISTER(RandomStartAnimation, "Moonfern.Tools.RandomStartAnimation", engine::Component)

void RandomStartAnimation::visit(engine::Visitor& v) { WW_FIELD(v, PlayOnWake); }

void RandomStartAnimation::onEnable() {
    if (PlayOnWake) PlayCurrentAnimationAtRandomTime();
}

void RandomStartAnimation::PlayCurrentAnimationAtRandomTime() {
    if (auto* an = getComponent<engine::Animator>()) {
        const engine::AnimatorStateInfo info = an->GetCurrentAnimatorStateInfo(0);
        // Plays the state that is already current, by its own hash, so only its time moves.
        an->Play(info.fullPathHash, -1, RandomRange(0.1f, 1.f));
        return;
    }
    if (auto* anim = getComponent<engine::Animation>()) anim->setTime(RandomRange(0, anim->length()));
}

}  // namespace Moonfern::Tools
