// 3D ray queries against boxes and spheres under transforms: order, points, normals,
// filters.
#include <gtest/gtest.h>

#include <cmath>
#include <nlohmann/json.hpp>

#include "engine/content.h"
#include "engine/gameobject.h"
#include "engine/log.h"
#include "engine/physics/physics3d.h"
#include "engine/scene.h"
#include "engine/world.h"
#include "support/physics_fixture.h"

namespace physics3dtest {
namespace {

using engine::BoxCollider;
using engine::Collider;
using engine::GameObject;
using engine::Quat;
using engine::SphereCollider;
using engine::Vec3;
using engine::physics::Ray3;
namespace physics = engine::physics;
namespace physics3d = engine::physics3d;

// Fixture for the 3D ray tests. The scene name given here is the one ShapesFollowTheirTransform
// passes to createScene when it rebuilds the world between its cases.
class Physics3DRays : public ww::test::PhysicsFixture {
protected:
    const char* sceneName() const override { return "Physics3D"; }

    // Compares component by component with a tolerance of 1e-4, because scaled and rotated
    // placements carry float rounding that an exact comparison would reject.
    static void expectNear(Vec3 got, Vec3 want) {
        EXPECT_NEAR(got.x, want.x, 1e-4);
        EXPECT_NEAR(got.y, want.y, 1e-4);
        EXPECT_NEAR(got.z, want.z, 1e-4);
    }
};

TEST_F(Physics3DRays, HitsComeNearestFirstWithPointAndNormal) {
    // The farther sphere is made before the box, so a result in creation order would fail the
    // nearest-first check.
    auto* sphere = object("Sphere", {0, 0, 10})->addComponent<SphereCollider>();
    auto* box = object("Box", {0, 0, 4})->addComponent<BoxCollider>();
    // Covers x from 4.5 to 5.5, so a ray along x = 0 passes it by and it must not appear among the
    // hits.
    object("Aside", {5, 0, 4})->addComponent<BoxCollider>();
    // The direction has length 3, yet distances are expected in world units: the box's near face
    // is at z = 3.5, which is 4.5 from the origin at z = -1, not 1.5 direction lengths. The
    // sphere's near side at z = 9.5 gives 10.5 in the same way.
    auto hits = physics3d::RaycastAll({{0, 0, -1}, {0, 0, 3}});
    ASSERT_EQ(colliders(hits), (std::vector<Collider*>{box, sphere}));
    EXPECT_NEAR(hits[0].distance, 4.5f, 1e-4);
    expectNear(hits[0].point, {0, 0, 3.5f});
    expectNear(hits[0].normal, {0, 0, -1});
    EXPECT_NEAR(hits[1].distance, 10.5f, 1e-4);
    expectNear(hits[1].normal, {0, 0, -1});
    EXPECT_EQ(physics3d::Raycast({{0, 0, -1}, {0, 0, 1}}).collider, box);
}

// Each case: one collider under a transform, a ray, and where it should enter.
TEST_F(Physics3DRays, ShapesFollowTheirTransform) {
    // The shape hangs under a parent, each with its own transform, and center and size are in the
    // shape's local units. For the offset box, the parent's scale of 2 puts the centre at z = 2
    // and the near face at z = 1, so a ray from z = -5 enters after 6. For the turned box, a
    // corner points at the ray from z = -1.414; at x = 0.3 the face lies 0.3 farther back, which
    // gives 5 - 1.114 = 3.886.
    struct Case {
        const char* name;
        bool sphere;
        Vec3 parentPos, parentEuler, parentScale, pos, euler, scale, center, size;  // size.x: radius
        Ray3 ray;
        bool hit;
        // Read only when hit is true, as is the normal; the cases that miss leave both at zero.
        float distance;
        Vec3 normal;
    } cases[] = {
        {"box from the side", false, {}, {}, {1, 1, 1}, {0, 0, 0}, {}, {1, 1, 1}, {}, {2, 2, 2},
         {{-5, 0, 0}, {1, 0, 0}}, true, 4, {-1, 0, 0}},
        {"box from above", false, {}, {}, {1, 1, 1}, {0, 0, 0}, {}, {1, 1, 1}, {}, {2, 2, 2},
         {{0, 5, 0}, {0, -1, 0}}, true, 4, {0, 1, 0}},
        {"box scaled along the ray", false, {}, {}, {1, 1, 1}, {0, 0, 0}, {}, {1, 1, 4}, {}, {1, 1, 1},
         {{0, 0, -5}, {0, 0, 1}}, true, 3, {0, 0, -1}},
        {"box turned 45 degrees about y", false, {}, {}, {1, 1, 1}, {0, 0, 0}, {0, 45, 0}, {1, 1, 1}, {}, {2, 2, 2},
         {{0.3f, 0, -5}, {0, 0, 1}}, true, 5 - (std::sqrt(2.0f) - 0.3f), {0.70710678f, 0, -0.70710678f}},
        {"box centre offset in a moved, scaled parent", false, {10, 0, 0}, {}, {2, 2, 2}, {0, 0, 0}, {}, {1, 1, 1},
         {0, 0, 1}, {1, 1, 1}, {{10, 0, -5}, {0, 0, 1}}, true, 6, {0, 0, -1}},
        {"box missed", false, {}, {}, {1, 1, 1}, {3, 0, 0}, {}, {1, 1, 1}, {}, {1, 1, 1}, {{0, 0, -5}, {0, 0, 1}},
         false, 0, {}},
        {"box from inside is not hit", false, {}, {}, {1, 1, 1}, {0, 0, 0}, {}, {1, 1, 1}, {}, {4, 4, 4},
         {{0, 0, 0}, {0, 0, 1}}, false, 0, {}},
        {"box behind the ray", false, {}, {}, {1, 1, 1}, {0, 0, -10}, {}, {1, 1, 1}, {}, {1, 1, 1},
         {{0, 0, 0}, {0, 0, 1}}, false, 0, {}},
        {"sphere takes the largest scale", true, {}, {}, {1, 1, 1}, {0, 0, 0}, {}, {1, 3, 1}, {}, {1, 0, 0},
         {{-10, 0, 0}, {1, 0, 0}}, true, 7, {-1, 0, 0}},
        {"sphere under a scaled parent", true, {0, 5, 0}, {}, {2, 2, 2}, {0, 0, 0}, {}, {1, 1, 1}, {0, 1, 0}, {0.5f, 0, 0},
         {{0, 0, 0}, {0, 1, 0}}, true, 6, {0, -1, 0}},
        {"sphere grazed off-centre", true, {}, {}, {1, 1, 1}, {0, 0, 0}, {}, {1, 1, 1}, {}, {1, 0, 0},
         {{0.6f, 0, -5}, {0, 0, 1}}, true, 4.2f, {0.6f, 0, -0.8f}},
        {"sphere from inside is not hit", true, {}, {}, {1, 1, 1}, {0, 0, 0}, {}, {1, 1, 1}, {}, {1, 0, 0},
         {{0, 0, 0}, {1, 0, 0}}, false, 0, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Starts each case from an empty world; a shape left over from the case before could add
        // hits and upset the exact count below.
        engine::world::reset();
        engine::scenes::createScene("Physics3D");
        GameObject* parent = object("Parent", c.parentPos, c.parentEuler, c.parentScale);
        GameObject* go = object("Shape", c.pos, c.euler, c.scale, parent);
        if (c.sphere) {
            auto* s = go->addComponent<SphereCollider>();
            s->center = c.center;
            // A sphere uses the largest scale on any axis: radius 1 under scale {1, 3, 1} becomes
            // 3, so a ray from x = -10 enters after 7.
            s->radius = c.size.x;
        } else {
            auto* b = go->addComponent<BoxCollider>();
            b->center = c.center;
            b->size = c.size;
        }
        auto hits = physics3d::RaycastAll(c.ray);
        // A fatal check, because hits[0] is read next and would be out of range on an empty
        // result.
        ASSERT_EQ(hits.size(), c.hit ? 1u : 0u);
        if (!c.hit) continue;
        EXPECT_NEAR(hits[0].distance, c.distance, 1e-4);
        expectNear(hits[0].normal, c.normal);
        // The rays in this table have unit directions, so the expected point follows from the
        // distance: from {0.6, 0, -5}, 4.2 along z gives {0.6, 0, -0.8}.
        expectNear(hits[0].point, c.ray.getPoint(c.distance));
    }
}

TEST_F(Physics3DRays, FiltersByDistanceLayerTriggerAndEnabled) {
    // The ray from the origin enters A at 1.5, T at 3.5 and B at 5.5, so a limit of 4 keeps the
    // first two.
    auto* a = object("A", {0, 0, 2})->addComponent<BoxCollider>();
    auto* t = object("T", {0, 0, 4})->addComponent<SphereCollider>();
    t->isTrigger = true;
    auto* b = object("B", {0, 0, 6})->addComponent<BoxCollider>();
    // Takes B off the layer the others stay on, so that maskOf(7) picks it out alone.
    physics::setLayer(b->gameObject(), 7);
    const Ray3 ray{{0, 0, 0}, {0, 0, 1}};
    struct Case {
        const char* name;
        float maxDistance;
        int mask;
        bool hitTriggers;
        std::vector<Collider*> want;
    } cases[] = {
        {"all", physics::kInfinity, physics::kAllLayers, true, {a, t, b}},
        {"no triggers", physics::kInfinity, physics::kAllLayers, false, {a, b}},
        {"layer 7 only", physics::kInfinity, physics::maskOf(7), true, {b}},
        {"within 4", 4, physics::kAllLayers, true, {a, t}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(colliders(physics3d::RaycastAll(ray, c.maxDistance, c.mask, c.hitTriggers)), c.want);
    }
    // Index 1 is T, since hits come nearest first.
    EXPECT_TRUE(physics3d::RaycastAll(ray)[1].isTrigger);
    // Two ways out of the query are tried together: switching off the component and deactivating
    // its whole object. B is left as the one hit.
    t->setEnabled(false);
    a->gameObject()->setActive(false);
    EXPECT_EQ(colliders(physics3d::RaycastAll(ray)), (std::vector<Collider*>{b}));
    // B's collider goes with its object, so from here on the pointer b must not be used.
    engine::destroyImmediate(b->gameObject());
    EXPECT_TRUE(physics3d::RaycastAll(ray).empty());
}

TEST_F(Physics3DRays, BoundsFollowTheTransform) {
    // The quarter turn about z lays the side scaled to 2 along x, so around the centre at x = 1
    // the box spans 0 to 2 in x and 0.5 either way in y.
    auto* box = object("Box", {1, 0, 0}, {0, 0, 90}, {1, 2, 1})->addComponent<BoxCollider>();
    engine::Bounds3 b = box->bounds();
    expectNear(b.min, {0, -0.5f, -0.5f});
    expectNear(b.max, {2, 0.5f, 0.5f});
    // The scale of 3 on z alone widens the sphere on all axes: 0.5 * 3 = 1.5 around the centre.
    auto* sphere = object("Sphere", {0, 0, 5}, {}, {1, 1, 3})->addComponent<SphereCollider>();
    b = sphere->bounds();
    expectNear(b.min, {-1.5f, -1.5f, 3.5f});
    expectNear(b.max, {1.5f, 1.5f, 6.5f});
}

TEST_F(Physics3DRays, ContentSetsTheFields) {
    auto tree = engine::content::buildTree(nlohmann::json::parse(R"({
        "name": "Ball",
        "components": [
            {"type": "Engine.SphereCollider", "fields": {"center": [0, 0, 1], "radius": 2, "isTrigger": true}},
            {"type": "Engine.BoxCollider", "fields": {"center": [1, 0, 0], "size": [1, 2, 3]}}
        ]})"), "test", "");
    GameObject* go = engine::instantiate(tree.get());
    auto* s = go->getComponent<SphereCollider>();
    ASSERT_TRUE(s);
    EXPECT_EQ(s->center, (Vec3{0, 0, 1}));
    EXPECT_FLOAT_EQ(s->radius, 2);
    EXPECT_TRUE(s->isTrigger);
    EXPECT_EQ(go->getComponent<BoxCollider>()->size, (Vec3{1, 2, 3}));
    // The ray along x = 0 meets the sphere but not the box on the same object, whose offset and
    // width put it between x = 0.5 and 1.5.
    EXPECT_EQ(physics3d::RaycastAll({{0, 0, -5}, {0, 0, 1}}).front().collider, s);
}

}  // namespace
}  // namespace physics3dtest
