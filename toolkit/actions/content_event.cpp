/*
 * Runs a content-made list of actions, then the listeners added by code. Each Call picks its work
 * by action and hands most of it to GameActions. The three waits return routines, which are
 * started on CoroutineHolder with a copy of `then`, so Invoke returns without waiting for them.
 */
#include "toolkit/actions/content_event.h"

#include "services/coroutine_holder.h"
#include "toolkit/actions/game_actions.h"

namespace Moonfern::Tools {

namespace {
// The waits outlive the event that started them: they hold a copy of what they run.
GameActions::Callback runLater(const std::vector<ContentEvent::Call>& then) {
    return [then] {
        // The captured list is const inside this lambda while Call::Invoke is not, so each run
        // needs its own modifiable copy.
        std::vector<ContentEvent::Call> walk = then;
        for (ContentEvent::Call& c : walk) c.Invoke();
    };
}
}  // namespace

void ContentEvent::Call::visit(engine::Visitor& v) {
    WW_FIELD(v, action);
    WW_FIELD(v, target);
    WW_FIELD(v, trigger);
    WW_FIELD(v, source);
    WW_FIELD(v, clips);
    WW_FIELD(v, random);
    WW_FIELD(v, animator);
    WW_FIELD(v, triggers);
    WW_FIELD(v, animations);
    WW_FIELD(v, forceEnabled);
    WW_FIELD(v, parameterType);
    WW_FIELD(v, value);
    WW_FIELD(v, time);
    // A list of this same type, so waits can nest: a Timer of 2 whose `then` holds a Timer of 3
    // runs the inner `then` about 5 seconds after the start.
    WW_FIELD(v, then);
    WW_FIELD(v, call);
}

void ContentEvent::Call::Invoke() {
    switch (action) {
        case Action::PlayAnimations: GameActions::PlayAnimations(target.get(), trigger); break;
        case Action::PlaySound: GameActions::PlaySound(source.get(), &clips, random); break;
        case Action::PlayAnimatorTrigger: GameActions::PlayAnimations(animator.get(), trigger); break;
        case Action::PlayAnimationTriggers: GameActions::PlayAnimations(&triggers); break;
        case Action::PlayDataEnumAnimations: GameActions::PlayAnimations(&animations); break;
        case Action::PlayAnimationParameter: {
            engine::GameObject* gm = target.get();
            engine::Animator* an = animator.get();
            // Target and animator each fill in for the other when one is missing; when both are
            // set they are used as given, even on different objects.
            if (!an && gm) an = gm->getComponent<engine::Animator>();
            if (!gm && an) gm = an->gameObject();
            GameActions::PlayAnimations(gm, an, trigger, forceEnabled, parameterType, value);
            break;
        }
        case Action::WaitNull: CoroutineHolder::HoldCoroutine(GameActions::WaitNull(runLater(then))); break;
        case Action::WaitEndOfFrame: CoroutineHolder::HoldCoroutine(GameActions::WaitEndOfFrame(runLater(then))); break;
        case Action::Timer: CoroutineHolder::HoldCoroutine(GameActions::Timer(time, runLater(then))); break;
        case Action::Call: call.invoke(nullptr); break;
    }
}

void ContentEvent::visit(engine::Visitor& v) { WW_FIELD(v, calls); }

void ContentEvent::Invoke() {
    // A copy: a call may change the list through the objects it reaches.
    std::vector<Call> walk = calls;
    for (Call& c : walk) c.Invoke();
    // The `then` of a WaitNull above comes a frame later, so listeners run before it.
    listeners_.Invoke();
}

}  // namespace Moonfern::Tools
