#pragma once
// Ray queries against the 3D colliders (engine/physics/collider3d.h).
#include <vector>

#include "engine/physics/collider3d.h"
#include "engine/physics/physics.h"

namespace engine::physics3d {

struct RaycastHit {
    Vec3 point;
    Vec3 normal;
    float distance = 0;  // world units from the ray's origin
    Collider* collider = nullptr;
    bool isTrigger = false;
    explicit operator bool() const { return collider != nullptr; }
};

// Every collider the ray enters within maxDistance whose object's layer is in the mask,
// nearest first (equal distances in creation order). Triggers are left out unless
// hitTriggers. A ray that starts inside a collider does not hit that collider.
std::vector<RaycastHit> RaycastAll(const physics::Ray3& ray, float maxDistance = physics::kInfinity,
                                   int layerMask = physics::kAllLayers, bool hitTriggers = true);
// The nearest of those, or a hit without collider.
RaycastHit Raycast(const physics::Ray3& ray, float maxDistance = physics::kInfinity,
                   int layerMask = physics::kAllLayers, bool hitTriggers = true);

}  // namespace engine::physics3d
