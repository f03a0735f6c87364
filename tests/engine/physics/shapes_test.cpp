// 2D collider shapes: where they are under moved, turned and scaled objects and parents,
// how they keep up with changes, and how content sets them up.
#include <gtest/gtest.h>

#include <cmath>
#include <nlohmann/json.hpp>

#include "engine/content.h"
#include "engine/engine.h"
#include "engine/gameobject.h"
#include "engine/log.h"
#include "engine/physics/physics2d.h"
#include "engine/scene.h"
#include "engine/settings.h"
#include "engine/time.h"
#include "engine/world.h"
#include "support/physics_fixture.h"

namespace physicsshapes {
namespace {

using engine::BoxCollider2D;
using engine::CircleCollider2D;
using engine::Collider2D;
using engine::GameObject;
using engine::PolygonCollider2D;
using engine::Quat;
using engine::Vec2;
using engine::Vec3;
namespace physics2d = engine::physics2d;

// Adds nothing to the shared fixture; it gives these tests a suite name of their own.
class Physics2DShapes : public ww::test::PhysicsFixture {
protected:

};

// Local position, rotation in degrees and scale, as handed to object() for the parent or the shape
// itself.
struct Placement {
    Vec3 pos, euler, scale;
};

enum class Kind { Box, Circle, Polygon };

// One shape under one parent. Which of size and points is read depends on kind, and offset applies
// to every kind. The inside and outside points are world coordinates, picked close to the edges so
// that a small error in placement shows.
struct ShapeCase {
    const char* name;
    Placement parent, self;
    Kind kind;
    Vec2 size;  // box size, or (radius, -) for a circle
    std::vector<Vec2> points;
    Vec2 offset;
    std::vector<Vec2> inside, outside;
};

// Identity placement. The scale has to be written out as 1, because leaving it empty would give 0
// and flatten every shape.
const Placement kNone{{0, 0, 0}, {0, 0, 0}, {1, 1, 1}};

TEST_F(Physics2DShapes, FollowTheObjectsWorldPlacement) {
    // Two arms one unit wide, with the square from (1, 1) to (2, 2) left open as the notch.
    const std::vector<Vec2> lShape{{0, 0}, {2, 0}, {2, 1}, {1, 1}, {1, 2}, {0, 2}};
    // Twelve corners on a circle of radius 1, while a single Box2D polygon takes at most 8. Its
    // edges lie only about 0.966 from the centre, so (0.65, 0.65), 0.92 away, is inside and (0.7,
    // 0.7), 0.99 away, is outside across an edge.
    std::vector<Vec2> dodecagon;
    for (int i = 0; i < 12; ++i)
        dodecagon.push_back({std::cos(float(i) * 3.14159265f / 6), std::sin(float(i) * 3.14159265f / 6)});
    // Worked rows: a unit box at (1, 1) under scale (2, 3) is centred on (2, 3) and covers x 1 to
    // 3 and y 1.5 to 4.5. Under the parent at (5, 5), turned 90 degrees with scale 2, local (1, 0)
    // becomes (0, 2) and lands on (5, 7). A circle of radius 0.5 scaled by (1, 3) gets radius 1.5
    // and stays round.
    const ShapeCase cases[] = {
        {"box moved", kNone, {{3, 2, 0}, {0, 0, 0}, {1, 1, 1}}, Kind::Box, {2, 1}, {}, {},
         {{3.9f, 2.4f}, {2.1f, 1.6f}}, {{4.1f, 2}, {3, 2.6f}}},
        {"box turned a quarter", kNone, {{0, 0, 0}, {0, 0, 90}, {1, 1, 1}}, Kind::Box, {2, 1}, {}, {},
         {{0, 0.9f}, {0.4f, 0}}, {{0.9f, 0}, {0, 1.1f}}},
        {"box turned 45 degrees", kNone, {{0, 0, 0}, {0, 0, 45}, {1, 1, 1}}, Kind::Box, {2, 2}, {}, {},
         {{1.3f, 0}, {0, -1.3f}}, {{0.8f, 0.8f}}},
        {"box under a scaled parent", {{0, 0, 0}, {0, 0, 0}, {2, 3, 1}}, {{1, 1, 0}, {0, 0, 0}, {1, 1, 1}}, Kind::Box,
         {1, 1}, {}, {}, {{2.9f, 4.4f}, {1.1f, 1.6f}}, {{3.1f, 3}, {2, 4.6f}}},
        {"box under a turned parent", {{0, 0, 0}, {0, 0, 90}, {1, 1, 1}}, {{1, 0, 0}, {0, 0, 0}, {1, 1, 1}}, Kind::Box,
         {2, 1}, {}, {}, {{0.4f, 1.9f}, {-0.4f, 0.1f}}, {{0.9f, 1}, {1, 0}}},
        {"box under a moved, turned, scaled parent", {{5, 5, 0}, {0, 0, 90}, {2, 2, 1}}, {{1, 0, 0}, {0, 0, 0}, {1, 1, 1}},
         Kind::Box, {1, 1}, {}, {}, {{5, 7}, {5.9f, 7.9f}}, {{7, 5}, {6.1f, 7}}},
        {"box offset turns with the object", kNone, {{0, 0, 0}, {0, 0, 90}, {1, 1, 1}}, Kind::Box, {1, 1}, {}, {1, 0},
         {{0, 1.4f}}, {{1, 0}, {0, 0}}},
        {"circle takes the larger scale", kNone, {{0, 0, 0}, {0, 0, 0}, {1, 3, 1}}, Kind::Circle, {0.5f, 0}, {}, {},
         {{1.4f, 0}, {0, -1.4f}}, {{1.6f, 0}, {1.1f, 1.1f}}},
        {"circle under a moved, scaled parent", {{5, 0, 0}, {0, 0, 0}, {2, 2, 1}}, {{1, 0, 0}, {0, 0, 0}, {1, 1, 1}},
         Kind::Circle, {0.5f, 0}, {}, {}, {{7.9f, 0}, {6.1f, 0}}, {{8.1f, 0}, {5.9f, 0}}},
        {"concave polygon leaves its notch open", kNone, kNone, Kind::Polygon, {}, lShape, {},
         {{0.5f, 1.5f}, {1.5f, 0.5f}, {0.5f, 0.5f}}, {{1.5f, 1.5f}, {2.1f, 0.5f}}},
        {"polygon mirrored by a negative scale", kNone, {{0, 0, 0}, {0, 0, 0}, {-1, 1, 1}}, Kind::Polygon, {},
         {{0, 0}, {1, 0}, {0, 1}}, {}, {{-0.2f, 0.2f}}, {{0.2f, 0.2f}}},
        {"polygon with more corners than one Box2D shape", kNone, kNone, Kind::Polygon, {}, dodecagon, {},
         {{0, 0}, {0.95f, 0}, {0.65f, 0.65f}}, {{1.05f, 0}, {0.7f, 0.7f}}},
        {"polygon offset and moved", kNone, {{10, 0, 0}, {0, 0, 0}, {1, 1, 1}}, Kind::Polygon, {},
         {{0, 0}, {1, 0}, {0, 1}}, {0, -1}, {{10.2f, -0.8f}}, {{10.2f, 0.2f}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each row starts from an empty world, because the world query for the outside points
        // expects null and a shape from an earlier row could answer it. The scene is created again
        // before objects are added.
        engine::world::reset();
        engine::scenes::createScene("Physics");
        GameObject* parent = object("Parent", c.parent.pos, c.parent.euler, c.parent.scale);
        GameObject* go = object("Shape", c.self.pos, c.self.euler, c.self.scale, parent);
        Collider2D* col = nullptr;
        // The comma runs left to right, so col is set before the cast uses it. The cast is valid
        // because the component was just created as that type.
        if (c.kind == Kind::Box) col = go->addComponent<BoxCollider2D>(), static_cast<BoxCollider2D*>(col)->size = c.size;
        if (c.kind == Kind::Circle) col = go->addComponent<CircleCollider2D>(), static_cast<CircleCollider2D*>(col)->radius = c.size.x;
        if (c.kind == Kind::Polygon) col = go->addComponent<PolygonCollider2D>(), static_cast<PolygonCollider2D*>(col)->points = c.points;
        // The offset belongs to the common base class, so one line serves all three kinds.
        col->offset = c.offset;
        // Asked both of the collider itself and of the whole world, so the two paths have to
        // agree.
        for (Vec2 p : c.inside) {
            EXPECT_TRUE(col->OverlapPoint(p)) << "(" << p.x << ", " << p.y << ") should be inside";
            EXPECT_EQ(physics2d::OverlapPoint(p), col);
        }
        for (Vec2 p : c.outside) {
            EXPECT_FALSE(col->OverlapPoint(p)) << "(" << p.x << ", " << p.y << ") should be outside";
            EXPECT_EQ(physics2d::OverlapPoint(p), nullptr);
        }
    }
}

TEST_F(Physics2DShapes, BoundsAreTheWorldRectangleOfTheOutline) {
    auto* box = object("Box", {1, 2, 0}, {0, 0, 45})->addComponent<BoxCollider2D>();
    box->size = {2, 2};
    engine::Rect b = box->bounds();
    // Half the diagonal of the 2x2 box. Turned 45 degrees about (1, 2), it reaches about 1.414
    // each way, so the rectangle starts near (-0.414, 0.586) and is 2.828 wide.
    const float h = std::sqrt(2.0f);
    EXPECT_NEAR(b.x, 1 - h, 1e-4);
    EXPECT_NEAR(b.y, 2 - h, 1e-4);
    EXPECT_NEAR(b.w, 2 * h, 1e-4);
    EXPECT_NEAR(b.h, 2 * h, 1e-4);
    // The default radius of 0.5 times the larger scale 2 gives 1, also in y where the scale is 1.
    // That is why the bounds start at y -1.
    auto* circle = object("Circle", {-3, 0, 0}, {}, {2, 1, 1})->addComponent<CircleCollider2D>();
    b = circle->bounds();
    EXPECT_NEAR(b.x, -4, 1e-4);
    EXPECT_NEAR(b.y, -1, 1e-4);
    EXPECT_NEAR(b.w, 2, 1e-4);
    circle->setEnabled(false);
    // A disabled collider has no shape in the world, so its bounds are empty instead of showing
    // the last known place.
    EXPECT_EQ(circle->bounds().w, 0);
}

TEST_F(Physics2DShapes, ZIsTheObjectsWorldZ) {
    GameObject* parent = object("Parent", {0, 0, 4});
    auto* box = object("Box", {0, 0, 1.5f}, {}, Vec3::one(), parent)->addComponent<BoxCollider2D>();
    // The parent's 4 and the local 1.5 add up to 5.5.
    EXPECT_FLOAT_EQ(box->z(), 5.5f);
}

// One box goes through a chain of changes and no sync is called in between. The changes build on
// each other, so the expected points depend on the order of the steps.
TEST_F(Physics2DShapes, KeepUpWithMovesAndFieldChangesBeforeEveryQuery) {
    GameObject* parent = object("Parent");
    GameObject* go = object("Box", {}, {}, Vec3::one(), parent);
    auto* box = go->addComponent<BoxCollider2D>();
    EXPECT_EQ(physics2d::OverlapPoint({0, 0}), box);
    go->transform()->localPosition = {4, 0, 0};
    EXPECT_EQ(physics2d::OverlapPoint({0, 0}), nullptr);
    EXPECT_EQ(physics2d::OverlapPoint({4, 0}), box);
    // The box's own transform is untouched here; moving the parent alone must carry it to (4, 10).
    parent->transform()->localPosition = {0, 10, 0};
    EXPECT_EQ(physics2d::OverlapPoint({4, 10}), box);
    // Six units high around y 10, the box now reaches y 13, so 12.9 is just inside.
    box->size = {1, 6};
    EXPECT_EQ(physics2d::OverlapPoint({4, 12.9f}), box);
    // Moves the centre to (6, 10). The box then covers x 5.5 to 6.5 and must leave its old place
    // at x 4.
    box->offset = {2, 0};
    EXPECT_EQ(physics2d::OverlapPoint({6, 12.9f}), box);
    EXPECT_EQ(physics2d::OverlapPoint({4, 12.9f}), nullptr);
    // Reparented under an object far away.
    GameObject* other = object("Other", {-20, 0, 0});
    // With false the local position (4, 0) is kept and reread under the new parent: -20 + 4 + 2
    // for the offset gives x -14, and y runs from -3 to 3.
    go->setParent(other, false);
    EXPECT_EQ(physics2d::OverlapPoint({-14, 2.9f}), box);
}

TEST_F(Physics2DShapes, WithoutAutoSyncQueriesSeeTheLastSyncUntilTheNextOne) {
    GameObject* go = object("Box");
    auto* box = go->addComponent<BoxCollider2D>();
    // From here on a changed transform reaches queries through an explicit sync or a fixed step.
    // Until then the old place at (0, 0) still answers, though the object is already at x 5.
    physics2d::setAutoSyncTransforms(false);
    go->transform()->localPosition = {5, 0, 0};
    EXPECT_EQ(physics2d::OverlapPoint({0, 0}), box);
    physics2d::SyncTransforms();
    EXPECT_EQ(physics2d::OverlapPoint({0, 0}), nullptr);
    EXPECT_EQ(physics2d::OverlapPoint({5, 0}), box);
    go->transform()->localPosition = {8, 0, 0};
    engine::app::step();  // a fixed step brings the bodies up to date too
    EXPECT_EQ(physics2d::OverlapPoint({8, 0}), box);
}

TEST_F(Physics2DShapes, OnlyEnabledCollidersOnActiveObjectsAreInTheWorld) {
    GameObject* parent = object("Parent");
    auto* box = object("Box", {}, {}, Vec3::one(), parent)->addComponent<BoxCollider2D>();
    EXPECT_TRUE(box->isActive());
    box->setEnabled(false);
    EXPECT_FALSE(box->isActive());
    EXPECT_EQ(physics2d::OverlapPoint({0, 0}), nullptr);
    // Enabled again before the parent is switched off, so the parent is the only cause of the next
    // miss.
    box->setEnabled(true);
    parent->setActive(false);
    EXPECT_FALSE(box->isActive());
    EXPECT_EQ(physics2d::OverlapPoint({0, 0}), nullptr);
    // Comes back with the parent; the collider itself needs no further call.
    parent->setActive(true);
    EXPECT_EQ(physics2d::OverlapPoint({0, 0}), box);
}

TEST_F(Physics2DShapes, RigidbodySimulatedOffTakesItsCollidersOut) {
    GameObject* root = object("Root");
    auto* rb = root->addComponent<engine::Rigidbody2D>();
    // Kinematic, so that gravity does not move the shapes.
    rb->bodyType = engine::RigidbodyType2D::Kinematic;
    auto* own = root->addComponent<BoxCollider2D>();
    auto* child = object("Child", {3, 0, 0}, {}, Vec3::one(), root)->addComponent<CircleCollider2D>();
    EXPECT_EQ(own->attachedRigidbody(), rb);
    // The child has no body of its own and belongs to the one on its parent.
    EXPECT_EQ(child->attachedRigidbody(), rb);
    // Takes out the child at x 3 as well as the root's own box, since both hang on the same body.
    // Switching it on again restores both.
    rb->simulated = false;
    EXPECT_EQ(physics2d::OverlapPoint({0, 0}), nullptr);
    EXPECT_EQ(physics2d::OverlapPoint({3, 0}), nullptr);
    rb->simulated = true;
    EXPECT_EQ(physics2d::OverlapPoint({0, 0}), own);
    EXPECT_EQ(physics2d::OverlapPoint({3, 0}), child);
}

// Checks the other direction of the sync: the simulation writes the new position back to the
// transform.
TEST_F(Physics2DShapes, DynamicRigidbodyFallsAndMovesItsObject) {
    // A depth other than 0, so that a write-back that loses z would show.
    GameObject* go = object("Ball", {0, 10, 2});
    go->addComponent<engine::Rigidbody2D>();
    auto* ball = go->addComponent<CircleCollider2D>();
    auto* floor = object("Floor", {0, 0, 2})->addComponent<BoxCollider2D>();
    floor->size = {20, 1};
    engine::Rigidbody2D* still = floor->gameObject()->addComponent<engine::Rigidbody2D>();
    // Static, otherwise the floor would fall along with the ball.
    still->bodyType = engine::RigidbodyType2D::Static;
    for (int i = 0; i < 30; ++i) engine::app::step();
    float y = go->transform()->localPosition.y;
    EXPECT_LT(y, 9.0f);  // half a second of free fall is about 1.2 units
    EXPECT_FLOAT_EQ(go->transform()->localPosition.z, 2);
    // Queries and transform must agree on where the ball is after the step.
    EXPECT_TRUE(ball->OverlapPoint({0, y}));
    // Five more seconds at the same step rate. The remaining fall takes about one, which leaves
    // time to settle on the floor.
    for (int i = 0; i < 300; ++i) engine::app::step();
    // Rests on the floor's top (0.5) with its radius (0.5) above it, within Box2D's slop.
    EXPECT_NEAR(go->transform()->localPosition.y, 1.0f, 0.05f);
    EXPECT_EQ(floor->gameObject()->transform()->localPosition.y, 0);
}

// The fields are read from the instantiated copy, not from the tree, so one pass covers both
// reading the content and copying the components.
TEST_F(Physics2DShapes, ContentSetsTheFieldsAndCopiesKeepThem) {
    auto tree = engine::content::buildTree(nlohmann::json::parse(R"({
        "name": "Target",
        "transform": {"localPosition": [2, 0, 1]},
        "components": [
            {"type": "Engine.BoxCollider2D", "fields": {"size": [2, 4], "offset": [1, 0], "isTrigger": true}},
            {"type": "Engine.CircleCollider2D", "fields": {"radius": 2}},
            {"type": "Engine.PolygonCollider2D", "fields": {"points": [[0, 0], [1, 0], [0, 1]]}},
            {"type": "Engine.Rigidbody2D", "fields": {"bodyType": "Static", "simulated": true, "gravityScale": 0}}
        ]})"), "test", "");
    // Stops the test here, as everything below needs the tree.
    ASSERT_TRUE(tree);
    EXPECT_FALSE(engine::log::contains("", engine::LogLevel::Error));
    GameObject* go = engine::instantiate(tree.get());
    auto* box = go->getComponent<BoxCollider2D>();
    ASSERT_TRUE(box);
    EXPECT_EQ(box->size, (Vec2{2, 4}));
    EXPECT_EQ(box->offset, (Vec2{1, 0}));
    EXPECT_TRUE(box->isTrigger);
    EXPECT_FLOAT_EQ(go->getComponent<CircleCollider2D>()->radius, 2);
    EXPECT_EQ(go->getComponent<PolygonCollider2D>()->points.size(), 3u);
    EXPECT_EQ(go->getComponent<engine::Rigidbody2D>()->bodyType, engine::RigidbodyType2D::Static);
    // Position 2 plus offset 1 centres the box on (3, 0); with size (2, 4) it covers x 2 to 4 and
    // y -2 to 2. Without the offset, x 1.9 would be inside.
    EXPECT_TRUE(box->OverlapPoint({3.9f, 1.9f}));
    EXPECT_FALSE(box->OverlapPoint({1.9f, 0}));
    EXPECT_FLOAT_EQ(box->z(), 1);
}

TEST_F(Physics2DShapes, PolygonWithoutAreaIsReportedOnceAndHitByNothing) {
    GameObject* go = object("Flat");
    auto* poly = go->addComponent<PolygonCollider2D>();
    // Three corners on one line: enough points, but nothing enclosed.
    poly->points = {{0, 0}, {1, 0}, {2, 0}};
    EXPECT_FALSE(poly->OverlapPoint({1, 0}));
    EXPECT_TRUE(engine::log::contains("PolygonCollider2D on Flat has no area", engine::LogLevel::Warning));
    // Emptied so that the next check sees only messages logged after the turn.
    engine::log::clear();
    // A turn changes the placement but not the points, so the shape is still without area and the
    // warning must not be repeated.
    go->transform()->setLocalEulerAngles({0, 0, 30});
    EXPECT_FALSE(poly->OverlapPoint({0.5f, 0.2f}));
    EXPECT_FALSE(engine::log::contains("PolygonCollider2D"));
    // New points are a new mistake and are reported again. Two corners are too few to enclose
    // anything.
    poly->points = {{0, 0}, {1, 0}};
    EXPECT_EQ(physics2d::OverlapPoint({0.5f, 0}), nullptr);
    EXPECT_TRUE(engine::log::contains("PolygonCollider2D on Flat has no area", engine::LogLevel::Warning));
}

TEST_F(Physics2DShapes, SelfCrossingPolygonIsReported) {
    auto* poly = object("Bow")->addComponent<PolygonCollider2D>();
    // The edges (0, 0) to (2, 2) and (2, 0) to (0, 2) cross at (1, 1). The two halves wind
    // opposite ways and their signed areas cancel to 0, yet the report must name the crossing and
    // not a missing area.
    poly->points = {{0, 0}, {2, 2}, {2, 0}, {0, 2}};
    // The result is not needed; the call is there to have the collider look at its new points and
    // log the warning.
    poly->isActive();
    EXPECT_TRUE(engine::log::contains("PolygonCollider2D on Bow crosses itself", engine::LogLevel::Warning));
}

TEST_F(Physics2DShapes, TinyOrZeroSizedShapesAreHitByNothingRatherThanMadeUp) {
    auto* box = object("Zero")->addComponent<BoxCollider2D>();
    box->size = {0, 0};
    // The default size is fine here; it is the y scale of 0 that leaves no area.
    auto* flat = object("Flat", {}, {}, {1, 0, 1})->addComponent<BoxCollider2D>();
    auto* circle = object("Dot", {5, 0, 0})->addComponent<CircleCollider2D>();
    circle->radius = 0;
    // Being active depends on the enabled and active flags, not on whether there is a shape to
    // hit.
    EXPECT_TRUE(box->isActive());
    EXPECT_EQ(physics2d::OverlapPoint({0, 0}), nullptr);
    EXPECT_EQ(physics2d::OverlapPoint({0.7f, 0.7f}), nullptr);  // Box2D's fallback would be a 2x2 box
    // Even the exact centre of a circle with radius 0 is not a hit.
    EXPECT_EQ(physics2d::OverlapPoint({5, 0}), nullptr);
    EXPECT_FALSE(flat->OverlapPoint({0, 0}));
}

}  // namespace
}  // namespace physicsshapes
