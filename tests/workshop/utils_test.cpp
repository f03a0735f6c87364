// Board layouts, camera sizes, eased moves, sprite strips and the shuffle check.
#include <gtest/gtest.h>

#include <cmath>
#include <ostream>
#include <string>

#include "engine/gameobject.h"
#include "engine/render/camera.h"
#include "engine/render/sprite.h"
#include "engine/render/sprite_renderer.h"
#include "engine/routine.h"
#include "engine/scene.h"
#include "engine/time.h"
#include "support/loop_fixture.h"
#include "workshop/utils.h"

using namespace engine;
using Moonfern::Wispwood::Workshop::Utils;

namespace engine {
// gtest finds this overload by argument-dependent lookup, which is why it sits in the namespace of
// Vec3. A failed EXPECT_EQ then prints coordinates instead of the bytes of the object.
inline void PrintTo(const Vec3& v, std::ostream* os) { *os << "(" << v.x << ", " << v.y << ", " << v.z << ")"; }
}  // namespace engine

namespace {

// Compares two position lists within 1e-4 on each axis, enough to absorb float rounding in the
// layouts. The size check must be fatal, because the loop indexes `want` by the length of `got`.
// That assertion leaves this helper alone, so the calling test goes on with its next line.
void expectNear(const std::vector<Vec3>& got, const std::vector<Vec3>& want) {
    ASSERT_EQ(got.size(), want.size());
    for (std::size_t i = 0; i < got.size(); ++i) {
        SCOPED_TRACE("position " + std::to_string(i));
        EXPECT_NEAR(got[i].x, want[i].x, 1e-4f);
        EXPECT_NEAR(got[i].y, want[i].y, 1e-4f);
        EXPECT_NEAR(got[i].z, want[i].z, 1e-4f);
    }
}

// Position i is i times the padding along one axis, so three objects at 1.5 end at x = 3. The sign
// of the padding sets the direction: -2 makes the column go down. A count of zero or below gives
// an empty list.
TEST(WorkshopLayouts, LinesAndColumnsStepByPadding) {
    expectNear(Utils::DisplayLine(3, 1.5f), {{0, 0, 0}, {1.5f, 0, 0}, {3, 0, 0}});
    expectNear(Utils::DisplayColumn(2, -2), {{0, 0, 0}, {0, -2, 0}});
    EXPECT_TRUE(Utils::DisplayLine(0, 1).empty());
    EXPECT_TRUE(Utils::DisplayColumn(-3, 1).empty());
}

// The width of a row is its sizes plus one padding between neighbours. Sizes 3 and 3 with padding
// 1 need 3 + 1 + 3 = 7, so an area of 7 keeps them together and 6.9 splits them. An object wider
// than the area still gets a row, and no empty row appears before or after it.
TEST(WorkshopLayouts, RowsOfAFlow) {
    struct Case {
        const char* name;
        std::vector<float> sizes;
        float padding, area;
        std::vector<std::vector<float>> rows;
    };
    const Case cases[] = {
        {"no objects", {}, 1, 10, {}},
        {"all fit", {2, 2, 2}, 1, 10, {{2, 2, 2}}},
        {"exact fit stays on the row", {3, 3}, 1, 7, {{3, 3}}},
        {"just over starts a row", {3, 3}, 1, 6.9f, {{3}, {3}}},
        {"wider than the area gets its own row", {2, 12, 2, 2}, 1, 10, {{2}, {12}, {2, 2}}},
        {"new row restarts the running width", {4, 4, 4, 4, 4}, 1, 9, {{4, 4}, {4, 4}, {4}}},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Utils::ComputeLineQuantity(c.sizes, c.padding, c.area), c.rows);
    }
}

// The arguments after the sizes are the step between rows, the padding and the area width. With an
// area of 12, sizes 2, 4 and 2 take 2 + 1 + 4 + 1 + 2 = 10, and the 10 that follows needs a row of
// its own. The last two centres lie 1 + 1 + 1 = 3 apart, so centring them on x = 4 gives 2.5 and
// 5.5. Each row is 3 lower than the one above.
TEST(WorkshopLayouts, GridRowsGoDownCentredOnTheFirst) {
    // One row: starts at x = 0, each centre half a size + padding + half a size on.
    expectNear(Utils::DisplayGrid({2, 4, 2}, 3, 1, 20), {{0, 0, 0}, {4, 0, 0}, {8, 0, 0}});
    // Row 0 centres span [0, 8] (x = 4); row 1 {10} and row 2 {2, 2} centre on x = 4.
    expectNear(Utils::DisplayGrid({2, 4, 2, 10, 2, 2}, 3, 1, 12),
               {{0, 0, 0}, {4, 0, 0}, {8, 0, 0}, {4, -3, 0}, {2.5f, -6, 0}, {5.5f, -6, 0}});
    EXPECT_TRUE(Utils::DisplayGrid({}, 3, 1, 12).empty());
}

// The points are all negative in x and y so that an extent started from zero would show: x would
// then run from -5 to 0 and centre on -2.5 instead of -4.
TEST(WorkshopLayouts, MedianOffsetAndAlign) {
    std::vector<Vec3> negative{{-5, -1, 2}, {-3, -7, 0}, {-4, -4, 0}};
    EXPECT_EQ(Utils::Median(negative), Vec3(-4, -4, 0));  // from its own points, z dropped
    // Aligning moves the whole set by target minus centre, here (10, 20) - (-4, -4) = (14, 24), so
    // (-5, -1) lands on (9, 23). The z of each point stays as it was. The vector is edited in
    // place and returned by reference, which the address comparison checks.
    auto& same = Utils::AlignPosition(negative, {10, 20, 0});
    EXPECT_EQ(&same, &negative);
    expectNear(negative, {{9, 23, 2}, {11, 17, 0}, {10, 20, 0}});
    EXPECT_EQ(Utils::Median(negative), Vec3(10, 20, 0));
    EXPECT_EQ(&Utils::Offset(negative, {1, 0, 0}), &negative);
    EXPECT_EQ(negative[0], Vec3(10, 23, 2));
    // An empty list has no extent, and the result is the default Vec3 rather than the huge limits
    // of empty bounds.
    EXPECT_EQ(Utils::Median({}), Vec3());
    EXPECT_TRUE(Utils::Bounds::Empty().IsEmpty());
    // Empty bounds are inverted, with the minimum at the largest float and the maximum at the
    // lowest. The first point merged in by min and max therefore replaces both limits, and no
    // separate first-point case is needed.
    EXPECT_EQ(Utils::Bounds::Empty().xMin, 3.4028235e38f);
    EXPECT_EQ(Utils::Bounds::Empty().xMax, -3.4028235e38f);
}

// An order counts as mixed when it is neither ascending nor descending. Below three items no such
// order exists: two items can only be {0, 1} or {1, 0}. Those short lists are accepted, since a
// caller that reshuffles until the order is mixed would otherwise never finish.
TEST(WorkshopShuffle, SolvedOrderAndItsReverseAreRejectedWhenAnotherExists) {
    struct Case {
        std::vector<int> order;
        bool mixed;
    };
    const Case cases[] = {
        {{}, true},           {{0}, true},          {{1, 0}, true},       {{0, 1}, true},
        {{0, 1, 2}, false},   {{2, 1, 0}, false},   {{1, 0, 2}, true},    {{0, 2, 1, 3}, true},
        {{3, 2, 1, 0}, false}, {{0, 1, 2, 3}, false},
    };
    for (auto& c : cases) {
        std::string name;
        for (int i : c.order) name += std::to_string(i) + " ";
        SCOPED_TRACE("order " + name);
        EXPECT_EQ(Utils::IsNumberMixed(c.order), c.mixed);
    }
}

// The strip size is the cut side divided by the quantity, rounded to the nearest pixel with halves
// going to even, and at least 1. For 1000 / 6 = 166.67 the size is 167; five strips use 835 pixels
// and the last gets 165. For 100 / 8 = 12.5 the size is 12, which leaves 4 pixels unused. With 3
// pixels and 8 strips, cutting stops after three strips, so the result can be shorter than the
// quantity asked for.
TEST(WorkshopStrips, StripSizesStartsAndTheClampedLast) {
    struct Case {
        const char* name;
        int width, height, quantity;
        bool horizontal;
        std::vector<PixelRect> strips;
    };
    const Case cases[] = {
        {"12.5 rounds to even 12", 100, 10, 8, true,
         {{0, 0, 12, 10}, {12, 0, 12, 10}, {24, 0, 12, 10}, {36, 0, 12, 10}, {48, 0, 12, 10}, {60, 0, 12, 10}, {72, 0, 12, 10}, {84, 0, 12, 10}}},
        {"last strip clamped to what remains", 1000, 4, 6, true,
         {{0, 0, 167, 4}, {167, 0, 167, 4}, {334, 0, 167, 4}, {501, 0, 167, 4}, {668, 0, 167, 4}, {835, 0, 165, 4}}},
        {"vertical strips from the bottom", 6, 30, 3, false, {{0, 0, 6, 10}, {0, 10, 6, 10}, {0, 20, 6, 10}}},
        {"2.5 rounds to even 2", 5, 1, 2, true, {{0, 0, 2, 1}, {2, 0, 2, 1}}},
        {"fewer pixels than strips", 3, 1, 8, true, {{0, 0, 1, 1}, {1, 0, 1, 1}, {2, 0, 1, 1}}},
        {"no strips", 10, 10, 0, true, {}},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        Texture tex(c.width, c.height);
        // The source has its pivot at a corner and 50 pixels per unit, so the checks below can
        // tell what is inherited: the strips keep the scale and the texture but are given a
        // centred pivot.
        auto source = Sprite::create(&tex, tex.bounds(), {0, 0}, 50);
        ASSERT_TRUE(source);
        auto strips = Utils::CutImage_2(source.get(), c.quantity, c.horizontal);
        ASSERT_EQ(strips.size(), c.strips.size());
        for (std::size_t k = 0; k < strips.size(); ++k) {
            SCOPED_TRACE("strip " + std::to_string(k));
            EXPECT_EQ(strips[k]->rect(), c.strips[k]);
            EXPECT_EQ(strips[k]->texture(), &tex);
            EXPECT_EQ(strips[k]->pivot, Vec2(0.5f, 0.5f));
            EXPECT_EQ(strips[k]->pixelsPerUnit, 50.f);
        }
    }
    EXPECT_TRUE(Utils::CutImage_2(nullptr, 4, true).empty());
}

// Strip starts are offset by the corner of the source rectangle, not by the corner of the texture:
// x = 10, then 18, then 26. A cut that ignored the offset would start at 0.
TEST(WorkshopStrips, APartOfATextureIsCutWithinItsOwnRectangle) {
    Texture atlas(64, 64);
    auto source = Sprite::create(&atlas, {10, 20, 25, 8}, {0, 0});
    auto strips = Utils::CutImage_2(source.get(), 3, true);  // 8.33 -> 8: 8, 8, 8, 1 left unused
    ASSERT_EQ(strips.size(), 3u);
    EXPECT_EQ(strips[0]->rect(), (PixelRect{10, 20, 8, 8}));
    EXPECT_EQ(strips[2]->rect(), (PixelRect{26, 20, 8, 8}));
    // The sprite returned by create is a temporary that lasts until the end of this statement, so
    // the strips are read after it is gone. Starts are 50, 55 and 60, and the last strip has 4
    // pixels left before 64.
    auto tall = Utils::CutImage_2(Sprite::create(&atlas, {0, 50, 4, 14}, {0, 0}).get(), 3, false);  // 4.67 -> 5
    ASSERT_EQ(tall.size(), 3u);
    EXPECT_EQ(tall[2]->rect(), (PixelRect{0, 60, 4, 4}));  // not past the sprite's top at 64
}

class WorkshopBoard : public LoopFixture {
protected:
    void SetUp() override {
        LoopFixture::SetUp();
        scenes::createScene("Board");
    }
    // orthographicSize is half the visible height, so a camera of size 5 shows 10 units from top
    // to bottom.
    Camera* camera(Vec3 at, float size) {
        auto* go = GameObject::create("Main Camera");
        go->transform()->localPosition = at;
        auto* c = go->addComponent<Camera>();
        c->orthographicSize = size;
        return c;
    }
};

TEST_F(WorkshopBoard, SizesAndMiddlesComeFromTheMainCamera) {
    struct Case {
        Vec3 at;
        float size;
    };
    // The first camera is still in the scene when the second is added, so each gets a higher depth
    // than the one before; otherwise the second pass could read the first camera again.
    float depth = 0;
    for (Case c : {Case{{0, 0, -10}, 5}, Case{{3, -2, -10}, 3}}) {
        SCOPED_TRACE(c.size);
        camera(c.at, c.size)->depth = ++depth;  // the newest camera is the main one
        EXPECT_FLOAT_EQ(Utils::AreaSize(false), 2 * c.size);
        // Passing true asks for the width, which is the height times the 4:3 aspect in force here:
        // size 5 gives 10 high and 13.33 wide. The middles below are placed at z = 0, although the
        // camera stands at z = -10.
        EXPECT_FLOAT_EQ(Utils::AreaSize(true), 2 * c.size * 1.3333334f);
        EXPECT_EQ(Utils::CameraMiddle(), Vec3(c.at.x, c.at.y, 0));
        EXPECT_EQ(Utils::CameraTopMiddle(), Vec3(c.at.x, c.at.y + c.size, 0));
        EXPECT_EQ(Utils::CameraBottomMiddle(), Vec3(c.at.x, c.at.y - c.size, 0));
    }
}

TEST_F(WorkshopBoard, NoCameraGivesZeroSizes) {
    EXPECT_EQ(Utils::AreaSize(true), 0.f);
    EXPECT_EQ(Utils::CameraTopMiddle(), Vec3());
}

// The search goes through the whole subtree, including below objects that have no renderer. A
// covers x from -3.5 to -2.5 and Deep covers 1.5 to 2.5, so the union is -3.5 to 2.5. NoRenderer
// stands at (50, 50) so that counting its position would stretch the box visibly. With no renderer
// found, the bounds stay empty.
TEST_F(WorkshopBoard, ChildBoundsCoverEveryRendererBelowTheParent) {
    Texture tex(100, 100);
    auto sprite = Sprite::create(&tex, tex.bounds(), {50, 50}, 100);  // one unit square
    auto* root = GameObject::create("Root");
    auto* a = GameObject::create("A", root);
    a->transform()->localPosition = {-3, 1, 0};
    a->addComponent<SpriteRenderer>()->sprite = sprite.get();
    auto* empty = GameObject::create("NoRenderer", root);
    empty->transform()->localPosition = {50, 50, 0};
    auto* deep = GameObject::create("Deep", empty);
    deep->transform()->localPosition = {-48, -52, 0};  // world (2, -2)
    deep->addComponent<SpriteRenderer>()->sprite = sprite.get();
    Utils::Bounds b = Utils::ChildBounds(root);
    EXPECT_FLOAT_EQ(b.xMin, -3.5f);
    EXPECT_FLOAT_EQ(b.yMin, -2.5f);
    EXPECT_FLOAT_EQ(b.xMax, 2.5f);
    EXPECT_FLOAT_EQ(b.yMax, 1.5f);
    EXPECT_TRUE(Utils::ChildBounds(GameObject::create("Alone")).IsEmpty());
}

// Progress is t = time * speed / distance, clamped at 1, and the eased share is t² / (t² + (1 -
// t)²). At 0.5 s, t = 0.5 * 2 / 4 = 0.25, the share is 0.1 and x is 0.4. The position comes from
// the start point and the time, not from where the piece is now, so the cases do not build on each
// other.
TEST_F(WorkshopBoard, EasedStepFollowsTheCurveAndEndsOnTime) {
    auto* piece = GameObject::create("Piece")->transform();
    const Vec3 from{0, 0, 0}, to{4, 0, 0};  // 2 s at 2 units per second
    struct Case {
        float time;
        float x;
        bool done;
    };
    for (Case c : {Case{0, 0, false}, Case{0.5f, 0.4f, false}, Case{1, 2, false}, Case{2, 4, true}, Case{3, 4, true}}) {
        SCOPED_TRACE(c.time);
        EXPECT_EQ(Utils::GoToPosition(from, piece, to, 2, c.time), c.done);
        EXPECT_NEAR(piece->position().x, c.x, 1e-5f);  // t = 0.25: 0.0625 / 0.625 = 0.1
    }
}

// A move of no length would divide zero by zero, and a move without speed would never arrive. Both
// put the piece on the destination and report the move as done.
TEST_F(WorkshopBoard, MovesOfNoLengthOrNoSpeedLandAtOnce) {
    auto* piece = GameObject::create("Piece")->transform();
    piece->setPosition({1, 1, 0});
    EXPECT_TRUE(Utils::GoToPosition({1, 1, 0}, piece, {1, 1, 0}, 2, 0));
    EXPECT_EQ(piece->position(), Vec3(1, 1, 0));  // not NaN
    EXPECT_TRUE(Utils::GoToPosition({1, 1, 0}, piece, {5, 1, 0}, 0, 0));
    EXPECT_EQ(piece->position(), Vec3(5, 1, 0));

    // No frame is run between the start and the check, so the routine has to finish inside the
    // start call itself.
    auto h = routines::start(Utils::MoveToPositionSpecific(piece, {5, 1, 0}, 3), piece);
    EXPECT_TRUE(h.done());
    EXPECT_EQ(piece->position(), Vec3(5, 1, 0));
}

TEST_F(WorkshopBoard, RoutineReachesTheDestinationExactlyOnTime) {
    auto* piece = GameObject::create("Piece")->transform();
    piece->setPosition({1, 2, 0});
    const Vec3 to{1, -1, 0.5f};
    // The speed is derived from the distance, about 3.04 units, so that the trip takes half a
    // second whatever the points are. Ten frames are then about a sixth of a second, a third of
    // the way, where the piece must lie strictly between both ends.
    const float speed = (to - Vec3(1, 2, 0)).length() / 0.5f;  // half a second
    const double start = Time::time;
    auto h = routines::start(Utils::MoveToPositionSpecific(piece, to, speed), piece);
    frames(10);
    EXPECT_FALSE(h.done());
    EXPECT_LT(piece->position().y, 2.f);
    EXPECT_GT(piece->position().y, -1.f);
    ASSERT_TRUE(until([&] { return h.done(); }, 2));
    // Exact equality is meant: the routine has to finish on the destination itself, not on an
    // eased value that comes close to it.
    EXPECT_EQ(piece->position(), to);
    EXPECT_NEAR(Time::time - start, 0.5, 3.0 / 60.0);
}

TEST_F(WorkshopBoard, RoutineEndsWhenItsPieceGoesAway) {
    auto* go = GameObject::create("Piece");
    // Nothing owns this routine, so no owner can end it when the piece is destroyed; it has to
    // notice the loss itself. Nine units at speed 1 take nine seconds, so being done after five
    // frames cannot be a normal arrival.
    auto h = routines::start(Utils::MoveToPositionSpecific(go->transform(), {9, 0, 0}, 1), nullptr);
    frames(2);
    engine::destroy(go);
    frames(3);
    EXPECT_TRUE(h.done());
}

// The result says that this step hardly moved the piece, not that the target is reached. Jumping
// from 2.5 onto 10 gives false, a step towards 10.002 gives true, and a step of zero towards the
// distant 20 gives true as well. A caller must not read true as arrival when its fraction can be
// zero.
TEST_F(WorkshopBoard, DragFollowStepsAFractionOfTheWay) {
    auto* piece = GameObject::create("Piece")->transform();
    EXPECT_FALSE(Utils::StickCloseToPosition(piece, {10, 0, 0}, 0.25f));
    EXPECT_EQ(piece->position(), Vec3(2.5f, 0, 0));
    EXPECT_FALSE(Utils::StickCloseToPosition(piece, {10, 0, 0}, 7));  // clamped to 1
    EXPECT_EQ(piece->position(), Vec3(10, 0, 0));
    EXPECT_TRUE(Utils::StickCloseToPosition(piece, {10.002f, 0, 0}, 0.5f));
    EXPECT_TRUE(Utils::StickCloseToPosition(piece, {20, 0, 0}, -1));  // clamped to 0: no step
}

}  // namespace
