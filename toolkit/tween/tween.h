#pragma once
// Easing and Bezier curves on a normalised time, as pure functions, mapped onto a range,
// and as timed routines that report the value every frame. Every function clamps t to
// [0, 1] first. The names are historical: Bezier_Cubic is a quadratic curve and
// Bezier_Quadratic a cubic one.
#include <functional>

#include "engine/math.h"
#include "engine/routine.h"

namespace Moonfern::Utils {

class Tween {
public:
    using OnGoing = std::function<void(float)>;
    using OnEnd = std::function<void()>;

    static float EasyOut(float t);
    static float EasyOut(float min, float max, float t);
    static float Bezier_Linear(float t);
    static float Bezier_Linear(float from, float to, float t);
    static float Bezier_Cubic(float t);
    static float Bezier_Cubic(float from, float to, float ctrl, float t);
    static float Bezier_Quadratic(float t);
    static float Bezier_Quadratic(float ctrl_from, float ctrl_to, float t);
    static float Bezier_Quadratic(float from, float to, float ctrl_from, float ctrl_to, float t);
    static engine::Vec2 Bezier_Quadratic(engine::Vec2 from, engine::Vec2 to, engine::Vec2 ctrl_from, engine::Vec2 ctrl_to, float t);
    static engine::Vec3 Bezier_Quadratic(engine::Vec3 from, engine::Vec3 to, engine::Vec3 ctrl_from, engine::Vec3 ctrl_to, float t);
    static float InQuad(float t, float control);
    static float OutQuad(float t, float control);

    // Ease routines step first, then report: the first report is one step in, the last is
    // the end value. `eventOnGoing` must be given.
    static engine::Routine EasyOut(float duration, OnGoing eventOnGoing, OnEnd eventEnd = {});
    static engine::Routine EasyOut(float min, float max, float duration, OnGoing eventOnGoing, OnEnd eventEnd = {});
    static engine::Routine EasyIn(float duration, OnGoing eventOnGoing, OnEnd eventEnd = {});
    static engine::Routine EasyIn(float min, float max, float duration, OnGoing eventOnGoing, OnEnd eventEnd = {});
    // Bezier routines report first, then step: the first report is the start value and the
    // end value is never reported (callers set it in eventEnd).
    static engine::Routine Bezier_Linear(float from, float to, float duration, OnGoing eventOnGoing, OnEnd eventEnd = {});
    static engine::Routine Bezier_Linear(float duration, OnGoing eventOnGoing, OnEnd eventEnd = {});
    static engine::Routine Bezier_Cubic(float from, float to, float controlPoint, float duration, OnGoing eventOnGoing, OnEnd eventEnd = {});
    static engine::Routine Bezier_Cubic(float duration, OnGoing eventOnGoing, OnEnd eventEnd = {});
    static engine::Routine Bezier_Quadratic(float from, float to, float ctrl_from, float ctrl_to, float duration, OnGoing eventOnGoing,
                                            OnEnd eventEnd = {});
    static engine::Routine Bezier_Quadratic(float duration, OnGoing eventOnGoing, OnEnd eventEnd = {});
};

}  // namespace Moonfern::Utils
