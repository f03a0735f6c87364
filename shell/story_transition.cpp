#include "shell/story_transition.h"

#include "engine/anim/animator.h"
#include "engine/log.h"
#include "engine/reflect.h"
#include "engine/scene.h"
#include "engine/time.h"
#include "engine/ui/canvas.h"
#include "engine/ui/image.h"
#include "engine/world.h"
#include "shell/resources_loader.h"

namespace Moonfern::TulioWispwood {

WW_REGISTER(Transition, "Moonfern.TulioWispwood.Transition", engine::Component)

using engine::Routine;
using engine::Time;

namespace {
// Room for the animation's own end event before a bounded wait gives up on it.
constexpr double kEventSlack = 0.1;
}  // namespace

void Transition::visit(engine::Visitor& v) {
    WW_FIELD(v, anim);
    WW_FIELD(v, useDelay);
    WW_FIELD(v, delay);
    WW_FIELD(v, pausedTrigger);
    WW_FIELD(v, inTrigger);
    WW_FIELD(v, outTrigger);
    WW_FIELD(v, toChangeColor);
    WW_FIELD(v, cg);
    WW_FIELD(v, loading);
    WW_FIELD(v, transiting);
    WW_FIELD(v, time);
}

void Transition::awake() {
    if (Transition* other = _instance.get(); other && other != this && !other->destroyPending() &&
                                             !other->gameObject()->destroyPending()) {
        // Only the first one lives; the one a new scene brings along goes.
        engine::destroy(gameObject());
        return;
    }
    _instance = this;
    // Its load goes on after the scenes it replaces are gone.
    if (gameObject()->parent() == nullptr) engine::scenes::dontDestroyOnLoad(gameObject());
    anim = getComponent<engine::Animator>();
    cg = getComponent<engine::ui::CanvasGroup>();
    if (!cg) cg = gameObject()->addComponent<engine::ui::CanvasGroup>();
    if (anim) {
        if (!outTrigger.empty()) anim->ResetTrigger(outTrigger);
        if (!inTrigger.empty()) anim->ResetTrigger(inTrigger);
    }
}

void Transition::onDestroy() {
    if (_instance.get() == this) _instance.reset();
}

bool Transition::OnAnimationEvent(const std::string& function, const engine::AnimationEventArg&) {
    if (function == "EndTransition") EndTransition();
    else if (function == "EndPause") EndPause();
    else return false;
    return true;
}

Transition* Transition::Existing() {
    if (Transition* t = _instance.get(); t && !t->destroyPending() && !t->gameObject()->destroyPending()) return t;
    for (Transition* t : engine::world::findObjectsOfType<Transition>())
        if (!t->destroyPending() && !t->gameObject()->destroyPending()) return t;
    return nullptr;
}

Transition* Transition::instance() {
    if (Transition* t = Existing()) return t;
    return ResourcesLoader::InstantiateNewTransition();
}

void Transition::LoadSceneByName_Transition(const std::string& name, bool withPause) {
    if (loading) return;
    startCoroutine(LoadScene(name, withPause));
}

void Transition::ChangeColor(engine::Color color) {
    for (auto& image : toChangeColor)
        if (image) image->color = color;
}

void Transition::SetTrigger(const std::string& trigger) {
    if (anim && !trigger.empty()) anim->SetTrigger(trigger);
}

// Waits until the animation clears `transiting`, checked at the end of every frame so that
// what follows happens in the frame the animation reported. The paused step waits for as
// long as the content holds it. A covering or uncovering animation that ignores its trigger
// or has no end event would otherwise keep the screen covered for good: that wait ends at
// the latest when the state the trigger led to has played once, or, when nothing changed,
// when the current state has.
Routine Transition::WaitForAnimation(bool bounded) {
    engine::Ref<Transition> self(this);
    engine::Ref<engine::Animator> an = anim;
    const engine::AnimatorStateInfo start = an ? an->GetCurrentAnimatorStateInfo(0) : engine::AnimatorStateInfo{};
    double deadline = Time::time + start.length + kEventSlack;
    bool changed = false;
    while (self && transiting) {
        co_await engine::EndOfFrame{};
        if (!self || !transiting || !bounded) continue;
        if (engine::Animator* a = an.get(); a && !changed &&
                                            (a->IsInTransition(0) || a->GetCurrentAnimatorStateInfo(0).shortNameHash != start.shortNameHash)) {
            changed = true;
            const double length = a->IsInTransition(0)
                                      ? a->GetAnimatorTransitionInfo(0).duration + a->GetNextAnimatorStateInfo(0).length
                                      : a->GetCurrentAnimatorStateInfo(0).length;
            deadline = Time::time + length + kEventSlack;
        }
        if (Time::time >= deadline) {
            engine::log::warning("Story transition on " + gameObject()->name() +
                                 ": the animation did not report its end, going on without it");
            transiting = false;
        }
    }
}

Routine Transition::LoadScene(std::string name, bool withPause) {
    if (loading) co_return;
    loading = true;
    engine::log::info("Story transition to " + name + (withPause ? " (with pause)" : ""));
    if (withPause) {
        // Touches pass through to the scene while the paused animation plays.
        if (cg) cg->blocksRaycasts = false;
        if (anim) {
            SetTrigger(pausedTrigger);
            transiting = true;
            co_await WaitForAnimation(false);
        }
        if (cg) cg->blocksRaycasts = true;
    }
    if (anim) {
        SetTrigger(inTrigger);
        transiting = true;
        co_await WaitForAnimation(true);
    }
    if (useDelay) {
        time = float(Time::time);
        while (Time::time - time < delay) co_await engine::EndOfFrame{};
    }
    auto op = engine::scenes::loadSceneAsync(name, engine::LoadSceneMode::Single);
    // A scene that is not in the build never loads: the transition stays in its load.
    if (!op) co_return;
    while (!op->isDone) co_await engine::EndOfFrame{};
    if (anim) {
        SetTrigger(outTrigger);
        transiting = true;
        co_await WaitForAnimation(true);
    }
    loading = false;
}

}  // namespace Moonfern::TulioWispwood
