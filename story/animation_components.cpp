/*
 * Small components that act on animators, on the activity of objects and on a button's picture,
 * each working alone with no state shared between them. Four of them also take animation events:
 * they compare the event's function name with their own operation's name, run it on a match and
 * return false otherwise. Renaming an operation's string therefore cuts off the content that calls
 * it. Missing animators and objects are passed over silently.
 */
#include "story/animation_components.h"

#include "engine/anim/animation.h"
#include "engine/log.h"
#include "services/random.h"

using namespace engine;
using Moonfern::Tools::Random;

WW_REGISTER(AnimationTrigger, "AnimationTrigger", engine::Component)
WW_REGISTER(RandomStartAnim, "RandomStartAnim", engine::Component)
WW_REGISTER(EnableGameObjects, "EnableGameObjects", engine::Component)
WW_REGISTER(DisableOnRelease, "DisableOnRelease", engine::Component)
WW_REGISTER(PlayPauseButton, "PlayPauseButton", engine::Component)

// ---------------------------------------------------------------- AnimationTrigger

void AnimationTrigger::ObjTrigger::visit(Visitor& v) {
    WW_FIELD(v, obj);
    WW_FIELD(v, trigger);
    WW_FIELD(v, index);
}

void AnimationTrigger::visit(Visitor& v) { WW_FIELD(v, list); }

void AnimationTrigger::SendTrigger(int index) {
    // With three entries, 0 to 2 are valid; 3 or -1 is logged and triggers nothing.
    if (index < 0 || index >= int(list.size())) {
        log::error("Index given in animation trigger is wrong");
        return;
    }
    const ObjTrigger& e = list[std::size_t(index)];
    if (Animator* a = e.obj.get()) a->SetTrigger(e.trigger);
}

bool AnimationTrigger::OnAnimationEvent(const std::string& function, const AnimationEventArg& arg) {
    if (function != "SendTrigger") return false;
    SendTrigger(arg.intParameter);
    return true;
}

// ---------------------------------------------------------------- RandomStartAnim

void RandomStartAnim::visit(Visitor& v) {
    WW_FIELD(v, expend);
    WW_FIELD(v, triggerExpend);
}

// Runs at each enabling, so an object shown again gets a fresh random point.
void RandomStartAnim::onEnable() { Launch(); }

void RandomStartAnim::Launch() {
    Random& rand = Random::Shared();
    Animator* an = getComponent<Animator>();
    if (an) {
        // An animator without states has nothing to start.
        if (!an->isInitialized()) return;
        const AnimatorStateInfo info = an->GetCurrentAnimatorStateInfo(0);
        // Playing the current state's own hash on layer 0 keeps the state and changes only its
        // time.
        an->Play(info.fullPathHash, 0, rand.RangeFloat(0.1f, 1.f));
    } else if (auto* anim = getComponent<Animation>()) {
        anim->setTime(rand.RangeFloat(0, anim->length()));
    }
    // The extra trigger needs an animator; without one there is nothing more to do.
    if (expend && an && rand.Range(0, 1) == 1) an->SetTrigger(triggerExpend);
}

bool RandomStartAnim::OnAnimationEvent(const std::string& function, const AnimationEventArg&) {
    if (function != "Launch") return false;
    Launch();
    return true;
}

// ---------------------------------------------------------------- EnableGameObjects

void EnableGameObjects::visit(Visitor& v) {
    WW_FIELD(v, myObj);
    WW_FIELD(v, isreverse);
    WW_FIELD(v, onStart);
}

void EnableGameObjects::onEnable() {
    // Tested at each enabling, so the listed objects are set again whenever this one comes back.
    if (onStart) myAciton();
}

void EnableGameObjects::myAciton() {
    for (auto& o : myObj)
        if (o) o->setActive(!isreverse);
}

bool EnableGameObjects::OnAnimationEvent(const std::string& function, const AnimationEventArg&) {
    if (function != "myAciton") return false;
    myAciton();
    return true;
}

// ---------------------------------------------------------------- DisableOnRelease

void DisableOnRelease::start() {
    // Hidden before the destroy call, so it is out of sight even if the destruction completes
    // later.
    gameObject()->setActive(false);
    destroy(gameObject());
}

// ---------------------------------------------------------------- PlayPauseButton

void PlayPauseButton::visit(Visitor& v) {
    WW_FIELD(v, playButton);
    WW_FIELD(v, pauseButton);
}

// The picture sits on the same object; without one, OnPause and OnPlay change nothing.
void PlayPauseButton::awake() { img = getComponent<ui::Image>(); }

void PlayPauseButton::OnPause() {
    if (img) img->sprite = playButton;
}

void PlayPauseButton::OnPlay() {
    if (img) img->sprite = pauseButton;
}

bool PlayPauseButton::OnAnimationEvent(const std::string& function, const AnimationEventArg&) {
    if (function == "OnPause") OnPause();
    else if (function == "OnPlay") OnPlay();
    else return false;
    return true;
}
