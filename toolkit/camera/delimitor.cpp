/*
 * Keeps a pan offset, a view rectangle or an orbit rotation within set limits. Each Limit overload
 * works out the strict result and, with elasticity on, returns a value only part of the way back
 * to it. The spring comes from repetition: the caller has to store the result and pass it in again
 * on the next frame, as nothing is remembered here.
 */
#include "toolkit/camera/delimitor.h"

#include <algorithm>

#include "engine/reflect.h"
#include "engine/time.h"

namespace Moonfern::Tools {

WW_REGISTER(Delimitor, "Moonfern.Tools.Delimitor", engine::Component)

void DelimitorRect::visit(engine::Visitor& v) {
    WW_FIELD(v, x);
    WW_FIELD(v, y);
    WW_FIELD(v, width);
    WW_FIELD(v, height);
}

void DelimitorLimits::visit(engine::Visitor& v) {
    WW_FIELD(v, x);
    WW_FIELD(v, y);
    WW_FIELD(v, z);
    WW_FIELD(v, w);
}

void Delimitor::visit(engine::Visitor& v) {
    Component::visit(v);
    WW_FIELD(v, circular);
    WW_FIELD(v, around);
    WW_FIELD(v, center);
    WW_FIELD(v, up);
    WW_FIELD(v, right);
    WW_FIELD(v, left);
    WW_FIELD(v, down);
    WW_FIELD(v, bounds);
    WW_FIELD(v, limits);
    WW_FIELD(v, useElasticity);
    WW_FIELD(v, elasticity);
}

float Delimitor::ElasticFactor() const {
    // The share of the overshoot taken back in this frame: elasticity 0.2 and a frame of 0.02 s
    // give 0.004. The clamp stops a long frame from springing past the edge.
    return std::clamp(elasticity * static_cast<float>(engine::Time::deltaTime), 0.f, 1.f);
}

namespace {
float towards(float from, float to, float f) { return from + (to - from) * f; }
// Clamp that never asserts when the range is upside down (lo wins).
float clampTo(float v, float lo, float hi) { return std::max(lo, std::min(v, hi)); }
}  // namespace

engine::Vec2 Delimitor::Limit(engine::Vec2 p) const {
    const float x0 = bounds.x, x1 = bounds.x + bounds.width, y0 = bounds.y, y1 = bounds.y + bounds.height;
    engine::Vec2 strict{clampTo(p.x, x0, x1), clampTo(p.y, y0, y1)};
    if (!useElasticity) return strict;
    // The margins cap how far a drag can go. With bounds 0 to 10, a right margin of 2 and a factor
    // of 0.5, x = 15 is cut to 12 and then drawn halfway to 10, giving 11.
    engine::Vec2 wide{clampTo(p.x, x0 - limits.x, x1 + limits.z), clampTo(p.y, y0 - limits.y, y1 + limits.w)};
    const float f = ElasticFactor();
    return {towards(wide.x, strict.x, f), towards(wide.y, strict.y, f)};
}

engine::Rect Delimitor::Limit(engine::Rect rect) const {
    const float f = ElasticFactor();
    auto axis = [&](float c, float size, float lo, float hi, float before, float after) {
        if (hi - lo > size) {
            // The limits apply to the centre, so half the size comes off each side: a view of 4 in
            // bounds 0 to 10 may have its centre from 2 to 8.
            const float a = lo + size * 0.5f, b = hi - size * 0.5f;
            const float strict = clampTo(c, a, b);
            if (!useElasticity) return strict;
            return towards(clampTo(c, a - before, b + after), strict, f);
        }
        // The view is larger than the bounds: it stays centred.
        if (!useElasticity) return 0.f;
        return towards(clampTo(c, -before, after), 0.f, f);
    };
    const float cx = axis(rect.x + rect.w * 0.5f, rect.w, bounds.x, bounds.x + bounds.width, limits.x, limits.z);
    const float cy = axis(rect.y + rect.h * 0.5f, rect.h, bounds.y, bounds.y + bounds.height, limits.y, limits.w);
    return {cx - rect.w * 0.5f, cy - rect.h * 0.5f, rect.w, rect.h};
}

// Angles are measured from this object's own rotation: with that at zero and the default limits,
// pitch runs from -40 to 75 and yaw from -90 to 90. With circular set neither is limited, with
// around set only pitch is. Roll is dropped in each case.
engine::Quat Delimitor::Limit(engine::Quat rotation) const {
    const engine::Vec3 e = rotation.eulerAngles();
    float pitch = ClampAngle(e.x), yaw = ClampAngle(e.y);
    const engine::Vec3 ref = transform()->rotation().eulerAngles();
    const float refPitch = ClampAngle(ref.x), refYaw = ClampAngle(ref.y);
    const float f = useElasticity ? ElasticFactor() : 1.f;
    if (!circular) {
        pitch = towards(pitch, clampTo(pitch, refPitch - down, refPitch + up), f);
        if (!around) yaw = towards(yaw, clampTo(yaw, refYaw - left, refYaw + right), f);
    }
    return engine::Quat::euler({pitch, yaw, 0});
}

// Brings an angle from 0 to 360 into the signed range the limits are compared in: 350 becomes -10.
// It shifts by one turn at most, so the input must not be further out than that.
float Delimitor::ClampAngle(float value) {
    if (static_cast<int>(value) > 180) value -= 360;
    if (static_cast<int>(value) < -180) value += 360;
    return value;
}

}  // namespace Moonfern::Tools
