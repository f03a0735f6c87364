/*
 * Moves an object along a damped sine around its resting place and puts it back at the end. Shake
 * selects a pattern and starts the Shaking coroutine, or, when one is running, only changes
 * currentShake, which the coroutine notices on its next frame. The started flag keeps it to one
 * coroutine at a time. ShakeActivation forwards its requests to a ShakeMain elsewhere.
 */
#include "story/shake.h"

#include <cmath>
#include <numbers>

#include "engine/log.h"
#include "engine/time.h"

using namespace engine;

WW_REGISTER(ShakeMain, "ShakeMain", engine::Component)
WW_REGISTER(ShakeActivation, "ShakeActivation", engine::Component)

void ShakeMain::ShakeData::visit(Visitor& v) {
    WW_FIELD(v, time);
    WW_FIELD(v, smooth);
    WW_FIELD(v, frequency);
    WW_FIELD(v, x);
    WW_FIELD(v, y);
}

void ShakeMain::visit(Visitor& v) {
    Component::visit(v);
    WW_FIELD(v, datas);
    WW_FIELD(v, currentShake);
}

void ShakeMain::TakeOrigin() {
    // Both callers take the origin only once, so a shake returns the object to this first place
    // even if it was moved in between.
    originPosition = transform()->localPosition;
    _originTaken = true;
}

void ShakeMain::start() {
    if (!_originTaken) TakeOrigin();
}

float ShakeMain::Duration(const ShakeData& d) {
    if (d.frequency <= 0) return 0;
    const double half = 0.5 / d.frequency;
    // A negative time would round to no shake at all, or to a zero length.
    const double t = d.time > 0 ? d.time : 0;
    // Ending on a whole half oscillation puts the sine back at zero, so the object does not jump
    // at the end. Time 0.6 at frequency 2 has halves of 0.25 and gives 0.6 + 0.25 - 0.1 = 0.75. An
    // exact multiple gains one more half: 1 becomes 1.25.
    return static_cast<float>(t + half - std::fmod(t, half));
}

void ShakeMain::Shake(int index) {
    // Keeps currentShake a valid index, which Shaking relies on when it reads datas.
    if (index < 0 || index >= GetShakes()) return;
    currentShake = index;
    if (started) return;  // the running shake switches to the new pattern
    // Shaken before its first frame: the resting place is where it stands now.
    if (!_originTaken) TakeOrigin();
    _shaking = startCoroutine(Shaking());
}

Routine ShakeMain::Shaking() {
    if (started) co_return;
    started = true;
    int used = currentShake;
    float goal = Duration(datas[static_cast<std::size_t>(used)]);
    float elapsed = 0;
    for (;;) {
        if (currentShake != used) {
            used = currentShake;
            goal = Duration(datas[static_cast<std::size_t>(used)]);
            elapsed = 0;
        }
        // Must come before the division by goal below.
        if (goal <= 0) {
            log::error("ShakeMain on " + gameObject()->name() + ": pattern " + std::to_string(used) +
                         " has no oscillations per second, no shake");
            break;
        }
        const ShakeData& d = datas[static_cast<std::size_t>(used)];
        // The curve gives the share taken away: 0 is full amplitude, 1 is no movement.
        const float damp = 1 - d.smooth.evaluate(elapsed / goal);
        const float wave = std::sin(elapsed * static_cast<float>(d.frequency) * 2 * std::numbers::pi_v<float>);
        transform()->localPosition = {originPosition.x + d.x * damp * wave, originPosition.y + d.y * damp * wave,
                                      originPosition.z};
        elapsed += Time::deltaTime;
        co_await NextFrame{};
        // A pattern chosen during the last frame still gets its turn. Asking again for the one
        // already running does not restart it.
        if (elapsed >= goal && currentShake == used) break;
    }
    transform()->localPosition = originPosition;
    started = false;
}

void ShakeMain::onDisable() {
    // Hiding the object stops the routine; without this the shake would count as running
    // for ever and the object would stay off its resting place.
    if (started && _shaking.done()) {
        started = false;
        transform()->localPosition = originPosition;
    }
}

bool ShakeMain::OnAnimationEvent(const std::string& function, const AnimationEventArg& arg) {
    if (function != "Shake") return false;
    Shake(arg.intParameter);
    return true;
}

void ShakeActivation::visit(Visitor& v) {
    Component::visit(v);
    WW_FIELD(v, shakeController);
}

void ShakeActivation::start() {
    if (!shakeController) log::error("No main shaker !");
}

void ShakeActivation::Shake(int index) {
    if (ShakeMain* s = shakeController.get()) s->Shake(index);
}

bool ShakeActivation::OnAnimationEvent(const std::string& function, const AnimationEventArg& arg) {
    if (function != "Shake") return false;
    Shake(arg.intParameter);
    return true;
}
