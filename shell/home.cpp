/*
 * Turns animation events, taps and the back key into the way out of a story. HomeScript waits for
 * an animation event, counts out an optional delay and hands menuScene to the story transition.
 * HomeButton is a small state machine over isDown and ended: with both clear, a press only shows
 * the button and starts a hide timer; with either set, a press counts as the real tap. The two
 * classes never call each other.
 */
#include "shell/home.h"

#include "engine/anim/animator.h"
#include "engine/log.h"
#include "engine/reflect.h"
#include "engine/time.h"
#include "engine/world.h"
#include "shell/game_scenes.h"
#include "shell/story_exit.h"
#include "shell/story_transition.h"

using namespace engine;

WW_REGISTER(HomeScript, "HomeScript", Component)
WW_REGISTER(Moonfern::TulioWispwood::HomeButton, "Moonfern.TulioWispwood.HomeButton", Component)

// ---------------------------------------------------------------- HomeScript

void HomeScript::visit(Visitor& v) {
    WW_FIELD(v, useDelay);
    WW_FIELD(v, delay);
    WW_FIELD(v, menuScene);
}

void HomeScript::start() { anim = getComponent<Animator>(); }

bool HomeScript::OnAnimationEvent(const std::string& function, const AnimationEventArg& arg) {
    if (function == "TriggerOnPress") TriggerOnPress(arg.stringParameter);
    else if (function == "BeginTransition") BeginTransition();
    else return false;
    return true;
}

void HomeScript::TriggerOnPress(const std::string& trigger) {
    if (anim) anim->SetTrigger(trigger);
}

void HomeScript::BeginTransition() {
    if (useDelay) startCoroutine(DelayedTransition());
    else DoTransition();
}

Routine HomeScript::DelayedTransition() {
    // The loop tests before it waits, so a delay of zero or less moves on without losing a frame.
    const double begin = Time::time;
    while (Time::time - begin < delay) co_await NextFrame{};
    DoTransition();
}

void HomeScript::DoTransition() {
    // False skips the paused animation, so the cover starts directly. A null instance means that
    // no transition exists and none could be made; the story then stays where it is.
    if (auto* t = Moonfern::TulioWispwood::Transition::instance()) t->LoadSceneByName_Transition(menuScene, false);
}

// ---------------------------------------------------------------- HomeButton

namespace Moonfern::TulioWispwood {

void HomeButton::TriggerEvents::visit(Visitor& v) {
    WW_FIELD(v, desc);
    WW_FIELD(v, trigger);
    WW_FIELD(v, index);
}

void HomeButton::visit(Visitor& v) {
    WW_FIELD(v, list);
    WW_FIELD(v, isDown);
    WW_FIELD(v, ended);
    WW_FIELD(v, upDelay);
    WW_FIELD(v, pulseDelay);
}

void HomeButton::awake() {
    parent = world::findObjectOfType<GameScenes>();
    a = getComponent<Animator>();
    // The back key then acts like a tap on the button.
    Ref<HomeButton> self(this);
    if (Exit* e = Exit::Instance())
        _exitCallback = e->attemptExit.addListener([self] {
            // Goes through the Ref, not a raw this, so the press is dropped once the button is
            // gone.
            if (HomeButton* me = self.get()) me->End();
        });
}

void HomeButton::onDestroy() { StopListeningToExit(); }

void HomeButton::StopListeningToExit() {
    // Zero means not listening, which lets both the tap and onDestroy() call this in either order.
    if (!_exitCallback) return;
    if (Exit* e = Exit::Existing()) e->attemptExit.removeListener(_exitCallback);
    _exitCallback = 0;
}

bool HomeButton::OnAnimationEvent(const std::string& function, const AnimationEventArg&) {
    if (function == "SetEnd") startCoroutine(SetEnd());
    else if (function == "End") End();
    else return false;
    return true;
}

void HomeButton::Trigger(HomeEvents e) {
    const std::size_t i = std::size_t(e);
    // A list of two serves DOWN (0) and UP (1), but TOUCH (2) ends here with an error.
    if (i >= list.size()) {
        log::error("HomeButton on " + gameObject()->name() + ": no entry " + std::to_string(i) + " in its list of triggers");
        return;
    }
    if (a) a->SetTrigger(list[i].trigger);
}

void HomeButton::OnPointerDown(ui::PointerEventData&) {
    // With upDelay 3, a press at 0 s shows the button. A press at 1 s is the tap; without one, the
    // timer hides the button at 3 s and the next press starts over.
    if (!isDown && !ended) {
        isDown = true;
        Trigger(HomeEvents::DOWN);
        _hideTimer = startCoroutine(TimerTrigger(upDelay, HomeEvents::UP));
        return;
    }
    isDown = false;
    // The touch hides the button itself; a later hide would linger as a set trigger and
    // hide the button's next showing at once.
    stopCoroutine(_hideTimer);
    Trigger(HomeEvents::TOUCH);
    // Leaving the story: the back key no longer taps the button.
    if (parent || world::findObjectOfType<GameScenes>()) StopListeningToExit();
    Trigger(HomeEvents::UP);
}

Routine HomeButton::TimerTrigger(float time, HomeEvents trigger) {
    co_await WaitSeconds(time);
    // The story may have ended during the wait; the button must then stay shown.
    if (ended) co_return;
    Trigger(trigger);
    isDown = false;
}

Routine HomeButton::SetEnd() {
    // Set before the wait, so a tap during pulseDelay already acts and a running hide timer gives
    // up.
    ended = true;
    Trigger(HomeEvents::DOWN);
    co_await WaitSeconds(pulseDelay);
    Trigger(HomeEvents::PULSE);
}

void HomeButton::SetDescriptions() {
    static const char* const labels[] = {"Show Home", "Hide Home", "Touch Home", "Pulse Home"};
    if (list.size() < 4)
        log::error("HomeButton on " + gameObject()->name() + ": its list of triggers needs four entries, it has " +
                   std::to_string(list.size()));
    for (std::size_t i = 0; i < 4 && i < list.size(); ++i) list[i].desc = labels[i];
}

void HomeButton::End() {
    // Empty event data will do, as OnPointerDown() ignores it. The back key thus also needs two
    // presses until ended is set.
    ui::PointerEventData data;
    ui::execute<ui::IPointerDownHandler>(gameObject(), [&data](ui::IPointerDownHandler& h) { h.OnPointerDown(data); });
}

}  // namespace Moonfern::TulioWispwood
