/*
 * Answers two function names from clip events by firing the stored selectors, and returns false
 * for other names.
 */
#include "toolkit/animation/animation_event.h"

#include <algorithm>

namespace Moonfern::Tools {

WW_REGISTER(AnimationEvent, "Moonfern.Tools.AnimationEvent", engine::Component)

void AnimationEvent::visit(engine::Visitor& v) { WW_FIELD(v, onAnimationEvent); }

void AnimationEvent::FireAll() {
    for (Selector& s : onAnimationEvent) s.Fire();
}

void AnimationEvent::FireEvent(int index) {
    if (onAnimationEvent.empty()) return;
    // The empty check must come first, since clamp needs an upper bound not below the lower. With
    // three selectors, -1 fires the first and 7 the last.
    index = std::clamp(index, 0, int(onAnimationEvent.size()) - 1);
    onAnimationEvent[std::size_t(index)].Fire();
}

bool AnimationEvent::OnAnimationEvent(const std::string& function, const engine::AnimationEventArg& arg) {
    if (function == "FireAll") {
        FireAll();
        return true;
    }
    if (function == "FireEvent") {
        FireEvent(arg.intParameter);
        return true;
    }
    return false;
}

}  // namespace Moonfern::Tools
