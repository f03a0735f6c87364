/*
 * Places an object between its parent and a point to look at, in the physics step. PointerPosition
 * or the target supplies the point and Lean limits the distance. frameNeed runs the same Aim and
 * Lean to ask for frames until the object is there, so Aim and fixedUpdate must choose the same
 * point.
 */
#include "story/follow.h"

#include "engine/input/input.h"
#include "engine/render/camera.h"

using namespace engine;

WW_REGISTER(FollowMouse, "FollowMouse", engine::Component)
WW_REGISTER(FollowTarget, "FollowTarget", FollowMouse)

void FollowMouse::visit(Visitor& v) {
    WW_FIELD(v, follow);
    WW_FIELD(v, limit);
}

bool FollowMouse::PointerPosition(Vec3& out) {
    Camera* cam = Camera::main();
    if (!cam) return false;
    Vec2 p = input::touchCount() > 0 ? input::getTouch(0).position : input::mousePosition();
    out = cam->screenToWorldPoint(Vec3{p.x, p.y, 0});
    return true;
}

// `to.z` is not read. With the parent at the origin, `follow` 1, `limit` 0.15 and `to` (3, 4), the
// length 5 is scaled by 0.03, giving (0.09, 0.12).
Vec3 FollowMouse::Lean(Vec3 parent, Vec3 to, float follow, float limit) {
    Vec3 d{follow * (to.x - parent.x), follow * (to.y - parent.y), follow * (0 - parent.z)};
    const float len = d.length();
    if (len > limit && len > 0) d = d * (limit / len);
    return parent + d;
}

bool FollowMouse::Aim(Vec3& to) const { return PointerPosition(to); }

bool FollowTarget::Aim(Vec3& to) const {
    if (const Transform* t = target.get()) {
        const Vec3 p = t->position();
        to = Vec3{p.x, p.y, 0};
        return true;
    }
    return FollowMouse::Aim(to);
}

engine::FrameNeed FollowMouse::frameNeed() const {
    const Transform* parent = transform()->parent();
    Vec3 to;
    if (!parent || !Aim(to)) return engine::FrameNeed::onEvent();
    const Vec3 d = Lean(parent->position(), to, follow, limit) - transform()->position();
    // The small tolerance keeps rounding differences from asking for frames forever.
    return d.length() > 1e-4f ? engine::FrameNeed::now() : engine::FrameNeed::onEvent();
}

void FollowMouse::LeanTowards(Vec3 to) {
    Transform* parent = transform()->parent();
    if (!parent) return;
    transform()->setPosition(Lean(parent->position(), to, follow, limit));
}

void FollowMouse::fixedUpdate() {
    Vec3 m;
    if (PointerPosition(m)) LeanTowards(m);
}

void FollowTarget::visit(Visitor& v) {
    FollowMouse::visit(v);
    WW_FIELD(v, target);
}

void FollowTarget::fixedUpdate() {
    if (Transform* t = target.get()) {
        Vec3 p = t->position();
        LeanTowards(Vec3{p.x, p.y, 0});
        return;
    }
    FollowMouse::fixedUpdate();
}
