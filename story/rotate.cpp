#include "story/rotate.h"

#include <cmath>
#include <numbers>

#include "engine/time.h"

void Rotate::RotateData::visit(engine::Visitor& v) {
    WW_FIELD(v, switchAxes);
    WW_FIELD(v, frequency);
    WW_FIELD(v, bounciness);
    WW_FIELD(v, amplitude);
    WW_FIELD(v, time);
    WW_FIELD(v, initScale);
    WW_FIELD(v, currentState);
}

engine::Vec3 Rotate::GetRotate(RotateData& d) {
    if (d.frequency <= d.time) {
        d.time = 0;
        if (d.switchAxes) d.amplitude = -d.amplitude;
    }
    // A bounciness of 0 would make the decay 0/0 at the start of a swing; treat it as no swing.
    float value = 0;
    if (d.bounciness != 0)
        value = d.amplitude * std::sin(d.frequency * std::numbers::pi_v<float> * d.time) *
                std::exp(-d.time / d.bounciness);
    d.time += engine::Time::deltaTime;
    d.currentState = d.initScale + engine::Vec3{0, 0, 1} * value;
    return d.currentState;
}
