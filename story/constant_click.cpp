/*
 * Waits for a new press, converts it to a world point and moves this object there. Held, moving
 * and lifted touches are ignored, and the mouse is read only when there are no touches.
 */
#include "story/constant_click.h"

#include "engine/input/input.h"
#include "engine/render/camera.h"

using namespace engine;

WW_REGISTER(ConstantClick, "ConstantClick", engine::Component)

void ConstantClick::visit(Visitor& v) {
    Component::visit(v);
    WW_FIELD(v, child);
}

void ConstantClick::update() {
    GameObject* c = child.get();
    if (!c) return;
    // The primary pointer: the first finger, else the left mouse button.
    Vec2 p;
    if (input::touchCount() > 0) {
        input::Touch t = input::getTouch(0);
        if (t.phase != input::TouchPhase::Began) return;
        p = t.position;
    } else if (input::getMouseButtonDown(0)) {
        p = input::mousePosition();
    } else {
        return;
    }
    Camera* cam = Camera::main();
    if (!cam) return;
    // Hidden before the move and shown after it, so the child is enabled at the new place.
    c->setActive(false);
    const Vec3 world = cam->screenToWorldPoint(Vec3{p.x, p.y, 0});
    const Vec3 forward = transform()->rotation().rotate(Vec3{0, 0, 1});
    transform()->setPosition(world + forward);
    c->setActive(true);
}
