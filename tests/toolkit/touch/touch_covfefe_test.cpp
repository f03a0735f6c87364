// Press feedback: the wobble curves, settling back, and restarting one kind of effect.
#include <gtest/gtest.h>

#include <cmath>

#include "support/fresh_state.h"
#include "support/loop_fixture.h"
#include "toolkit/touch/touch_covfefe.h"

using namespace engine;
using Moonfern::Tools::TouchCovfefe;

namespace {

class CovfefeTest : public LoopFixture {
protected:
    // The scale of 2 and the position of (1, 1) are chosen to differ from the usual 1 and 0. An
    // effect that settled on default values instead of the placement it found would then be
    // noticed.
    void SetUp() override {
        LoopFixture::SetUp();
        ww::test::FreshSingletons();
        scenes::createScene("T");
        go = GameObject::create("Button");
        go->transform()->localScale = {2, 2, 1};
        go->transform()->localPosition = {1, 1, 0};
        fx = go->addComponent<TouchCovfefe>();
    }
    // The three kinds of effect share one set of amplitudes, so a test varies just the kind and
    // the duration.
    TouchCovfefe::Data effect(TouchCovfefe::EMovement m, float time) {
        TouchCovfefe::Data d;
        d.movement = m;
        d.valueMax = {3, 3};
        d.valueMaxF = 30;
        d.time = time;
        d.movementQt = 1;
        return d;
    }
    GameObject* go = nullptr;
    TouchCovfefe* fx = nullptr;
};

TEST(CovfefeCurves, BounceAndFullControleAtKnownTimes) {
    EXPECT_FLOAT_EQ(TouchCovfefe::Bounce(0, 10, 0, 1), 10);  // starts at the target
    // At the end of the duration the wobble is 10 * 2.7^-5 * cos(10), about -0.06. The curve has
    // nearly died out at the start value 0 but does not land on it exactly.
    EXPECT_NEAR(TouchCovfefe::Bounce(0, 10, 1, 1), 10 * std::pow(2.7f, -5.0f) * std::cos(10.0f), 1e-4);
    EXPECT_FLOAT_EQ(TouchCovfefe::FullControle(1, 5, 0, 1), 1);
    // A quarter of the way through, the sine is at its top: 1 + 3 * sin(pi / 2) = 4. At the full
    // time it has gone through a whole cycle and is back at 1, hence the looser tolerance for the
    // float sine.
    EXPECT_NEAR(TouchCovfefe::FullControle(1, 5, 0.25f, 1), 1 + 3 * std::sin(0.5f * 3.14159265f), 1e-4);
    EXPECT_NEAR(TouchCovfefe::FullControle(1, 5, 1, 1), 1, 1e-5);
}

TEST_F(CovfefeTest, EachEffectSettlesBackOnTheInitialPlacement) {
    for (auto m : {TouchCovfefe::EMovement::scale, TouchCovfefe::EMovement::rotation, TouchCovfefe::EMovement::translation}) {
        SCOPED_TRACE(int(m));
        fx->StartCase(effect(m, 0.5f));
        frames(6);
        // One of the three parts of the placement is enough, because each pass of the loop runs a
        // single kind of effect.
        bool moved = !(go->transform()->localScale == Vec3{2, 2, 1}) || !(go->transform()->localPosition == Vec3{1, 1, 0}) ||
                     std::fabs(go->transform()->localEulerAngles().z) > 1e-3f;
        EXPECT_TRUE(moved);
        // Longer than the 0.5 s duration even without the 6 frames already run, so the effect has
        // ended before the placement is compared.
        seconds(0.6);
        EXPECT_EQ(go->transform()->localScale, (Vec3{2, 2, 1}));
        EXPECT_NEAR(go->transform()->localPosition.x, 1, 1e-5);
        // Folds the angle into one turn, so that a full 360 counts as 0.
        EXPECT_NEAR(std::fmod(go->transform()->localEulerAngles().z + 360, 360), 0, 1e-3);
    }
}

TEST_F(CovfefeTest, RestartingAScaleEffectLeavesARunningRotationAlone) {
    fx->StartCase(effect(TouchCovfefe::EMovement::rotation, 1.0f));
    fx->StartCase(effect(TouchCovfefe::EMovement::scale, 1.0f));
    seconds(0.3);
    fx->StartCase(effect(TouchCovfefe::EMovement::scale, 1.0f));  // from u = 0 again
    frames(1);
    // Just restarted: the scale is near its start (sin of a small angle), the rotation goes on.
    EXPECT_NEAR(go->transform()->localScale.x, 2, 0.3);  // the old one would be near 2.67 by now
    EXPECT_NE(go->transform()->localEulerAngles().z, 0);
    // Together with the 0.3 s before the restart this passes 1.05 s, more than the first scale
    // effect's whole second but just 0.75 s into the second one. A scale that is still off 2
    // therefore comes from the restart.
    seconds(0.75);
    EXPECT_NEAR(go->transform()->localScale.x, 2, 0.6);  // still wobbling: the restart gave it a full second
    EXPECT_NE(go->transform()->localScale.x, 2.0f);
}

TEST_F(CovfefeTest, ZeroDurationSettlesAtOnce) {
    // Progress taken as elapsed time over duration would divide by zero here. The scale must come
    // back as the initial value and not as NaN or infinity.
    fx->StartCase(effect(TouchCovfefe::EMovement::scale, 0));
    frames(2);
    EXPECT_EQ(go->transform()->localScale, (Vec3{2, 2, 1}));
    EXPECT_TRUE(std::isfinite(go->transform()->localScale.x));
}

}  // namespace
