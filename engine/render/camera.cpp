/*
 * Maps world points to screen pixels and back with one scale, unitsPerPixel(), around the camera's
 * position, which falls at the centre of the screen. The main camera is searched for on each call,
 * not cached.
 */
#include "engine/render/camera.h"

#include "engine/reflect.h"
#include "engine/render/renderer.h"
#include "engine/world.h"

namespace engine {

WW_REGISTER(Camera, "Engine.Camera", Component)

void Camera::visit(Visitor& v) {
    WW_FIELD(v, orthographicSize);
    WW_FIELD(v, backgroundColor);
    WW_FIELD(v, depth);
}

Camera* Camera::main() {
    Camera* best = nullptr;
    world::forEachObject([&](GameObject* go) {
        for (Camera* c : go->getComponents<Camera>())
            if (c->enabled() && (!best || c->depth > best->depth)) best = c;
    }, false);
    return best;
}

Rect Camera::pixelRect() const { return {0, 0, float(render::screenWidth()), float(render::screenHeight())}; }

float Camera::unitsPerPixel() const {
    int h = render::screenHeight();
    // With orthographicSize 5 and a height of 500, a pixel is 10 / 500 = 0.02 units.
    return h > 0 ? 2 * orthographicSize / float(h) : 0;
}

Vec3 Camera::worldToScreenPoint(Vec3 w) const {
    Vec3 c = transform()->position();
    float upp = unitsPerPixel();
    // A zero scale puts points at the screen's centre instead of dividing by zero.
    float inv = upp != 0 ? 1 / upp : 0;
    return {(w.x - c.x) * inv + render::screenWidth() * 0.5f, (w.y - c.y) * inv + render::screenHeight() * 0.5f, w.z - c.z};
}

Vec3 Camera::screenToWorldPoint(Vec3 s) const {
    Vec3 c = transform()->position();
    float upp = unitsPerPixel();
    return {(s.x - render::screenWidth() * 0.5f) * upp + c.x, (s.y - render::screenHeight() * 0.5f) * upp + c.y, c.z + s.z};
}

}  // namespace engine
