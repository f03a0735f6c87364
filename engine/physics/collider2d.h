#pragma once
// 2D colliders and the optional 2D rigidbody.
//
// A collider's shape is given in its object's local space (plus `offset`) and follows the
// object's world placement: position, rotation and scale, parents included. It lies in the
// plane z = the object's world z, so a ray from the camera meets each collider in its own
// plane (physics2d::RaycastAll). The shapes live as Box2D bodies, brought up to date before
// each query and each fixed step, and only rebuilt when something changed.
//
// A collider takes part while it is enabled, its object is active, and no Rigidbody2D on
// it or above it has `simulated` off.
#include <memory>
#include <vector>

#include "engine/gameobject.h"
#include "engine/math.h"
#include "engine/reflect.h"

namespace engine {

class Collider2D;
class Rigidbody2D;

// Components that want to hear about trigger contacts of the colliders on their object.
// Called after the fixed step's contacts are known, so they may move, hide or destroy
// anything. `other` is null on an exit when that collider no longer exists.
class ITriggerListener2D {
public:
    virtual ~ITriggerListener2D() = default;
    virtual void onTriggerEnter2D(Collider2D* other) { (void)other; }
    virtual void onTriggerStay2D(Collider2D* other) { (void)other; }
    virtual void onTriggerExit2D(Collider2D* other) { (void)other; }
};

namespace physics2d::detail {
// A shape or rigidbody value was written: its object's colliders are matched again.
void shapeChanged(ChangeStamp& stamp);
void bodyValuesChanged(ChangeStamp& stamp);
struct Body;
struct Access;
}  // namespace physics2d::detail

// Component "Engine.Collider2D" (abstract).
class Collider2D : public Component {
    WW_TYPE(Collider2D)
public:
    Collider2D();
    ~Collider2D() override;
    void visit(Visitor& v) override;
    bool wantsUpdate() const override { return false; }
    void onEnable() override;
    void onDisable() override;

protected:
    // Stamped by every write to the shape's values, so a body is rebuilt only after one.
    OwnedStamp<Collider2D> shapeChanged_{this, &physics2d::detail::shapeChanged};

public:
    Tracked<bool> isTrigger{false, &shapeChanged_};
    Tracked<Vec2> offset{Vec2{0, 0}, &shapeChanged_};

    // In the physics world now (see above).
    bool isActive();
    // The plane the collider lies in: its object's world z.
    float z() const;
    // World bounding rectangle of the shape; empty while not active.
    Rect bounds();
    bool OverlapPoint(Vec2 point);
    // The two shapes overlap, both are active and their layers collide.
    bool IsTouching(Collider2D* other);
    // Active colliders whose shape overlaps this one and whose layer is in the mask.
    std::vector<Collider2D*> Overlap(int layerMask = -1);
    Rigidbody2D* attachedRigidbody();

    // A convex piece of the shape in world coordinates (x, y).
    struct Piece {
        bool circle = false;
        Vec2 center;
        float radius = 0;
        std::vector<Vec2> points;  // polygon, either winding
    };
    // The shape under the world matrix `m`, as convex pieces.
    virtual void worldPieces(const Mat4& m, std::vector<Piece>& out) const = 0;
    // The values the shape is made of, so a change is seen without any notice.
    virtual void shapeKey(std::vector<float>& key) const;

private:
    friend struct physics2d::detail::Access;
    std::unique_ptr<physics2d::detail::Body> body_;
};

// Component "Engine.BoxCollider2D": a rectangle of `size` centred on `offset`.
class BoxCollider2D final : public Collider2D {
    WW_TYPE(BoxCollider2D)
public:
    void visit(Visitor& v) override;
    void worldPieces(const Mat4& m, std::vector<Piece>& out) const override;
    void shapeKey(std::vector<float>& key) const override;

    Tracked<Vec2> size{Vec2{1, 1}, &shapeChanged_};
};

// Component "Engine.CircleCollider2D": scaled by the larger of the x and y scales.
class CircleCollider2D final : public Collider2D {
    WW_TYPE(CircleCollider2D)
public:
    void visit(Visitor& v) override;
    void worldPieces(const Mat4& m, std::vector<Piece>& out) const override;
    void shapeKey(std::vector<float>& key) const override;

    Tracked<float> radius{0.5f, &shapeChanged_};
};

// Component "Engine.PolygonCollider2D": one closed outline, convex or not (not crossing
// itself); a concave outline is cut into triangles.
class PolygonCollider2D final : public Collider2D {
    WW_TYPE(PolygonCollider2D)
public:
    void visit(Visitor& v) override;
    void worldPieces(const Mat4& m, std::vector<Piece>& out) const override;
    void shapeKey(std::vector<float>& key) const override;

    Tracked<std::vector<Vec2>> points{std::vector<Vec2>{{-0.5f, -0.5f}, {0.5f, -0.5f}, {0.5f, 0.5f}, {-0.5f, 0.5f}},
                                      &shapeChanged_};

private:
    mutable std::vector<Vec2> warnedFor_;  // a bad outline is reported once, not at every move
};

enum class RigidbodyType2D { Dynamic = 0, Kinematic = 1, Static = 2 };

// Component "Engine.Rigidbody2D". Without one a collider is a kinematic body that only
// follows its object. A Dynamic body falls and is pushed by Box2D and moves its object;
// only the first collider on the rigidbody's own object is simulated that way, the others
// (and colliders on children) follow the object. `simulated` off takes every collider on
// the object and below it out of the physics world.
class Rigidbody2D final : public Component {
    WW_TYPE(Rigidbody2D)
public:
    void visit(Visitor& v) override;
    bool wantsUpdate() const override { return false; }
    void onEnable() override;
    void onDisable() override;

private:
    friend struct physics2d::detail::Access;
    OwnedStamp<Rigidbody2D> changed_{this, &physics2d::detail::bodyValuesChanged};  // stamped by writes to the values below

public:
    Tracked<RigidbodyType2D> bodyType{RigidbodyType2D::Dynamic, &changed_};
    Tracked<bool> simulated{true, &changed_};
    Tracked<float> gravityScale{1.0f, &changed_};
};

}  // namespace engine

WW_ENUM(engine::RigidbodyType2D, {"Dynamic", 0}, {"Kinematic", 1}, {"Static", 2})
