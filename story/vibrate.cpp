/*
 * Starts a routine, from code or an animation event, that asks for vibration at once and then
 * again each frame until `timeVibration` seconds of frame time are used up.
 */
#include "story/vibrate.h"

#include "engine/input/input.h"
#include "engine/time.h"

using namespace engine;

WW_REGISTER(Vibrate, "Vibrate", engine::Component)

void Vibrate::visit(Visitor& v) {
    Component::visit(v);
    WW_FIELD(v, timeVibration);
}

void Vibrate::Vibration() { startCoroutine(Vibrating()); }

Routine Vibrate::Vibrating() {
    float t = timeVibration;
    input::vibrate();
    for (;;) {
        co_await NextFrame{};
        t -= Time::deltaTime;
        // With 0.1 s and frames of 0.04 s there are three requests, and the third frame ends the
        // loop.
        if (t < 0) break;
        input::vibrate();
    }
}

bool Vibrate::OnAnimationEvent(const std::string& function, const AnimationEventArg&) {
    if (function != "Vibration") return false;
    Vibration();
    return true;
}
