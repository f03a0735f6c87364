/*
 * Sends a ray from the event camera through a screen point and turns the 2D colliders it meets
 * into RaycastResults, with sorting values taken from the object's sprite so that the hits can be
 * ranked later.
 */
#include "engine/ui/physics_raycaster.h"

#include "engine/physics/physics2d.h"
#include "engine/render/camera.h"
#include "engine/render/sorting.h"
#include "engine/render/sprite_renderer.h"

namespace engine::ui {

WW_REGISTER(Physics2DRaycaster, "Engine.UI.Physics2DRaycaster", BaseRaycaster)

void Physics2DRaycaster::visit(Visitor& v) {
    WW_FIELD(v, eventMask);
    WW_FIELD(v, hitTriggers);
}

Camera* Physics2DRaycaster::eventCamera() const {
    // A disabled or inactive camera here is passed over for the main one, which may be null, so
    // raycast() tests the result.
    if (Camera* c = getComponent<Camera>(); c && c->isActiveAndEnabled()) return c;
    return Camera::main();
}

void Physics2DRaycaster::raycast(Vec2 p, std::vector<RaycastResult>& out) {
    Camera* cam = eventCamera();
    if (!cam) return;
    auto hits = physics2d::RaycastAll(physics::screenPointToRay(cam, {p.x, p.y, 0}), physics::kInfinity, eventMask, hitTriggers);
    for (const auto& h : hits) {
        if (!h.collider) continue;
        RaycastResult r;
        r.object = h.collider->gameObject();
        r.module = this;
        r.distance = h.distance;
        r.screenPosition = p;
        r.worldPosition = h.point;
        r.worldNormal = h.normal;
        // Without an enabled sprite the hit is still reported, with the default layer and order of
        // RaycastResult.
        if (auto* sr = r.object->getComponent<SpriteRenderer>(); sr && sr->enabled()) {
            r.sortingLayer = render::sortingLayerIndex(sr->sortingLayerName);
            r.sortingOrder = sr->sortingOrder;
        }
        out.push_back(r);
    }
}

}  // namespace engine::ui
