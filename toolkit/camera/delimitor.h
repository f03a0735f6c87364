#pragma once
// Limits for a camera rig: a rectangle for panning and angles for orbiting, with an
// elastic margin that lets a drag go past the edge and springs back over the next frames.
#include "engine/gameobject.h"
#include "engine/math.h"

namespace Moonfern::Tools {

// A rectangle as content gives it: bottom-left corner and size.
struct DelimitorRect {
    float x = 0, y = 0, width = 0, height = 0;
    void visit(engine::Visitor& v);
};

// Extra room past each edge of the bounds.
struct DelimitorLimits {
    float x = 0;  // left
    float y = 0;  // below
    float z = 0;  // right
    float w = 0;  // above
    void visit(engine::Visitor& v);
};

class Delimitor : public engine::Component {
    WW_TYPE(Delimitor)
public:
    void visit(engine::Visitor& v) override;
    bool wantsUpdate() const override { return false; }

    bool circular = false;
    bool around = false;
    engine::Vec3 center{0, 0, -5};
    float up = 75;
    float right = 90;
    float left = 90;
    float down = 40;
    DelimitorRect bounds{};
    DelimitorLimits limits{};
    bool useElasticity = true;
    float elasticity = 0.2f;

    bool Spherical() const { return circular; }
    bool Circular() const { return around; }

    engine::Vec2 Limit(engine::Vec2 position) const;
    // The rectangle moved so that it stays inside the bounds (its size is kept).
    engine::Rect Limit(engine::Rect rect) const;
    engine::Quat Limit(engine::Quat rotation) const;
    static float ClampAngle(float value);

private:
    float ElasticFactor() const;
};

}  // namespace Moonfern::Tools
