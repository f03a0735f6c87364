#include "story/custom_raycaster.h"

#include "engine/physics/physics2d.h"
#include "engine/render/camera.h"

using namespace engine;

WW_REGISTER(CustomRaycaster, "CustomRaycaster", engine::ui::BaseRaycaster)

Camera* CustomRaycaster::eventCamera() const { return Camera::main(); }

void CustomRaycaster::raycast(Vec2 screenPoint, std::vector<ui::RaycastResult>& out) {
    Camera* cam = Camera::main();
    if (!cam) return;
    const Vec3 p = cam->screenToWorldPoint(Vec3{screenPoint.x, screenPoint.y, 0});
    // The camera looks along +z, so the ray's direction in the plane is zero and it finds
    // exactly the colliders under the point.
    const Vec3 forward{0, 0, 1};
    auto hits = physics2d::RaycastAll2D(p.xy(), Vec2{forward.x, forward.y});
    int i = 0;
    for (const auto& h : hits) {
        if (!h.collider) continue;
        ui::RaycastResult r;
        r.object = h.collider->gameObject();
        r.module = this;
        r.distance = h.distance;
        r.index = i++;
        r.screenPosition = screenPoint;
        out.push_back(r);
    }
}
