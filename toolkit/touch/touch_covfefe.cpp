/*
 * Plays short wobbles on an object's transform and brings it back to the pose stored in awake.
 * StartCase puts a Run routine on the coroutine holder, in the slot of its kind of movement, and
 * Run writes the transform once a frame until its time is up. Poses are computed from the stored
 * one, not from the current one, so restarting an effect halfway does not make the object drift.
 */
#include "toolkit/touch/touch_covfefe.h"

#include <cmath>

#include "engine/log.h"
#include "engine/time.h"
#include "services/coroutine_holder.h"

namespace Moonfern::Tools {

WW_REGISTER(TouchCovfefe, "Moonfern.Tools.TouchCovfefe", engine::Component)

using engine::Vec3;

namespace {
constexpr float kPi = 3.14159265358979f;
// Damped oscillation from 1 towards 0 over the normalised time u.
float damped(float u, int qt) { return std::pow(2.7f, u / -0.2f) * std::cos(u * u * float(qt) * 10.0f); }
}  // namespace

void TouchCovfefe::Data::visit(engine::Visitor& v) {
    WW_FIELD(v, movement);
    WW_FIELD(v, valueMax);
    WW_FIELD(v, valueMaxF);
    WW_FIELD(v, time);
    WW_FIELD(v, movementQt);
}

void TouchCovfefe::visit(engine::Visitor& v) {
    WW_FIELD(v, effects);
    WW_FIELD(v, startOnAwake);
}

// Must come before Stop or any effect, since both write these stored values back.
void TouchCovfefe::awake() {
    _initialOrientation = transform()->localEulerAngles().z;
    _initialScale = transform()->localScale;
    _initialPosition = transform()->localPosition;
    if (startOnAwake)
        for (const Data& d : effects) StartCase(d);
}

void TouchCovfefe::onEnable() { Stop(); }

void TouchCovfefe::Stop() {
    // Only the z angle is stored, so x and y are set to 0.
    transform()->setLocalEulerAngles({0, 0, _initialOrientation});
    transform()->localScale = _initialScale;
    transform()->localPosition = _initialPosition;
}

void TouchCovfefe::StartCase(int caseID) {
    if (caseID < 0 || caseID >= int(effects.size())) {
        engine::log::error("TouchCovfefe: no effect " + std::to_string(caseID) + " on " + gameObject()->name());
        return;
    }
    StartCase(effects[std::size_t(caseID)]);
}

void TouchCovfefe::StartCase(const Data& data) {
    // One slot per movement: starting a scale ends the running scale, so the two do not fight over
    // one property, while a rotation beside it goes on.
    auto& slot = _coroutines[std::size_t(data.movement)];
    engine::routines::stop(slot);
    slot = CoroutineHolder::HoldCoroutine(Run(data));
}

// The data is taken by value because the routine outlives the caller's reference. `self` is tested
// each frame before a member is touched, as the holder may resume the routine after the component
// is freed.
engine::Routine TouchCovfefe::Run(Data data) {
    engine::Ref<TouchCovfefe> self(this);
    float e = 0;
    do {
        if (!self) co_return;
        e += engine::Time::deltaTime;
        // A zero duration settles at once.
        float u = data.time > 0 ? e / data.time : 1.0f;
        bool over = !(data.time > 0) || e > data.time;
        engine::Transform* t = transform();
        switch (data.movement) {
            case EMovement::rotation: {
                // The swing starts near valueMaxF itself: from 0, with valueMaxF 30 and movementQt
                // 1, u = 0.5 gives 30 × -0.067, about -2.
                float angle = over ? _initialOrientation
                                   : _initialOrientation + (data.valueMaxF - _initialOrientation) * damped(u, data.movementQt);
                t->setLocalEulerAngles({0, 0, angle});
                break;
            }
            case EMovement::scale: {
                if (over) {
                    t->localScale = _initialScale;
                } else {
                    // A sine that starts at rest and fades linearly: with movementQt 1, u = 0.25
                    // gives k = 0.75, so scale 1 with valueMax 1.2 becomes 1.15.
                    float k = (1 - u) * std::sin(2 * u * kPi * float(data.movementQt));
                    t->localScale = {_initialScale.x + (data.valueMax.x - _initialScale.x) * k,
                                     _initialScale.y + (data.valueMax.y - _initialScale.y) * k, _initialScale.z};
                }
                break;
            }
            case EMovement::translation: {
                if (over) {
                    t->localPosition = _initialPosition;
                } else {
                    float k = damped(u, data.movementQt);
                    // valueMax has no z, so z swings with 0 as its target.
                    t->localPosition = {_initialPosition.x + (data.valueMax.x - _initialPosition.x) * k,
                                        _initialPosition.y + (data.valueMax.y - _initialPosition.y) * k,
                                        _initialPosition.z + (0 - _initialPosition.z) * k};
                }
                break;
            }
        }
        co_await engine::EndOfFrame{};
    } while (e < data.time);
}

bool TouchCovfefe::OnAnimationEvent(const std::string& function, const engine::AnimationEventArg& arg) {
    if (function == "StartCase") {
        StartCase(arg.intParameter);
        return true;
    }
    if (function == "Stop") {
        Stop();
        return true;
    }
    return false;
}

// `time` is normalised, 0 to 1: 0 gives `to`, and at 1 less than 1% of the distance from `from` is
// left.
float TouchCovfefe::Bounce(float from, float to, float time, float mouvements) {
    return (to - from) * std::pow(2.7f, time / -0.2f) * std::cos(mouvements * 10 * time * time) + from;
}
// The scale effect's curve for one number: from 0 to 10 at time 0.25 with one movement gives 7.5,
// and time 1 gives `from` again.
float TouchCovfefe::FullControle(float from, float to, float time, float movements) {
    return (to - from - (to - from) * time) * std::sin(2 * time * kPi * movements) + from;
}
Vec3 TouchCovfefe::Bounce(Vec3 f, Vec3 t, float time, float m) {
    return {Bounce(f.x, t.x, time, m), Bounce(f.y, t.y, time, m), Bounce(f.z, t.z, time, m)};
}
Vec3 TouchCovfefe::FullControle(Vec3 f, Vec3 t, float time, float m) {
    return {FullControle(f.x, t.x, time, m), FullControle(f.y, t.y, time, m), FullControle(f.z, t.z, time, m)};
}

}  // namespace Moonfern::Tools
