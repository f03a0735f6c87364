/*
 * Holds a list of effects filled in by content, which awake, code or clip events start by index or
 * as data. Their values are targets measured against the pose taken in awake, and each kind of
 * movement has one routine slot.
 */
#pragma once
// Press feedback: wobbles an object's rotation, scale or position and settles it back.
#include <array>
#include <vector>

#include "engine/anim/animation_event.h"
#include "engine/gameobject.h"
#include "engine/reflect.h"
#include "engine/routine.h"

namespace Moonfern::Tools {

class TouchCovfefe : public engine::Component, public engine::IAnimationEventReceiver {
    WW_TYPE(TouchCovfefe)
public:
    // The values index _coroutines, so a new movement needs a larger array as well as a case in
    // Run.
    enum class EMovement { rotation = 0, scale = 1, translation = 2 };
    struct Data {
        EMovement movement = EMovement::scale;
        // Target x and y for scale and translation, an absolute value and not an offset; rotation
        // reads valueMaxF instead.
        engine::Vec2 valueMax{1, 1};
        float valueMaxF = 0;
        // Counted in deltaTime's unit; 0 or less settles on the first step.
        float time = 0.5f;
        int movementQt = 1;
        void visit(engine::Visitor& v);
    };

    void visit(engine::Visitor& v) override;
    void awake() override;
    void onEnable() override;
    bool wantsUpdate() const override { return false; }

    void StartCase(int caseID);
    void StartCase(const Data& data);
    void Stop();
    // Content events and clip events may call "StartCase" (with its index) and "Stop".
    bool OnAnimationEvent(const std::string& function, const engine::AnimationEventArg& arg) override;

    static float Bounce(float from, float to, float time, float mouvements);
    static float FullControle(float from, float to, float time, float movements);
    static engine::Vec3 Bounce(engine::Vec3 from, engine::Vec3 to, float time, float mouvements);
    static engine::Vec3 FullControle(engine::Vec3 from, engine::Vec3 to, float time, float movements);

    float _initialOrientation = 0;
    engine::Vec3 _initialPosition{};
    engine::Vec3 _initialScale{1, 1, 1};
    std::vector<Data> effects;
    bool startOnAwake = false;

private:
    engine::Routine Run(Data data);
    std::array<engine::RoutineHandle, 3> _coroutines;
};

}  // namespace Moonfern::Tools

WW_ENUM(Moonfern::Tools::TouchCovfefe::EMovement, {"rotation", 0}, {"scale", 1}, {"translation", 2})
