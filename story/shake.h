#pragma once
// Shakes an object about its resting place along one of several patterns; a pattern lasts
// a whole number of half oscillations and its amplitude follows a damping curve.
#include <vector>

#include "engine/anim/animation_event.h"
#include "engine/curve.h"
#include "engine/gameobject.h"
#include "engine/reflect.h"
#include "engine/routine.h"

class ShakeMain : public engine::Component, public engine::IAnimationEventReceiver {
    WW_TYPE(ShakeMain)
public:
    struct ShakeData {
        float time = 0;       // minimum duration (s)
        engine::Curve smooth;  // damping over 0..1 of the shake
        int frequency = 0;     // oscillations per second
        float x = 0;
        float y = 0;
        void visit(engine::Visitor& v);
    };

    void visit(engine::Visitor& v) override;
    void start() override;
    void onDisable() override;
    bool wantsUpdate() const override { return false; }
    // "Shake" with the pattern index as integer argument.
    bool OnAnimationEvent(const std::string& function, const engine::AnimationEventArg& arg) override;

    void Shake(int index);
    int GetShakes() const { return static_cast<int>(datas.size()); }
    // How long a pattern shakes: its time rounded up to the next whole number of half
    // oscillations; 0 for a pattern that cannot oscillate.
    static float Duration(const ShakeData& d);

    std::vector<ShakeData> datas;
    int currentShake = 0;
    engine::Vec3 originPosition{0, 0, 0};
    bool started = false;

private:
    engine::Routine Shaking();
    void TakeOrigin();
    engine::RoutineHandle _shaking;
    bool _originTaken = false;
};

using ShakeData = ShakeMain::ShakeData;

// Starts shakes on a ShakeMain, for controls and events placed elsewhere.
class ShakeActivation : public engine::Component, public engine::IAnimationEventReceiver {
    WW_TYPE(ShakeActivation)
public:
    void visit(engine::Visitor& v) override;
    void start() override;
    bool wantsUpdate() const override { return false; }
    bool OnAnimationEvent(const std::string& function, const engine::AnimationEventArg& arg) override;

    void Shake(int index);

    engine::Ref<ShakeMain> shakeController;
};
