#pragma once
// Three float curves read together as a 3D vector.
#include <vector>

#include "engine/curve.h"
#include "engine/math.h"
#include "engine/reflect.h"

namespace Moonfern::Tools::Property {

class AnimationCurveV3 {
public:
    // x, y, z; each goes from (0, 0) to (1, 1) until content says otherwise.
    std::vector<engine::Curve> _curves;

    AnimationCurveV3();
    void visit(engine::Visitor& v);

    const engine::Curve& x() const { return _curves[0]; }
    const engine::Curve& y() const { return _curves[1]; }
    const engine::Curve& z() const { return _curves[2]; }

    engine::Vec3 Evaluate(float time) const {
        return {_curves[0].evaluate(time), _curves[1].evaluate(time), _curves[2].evaluate(time)};
    }
    // The value of each curve's last key (0 for a curve without keys).
    engine::Vec3 LastPosition() const;
};

}  // namespace Moonfern::Tools::Property
