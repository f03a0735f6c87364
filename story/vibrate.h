#pragma once
// Vibrates the device for a short while, asking again every frame.
#include "engine/anim/animation_event.h"
#include "engine/gameobject.h"
#include "engine/reflect.h"
#include "engine/routine.h"

class Vibrate : public engine::Component, public engine::IAnimationEventReceiver {
    WW_TYPE(Vibrate)
public:
    void visit(engine::Visitor& v) override;
    bool wantsUpdate() const override { return false; }
    // "Vibration" for the content's events.
    bool OnAnimationEvent(const std::string& function, const engine::AnimationEventArg& arg) override;

    void Vibration();

    float timeVibration = 0.1f;

private:
    engine::Routine Vibrating();
};
