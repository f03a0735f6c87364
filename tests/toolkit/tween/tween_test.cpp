// Easing and Bezier curves, their clamping, and the stepping of their timed routines.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <vector>

#include "engine/engine.h"
#include "engine/gameobject.h"
#include "engine/log.h"
#include "engine/scene.h"
#include "engine/time.h"
#include "engine/world.h"
#include "toolkit/extensions/vector_extensions.h"
#include "toolkit/tween/tween.h"

using Moonfern::Utils::Tween;
using namespace Moonfern::Tools::Extensions;
using namespace engine;

namespace {

// The calls run while the table is initialised, and the name only labels a failure. The ranged
// overloads scale the plain curve: EasyOut(0.25) is 0.1, so EasyOut(2, 4, 0.25) is 2 + (4 - 2) *
// 0.1 = 2.2, and Bezier_Linear(2, 6, 0.25) is 2 + 4 * 0.25 = 3.
TEST(Tween, KnownValues) {
    struct Case {
        const char* name;
        float got, want;
    } cases[] = {
        {"EasyOut(0.5)", Tween::EasyOut(0.5f), 0.5f},
        {"EasyOut(0.25)", Tween::EasyOut(0.25f), 0.1f},
        {"EasyOut(2, 4, 0.25)", Tween::EasyOut(2, 4, 0.25f), 2.2f},
        {"Bezier_Cubic(0.5)", Tween::Bezier_Cubic(0.5f), 1.0f},
        {"Bezier_Quadratic(0.25)", Tween::Bezier_Quadratic(0.25f), 0.28125f},
        {"Bezier_Quadratic(0.5)", Tween::Bezier_Quadratic(0.5f), 0.0f},
        {"Bezier_Linear(2, 6, 0.25)", Tween::Bezier_Linear(2, 6, 0.25f), 3.0f},
        {"Bezier_Cubic(0, 0, 1, 0.5)", Tween::Bezier_Cubic(0, 0, 1, 0.5f), 0.5f},
        {"Bezier_Quadratic(0, 1, 0, 1, 0.5)", Tween::Bezier_Quadratic(0, 1, 0, 1, 0.5f), 0.5f},
        {"Bezier_Quadratic(c 0, 0, 1)", Tween::Bezier_Quadratic(0.f, 0.f, 1.0f), 1.0f},
        {"InQuad(0, 1)", Tween::InQuad(0, 1), 1.0f},
        {"InQuad(1, 1)", Tween::InQuad(1, 1), 0.0f},
        {"OutQuad(1, 1)", Tween::OutQuad(1, 1), 1.0f},
    };
    for (auto& c : cases) EXPECT_NEAR(c.got, c.want, 1e-6) << c.name;
}

TEST(Tween, EasyOutIsSymmetricAboutTheMiddle) {
    // Checks f(t) + f(1 - t) = 1, for example 0.1 + 0.9 at t = 0.25. Adding 0.05f repeatedly
    // collects rounding error, so the loop may not land exactly on 1, and the tolerance is wider
    // than in the table above.
    for (float t = 0; t <= 1.0f; t += 0.05f) EXPECT_NEAR(Tween::EasyOut(t) + Tween::EasyOut(1 - t), 1.0f, 1e-5) << t;
}

TEST(Tween, TimeIsClampedBeforeEveryCurve) {
    // The lambdas give overloads with different parameter lists one float(float) shape, with the
    // other arguments fixed. A failure prints the index into this list.
    std::vector<std::function<float(float)>> curves = {
        [](float t) { return Tween::EasyOut(t); },
        [](float t) { return Tween::Bezier_Linear(t); },
        [](float t) { return Tween::Bezier_Cubic(t); },
        [](float t) { return Tween::Bezier_Quadratic(t); },
        [](float t) { return Tween::Bezier_Quadratic(0.3f, 0.9f, t); },
        [](float t) { return Tween::Bezier_Cubic(1, 5, 9, t); },
        [](float t) { return Tween::InQuad(t, 0.5f); },
    };
    for (std::size_t i = 0; i < curves.size(); ++i) {
        // Out-of-range time must give the same value as the nearest end, whatever that value is
        // for the curve.
        EXPECT_FLOAT_EQ(curves[i](-3), curves[i](0)) << i;
        EXPECT_FLOAT_EQ(curves[i](7), curves[i](1)) << i;
    }
}

// isfinite rejects infinity and NaN alike, so both x/0 and 0/0 would be caught. No particular
// value is required here.
TEST(Tween, InQuadNeverDividesByZero) {
    // control 0 makes the denominator vanish at both ends.
    for (float t : {0.0f, 1.0f, 0.5f}) EXPECT_TRUE(std::isfinite(Tween::InQuad(t, 0))) << t;
}

TEST(Tween, VectorBezierWorksComponentByComponent) {
    // At t = 0.5 the four points weigh 1/8, 3/8, 3/8 and 1/8, so x is 3/8 + 1/8 = 0.5, matching
    // the scalar row in KnownValues. The y and z inputs are two and three times as large, which
    // gives 1.0 and 1.5.
    Vec3 v = Tween::Bezier_Quadratic(Vec3{0, 0, 0}, Vec3{1, 2, 3}, Vec3{0, 0, 0}, Vec3{1, 2, 3}, 0.5f);
    EXPECT_NEAR(v.x, 0.5f, 1e-6);
    EXPECT_NEAR(v.y, 1.0f, 1e-6);
    EXPECT_NEAR(v.z, 1.5f, 1e-6);
}

class TweenRoutine : public ::testing::Test {
protected:
    void SetUp() override {
        // Turns off the echo but not the recording: MissingReportCallbackIsAnError still finds its
        // line with log::contains.
        log::setEcho(false);
        world::reset();
        Time::reset();
        EngineOptions o;
        o.headless = true;
        o.fixedDt = 0.25;  // four frames a second
        app::init(o);  // no content folder: only the options matter here
        scenes::createScene("T");
        host = GameObject::create("Host")->addComponent<Transform>();
        app::step();  // routines started from now on see a frame time of 0.25 s
    }
    void TearDown() override { world::reset(); }
    Component* host = nullptr;
};

TEST_F(TweenRoutine, EaseReportsOneStepInAndEndsOnTheClampedEnd) {
    std::vector<float> seen;
    bool ended = false;
    auto h = host->startCoroutine(Tween::EasyOut(1, [&](float v) { seen.push_back(v); }, [&] { ended = true; }));
    // Twenty steps are 5 s of engine time for a 1 s routine, so a routine that hangs fails the
    // test instead of looping forever.
    for (int i = 0; i < 20 && !h.done(); ++i) app::step();
    ASSERT_TRUE(ended);
    // Time advances before the first report, so there is no value for t = 0. The step that reaches
    // the full second reports 1, and the closing report at the clamped end gives 1 again.
    std::vector<float> want = {Tween::EasyOut(0.25f), Tween::EasyOut(0.5f), Tween::EasyOut(0.75f), 1.0f, 1.0f};
    // Must be fatal, because the loop below indexes both vectors by the expected size.
    ASSERT_EQ(seen.size(), want.size());
    for (std::size_t i = 0; i < want.size(); ++i) EXPECT_NEAR(seen[i], want[i], 1e-5) << i;
}

TEST_F(TweenRoutine, EaseInRunsDownToZero) {
    std::vector<float> seen;
    auto h = host->startCoroutine(Tween::EasyIn(1, [&](float v) { seen.push_back(v); }));
    for (int i = 0; i < 20 && !h.done(); ++i) app::step();
    // EasyIn gives four reports where EasyOut gives five: the end value is not repeated.
    ASSERT_EQ(seen.size(), 4u);
    // One step of 0.25 s has already passed, so the first value is the curve at 1 - 0.25, which is
    // 0.9.
    EXPECT_NEAR(seen.front(), Tween::EasyOut(0.75f), 1e-5);
    EXPECT_NEAR(seen.back(), 0.0f, 1e-6);
}

TEST_F(TweenRoutine, BezierReportsTheStartAndNeverTheEnd) {
    std::vector<float> seen;
    bool ended = false;
    auto h = host->startCoroutine(Tween::Bezier_Linear(1, [&](float v) { seen.push_back(v); }, [&] { ended = true; }));
    for (int i = 0; i < 20 && !h.done(); ++i) app::step();
    ASSERT_TRUE(ended);
    // Here the report comes before the time step, so 0 is seen and 1 is not; a caller that needs
    // the end value has to set it in the end callback. Exact comparison works because multiples of
    // 0.25 have no rounding error in binary.
    EXPECT_EQ(seen, (std::vector<float>{0, 0.25f, 0.5f, 0.75f}));
}

TEST_F(TweenRoutine, MissingReportCallbackIsAnError) {
    // Drops earlier lines so that the error found below must come from this call.
    log::clear();
    auto h = host->startCoroutine(Tween::EasyOut(1, nullptr));
    // The routine is already finished when startCoroutine returns, with no app::step in between.
    EXPECT_TRUE(h.done());
    EXPECT_TRUE(log::contains("eventOnGoing", LogLevel::Error));
}

TEST(VectorExtensions, Helpers) {
    // The points are 0.5 apart (a 3-4-5 triangle), so a tolerance of 0.5 accepts them and 0.49
    // does not.
    EXPECT_TRUE(Extensions_Vector2::Approximate({0, 0}, {0.3f, 0.4f}, 0.5f));
    EXPECT_FALSE(Extensions_Vector2::Approximate({0, 0}, {0.3f, 0.4f}, 0.49f));
    // The angle is in degrees and turns counter-clockwise, taking +x to +y.
    Vec2 r = Extensions_Vector2::Rotate({1, 0}, 90);
    EXPECT_NEAR(r.x, 0, 1e-6);
    EXPECT_NEAR(r.y, 1, 1e-6);
    EXPECT_NEAR(Extensions_Vector2::LocalAngle({0, 2}), 90, 1e-4);
    EXPECT_NEAR(Extensions_Vector2::LocalAngleRad({-1, 0}), 3.14159265f, 1e-5);
    for (int i = 0; i < 50; ++i) {
        // The bounds may come in either order: x is given from 2 down to -2, y from -1 up to 1.
        // Equal bounds, as for z, must return exactly that value.
        Vec3 p = Extensions_Vector3::RandomRange({2, -1, 5}, {-2, 1, 5});
        EXPECT_GE(p.x, -2);
        EXPECT_LE(p.x, 2);
        EXPECT_GE(p.y, -1);
        EXPECT_LE(p.y, 1);
        EXPECT_EQ(p.z, 5);
    }
    EXPECT_EQ(Extensions_Vector3::xz({1, 2, 3}, 7, 9), (Vec3{7, 2, 9}));
    EXPECT_TRUE(Extensions_Float::NearlyEquals(1.0f, 1.05f, 0.1f));
    // 1.1f - 1.0f comes out slightly above 0.1f, so this is refused whether or not the limit
    // itself counts as equal.
    EXPECT_FALSE(Extensions_Float::NearlyEquals(1.0f, 1.1f, 0.1f));
}

}  // namespace
