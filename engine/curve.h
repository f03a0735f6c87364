#pragma once
// Float curve with Hermite keys (time, value, in and out tangents).
#include <vector>

namespace engine {

struct CurveKey {
    float time = 0, value = 0, inTangent = 0, outTangent = 0;
    bool operator==(const CurveKey&) const = default;
};

struct Curve {
    std::vector<CurveKey> keys;
    // Value at t; clamped to the first and last keys outside their range.
    float evaluate(float t) const;
    float duration() const { return keys.empty() ? 0.f : keys.back().time - keys.front().time; }
    static Curve linear(float t0, float v0, float t1, float v1);
    bool operator==(const Curve&) const = default;
};

}  // namespace engine
