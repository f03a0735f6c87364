// 2D queries: press rays from the camera through the colliders' planes, point and collider
// overlaps, ray casts along the plane; physics layers, masks and the collision matrix.
#include <gtest/gtest.h>

#include <cmath>
#include <nlohmann/json.hpp>

#include "engine/gameobject.h"
#include "engine/log.h"
#include "engine/physics/physics2d.h"
#include "engine/render/camera.h"
#include "engine/render/renderer.h"
#include "engine/scene.h"
#include "engine/settings.h"
#include "engine/world.h"
#include "support/physics_fixture.h"

namespace physicsqueries {
namespace {

using engine::BoxCollider2D;
using engine::CircleCollider2D;
using engine::Collider2D;
using engine::GameObject;
using engine::PolygonCollider2D;
using engine::Vec2;
using engine::Vec3;
using engine::physics::Ray3;
namespace physics = engine::physics;
namespace physics2d = engine::physics2d;

// Fixture for the queries. The tests set up colliders at chosen depths and reduce hit lists with
// colliders() to bare pointers, so one vector comparison checks both which colliders were found
// and their order.
class Physics2DQueries : public ww::test::PhysicsFixture {
protected:

    // Places a box centred on pos with no parent, so the local position is also the world position
    // and pos.z is the depth of its plane. Size, trigger flag and layer are written after the
    // object exists, so a query has to read them as they stand when it runs.
    static BoxCollider2D* box(const char* name, Vec3 pos, Vec2 size = {1, 1}, bool trigger = false, int layer = 0) {
        GameObject* go = GameObject::create(name);
        go->transform()->localPosition = pos;
        physics::setLayer(go, layer);
        auto* b = go->addComponent<BoxCollider2D>();
        b->size = size;
        b->isTrigger = trigger;
        return b;
    }
};

// ------------------------------------------------------------------ rays through the planes

TEST_F(Physics2DQueries, PressRayListsEveryColliderUnderThePointNearestFirst) {
    // Created first though it lies deepest, so the expected order cannot come from creation order.
    // From z -10 the planes at 0, 2 and 5 are 10, 12 and 15 units away.
    auto* far = box("Far", {0, 0, 5}, {2, 2});
    auto* nearest = GameObject::create("Near")->addComponent<CircleCollider2D>();
    // Spans x -0.5 to 1.5, so the ray at x 0 goes through it off centre.
    auto* trigger = box("Trigger", {0.5f, 0, 2}, {2, 2}, true);
    // Its plane is crossed 10 units before the origin, at a negative distance, which must not
    // count as a hit.
    box("Behind the camera", {0, 0, -20}, {2, 2});
    box("Elsewhere", {5, 0, 1});
    auto hits = physics2d::RaycastAll(Ray3{{0, 0, -10}, {0, 0, 1}});
    ASSERT_EQ(colliders(hits), (std::vector<Collider2D*>{nearest, trigger, far}));
    EXPECT_FLOAT_EQ(hits[0].distance, 10);
    EXPECT_FLOAT_EQ(hits[1].distance, 12);
    EXPECT_FLOAT_EQ(hits[2].distance, 15);
    // The point is where the ray crosses the plane, x 0, not the position of the object, x 0.5.
    EXPECT_EQ(hits[1].point, (Vec3{0, 0, 2}));
    EXPECT_EQ(hits[0].normal, (Vec3{0, 0, -1}));  // facing the camera
    EXPECT_FALSE(hits[0].isTrigger);
    EXPECT_TRUE(hits[1].isTrigger);
}

TEST_F(Physics2DQueries, PressRayFilters) {
    auto* a = box("A", {0, 0, 0}, {1, 1}, false, 0);
    auto* t = box("T", {0, 0, 1}, {1, 1}, true, 3);
    auto* b = box("B", {0, 0, 2}, {1, 1}, false, 5);
    // The length of 2 matters for the distance limits below: if they were counted in multiples of
    // the direction, a limit of 11 would reach z 12 and wrongly take in B.
    const Ray3 ray{{0, 0, -10}, {0, 0, 2}};  // any length of direction
    // One row per filter. Limits are inclusive: 10 units from z -10 ends exactly on A's plane and
    // still hits it, and 11 ends on T's plane at z 1. A mask of 0 means no layer at all, not "no
    // filter".
    struct Case {
        const char* name;
        float maxDistance;
        int mask;
        bool hitTriggers;
        std::vector<Collider2D*> want;
    } cases[] = {
        {"everything", physics::kInfinity, physics::kAllLayers, true, {a, t, b}},
        {"no triggers", physics::kInfinity, physics::kAllLayers, false, {a, b}},
        {"mask of layers 3 and 5", physics::kInfinity, physics::maskOf(3) | physics::maskOf(5), true, {t, b}},
        {"empty mask", physics::kInfinity, 0, true, {}},
        {"short ray", 11, physics::kAllLayers, true, {a, t}},
        {"exactly to the first plane", 10, physics::kAllLayers, true, {a}},
    };
    for (const auto& c : cases) {
        // Names the failing row in the test output, since the rows share one expectation.
        SCOPED_TRACE(c.name);
        EXPECT_EQ(colliders(physics2d::RaycastAll(ray, c.maxDistance, c.mask, c.hitTriggers)), c.want);
    }
}

// All three lie at distance 1, so the distance cannot order them. Creation order breaks the tie
// and keeps results repeatable.
TEST_F(Physics2DQueries, EqualDistancesComeInCreationOrder) {
    auto* first = box("First", {0, 0, 0});
    auto* second = box("Second", {0, 0, 0});
    // A circle after two boxes at the same depth, so the tie rule is checked across collider types
    // too.
    auto* third = GameObject::create("Third")->addComponent<CircleCollider2D>();
    EXPECT_EQ(colliders(physics2d::RaycastAll({{0, 0, -1}, {0, 0, 1}})),
              (std::vector<Collider2D*>{first, second, third}));
}

// The ray moves one unit in x for each unit in z, so it is at x 10 when it meets z 0 and at x 15
// when it meets z 5. Each collider is tested at the crossing of its own plane, not under the ray's
// origin.
TEST_F(Physics2DQueries, SlantedRayMeetsEachPlaneWhereItCrossesIt) {
    auto* atZero = box("At zero", {10, 0, 0});
    auto* atFive = box("At five", {15, 0, 5});
    // Straight ahead of the origin in z, but the ray has already moved to x 10 at that depth, so
    // this box must be missed.
    box("Under the origin", {0, 0, 0});
    auto hits = physics2d::RaycastAll({{0, 0, -10}, {1, 0, 1}});
    ASSERT_EQ(colliders(hits), (std::vector<Collider2D*>{atZero, atFive}));
    // Distance is measured along the slanted ray, not in z: 10 units of depth give about 14.14,
    // and 15 give about 21.21.
    EXPECT_NEAR(hits[0].distance, 10 * std::sqrt(2.0f), 1e-4);
    EXPECT_NEAR(hits[1].distance, 15 * std::sqrt(2.0f), 1e-4);
    EXPECT_NEAR(hits[1].point.x, 15, 1e-4);
    EXPECT_NEAR(hits[1].point.z, 5, 1e-4);
}

// The box covers the ray's x and y, so a miss can only come from the direction: with no z part
// there is no single crossing to compute, and with z pointing away the crossing lies behind the
// origin.
TEST_F(Physics2DQueries, RaysThatNeverMeetAPlaneHitNothing) {
    box("A", {0, 0, 0}, {10, 10});
    EXPECT_TRUE(physics2d::RaycastAll({{0, 0, -1}, {1, 0, 0}}).empty());  // parallel
    EXPECT_TRUE(physics2d::RaycastAll({{0, 0, -1}, {0, 0, 0}}).empty());  // no direction
    EXPECT_TRUE(physics2d::RaycastAll({{0, 0, -1}, {0, 0, -1}}).empty());  // looking away
}

TEST_F(Physics2DQueries, ScreenPointToRayStartsOnTheCameraPlaneAndLooksAlongZ) {
    GameObject* camGo = GameObject::create("Camera");
    camGo->transform()->localPosition = {2, 3, -10};
    auto* cam = camGo->addComponent<engine::Camera>();
    // Read from the renderer rather than written as numbers, so the centre pixel is right at any
    // screen size.
    const float w = float(engine::render::screenWidth()), h = float(engine::render::screenHeight());
    Ray3 centre = physics::screenPointToRay(cam, {w / 2, h / 2, 0});
    EXPECT_EQ(centre.origin, (Vec3{2, 3, -10}));
    EXPECT_EQ(centre.direction, (Vec3{0, 0, 1}));
    // Ten pixels to the right shift the origin by ten times the camera's units per pixel. The ray
    // starts at a different place for each pixel rather than fanning out from one point.
    Ray3 right = physics::screenPointToRay(cam, {w / 2 + 10, h / 2, 0});
    EXPECT_NEAR(right.origin.x, 2 + 10 * cam->unitsPerPixel(), 1e-4);
    // The overload without a camera must find the one created above by itself and give the same
    // origin.
    Ray3 viaMain = physics::screenPointToRay({w / 2, h / 2, 0});
    EXPECT_EQ(viaMain.origin, centre.origin);
}

// Goes the whole way from a world point to screen pixels, back to a ray and on to the hits, so the
// two camera conversions have to undo each other.
TEST_F(Physics2DQueries, PressAtAColliderOnScreenHitsItFirst) {
    GameObject* camGo = GameObject::create("Camera");
    camGo->transform()->localPosition = {0, 0, -10};
    auto* cam = camGo->addComponent<engine::Camera>();
    // Covers x and y from -1 to 3, and so includes the pressed point (1.5, 1.2) behind Front. It
    // is created first, which leaves depth as the reason for Front leading the list.
    auto* back = box("Back", {1, 1, 3}, {4, 4});
    auto* front = box("Front", {1.5f, 1, 0});
    Vec3 screen = cam->worldToScreenPoint({1.5f, 1.2f, 0});
    auto hits = physics2d::RaycastAll(physics::screenPointToRay(cam, screen));
    ASSERT_EQ(colliders(hits), (std::vector<Collider2D*>{front, back}));
    // The tolerance is wider than in the direct ray tests because the point has been through
    // pixels and back.
    EXPECT_NEAR(hits[0].point.x, 1.5f, 1e-3);
    EXPECT_NEAR(hits[0].point.y, 1.2f, 1e-3);
}

// A null camera gives a ray with zero direction, and RaycastAll finds nothing along it, so callers
// need no check of their own. The box is huge so that an accidental hit would show.
TEST_F(Physics2DQueries, WithoutACameraThereIsNoPressRay) {
    box("A", {0, 0, 0}, {1000, 1000});
    Ray3 r = physics::screenPointToRay(nullptr, {10, 10, 0});
    EXPECT_EQ(r.direction, (Vec3{0, 0, 0}));
    EXPECT_TRUE(physics2d::RaycastAll(r).empty());
}

// ------------------------------------------------------------------ overlaps

TEST_F(Physics2DQueries, OverlapPointTakesLowestZFirstWithinDepthAndMask) {
    // The creation order is mid, low, high, so the expected low, mid, high shows that depth does
    // the sorting. Low is a trigger and is still found.
    auto* mid = box("Mid", {0, 0, 1});
    auto* low = box("Low", {0, 0, -2}, {1, 1}, true);
    auto* high = box("High", {0, 0, 4}, {1, 1}, false, 2);
    box("Elsewhere", {3, 0, -5});
    EXPECT_EQ(physics2d::OverlapPointAll({0, 0}), (std::vector<Collider2D*>{low, mid, high}));
    EXPECT_EQ(physics2d::OverlapPoint({0, 0}), low);
    // The last two arguments limit the depth, both ends included: High at exactly z 4 stays in,
    // while Low at z -2 drops out.
    EXPECT_EQ(physics2d::OverlapPointAll({0, 0}, physics::kAllLayers, 0, 4), (std::vector<Collider2D*>{mid, high}));
    // The mask is applied before the first is chosen, otherwise Low would win and the result would
    // be null.
    EXPECT_EQ(physics2d::OverlapPoint({0, 0}, physics::maskOf(2)), high);
    // The boxes end at x 0.5, so 0.6 is just outside. Finding nothing gives null.
    EXPECT_EQ(physics2d::OverlapPoint({0.6f, 0}), nullptr);
}

// Drag spans x -1 to 1, Left -2.5 to -0.5 and Right 0.5 to 2.5. Drag therefore overlaps both
// neighbours by half a unit, while they stay one unit apart from each other.
TEST_F(Physics2DQueries, OverlapColliderListsTheOthersItOverlaps) {
    auto* drag = box("Drag", {0, 0, 0}, {2, 2});
    auto* left = box("Left", {-1.5f, 0, 3}, {2, 2}, true);
    auto* right = box("Right", {1.5f, 0, 0}, {2, 2}, false, 4);
    box("Far", {10, 0, 0});
    auto* hidden = box("Hidden", {0, 0, 0});
    hidden->gameObject()->setActive(false);
    // Depth plays no part here: Left at z 3 overlaps Drag at z 0 and is even listed before Right
    // at z 0. Hidden sits right on Drag but its object is inactive, so it is left out.
    EXPECT_EQ(physics2d::OverlapCollider(drag), (std::vector<Collider2D*>{left, right}));
    EXPECT_EQ(drag->Overlap(physics::maskOf(4)), (std::vector<Collider2D*>{right}));
    EXPECT_TRUE(drag->IsTouching(left));
    EXPECT_FALSE(left->IsTouching(right));
    // A collider does not touch itself, although its shape trivially overlaps its own.
    EXPECT_FALSE(drag->IsTouching(drag));
    hidden->gameObject()->setActive(true);
    EXPECT_TRUE(drag->IsTouching(hidden));
    // The collider that asks must be in the world as well: once disabled it overlaps nothing, even
    // though its neighbours have not moved.
    drag->setEnabled(false);
    EXPECT_TRUE(physics2d::OverlapCollider(drag).empty());
    EXPECT_FALSE(drag->IsTouching(left));
}

TEST_F(Physics2DQueries, ConcavePolygonOverlapsOnlyWhereItIs) {
    auto* l = GameObject::create("L")->addComponent<PolygonCollider2D>();
    l->points = {{0, 0}, {2, 0}, {2, 1}, {1, 1}, {1, 2}, {0, 2}};
    // Spans 1.3 to 1.9 both ways, wholly inside the notch. Its corner (1.3, 1.3) is inside the
    // convex hull of the L, so testing against the hull would report a touch here.
    auto* inNotch = box("In the notch", {1.6f, 1.6f, 0}, {0.6f, 0.6f});
    auto* onArm = box("On the arm", {1.6f, 0.6f, 0}, {0.6f, 0.6f});
    EXPECT_FALSE(l->IsTouching(inNotch));
    EXPECT_TRUE(l->IsTouching(onArm));
    EXPECT_EQ(l->Overlap(), (std::vector<Collider2D*>{onArm}));
}

// ------------------------------------------------------------------ rays along the plane

TEST_F(Physics2DQueries, RaycastAlongThePlane) {
    // Distances are taken from x -5 to the near side of each shape: 4.5 to this box at x -0.5, 7.5
    // to the circle at x 2.5 and 10.5 to the trigger at x 5.5.
    auto* first = box("First", {0, 0, 0});
    auto* second = GameObject::create("Second")->addComponent<CircleCollider2D>();
    second->gameObject()->transform()->localPosition = {3, 0, 7};
    auto* trigger = box("Trigger", {6, 0, 0}, {1, 1}, true);
    box("Aside", {3, 5, 0});
    // The direction has length 2, yet the distances below are in world units.
    auto hits = physics2d::RaycastAll2D({-5, 0}, {2, 0});
    ASSERT_EQ(colliders(hits), (std::vector<Collider2D*>{first, second, trigger}));
    EXPECT_NEAR(hits[0].distance, 4.5f, 1e-4);
    EXPECT_NEAR(hits[0].normal.x, -1, 1e-4);
    EXPECT_NEAR(hits[1].distance, 7.5f, 1e-4);
    EXPECT_NEAR(hits[1].point.x, 2.5f, 1e-4);
    // Depth does not stop a ray along the plane; the hit point takes its z from the collider.
    EXPECT_FLOAT_EQ(hits[1].point.z, 7);
    auto hit = physics2d::Raycast2D({-5, 0}, {1, 0});
    EXPECT_EQ(hit.collider, first);
    // A limit of 8 lies between the circle at 7.5 and the trigger at 10.5.
    EXPECT_EQ(colliders(physics2d::RaycastAll2D({-5, 0}, {1, 0}, 8)), (std::vector<Collider2D*>{first, second}));
    EXPECT_EQ(colliders(physics2d::RaycastAll2D({-5, 0}, {1, 0}, physics::kInfinity, physics::kAllLayers, false)),
              (std::vector<Collider2D*>{first, second}));
    // A miss gives a hit that converts to false.
    EXPECT_FALSE(physics2d::Raycast2D({-5, 0}, {-1, 0}));
}

TEST_F(Physics2DQueries, RaycastFromInsideHitsAtTheOriginAndZeroDirectionFindsWhatIsUnder) {
    auto* under = box("Under", {0, 0, 0}, {2, 2});
    auto* ahead = box("Ahead", {4, 0, 0});
    auto hits = physics2d::RaycastAll2D({0.5f, 0}, {1, 0});
    ASSERT_EQ(colliders(hits), (std::vector<Collider2D*>{under, ahead}));
    EXPECT_EQ(hits[0].distance, 0);
    // From inside there is no surface to take a normal from, so the hit has distance 0 and a
    // normal opposite to the ray.
    EXPECT_EQ(hits[0].normal, (Vec3{-1, 0, 0}));
    // Without a direction the ray acts as a point query at its origin. This differs from the rays
    // through the planes, where a zero direction finds nothing.
    EXPECT_EQ(colliders(physics2d::RaycastAll2D({0.5f, 0}, {0, 0})), (std::vector<Collider2D*>{under}));
}

TEST_F(Physics2DQueries, ConcavePolygonIsHitOnceAtItsNearestEdge) {
    auto* l = GameObject::create("L")->addComponent<PolygonCollider2D>();
    l->points = {{0, 0}, {2, 0}, {2, 1}, {1, 1}, {1, 2}, {0, 2}};
    auto hits = physics2d::RaycastAll2D({-1, 0.5f}, {1, 0});
    // One hit per collider, even if the ray passes through several pieces of a concave shape.
    ASSERT_EQ(hits.size(), 1u);
    EXPECT_NEAR(hits[0].distance, 1, 1e-4);
    // From x 3 the arm's edge at x 1 is 2 away. The convex hull would already be met at x 1.5,
    // giving 1.5.
    auto notch = physics2d::RaycastAll2D({3, 1.5f}, {-1, 0});  // through the notch to the upright arm
    ASSERT_EQ(notch.size(), 1u);
    EXPECT_NEAR(notch[0].distance, 2, 1e-4);
}

// ------------------------------------------------------------------ layers

TEST_F(Physics2DQueries, ObjectsKeepTheirLayerWithinRange) {
    GameObject* go = GameObject::create("Go");
    EXPECT_EQ(physics::layerOf(go), 0);
    EXPECT_TRUE(physics::setLayer(go, 8));
    EXPECT_EQ(physics::layerOf(go), 8);
    // Refused values return false and log an error; the layer stays at 8 instead of being clamped
    // or wrapped.
    EXPECT_FALSE(physics::setLayer(go, 32));
    EXPECT_FALSE(physics::setLayer(go, -1));
    EXPECT_TRUE(engine::log::contains("outside 0..31", engine::LogLevel::Error));
    EXPECT_EQ(physics::layerOf(go), 8);
    // Null is accepted: setting reports failure and reading gives the default layer 0.
    EXPECT_FALSE(physics::setLayer(nullptr, 1));
    EXPECT_EQ(physics::layerOf(nullptr), 0);
}

TEST_F(Physics2DQueries, ChangingALayerChangesWhatAMaskFinds) {
    auto* b = box("B", {0, 0, 0});
    EXPECT_EQ(physics2d::OverlapPoint({0, 0}, physics::maskOf(8)), nullptr);
    // Moved after creation and after a query, so the filter must follow the new layer.
    physics::setLayer(b->gameObject(), 8);
    EXPECT_EQ(physics2d::OverlapPoint({0, 0}, physics::maskOf(8)), b);
    EXPECT_EQ(physics2d::OverlapPoint({0, 0}, ~physics::maskOf(8)), nullptr);
}

TEST_F(Physics2DQueries, LayerNamesComeFromTheContent) {
    EXPECT_EQ(physics::nameToLayer("Default"), 0);
    EXPECT_EQ(physics::nameToLayer("Drag"), -1);
    // A layer's number is its index in the array, so Targets is 2 and Drag is 3. The empty string
    // at index 1 marks a layer without a name, and looking up an empty name gives -1 rather than
    // 1.
    engine::settings::set("physicsLayers", nlohmann::json::array({"Default", "", "Targets", "Drag"}));
    EXPECT_EQ(physics::nameToLayer("Drag"), 3);
    EXPECT_EQ(physics::nameToLayer("Targets"), 2);
    EXPECT_EQ(physics::nameToLayer(""), -1);
    EXPECT_EQ(physics::nameToLayer("Nope"), -1);
    EXPECT_EQ(physics::layerToName(2), "Targets");
    EXPECT_EQ(physics::layerToName(1), "");
    EXPECT_EQ(physics::layerToName(40), "");
    // Bits 2 and 3 give 4 + 8 = 12. The unknown name adds no bit, where shifting by its -1 would
    // be undefined.
    EXPECT_EQ(physics::getMask({"Targets", "Drag", "Nope"}), 0b1100);
}

TEST_F(Physics2DQueries, CollisionMatrixComesFromTheContentAndCanBeChanged) {
    engine::settings::set("physicsLayers", nlohmann::json::array({"Default", "", "Targets", "Drag"}));
    // Each entry is a pair of layers that ignore each other, given by name or number. Entry 2 has
    // an unknown name and entry 3 is not a pair: both are warned about by index and skipped, while
    // the valid entries still apply.
    engine::settings::set("collisionMatrix", nlohmann::json::parse(R"([["Drag", "Targets"], [5, 6], ["Nope", 1], 7])"));
    EXPECT_TRUE(physics::GetIgnoreLayerCollision(3, 2));
    // Pairs work in either order, whichever way round they were written.
    EXPECT_TRUE(physics::GetIgnoreLayerCollision(2, 3));
    EXPECT_TRUE(physics::GetIgnoreLayerCollision(6, 5));
    EXPECT_FALSE(physics::GetIgnoreLayerCollision(3, 3));
    EXPECT_TRUE(engine::log::contains("\"collisionMatrix\" entry 2", engine::LogLevel::Warning));
    EXPECT_TRUE(engine::log::contains("\"collisionMatrix\" entry 3", engine::LogLevel::Warning));
    // Passing false makes the pair collide again; layersCollide is the opposite of
    // GetIgnoreLayerCollision.
    physics::IgnoreLayerCollision(3, 2, false);
    EXPECT_TRUE(physics::layersCollide(2, 3));
    physics::IgnoreLayerCollision(0, 31);
    EXPECT_TRUE(physics::GetIgnoreLayerCollision(31, 0));
    physics::IgnoreLayerCollision(0, 32);
    EXPECT_TRUE(engine::log::contains("IgnoreLayerCollision", engine::LogLevel::Error));
    // New content values replace the table.
    engine::settings::set("collisionMatrix", nlohmann::json::parse(R"([[0, 1]])"));
    EXPECT_TRUE(physics::GetIgnoreLayerCollision(0, 1));
    // Pairs from the earlier content are gone, and so is the 0 and 31 pair set by code: the new
    // table replaces everything instead of merging.
    EXPECT_FALSE(physics::GetIgnoreLayerCollision(5, 6));
    EXPECT_FALSE(physics::GetIgnoreLayerCollision(0, 31));
}

// A covers x -0.5 to 0.5 and B covers 0 to 1, so they overlap throughout. Only the matrix changes
// between the two IsTouching checks.
TEST_F(Physics2DQueries, IgnoredLayersDoNotTouch) {
    auto* a = box("A", {0, 0, 0}, {1, 1}, true, 3);
    auto* b = box("B", {0.5f, 0, 0}, {1, 1}, false, 4);
    EXPECT_TRUE(a->IsTouching(b));
    physics::IgnoreLayerCollision(3, 4);
    EXPECT_FALSE(a->IsTouching(b));
    EXPECT_EQ(a->Overlap(), (std::vector<Collider2D*>{b}));  // an overlap query asks the mask only
}

}  // namespace
}  // namespace physicsqueries
