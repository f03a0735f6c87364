#pragma once
// Objects that lean from their parent's position towards the finger (or a target), never
// further than `limit`: eyes that watch, heads that turn. They move in the physics step.
#include "engine/gameobject.h"
#include "engine/math.h"
#include "engine/reflect.h"

class FollowMouse : public engine::Component {
    WW_TYPE(FollowMouse)
public:
    void visit(engine::Visitor& v) override;
    void fixedUpdate() override;
    // Frames while it is not where it leans to.
    engine::FrameNeed frameNeed() const override;

    float follow = 1;
    float limit = 0.15f;

    // The pointer's scene position through the main camera; false without a camera.
    static bool PointerPosition(engine::Vec3& out);
    // The parent's position moved `follow` of the way towards `to` (z towards 0), at most
    // `limit` away.
    static engine::Vec3 Lean(engine::Vec3 parent, engine::Vec3 to, float follow, float limit);

protected:
    // Where it leans to now; false when it does not move.
    virtual bool Aim(engine::Vec3& to) const;
    // Places the object leaning towards `to`; nothing without a parent.
    void LeanTowards(engine::Vec3 to);
};

class FollowTarget : public FollowMouse {
    WW_TYPE(FollowTarget)
public:
    void visit(engine::Visitor& v) override;
    void fixedUpdate() override;

    engine::Ref<engine::Transform> target;

protected:
    bool Aim(engine::Vec3& to) const override;
};
