#pragma once
// 3D colliders for ray queries (physics3d::RaycastAll): a box and a sphere that follow
// their object's world placement. Plain geometry: no simulation, no contacts.
#include "engine/gameobject.h"
#include "engine/math.h"

namespace engine {

struct Bounds3 {
    Vec3 min, max;
};

// Component "Engine.Collider" (abstract). Hit by rays while enabled on an active object.
class Collider : public Component {
    WW_TYPE(Collider)
public:
    ~Collider() override;
    void visit(Visitor& v) override;
    bool wantsUpdate() const override { return false; }
    void onEnable() override;
    void onDisable() override;

    bool isTrigger = false;

    // World axis-aligned bounds of the shape.
    virtual Bounds3 bounds() const = 0;
    // Nearest entry of the world ray (origin, unit direction) from outside the shape: the
    // distance along the ray and the world normal there. False when the ray misses it or
    // starts inside.
    virtual bool intersect(Vec3 origin, Vec3 direction, float& distance, Vec3& normal) const = 0;

    // Engine internals: place in the list of colliders rays are tested against.
    int registryIndex = -1;
};

// Component "Engine.BoxCollider": a box of `size` around `center`, in local space.
class BoxCollider final : public Collider {
    WW_TYPE(BoxCollider)
public:
    void visit(Visitor& v) override;
    Bounds3 bounds() const override;
    bool intersect(Vec3 origin, Vec3 direction, float& distance, Vec3& normal) const override;

    Vec3 center{0, 0, 0};
    Vec3 size{1, 1, 1};
};

// Component "Engine.SphereCollider": scaled by the largest of the three scales.
class SphereCollider final : public Collider {
    WW_TYPE(SphereCollider)
public:
    void visit(Visitor& v) override;
    Bounds3 bounds() const override;
    bool intersect(Vec3 origin, Vec3 direction, float& distance, Vec3& normal) const override;

    Vec3 center{0, 0, 0};
    float radius = 0.5f;
};

}  // namespace engine
