#pragma once
// Queries over the 2D colliders (engine/physics/collider2d.h) and the fixed-step work:
// trigger pairs and their notifications, and the Box2D step for dynamic bodies.
//
// Each fixed step (the engine's FixedStep phase, hooked while colliders exist) brings the
// bodies up to date, steps the dynamic ones, then works out which pairs of active colliders
// overlap where at least one is a trigger, the two are on different objects and their
// layers collide. Pairs that began, went on or ended are then told to the components of
// both objects that implement ITriggerListener2D, exits first, then enters, then stays. A
// collider that is disabled, destroyed, or whose object is hidden, leaves its pairs at the
// next step: the exit still reaches both objects while they exist.
#include <vector>

#include "engine/physics/collider2d.h"
#include "engine/physics/physics.h"

namespace engine::physics2d {

struct RaycastHit {
    Vec3 point;            // on the collider's plane
    Vec3 normal;           // of the surface hit; for a ray through a plane, the plane's, facing the ray
    float distance = 0;    // world units from the ray's origin
    Collider2D* collider = nullptr;
    bool isTrigger = false;
    explicit operator bool() const { return collider != nullptr; }
};

// The collider containing the point with the lowest z (equal z in creation order), among
// those whose layer is in the mask and whose z is within [minDepth, maxDepth].
Collider2D* OverlapPoint(Vec2 point, int layerMask = physics::kAllLayers, float minDepth = -physics::kInfinity,
                         float maxDepth = physics::kInfinity);
// All of them, lowest z first.
std::vector<Collider2D*> OverlapPointAll(Vec2 point, int layerMask = physics::kAllLayers,
                                         float minDepth = -physics::kInfinity, float maxDepth = physics::kInfinity);
// Active colliders overlapping `collider` (itself left out), in creation order.
std::vector<Collider2D*> OverlapCollider(Collider2D* collider, int layerMask = physics::kAllLayers);

// Every collider whose plane the world ray crosses within maxDistance inside the shape,
// nearest first (equal distances in creation order). A ray parallel to the planes hits
// nothing. Triggers are left out unless hitTriggers; each hit says whether it is one.
std::vector<RaycastHit> RaycastAll(const physics::Ray3& ray, float maxDistance = physics::kInfinity,
                                   int layerMask = physics::kAllLayers, bool hitTriggers = true);
// The same into `out` (cleared first), whose storage is kept from press to press.
void RaycastAll(const physics::Ray3& ray, std::vector<RaycastHit>& out, float maxDistance = physics::kInfinity,
                int layerMask = physics::kAllLayers, bool hitTriggers = true);

// Along the plane, ignoring z: every collider the segment from `origin` along `direction`
// for `distance` enters, nearest first. A collider containing the origin is hit at distance
// 0 with the normal against the direction, so a zero direction finds what lies under the
// origin.
std::vector<RaycastHit> RaycastAll2D(Vec2 origin, Vec2 direction, float distance = physics::kInfinity,
                                     int layerMask = physics::kAllLayers, bool hitTriggers = true);
// The nearest of those, or a hit without collider.
RaycastHit Raycast2D(Vec2 origin, Vec2 direction, float distance = physics::kInfinity,
                     int layerMask = physics::kAllLayers, bool hitTriggers = true);

// Brings every body up to date with its object now. Queries do it themselves while
// auto-sync is on (the default); with it off they see the placements of the last sync or
// fixed step, which is cheaper when many colliders are queried often.
void SyncTransforms();
void setAutoSyncTransforms(bool on);
bool autoSyncTransforms();

void setGravity(Vec2 g);  // (0, -9.81) by default
Vec2 gravity();

// Colliders now in the physics world (enabled on active objects).
std::size_t colliderCount();

}  // namespace engine::physics2d
