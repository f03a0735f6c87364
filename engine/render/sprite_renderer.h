#pragma once
// Draws a sprite in the world with its object's transform.
#include <string>

#include "engine/gameobject.h"
#include "engine/math.h"
#include "engine/render/sprite.h"

namespace engine {

// Axis-aligned box in world space.
struct Bounds {
    Vec3 center;
    Vec3 extents;  // half the size
    Vec3 min() const { return center - extents; }
    Vec3 max() const { return center + extents; }
    Vec3 size() const { return extents * 2; }
    bool contains(Vec3 p) const;  // x and y only: sprites are flat
};

// Component "Engine.SpriteRenderer". The picture is `sprite` at sprite pixels /
// pixelsPerUnit world units, placed by the world transform (position, rotation about z,
// scale) around the sprite's pivot, tinted by `color`.
// Order: sorting layer, then sortingOrder, then farther z first, then creation order.
class SpriteRenderer final : public Component {
    WW_TYPE(SpriteRenderer)
public:
    void visit(Visitor& v) override;
    bool wantsUpdate() const override { return false; }

    Ref<Sprite> sprite;
    Color color = Color::white();
    std::string sortingLayerName = "Default";
    int sortingOrder = 0;
    bool flipX = false;
    bool flipY = false;

    int sortingLayerId() const;
    // The transformed picture's box; a renderer without a sprite gives a point at its position.
    Bounds bounds() const;
    // The picture's four corners in world space: bottom-left, bottom-right, top-right, top-left.
    void worldCorners(Vec3 out[4]) const;
};

}  // namespace engine
