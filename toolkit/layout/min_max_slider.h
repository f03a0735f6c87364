#pragma once
// A range chosen inside bounds offered to content authors (accepted ages, random pitches).
// Defined here in full, so that it needs no source file of its own.
#include "engine/math.h"
#include "engine/reflect.h"
#include "services/random.h"

namespace Moonfern::Tools {

struct MinMaxSlider {
    float limitMin = 0;
    float limitMax = 1;
    float min = 0;
    float max = 1;
    bool reverseSlider = false;

    MinMaxSlider() = default;
    MinMaxSlider(float limitMin_, float limitMax_, float min_, float max_)
        : limitMin(limitMin_), limitMax(limitMax_), min(min_), max(max_) {}

    void visit(engine::Visitor& v) {
        WW_FIELD(v, limitMin);
        WW_FIELD(v, limitMax);
        WW_FIELD(v, min);
        WW_FIELD(v, max);
        WW_FIELD(v, reverseSlider);
    }

    // Uniform in [min, max] from the shared generator (seed it for repeatable runs).
    float Random() const { return ::Moonfern::Tools::Random::Shared().RangeFloat(min, max); }
    // min + clamp01(t) * (max - min).
    float Evaluate(float t) const { return min + engine::clamp01(t) * (max - min); }
    // Where t lies between the limits: 0 at limitMin and 1 at limitMax; reversed, 1 at
    // limitMin and 0 at limitMax.
    float NormalizedValue(float t) const {
        if (reverseSlider) return (limitMax - t) / (limitMax - limitMin);
        return (t - limitMin) / (limitMax - limitMin);
    }
};

}  // namespace Moonfern::Tools
