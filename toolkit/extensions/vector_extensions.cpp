/*
 * Small helpers that compare, rotate, measure and randomly pick vectors and floats; angles are in
 * degrees except in LocalAngleRad.
 */
#include "toolkit/extensions/vector_extensions.h"

#include <algorithm>
#include <cmath>

#include "services/random.h"

namespace Moonfern::Tools::Extensions {

using engine::Vec2;
using engine::Vec3;

namespace {
float between(float a, float b) {
    // Sorting the ends lets callers pass them in either order, separately for each axis.
    float lo = std::min(a, b), hi = std::max(a, b);
    return Moonfern::Tools::Random::Shared().RangeFloat(lo, hi);
}
}  // namespace

bool Extensions_Vector2::Approximate(Vec2 a, Vec2 b, float epsilon) { return (a - b).length() <= epsilon; }

Vec2 Extensions_Vector2::Rotate(Vec2 v, float angle) {
    float r = angle * 3.14159265358979f / 180.0f;
    float c = std::cos(r), s = std::sin(r);
    // Counter-clockwise with y up: (1, 0) turned by 90 gives about (0, 1).
    return {v.x * c - v.y * s, v.x * s + v.y * c};
}

float Extensions_Vector2::LocalAngle(Vec2 v) { return std::atan2(v.y, v.x) * 57.29578f; }
float Extensions_Vector2::LocalAngleRad(Vec2 v) { return std::atan2(v.y, v.x); }
Vec2 Extensions_Vector2::RandomRange(Vec2 a, Vec2 b) { return {between(a.x, b.x), between(a.y, b.y)}; }

bool Extensions_Vector3::Approximate(Vec3 a, Vec3 b, float epsilon) { return (a - b).length() <= epsilon; }
Vec3 Extensions_Vector3::RandomRange(Vec3 a, Vec3 b) {
    Vec2 xy = Extensions_Vector2::RandomRange({a.x, a.y}, {b.x, b.y});
    return {xy.x, xy.y, between(a.z, b.z)};
}

// The equality test lets equal infinities match, whose difference is NaN, and lets a `diff` of 0
// still accept identical values.
bool Extensions_Float::NearlyEquals(float a, float b, float diff) { return a == b || std::fabs(a - b) < diff; }

}  // namespace Moonfern::Tools::Extensions
