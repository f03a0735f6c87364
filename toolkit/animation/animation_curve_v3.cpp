#include "toolkit/animation/animation_curve_v3.h"

namespace Moonfern::Tools::Property {

AnimationCurveV3::AnimationCurveV3()
    : _curves{engine::Curve::linear(0, 0, 1, 1), engine::Curve::linear(0, 0, 1, 1), engine::Curve::linear(0, 0, 1, 1)} {}

void AnimationCurveV3::visit(engine::Visitor& v) {
    WW_FIELD(v, _curves);
    // Always three, whatever the content listed: x, y and z are read by index.
    _curves.resize(3);
}

engine::Vec3 AnimationCurveV3::LastPosition() const {
    auto last = [](const engine::Curve& c) { return c.keys.empty() ? 0.f : c.keys.back().value; };
    return {last(_curves[0]), last(_curves[1]), last(_curves[2])};
}

}  // namespace Moonfern::Tools::Property
