/*
 * Evaluates easing and Bezier curves and plays them over time. The public routines only wrap a
 * curve in a function and pass it to one of two shared loops: ease, which can run the curve in
 * either direction, and bezier, which runs it forward. Each loop moves a position by the frame
 * time, reports the curve's value through onGoing, waits a frame and calls onEnd after the last
 * one.
 */
#include "toolkit/tween/tween.h"

#include <cmath>

#include "engine/log.h"
#include "engine/time.h"

namespace Moonfern::Utils {

using engine::Routine;
using engine::Vec2;
using engine::Vec3;

namespace {
float clamp01(float t) { return t < 0 ? 0 : (t > 1 ? 1 : t); }

// i advances by the scaled frame time over the duration; a duration of 0 or less jumps to the end.
float stepOf(float duration) { return duration > 0 ? engine::Time::deltaTime / duration : 2.0f; }

// The functions are taken by value so that the coroutine keeps its own copies while suspended;
// references could dangle once the calling wrapper has returned. Without onGoing the routine ends
// at once and onEnd is not called.
Routine ease(float duration, bool down, std::function<float(float)> value, Tween::OnGoing onGoing, Tween::OnEnd onEnd) {
    if (!onGoing) {
        engine::log::error("Tween: a routine needs its eventOnGoing callback");
        co_return;
    }
    float i = down ? 1.0f : 0.0f;
    for (;;) {
        i += down ? -stepOf(duration) : stepOf(duration);
        onGoing(value(clamp01(i)));
        co_await engine::NextFrame{};
        // Going up, a position of exactly 1 still continues, so the end value can be reported
        // twice: steps of 0.25 give 0.25, 0.5, 0.75, 1 and 1.25 (clamped to 1). Going down stops
        // at 0, after 0.75, 0.5, 0.25 and 0.
        if (down ? !(i > 0) : !(i <= 1)) break;
    }
    if (onEnd) onEnd();
}

Routine bezier(float duration, std::function<float(float)> value, Tween::OnGoing onGoing, Tween::OnEnd onEnd) {
    if (!onGoing) {
        engine::log::error("Tween: a routine needs its eventOnGoing callback");
        co_return;
    }
    float i = 0;
    // With steps of 0.25 the reported positions are 0, 0.25, 0.5 and 0.75. A duration of 0 reports
    // the start value once, and onEnd follows a frame later.
    do {
        onGoing(value(clamp01(i)));
        i += stepOf(duration);
        co_await engine::NextFrame{};
    } while (i < 1);
    if (onEnd) onEnd();
}
}  // namespace

// An S-shaped curve through 0, 0.5 and 1; t = 0.25 gives 0.0625 / 0.625 = 0.1. The denominator is
// at least 0.5, so the division is always defined.
float Tween::EasyOut(float t) {
    t = clamp01(t);
    float u = 1 - t;
    return t * t / (t * t + u * u);
}
float Tween::EasyOut(float min, float max, float t) { return (max - min) * EasyOut(t) + min; }
float Tween::Bezier_Linear(float t) { return clamp01(t); }
float Tween::Bezier_Linear(float from, float to, float t) {
    t = clamp01(t);
    return t * to + (1 - t) * from;
}
// Starts and ends at 0 with a peak of 1 at t = 0.5, so it suits a there-and-back motion, not a
// progress value.
float Tween::Bezier_Cubic(float t) {
    t = clamp01(t);
    return 4 * t * (1 - t);
}
float Tween::Bezier_Cubic(float from, float to, float ctrl, float t) {
    t = clamp01(t);
    float u = 1 - t;
    return u * u * from + 2 * t * u * ctrl + t * t * to;
}
// Starts and ends at 0 and turns negative in the second half: 0.28125 at t = 0.25, -0.28125 at t =
// 0.75.
float Tween::Bezier_Quadratic(float t) {
    t = clamp01(t);
    float u = 1 - t;
    return 3 * t * u * u - 3 * t * t * u;
}
// The end points are fixed at 0 and 1; control values of 1/3 and 2/3 give a straight line.
float Tween::Bezier_Quadratic(float ctrl_from, float ctrl_to, float t) {
    t = clamp01(t);
    float u = 1 - t;
    return 3 * t * u * u * ctrl_from + 3 * t * t * u * ctrl_to + t * t * t;
}
float Tween::Bezier_Quadratic(float from, float to, float ctrl_from, float ctrl_to, float t) {
    t = clamp01(t);
    float u = 1 - t;
    return u * u * u * from + 3 * t * u * u * ctrl_from + 3 * t * t * u * ctrl_to + t * t * t * to;
}
Vec2 Tween::Bezier_Quadratic(Vec2 from, Vec2 to, Vec2 cf, Vec2 ct, float t) {
    return {Bezier_Quadratic(from.x, to.x, cf.x, ct.x, t), Bezier_Quadratic(from.y, to.y, cf.y, ct.y, t)};
}
Vec3 Tween::Bezier_Quadratic(Vec3 from, Vec3 to, Vec3 cf, Vec3 ct, float t) {
    return {Bezier_Quadratic(from.x, to.x, cf.x, ct.x, t), Bezier_Quadratic(from.y, to.y, cf.y, ct.y, t),
            Bezier_Quadratic(from.z, to.z, cf.z, ct.z, t)};
}

// Falls from 1 / control at t = 0 to 0 at t = 1, so only a control of 1 starts at 1; t = 0.5 then
// gives 0.25 / 0.75, or 1/3. Above 0.25 the control keeps the denominator positive for every t.
float Tween::InQuad(float t, float control) {
    t = clamp01(t);
    float v = 1 - t;
    float d = v * v + control - v;
    // The curve is undefined where its denominator vanishes; fall back to the straight line there.
    if (std::fabs(d) < 1e-6f) return v;
    return v * v / d;
}
float Tween::OutQuad(float t, float control) { return 1 - InQuad(t, control); }

Routine Tween::EasyOut(float duration, OnGoing g, OnEnd e) {
    return ease(duration, false, [](float i) { return EasyOut(i); }, std::move(g), std::move(e));
}
Routine Tween::EasyOut(float min, float max, float duration, OnGoing g, OnEnd e) {
    return ease(duration, false, [min, max](float i) { return min + EasyOut(i) * (max - min); }, std::move(g), std::move(e));
}
Routine Tween::EasyIn(float duration, OnGoing g, OnEnd e) {
    return ease(duration, true, [](float i) { return EasyOut(i); }, std::move(g), std::move(e));
}
// Runs the EasyOut curve backwards, so the reports go from near max down to min.
Routine Tween::EasyIn(float min, float max, float duration, OnGoing g, OnEnd e) {
    return ease(duration, true, [min, max](float i) { return min + EasyOut(i) * (max - min); }, std::move(g), std::move(e));
}
Routine Tween::Bezier_Linear(float from, float to, float duration, OnGoing g, OnEnd e) {
    return bezier(duration, [from, to](float i) { return Bezier_Linear(from, to, i); }, std::move(g), std::move(e));
}
Routine Tween::Bezier_Linear(float duration, OnGoing g, OnEnd e) {
    return bezier(duration, [](float i) { return Bezier_Linear(i); }, std::move(g), std::move(e));
}
Routine Tween::Bezier_Cubic(float from, float to, float c, float duration, OnGoing g, OnEnd e) {
    return bezier(duration, [from, to, c](float i) { return Bezier_Cubic(from, to, c, i); }, std::move(g), std::move(e));
}
Routine Tween::Bezier_Cubic(float duration, OnGoing g, OnEnd e) {
    return bezier(duration, [](float i) { return Bezier_Cubic(i); }, std::move(g), std::move(e));
}
Routine Tween::Bezier_Quadratic(float from, float to, float cf, float ct, float duration, OnGoing g, OnEnd e) {
    return bezier(duration, [from, to, cf, ct](float i) { return Bezier_Quadratic(from, to, cf, ct, i); }, std::move(g), std::move(e));
}
Routine Tween::Bezier_Quadratic(float duration, OnGoing g, OnEnd e) {
    return bezier(duration, [](float i) { return Bezier_Quadratic(i); }, std::move(g), std::move(e));
}

}  // namespace Moonfern::Utils
