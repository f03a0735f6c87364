// The dragged camera rig on the real loop (pans inside its limits, springs back past them,
// feeds its receivers, orbits on data input) and the delimitor's limits on their own.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <nlohmann/json.hpp>

#include "engine/input/input.h"
#include "engine/render/camera.h"
#include "engine/render/renderer.h"
#include "support/loop_fixture.h"
#include "toolkit/camera/camera_manned.h"
#include "toolkit/touch/touch_event_manager.h"

using namespace engine;
using namespace Moonfern::Tools;

namespace {

constexpr int CX = 640, CY = 400;  // window pixels from the top-left

class Receiver : public InputReceiver {
public:
    const GUIDSelect& Target() const override { return target; }
    void InputAxis(Vec3 input) override { got.push_back(input); }
    GUIDSelect target{"nobody"};
    std::vector<Vec3> got;
};

class CameraTest : public LoopFixture {
protected:
    void SetUp() override {
        LoopFixture::SetUp();
        scenes::createScene("T");
        openScreen();
        ASSERT_TRUE(TouchEventManager::Instance());
        auto* t = GameObject::create("Target");
        target = t->transform();
        delimitor = t->addComponent<Delimitor>();
        delimitor->bounds = {-1, -1, 2, 2};
        delimitor->limits = {0.5f, 0.5f, 0.5f, 0.5f};
        delimitor->elasticity = 6;  // a tenth of the way back each frame at 60 frames a second
        auto* cam = GameObject::create("Main Camera");
        cam->transform()->localPosition = {0, 0, -10};
        cam->addComponent<Camera>()->orthographicSize = 4;
        rig = cam->addComponent<CameraManned>();
        rig->targets.push_back({Ref<Transform>(target), Ref<Delimitor>(delimitor)});
        rig->distance = 10;
        rig->sensibility = 0.2f;
        rig->useRotation = false;
        rig->speedTranslation = 1000;  // follows at once, so the position shows the values
        frames(1);
    }
    // A finger pressed at the centre, moved (dx, dy) window pixels each frame `moves` times,
    // then lifted; records the pan values of every frame of the drag.
    std::vector<Vec2> drag(int dx, int dy, int moves) {
        nlohmann::json ev = nlohmann::json::array();
        const double t0 = Time::time + 0.001, f = 1.0 / 60;
        ev.push_back({{"t", t0}, {"down", true}, {"x", CX}, {"y", CY}, {"finger", 0}});
        for (int i = 1; i <= moves; ++i)
            ev.push_back({{"t", t0 + f * i}, {"move", true}, {"x", CX + dx * i}, {"y", CY + dy * i}, {"finger", 0}});
        ev.push_back({{"t", t0 + f * (moves + 1)}, {"up", true}, {"x", CX + dx * moves}, {"y", CY + dy * moves}, {"finger", 0}});
        auto file = dataDir_ / "drag.json";
        std::ofstream(file) << ev.dump();
        EXPECT_TRUE(input::loadScript(file));
        std::vector<Vec2> seen;
        for (int i = 0; i < moves + 2; ++i) {
            frames(1);
            seen.push_back(rig->translationValues);
            held.push_back(rig->controlled);
        }
        frames(1);
        return seen;
    }
    std::vector<bool> held;  // whether the rig held the drag, frame by frame
    Transform* target = nullptr;
    Delimitor* delimitor = nullptr;
    CameraManned* rig = nullptr;
};

TEST_F(CameraTest, StartedRigIsTheMainOneAndGivesInput) {
    EXPECT_EQ(CameraManned::MainCamera(), rig);
    EXPECT_EQ(rig->mainCamera.get(), rig->getComponent<Camera>());
    EXPECT_EQ(InputManager::Instance()->GiverFor(rig->GiverType().Name()), rig);
    EXPECT_FALSE(rig->controlled);
}

TEST_F(CameraTest, SmallDragPansInsideTheLimitsAndStays) {
    auto seen = drag(30, 0, 4);
    EXPECT_NE(std::find(held.begin(), held.end(), true), held.end());
    const float x = rig->translationValues.x;
    EXPECT_GT(x, 0.f);
    EXPECT_LT(x, 1.f);
    EXPECT_FALSE(rig->controlled);
    seconds(1);
    EXPECT_FLOAT_EQ(rig->translationValues.x, x);  // inside the bounds nothing pulls it
    EXPECT_FLOAT_EQ(rig->translationValues.y, 0.f);
    const Vec3 p = rig->transform()->position();
    EXPECT_NEAR(p.x, x, 1e-4);
    EXPECT_NEAR(p.z, -10, 1e-4);
}

TEST_F(CameraTest, TakingTheDragCancelsPressedPieces) {
    int key = 0, cancels = 0, releases = 0;
    TouchEventManager::Instance()->OnRelease.Add(&key, [&](PointerData& d) {
        (d.Type() == PointerData::TypeEvent::Cancel ? cancels : releases)++;
    });
    drag(30, 0, 4);
    EXPECT_EQ(cancels, 1);
    EXPECT_EQ(releases, 1);  // the camera's own release subscription is gone, this one stays
    EXPECT_EQ(TouchEventManager::Instance()->OnRelease.Count(), 1u);
    TouchEventManager::Instance()->OnRelease.Remove(&key);
}

TEST_F(CameraTest, DragPastTheEdgeIsHeldInTheExtraRoomAndSpringsBack) {
    const struct {
        const char* what;
        int dx, dy;
        float Vec2::*axis;
        float edge;
    } cases[] = {
        {"right", 30, 0, &Vec2::x, 1},
        {"left", -30, 0, &Vec2::x, -1},
        {"down the screen", 0, 30, &Vec2::y, -1},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.what);
        rig->translationValues = {0, 0};
        auto seen = drag(c.dx, c.dy, 40);
        float peak = 0;
        for (Vec2 v : seen) peak = std::max(peak, std::fabs(v.*c.axis));
        EXPECT_GT(peak, 1.2f);   // past the edge while held
        EXPECT_LE(peak, 1.5f);   // never past the extra room
        seconds(2);
        EXPECT_NEAR(rig->translationValues.*c.axis, c.edge, 1e-3);
        const Vec3 p = rig->transform()->position();
        EXPECT_NEAR(c.axis == &Vec2::x ? p.x : p.y, c.edge, 1e-3);
    }
}

TEST_F(CameraTest, WithoutElasticityTheEdgeIsHard) {
    delimitor->useElasticity = false;
    auto seen = drag(30, 0, 40);
    for (Vec2 v : seen) EXPECT_LE(v.x, 1.f);
    EXPECT_FLOAT_EQ(rig->translationValues.x, 1.f);
}

TEST_F(CameraTest, ViewportLimitKeepsTheSeenRectangleInside) {
    // Orthographic size 4 on 1280 x 800 shows 12.8 x 8 units: the centre may go 3.6 right.
    delimitor->bounds = {-10, -5, 20, 10};
    delimitor->useElasticity = false;
    rig->limitBy = CameraManned::LimitType::Viewport;
    rig->sensibility = 2;
    drag(30, 0, 40);
    EXPECT_NEAR(rig->translationValues.x, 3.6f, 1e-3);
    // Taller than the bounds allow it to move: 8 units seen on 10, so at most 1 up or down.
    drag(0, 30, 40);
    EXPECT_NEAR(rig->translationValues.y, -1.f, 1e-3);
}

TEST_F(CameraTest, PausedRigStaysPut) {
    rig->Pause(true);
    rig->translationValues = {0.5f, 0};
    frames(5);
    EXPECT_NEAR(rig->transform()->position().x, 0, 1e-5);
    rig->Pause(false);
    frames(1);
    EXPECT_NEAR(rig->transform()->position().x, 0.5f, 1e-4);
}

TEST_F(CameraTest, SwitchingTargetStartsFromItWithNoPan) {
    auto* other = GameObject::create("Other");
    other->transform()->localPosition = {4, 2, 0};
    rig->targets.push_back({Ref<Transform>(other->transform()), Ref<Delimitor>()});
    rig->translationValues = {0.5f, 0.5f};
    frames(1);
    rig->selectedIndex = 7;  // past the end: the last one
    frames(1);
    EXPECT_EQ(rig->selectedIndex, 1);
    EXPECT_EQ(rig->lastSelected, 1);
    EXPECT_EQ(rig->translationValues, (Vec2{0, 0}));
    EXPECT_EQ(rig->transform()->position(), (Vec3{4, 2, -10}));
    rig->targets[1].target.reset();  // a missing target: no update at all
    rig->translationValues = {1, 1};
    frames(2);
    EXPECT_EQ(rig->transform()->position(), (Vec3{4, 2, -10}));
}

TEST_F(CameraTest, ReceiversGetThePanValues) {
    Receiver r;
    rig->Register(&r);
    rig->Register(&r);  // once only
    EXPECT_EQ(rig->Receivers().size(), 1u);
    rig->translationValues = {0.25f, -0.5f};
    frames(1);
    ASSERT_FALSE(r.got.empty());
    EXPECT_EQ(r.got.back(), (Vec3{0.25f, -0.5f, 0}));
    rig->Unregister(&r);
    const auto n = r.got.size();
    frames(2);
    EXPECT_EQ(r.got.size(), n);
}

TEST_F(CameraTest, ResetForcesTheValuesToZero) {
    rig->translationValues = {0.5f, 0.5f};
    frames(1);
    rig->ResetCamera();
    drag(30, 0, 5);
    EXPECT_EQ(rig->translationValues, (Vec2{0, 0}));
}

TEST_F(CameraTest, DataInputOrbitsARotationRigAtItsDistance) {
    rig->targets[0].delimitor.reset();
    rig->boundBy = CameraManned::BoundType::Rotation;
    rig->useRotation = true;
    rig->speedRotation = 1000;
    rig->inputType = CameraManned::InputType::Data;
    // Without a name table giver and receiver names read alike: it must not feed itself.
    rig->speedDistanceRotation = false;
    rig->sensibility = 1;
    rig->InputAxis({60, 0, 0});  // one degree of yaw per frame
    frames(30);
    rig->InputAxis({0, 0, 0});
    frames(2);
    EXPECT_NEAR(rig->rotationValues.x, 30, 1.5);
    const Vec3 p = rig->transform()->position() - target->position();
    EXPECT_NEAR(p.length(), 10, 1e-3);
    // Yawed to the right, it swings round to the target's left.
    EXPECT_NEAR(p.x, -10 * std::sin(rig->rotationValues.x * 3.14159265f / 180), 1e-2);
    EXPECT_LT(p.x, -4);
    EXPECT_TRUE(rig->Receivers().empty());
}

TEST_F(CameraTest, FocusAddsTheOffsetOfTheNewTarget) {
    auto* other = GameObject::create("Other");
    other->transform()->localPosition = {0.5f, 0.25f, 0};
    rig->Focus(other->transform());
    EXPECT_FLOAT_EQ(rig->translationValues.x, 0.5f);
    EXPECT_FLOAT_EQ(rig->translationValues.y, 0.25f);
}

// The limits on their own, on a fixed frame time.
class DelimitorTest : public ::testing::Test {
protected:
    void SetUp() override {
        world::reset();
        scenes::createScene("D");
        d = GameObject::create("Limits")->addComponent<Delimitor>();
        d->bounds = {-1, -1, 2, 2};
        d->limits = {0.5f, 0.5f, 0.5f, 0.5f};
        d->elasticity = 6;
        saved = Time::deltaTime;
        Time::deltaTime = 1.f / 60;
    }
    void TearDown() override { Time::deltaTime = saved; }
    Delimitor* d = nullptr;
    float saved = 0;
};

TEST_F(DelimitorTest, ClampAngleWrapsByWholeDegrees) {
    const struct { float in, out; } cases[] = {{0, 0}, {180.5f, 180.5f}, {181, -179}, {-181, 179}, {350, -10}, {-180.9f, -180.9f}};
    for (auto c : cases) EXPECT_FLOAT_EQ(Delimitor::ClampAngle(c.in), c.out) << c.in;
}

TEST_F(DelimitorTest, PointIsHeldInTheExtraRoomAndDrawnBack) {
    const struct { Vec2 in; Vec2 elastic; Vec2 hard; } cases[] = {
        {{0.5f, -0.5f}, {0.5f, -0.5f}, {0.5f, -0.5f}},
        {{1.2f, 0}, {1.18f, 0}, {1, 0}},
        {{9, -9}, {1.45f, -1.45f}, {1, -1}},
    };
    for (auto& c : cases) {
        d->useElasticity = true;
        Vec2 e = d->Limit(c.in);
        EXPECT_NEAR(e.x, c.elastic.x, 1e-5);
        EXPECT_NEAR(e.y, c.elastic.y, 1e-5);
        d->useElasticity = false;
        EXPECT_EQ(d->Limit(c.in), c.hard);
    }
}

TEST_F(DelimitorTest, ViewWiderThanTheBoundsStaysCentred) {
    d->useElasticity = false;
    Rect r = d->Limit(Rect{2, -3, 4, 1});  // 4 wide on bounds 2 wide; 1 high fits
    EXPECT_FLOAT_EQ(r.x + r.w / 2, 0);
    EXPECT_FLOAT_EQ(r.y, -1);               // bottom edge on the bounds
    EXPECT_FLOAT_EQ(r.w, 4);
    EXPECT_FLOAT_EQ(r.h, 1);
}

TEST_F(DelimitorTest, RotationKeptInsideItsAngles) {
    d->useElasticity = false;
    const struct { bool circular, around; Vec3 in; Vec2 out; } cases[] = {
        {false, false, {10, 20, 0}, {10, 20}},
        {false, false, {80, 100, 0}, {75, 90}},
        {false, false, {-60, -120, 0}, {-40, -90}},
        {false, true, {-60, -120, 0}, {-40, -120}},
        {true, false, {-60, -120, 0}, {-60, -120}},
    };
    for (auto& c : cases) {
        d->circular = c.circular;
        d->around = c.around;
        Vec3 e = d->Limit(Quat::euler(c.in)).eulerAngles();
        EXPECT_NEAR(Delimitor::ClampAngle(e.x), c.out.x, 1e-2) << c.in.x << "," << c.in.y;
        EXPECT_NEAR(Delimitor::ClampAngle(e.y), c.out.y, 1e-2) << c.in.x << "," << c.in.y;
    }
}

}  // namespace
