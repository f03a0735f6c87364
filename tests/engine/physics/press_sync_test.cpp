// Presses between moves: a query after any change of placement, shape or rigidbody sees
// it, even when the previous query found nothing to bring up to date; and transforms
// report changes of their own and of their ancestors to each consumer separately.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <nlohmann/json.hpp>

#include "engine/content.h"
#include "engine/engine.h"
#include "engine/gameobject.h"
#include "engine/physics/physics2d.h"
#include "engine/tracked.h"
#include "support/physics_fixture.h"

namespace presssync {
namespace {

using engine::BoxCollider2D;
using engine::CircleCollider2D;
using engine::Collider2D;
using engine::GameObject;
using engine::PolygonCollider2D;
using engine::Quat;
using engine::Vec2;
using engine::Vec3;
using engine::physics::Ray3;
namespace physics2d = engine::physics2d;

// A press straight down the z axis at (x, y).
std::vector<Collider2D*> pressAt(Vec2 p) {
    // The ray starts at z = -10, in front of the depths used in these tests, so a smaller z is hit
    // earlier. The list keeps the order RaycastAll gave, which the stacking test compares
    // directly.
    std::vector<Collider2D*> out;
    for (auto& h : physics2d::RaycastAll(Ray3{{p.x, p.y, -10}, {0, 0, 1}})) out.push_back(h.collider);
    return out;
}

// Tells only whether c is among the hits, so other colliders over the same point do no harm. Each
// call is a real query, and with automatic sync on it also brings physics up to date; several
// tests call it just before a change for that reason.
bool found(Collider2D* c, Vec2 p) {
    auto hits = pressAt(p);
    return std::find(hits.begin(), hits.end(), c) != hits.end();
}

// A grid of bystanders, and a target box under a parent under a grandparent, all synced
// by a first press so the next one starts with nothing to do.
class PressSync : public ww::test::PhysicsFixture {
public:
    using PhysicsFixture::object;
    // Set anew by each SetUp. They are public because the case lambdas reach them through a
    // PressSync&, and C++ refuses a derived test class protected access through a reference to its
    // base.
    GameObject* grand = nullptr;
    GameObject* parent = nullptr;
    GameObject* go = nullptr;
    BoxCollider2D* target = nullptr;

    void SetUp() override {
        PhysicsFixture::SetUp();
        // Places 24 boxes at x from -30 to -15 and y from -30 to -21, away from the points the
        // tests press.
        for (int i = 0; i < 6; ++i)
            for (int j = 0; j < 4; ++j) object("Bystander", {float(i) * 3 - 30, float(j) * 3 - 30, 1})->addComponent<BoxCollider2D>();
        // The chain sits at the origin with no turn and unit scale, so the target covers 0.5
        // either way around (0, 0) and a change at any level shows up directly in where it is
        // found.
        grand = object("Grand");
        parent = object("Parent", {}, {}, Vec3::one(), grand);
        go = object("Target", {}, {}, Vec3::one(), parent);
        target = go->addComponent<BoxCollider2D>();
        // This press does the first sync. Without it the change under test would be picked up
        // along with the initial creation, and a missed change report could go unnoticed.
        EXPECT_TRUE(found(target, {0, 0}));
    }
};

TEST_F(PressSync, TheNextPressFindsAColliderWhereverItWasMoved) {
    // Each change runs on a freshly built fixture; the target is then pressed at its new place and
    // at the origin, so a collider left behind at the old place fails as well as one that never
    // arrived.
    struct Case {
        const char* name;
        std::function<void(PressSync&)> change;
        Vec2 now;          // a point inside the target afterwards
        bool stillAtOrigin;  // and whether it still covers (0, 0)
    } cases[] = {
        {"own position", [](PressSync& t) { t.go->transform()->localPosition = {5, 0, 0}; }, {5, 0}, false},
        {"own world position", [](PressSync& t) { t.go->transform()->setPosition({0, 5, 3}); }, {0, 5}, false},
        {"own scale", [](PressSync& t) { t.go->transform()->localScale = {10, 1, 1}; }, {4, 0}, true},
        {"own rotation", [](PressSync& t) {
             // The turn lays the side of length 4 along x, covering 1 to 5 around x = 3. Without
             // the rotation the box would reach only from 2.5 to 3.5, so the press at 1.5 depends
             // on it.
             t.go->transform()->localPosition = {3, 0, 0};
             t.go->transform()->localScale = {1, 4, 1};
             t.go->transform()->localRotation = Quat::euler({0, 0, 90});
         }, {1.5f, 0}, false},
        {"parent's position", [](PressSync& t) { t.parent->transform()->localPosition = {0, -6, 0}; }, {0, -6}, false},
        {"grandparent's position", [](PressSync& t) { t.grand->transform()->localPosition = {7, 7, 0}; }, {7, 7}, false},
        {"grandparent's rotation", [](PressSync& t) {
             // The target stands 3 to the right of the grandparent, whose quarter turn swings it
             // round to (0, 3).
             t.go->transform()->localPosition = {3, 0, 0};
             t.grand->transform()->localRotation = Quat::euler({0, 0, 90});
         }, {0, 3}, false},
        {"parent's scale", [](PressSync& t) {
             // The parent's scale multiplies the local position as well as the size: the centre
             // goes from 1 to 4 and the box covers x from 2 to 6, which leaves the origin free.
             t.go->transform()->localPosition = {1, 0, 0};
             t.parent->transform()->localScale = {4, 4, 1};
         }, {4, 0}, false},
        {"moved under another parent, local values kept", [](PressSync& t) {
             // Passing false keeps the local values, so the target jumps to the new parent's place
             // at (0, -12).
             t.go->setParent(t.object("Away", {0, -12, 0}), false);
         }, {0, -12}, false},
        {"a new parent's move after reparenting", [](PressSync& t) {
             GameObject* away = GameObject::create("Away");
             // Passing true keeps the world placement. The press that follows syncs the
             // reparenting, so the new parent's move is afterwards the one change left to notice.
             t.go->setParent(away, true);
             EXPECT_TRUE(found(t.target, {0, 0}));
             away->transform()->localPosition = {-9, 0, 0};
         }, {-9, 0}, false},
        {"moved and moved back", [](PressSync& t) {
             t.go->transform()->localPosition = {5, 0, 0};
             // Syncs the moved state. Without this press the two assignments would cancel out
             // before physics saw either, and the way back would go untested.
             EXPECT_TRUE(found(t.target, {5, 0}));
             t.go->transform()->localPosition = {0, 0, 0};
         }, {0, 0}, true},
        {"moved while disabled, then enabled", [](PressSync& t) {
             t.target->setEnabled(false);
             // Lets physics take the disabled state in before the move, so enabling has to bring
             // the collider back at a place it never had while it was active.
             EXPECT_FALSE(found(t.target, {0, 0}));
             t.go->transform()->localPosition = {0, 8, 0};
             t.target->setEnabled(true);
         }, {0, 8}, false},
        {"parent moved while hidden, then shown", [](PressSync& t) {
             // Deactivating the parent hides the target with it, although the target's own object
             // and component stay enabled.
             t.parent->setActive(false);
             EXPECT_FALSE(found(t.target, {0, 0}));
             t.parent->transform()->localPosition = {8, 0, 0};
             t.parent->setActive(true);
         }, {8, 0}, false},
        {"size", [](PressSync& t) { t.target->size = {12, 1}; }, {5, 0}, true},
        {"offset", [](PressSync& t) { t.target->offset = {0, -4}; }, {0, -4}, false},
        {"content sets the shape", [](PressSync& t) {
             // Sets the shape by field name from JSON instead of by assignment, and physics must
             // notice this as well.
             engine::content::readFields(*t.target, {{"size", {1, 1}}, {"offset", {6, 6}}}, "test", "");
         }, {6, 6}, false},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The framework has already run SetUp once before the body and runs TearDown once after
        // it, so tearing down first keeps the calls paired. The rebuild also replaces the pointers
        // the previous case used.
        TearDown();
        SetUp();
        c.change(*this);
        // This is the first press after the change, so it is the one that has to notice it; the
        // press below already runs on a synced world.
        EXPECT_TRUE(found(target, c.now));
        EXPECT_EQ(found(target, {0, 0}), c.stillAtOrigin);
    }
}

// Moves waiting for the next sync: an object moved and then destroyed is dropped from them
// without harm, the others still reach the physics world, also when the sync is asked for
// by hand with automatic sync off.
TEST_F(PressSync, MovesWaitingForTheNextSyncSurviveADestroyedObject) {
    // Both rounds share one world, so each has to leave the parent at the origin and automatic
    // sync on for what comes next.
    for (bool autoSync : {true, false}) {
        SCOPED_TRACE(autoSync ? "auto sync" : "by hand");
        auto* doomed = object("Doomed", {7, 7, 1});
        auto* doomedBox = doomed->addComponent<BoxCollider2D>();
        // Makes the box known to physics, so the move below is a change to something that already
        // exists there.
        EXPECT_TRUE(found(doomedBox, {7, 7}));
        physics2d::setAutoSyncTransforms(autoSync);
        // Two moves are now waiting, the doomed object's first. Destroying it must not lose the
        // parent's move, which came after it.
        doomed->transform()->localPosition = {8, 8, 1};
        parent->transform()->localPosition = {-5, 0, 0};
        engine::destroyImmediate(doomed);
        if (!autoSync) {
            // With automatic sync off a query answers from the last synced state, so the target is
            // still found at its old place until SyncTransforms is called.
            EXPECT_TRUE(found(target, {0, 0}));  // not synced yet
            physics2d::SyncTransforms();
        }
        EXPECT_TRUE(found(target, {-5, 0}));
        EXPECT_FALSE(found(target, {0, 0}));
        // Restored before the parent goes back, so that the press below picks up the return by
        // itself.
        physics2d::setAutoSyncTransforms(true);
        parent->transform()->localPosition = {0, 0, 0};
        EXPECT_TRUE(found(target, {0, 0}));
    }
}

TEST_F(PressSync, ShapeAndBodyChangesAfterAPressAreSeen) {
    auto* circle = object("Circle", {20, 0, 0})->addComponent<CircleCollider2D>();
    auto* poly = object("Poly", {-20, 0, 0})->addComponent<PolygonCollider2D>();
    // The body sits two levels above the target, yet governs it: switching its simulation off at
    // the end takes the target out of the queries.
    auto* rb = grand->addComponent<engine::Rigidbody2D>();
    rb->bodyType = engine::RigidbodyType2D::Kinematic;
    // These two presses sync the new colliders and the body, so each change below is made to
    // something physics already holds.
    EXPECT_TRUE(found(circle, {20, 0}));
    EXPECT_TRUE(found(target, {0, 0}));

    // The press at x = 22.5 is 2.5 from the centre, which a radius of 3 covers.
    circle->radius = 3;
    EXPECT_TRUE(found(circle, {22.5f, 0}));
    // The points are local to the object at x = -20, so the shape covers x from -20 to -16 and y
    // from 0 to 1. The second press lies just outside that corner and fails if the old outline is
    // still in use.
    poly->points = {{0, 0}, {4, 0}, {4, 1}, {0, 1}};
    EXPECT_TRUE(found(poly, {-16.5f, 0.5f}));
    EXPECT_FALSE(found(poly, {-20.4f, -0.4f}));

    target->isTrigger = true;
    // The last argument leaves triggers out. The target is the one collider at the origin, so
    // nothing remains.
    auto hits = physics2d::RaycastAll(Ray3{{0, 0, -10}, {0, 0, 1}}, engine::physics::kInfinity,
                                      engine::physics::kAllLayers, false);
    EXPECT_TRUE(hits.empty());

    rb->simulated = false;
    // The target is still a trigger here, but pressAt keeps the default that includes triggers, so
    // a miss comes from the body and not from the filter.
    EXPECT_FALSE(found(target, {0, 0}));
    rb->simulated = true;
    EXPECT_TRUE(found(target, {0, 0}));
}

// Two boxes on one dynamic body: the first drives it; when it goes the second takes over.
TEST_F(PressSync, ASecondColliderTakesOverTheDynamicBodyWhenTheFirstGoes) {
    // A box and a circle share the body, placed at x = 50, away from the bystanders and the
    // target.
    GameObject* faller = object("Faller", {50, 0, 0});
    faller->addComponent<engine::Rigidbody2D>();
    auto* first = faller->addComponent<BoxCollider2D>();
    auto* second = faller->addComponent<CircleCollider2D>();
    // Has both colliders synced while the first is still enabled, so switching it off is a real
    // handover.
    EXPECT_TRUE(found(second, {50, 0}));
    first->setEnabled(false);
    // Gives gravity time to pull the body down by more than half a unit; if nothing drove the body
    // any more, y would stay at 0.
    for (int i = 0; i < 30; ++i) engine::app::step();
    float y = faller->transform()->position().y;
    EXPECT_LT(y, -0.5f);
    // Presses where the transform now says the object is, so the circle must have moved in physics
    // along with it.
    EXPECT_TRUE(found(second, {50, y}));
}

// Colliders stacked under one point, some at equal depths, listed nearest first and in
// creation order at equal distance, whatever moved into or out of the stack.
TEST_F(PressSync, OverlappingHitsKeepTheirOrderAfterMoves) {
    // Both lists run in creation order and share their indices, so stack[i] carries cols[i]; the
    // case lambdas and the tie-breaking below rely on that.
    std::vector<GameObject*> stack;
    std::vector<Collider2D*> cols;
    // The repeated depths make the ties. The starting order by index is 1, 4, 3, 0, 2, 5: both at
    // depth 1, then 2, both at 3, and last 5.
    const float depths[] = {3, 1, 3, 2, 1, 5};
    for (float z : depths) {
        stack.push_back(object("Stacked", {40, 0, z}));
        cols.push_back(stack.back()->addComponent<BoxCollider2D>());
    }
    // Works out the order from the objects themselves. The test on x stands in for the box's half
    // width of 0.5, which is enough because no case moves an object in y.
    auto expected = [&] {
        std::vector<Collider2D*> want;
        for (auto* c : cols)
            if (c->isActive() && std::abs(c->transform()->position().x - 40) < 0.5f) want.push_back(c);
        // Must be a stable sort: cols is in creation order, and equal depths have to keep it.
        std::stable_sort(want.begin(), want.end(), [](Collider2D* a, Collider2D* b) { return a->z() < b->z(); });
        return want;
    };
    // Checks the order before any change and does the first sync.
    EXPECT_EQ(pressAt({40, 0}), expected());
    struct Case {
        const char* name;
        std::function<void()> change;
    } cases[] = {
        {"the nearest goes deeper", [&] { stack[1]->transform()->localPosition = {40, 0, 4}; }},
        {"one leaves the point", [&] { stack[3]->transform()->localPosition = {45, 0, 2}; }},
        {"it comes back at an equal depth", [&] { stack[3]->transform()->localPosition = {40, 0, 3}; }},
        {"the last made comes to the front", [&] { stack[5]->transform()->localPosition = {40, 0, 1}; }},
        {"a middle one is disabled", [&] { cols[2]->setEnabled(false); }},
        {"and enabled again", [&] { cols[2]->setEnabled(true); }},
    };
    // The changes add up, as the world is not rebuilt. Once the last one made has come to depth 1
    // the order is 4, 5, 0, 2, 3, 1; disabling 2 takes it out, and enabling it must put it back
    // between 0 and 3, not behind its equals.
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        c.change();
        EXPECT_EQ(pressAt({40, 0}), expected());
    }
}

// Presses repeated over a still world are answered from an index of the colliders' boxes
// once the world stood still between two presses; after each change the answers must still
// be every collider holding the point, as each collider's own test says, on the first press
// after the change and on the ones after it.
TEST_F(PressSync, RepeatedPressesFindWhatEachColliderHolds) {
    // The target takes index 0, so cols[k] holds the object made with i = k - 1. The cases below
    // pick by this index.
    std::vector<Collider2D*> cols{target};
    for (int i = 0; i < 40; ++i) {
        // Everything derives from i, so each run builds the same scene: i = 10 stands at x = -2.4,
        // y = -1.9, depth 0, turned by 80 degrees. The columns are 1.3 apart and the rows 1.1,
        // close enough for neighbours to overlap.
        GameObject* g = object("Mixed", {float(i % 8) * 1.3f - 5, float(i / 8) * 1.1f - 3, float(i % 5)}, {0, 0, float(i * 17 % 90)});
        Collider2D* c;
        // Every third one is a circle, whose offset turns with its object; the others are boxes of
        // varying size.
        if (i % 3 == 0) {
            auto* circle = g->addComponent<CircleCollider2D>();
            circle->radius = 0.4f + float(i % 4) * 0.2f;
            circle->offset = {0.3f, -0.2f};
            c = circle;
        } else {
            auto* box = g->addComponent<BoxCollider2D>();
            box->size = {0.6f + float(i % 5) * 0.3f, 0.5f + float(i % 3) * 0.4f};
            c = box;
        }
        // Triggers are mixed in because a press reports them by default, and the expected list
        // does not leave them out either.
        c->isTrigger = i % 7 == 0;
        cols.push_back(c);
    }
    auto* wide = object("Wide", {0, 0, 9})->addComponent<BoxCollider2D>();  // under every point
    wide->size = {40, 40};
    cols.push_back(wide);
    // Asks each collider in turn through OverlapPoint instead of casting a ray, so the expected
    // answer does not come from the query being tested.
    auto expectedAt = [&](Vec2 p) {
        std::vector<Collider2D*> want;
        for (auto* c : cols)
            if (c->isActive() && c->OverlapPoint(p)) want.push_back(c);
        // Sorted by address on both sides, so the comparison is about which colliders are hit, not
        // in what order. A collider reported twice would still fail it.
        std::sort(want.begin(), want.end());
        return want;
    };
    auto pressSorted = [&](Vec2 p) {
        auto got = pressAt(p);
        std::sort(got.begin(), got.end());
        return got;
    };
    auto checkAll = [&] {
        // The first round meets the change, and the later ones press a world that has stood still.
        // Each round presses 38 by 25 points, 950 in all. A failed ASSERT leaves only this lambda,
        // so the remaining cases still run.
        for (int round = 0; round < 3; ++round)
            for (float x = -7; x <= 7; x += 0.37f)
                for (float y = -5; y <= 5; y += 0.41f)
                    ASSERT_EQ(pressSorted({x, y}), expectedAt({x, y})) << "round " << round << " at " << x << ", " << y;
    };
    // The changes build on one another, so later cases run on a world that was already altered.
    // The cast in "one grown" holds because cols[2] was made with i = 1, which is a box.
    struct Case {
        const char* name;
        std::function<void()> change;
    } cases[] = {
        {"nothing changed", [] {}},
        {"one moved", [&] { cols[5]->transform()->localPosition = {2.2f, 1.7f, 0}; }},
        {"one turned", [&] { cols[8]->transform()->setLocalEulerAngles({0, 0, 45}); }},
        {"one grown", [&] { static_cast<BoxCollider2D*>(cols[2])->size = {3, 0.2f}; }},
        {"one disabled", [&] { cols[11]->setEnabled(false); }},
        {"one far away widens the area", [&] {
             // Lies far outside the pressed area, so it is not expected in any answer; what
             // matters is that the presses near the origin stay right once the colliders spread
             // wider. Another collider moves in the same step.
             auto* far = object("Far", {60, 60, 0})->addComponent<BoxCollider2D>();
             cols.push_back(far);
             cols[4]->transform()->localPosition = {6.5f, -4.5f, 0};
         }},
        {"the wide one goes", [&] {
             // The pointer must leave cols as well, or the expected list would call into a
             // destroyed collider. After the destruction it is compared, not followed.
             destroyImmediate(wide->gameObject());
             cols.erase(std::find(cols.begin(), cols.end(), wide));
         }},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        c.change();
        checkAll();
    }
}

// ------------------------------------------------------------------ changed since

class TransformChanges : public ww::test::PhysicsFixture {};

TEST_F(TransformChanges, EveryPlacementChangeOfItselfOrAnAncestorIsSeen) {
    // The change receives the three generations, and the question afterwards goes to the youngest,
    // which must answer for itself and its ancestors but not for siblings or children.
    struct Case {
        const char* name;
        std::function<void(GameObject* grand, GameObject* parent, GameObject* self)> change;
        // Writing the value already held counts as no change, while moving to the scene root
        // counts even when the world placement is kept.
        bool changed;
    } cases[] = {
        {"nothing", [](GameObject*, GameObject*, GameObject*) {}, false},
        {"reading only", [](GameObject*, GameObject*, GameObject* s) {
             (void)s->transform()->position();
             (void)s->transform()->localToWorld();
         }, false},
        {"a copy of the position written", [](GameObject*, GameObject*, GameObject* s) {
             // The field is a wrapper around the vector, so auto copies the wrapper. Writing to
             // that copy must neither alter the transform nor mark it as changed.
             auto p = s->transform()->localPosition;
             p = Vec3{9, 9, 9};
             EXPECT_EQ(s->transform()->localPosition, (Vec3{}));
         }, false},
        {"a sibling's move", [](GameObject*, GameObject* p, GameObject*) {
             // The sibling is created and moved after the clock was read, under the same parent,
             // and still must not count as a change to self.
             GameObject::create("Sibling", p)->transform()->localPosition = {1, 0, 0};
         }, false},
        {"a child's move", [](GameObject*, GameObject*, GameObject* s) {
             GameObject::create("Child", s)->transform()->localPosition = {1, 0, 0};
         }, false},
        {"own position", [](GameObject*, GameObject*, GameObject* s) { s->transform()->localPosition = {1, 0, 0}; }, true},
        {"own position, the value it holds", [](GameObject*, GameObject*, GameObject* s) { s->transform()->localPosition = Vec3{}; }, false},
        {"own rotation", [](GameObject*, GameObject*, GameObject* s) { s->transform()->setLocalEulerAngles({0, 0, 5}); }, true},
        {"own scale", [](GameObject*, GameObject*, GameObject* s) { s->transform()->localScale = {2, 2, 2}; }, true},
        {"world rotation", [](GameObject*, GameObject*, GameObject* s) { s->transform()->setRotation(Quat::euler({0, 0, 5})); }, true},
        {"parent's position", [](GameObject*, GameObject* p, GameObject*) { p->transform()->localPosition = {1, 0, 0}; }, true},
        {"grandparent's scale", [](GameObject* g, GameObject*, GameObject*) { g->transform()->localScale = {2, 1, 1}; }, true},
        {"new parent", [](GameObject*, GameObject*, GameObject* s) { s->setParent(GameObject::create("Other"), false); }, true},
        {"to the scene root", [](GameObject*, GameObject*, GameObject* s) { s->setParent(nullptr, true); }, true},
        {"parent moved to the root", [](GameObject*, GameObject* p, GameObject*) { p->setParent(nullptr, false); }, true},
        {"content sets the position", [](GameObject*, GameObject*, GameObject* s) {
             engine::content::readFields(*s->transform(), {{"localPosition", {0, 3, 0}}}, "test", "");
         }, true},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case builds its own family without resetting the world; the earlier ones stay
        // behind but are not asked.
        GameObject* grand = object("Grand");
        GameObject* parent = object("Parent", {}, {}, Vec3::one(), grand);
        GameObject* self = object("Self", {}, {}, Vec3::one(), parent);
        // Read after the building, since creating, placing and parenting are changes too. The
        // check that follows makes sure the starting point is quiet, so a true later on can come
        // only from the case.
        const std::uint64_t seen = engine::changeClock();
        EXPECT_FALSE(self->transform()->changedSince(seen));
        c.change(grand, parent, self);
        EXPECT_EQ(self->transform()->changedSince(seen), c.changed);
    }
}

// After the object changes parents (or gets a rect transform in its transform's place),
// the moves of its parent of the moment are seen and move it, and no other's are.
TEST_F(TransformChanges, TheParentOfTheMomentIsTheOneWhoseMovesCount) {
    struct Case {
        const char* name;
        // Returns the parent to be moved, which need not be the one self ends up under.
        std::function<GameObject*(GameObject* a, GameObject* b, GameObject* self)> rearrange;  // gives who moves next
        Vec3 position;  // of self after that move
        bool seen;
    } cases[] = {
        {"under A, A moves", [](GameObject* a, GameObject*, GameObject*) { return a; }, {11, 0, 3}, true},
        {"moved under B, A moves", [](GameObject* a, GameObject* b, GameObject* s) { s->setParent(b, false); return a; }, {0, 2, 3}, false},
        {"moved under B, B moves", [](GameObject*, GameObject* b, GameObject* s) { s->setParent(b, false); return b; }, {10, 2, 3}, true},
        {"moved to the root, A moves", [](GameObject* a, GameObject*, GameObject* s) { s->setParent(nullptr, false); return a; }, {0, 0, 3}, false},
        {"to the root and under B, B moves", [](GameObject*, GameObject* b, GameObject* s) {
             // Passes through the root on the way, so the link to A has to be dropped and a new
             // one to B made in two separate steps.
             s->setParent(nullptr, false);
             s->setParent(b, false);
             return b;
         }, {10, 2, 3}, true},
        {"a rect transform in its place under A, A moves", [](GameObject* a, GameObject*, GameObject* s) {
             // The new component takes the place of the transform, so it must inherit both the
             // local position and the tie to the parent.
             s->addComponent<engine::RectTransform>();
             return a;
         }, {11, 0, 3}, true},
        {"a rect transform in its place at the root, A moves", [](GameObject* a, GameObject*, GameObject* s) {
             s->setParent(nullptr, false);
             s->addComponent<engine::RectTransform>();
             return a;
         }, {0, 0, 3}, false},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        GameObject* a = GameObject::create("A");
        GameObject* b = GameObject::create("B");
        a->transform()->localPosition = {1, 0, 0};
        b->transform()->localPosition = {0, 2, 0};
        // Self starts under A with z = 3, a value neither parent has, so the expected positions
        // show whether its own placement survived the rearranging.
        GameObject* self = GameObject::create("Self", a);
        self->transform()->localPosition = {0, 0, 3};
        GameObject* mover = c.rearrange(a, b, self);
        // Read after rearranging, because a change of parent counts as a change itself and would
        // hide whether the move was seen.
        const std::uint64_t seen = engine::changeClock();
        // Adds 10 in x, so A goes from 1 to 11 and B from 0 to 10. The get() call takes the plain
        // vector out of the wrapper for the sum.
        mover->transform()->localPosition = mover->transform()->localPosition.get() + Vec3{10, 0, 0};
        // self->transform() is fetched anew rather than kept from before, as two of the cases
        // replace it.
        EXPECT_EQ(self->transform()->changedSince(seen), c.seen);
        // Being told of a change is not enough; the world position has to follow the current
        // parent, and stay put when a former one moves.
        const Vec3 at = self->transform()->position();
        EXPECT_NEAR(at.x, c.position.x, 1e-5f);
        EXPECT_NEAR(at.y, c.position.y, 1e-5f);
        EXPECT_NEAR(at.z, c.position.z, 1e-5f);
    }
}

// Each consumer keeps the clock value it last looked at: one looking does not hide the
// change from another.
TEST_F(TransformChanges, ConsumersDoNotTakeEachOthersChanges) {
    GameObject* go = object("Moved");
    // Both start from the same clock value, taken before the move.
    std::uint64_t physicsSaw = engine::changeClock(), sortingSaw = physicsSaw;
    go->transform()->localPosition = {1, 0, 0};
    EXPECT_TRUE(go->transform()->changedSince(physicsSaw));
    // Moves on only the physics side's own value; the transform is not told that anyone has
    // looked.
    physicsSaw = engine::changeClock();
    EXPECT_FALSE(go->transform()->changedSince(physicsSaw));
    // The older value still finds the change, since the answer depends on the value passed in and
    // not on who asked before.
    EXPECT_TRUE(go->transform()->changedSince(sortingSaw));
}

}  // namespace
}  // namespace presssync
