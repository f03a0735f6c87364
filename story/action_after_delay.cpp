/*
 * Turns a call, or an "Action" animation event, into a coroutine that waits and then raises the
 * wired event.
 */
#include "story/action_after_delay.h"

namespace Moonfern::Tools {

WW_REGISTER(ActionAfterDelay, "Moonfern.Tools.ActionAfterDelay", engine::Component)

void ActionAfterDelay::visit(engine::Visitor& v) {
    WW_FIELD(v, delay);
    WW_FIELD(v, ActionToDoAfterDelay);
}

void ActionAfterDelay::Action() { startCoroutine(AfterDelay()); }

engine::Routine ActionAfterDelay::AfterDelay() {
    // The wait is built once per run, so overlapping calls each keep their own.
    engine::WaitSeconds wait(delay);
    co_await wait;
    ActionToDoAfterDelay.invokeFrom(this);
}

bool ActionAfterDelay::OnAnimationEvent(const std::string& function, const engine::AnimationEventArg&) {
    if (function != "Action") return false;
    Action();
    return true;
}

}  // namespace Moonfern::Tools
