// Tap interactions: the bounce and wobble figures, touch objects and picture switches under
// their win conditions, shakes, the touch marker, vibration and the 2D-collider raycaster.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/anim/animation_event.h"
#include "engine/content.h"
#include "engine/gameobject.h"
#include "engine/input/input.h"
#include "engine/log.h"
#include "engine/physics/collider2d.h"
#include "engine/render/camera.h"
#include "engine/render/renderer.h"
#include "engine/scene.h"
#include "engine/time.h"
#include "engine/ui/event_system.h"
#include "services/random.h"
#include "story/constant_click.h"
#include "story/custom_raycaster.h"
#include "story/rotate.h"
#include "story/shake.h"
#include "story/squash.h"
#include "story/touch_script.h"
#include "story/vibrate.h"
#include "story/win_script.h"
#include "support/loop_fixture.h"

using namespace engine;

namespace {

constexpr float kEps = 1e-4f;
constexpr float kPi = 3.14159265358979f;

// Sets the frame time for the pure figures and puts it back.
struct FrameTime {
    // The member initialiser runs before the constructor body, so saved already holds the old
    // value when deltaTime is overwritten. The destructor restores it even when a fatal assertion
    // returns from the test early.
    explicit FrameTime(float dt) : saved(Time::deltaTime) { Time::deltaTime = dt; }
    ~FrameTime() { Time::deltaTime = saved; }
    float saved;
};

// Compares component by component with kEps rather than for equality, since the expected figures
// are computed separately in float. The text in what names the table row that failed, and the
// non-fatal checks let the remaining rows run.
void expectNear(Vec3 got, Vec3 want, const std::string& what) {
    EXPECT_NEAR(got.x, want.x, kEps) << what;
    EXPECT_NEAR(got.y, want.y, kEps) << what;
    EXPECT_NEAR(got.z, want.z, kEps) << what;
}

// ------------------------------------------------------------------ figures

TEST(SquashFigures, OneStepOfTheBounce) {
    FrameTime ft(0.02f);
    // The decay is exp(-time / 2) with the default settings, about 0.8825 at a quarter of a
    // second.
    const float decayAtQuarter = std::exp(-0.25f / 2);
    struct Case {
        const char* name;
        std::vector<bool> axis;
        Vec3 rest;
        Vec2 variation;
        float time;
        Vec3 want;
    };
    // At time 0 the moving axis stands at rest + (rest - variation): 1 + (1 - 0.8) = 1.2. With
    // both axes on, the height follows from the width so that x * y keeps the area of the rest:
    // for rest (2, 3) and variation 1.6 the width is 2.4 and the height 6 / 2.4 = 2.5. The
    // quarter-second row gives 1 - 0.2 * 0.8825, about 0.823. In the zero-width row 1 + (1 - 2) =
    // 0 would otherwise be the divisor for the height.
    const std::vector<Case> cases{
        {"both axes keep the area", {true, true}, {1, 1, 1}, {0.8f, 0.8f}, 0, {1.2f, 1 / 1.2f, 1}},
        {"x only", {true, false}, {1, 1, 1}, {0.8f, 0.8f}, 0, {1.2f, 1, 1}},
        {"y only", {false, true}, {1, 1, 1}, {0.8f, 0.8f}, 0, {1, 1.2f, 1}},
        {"neither axis", {false, false}, {1, 1, 1}, {0.8f, 0.8f}, 0, {0, 0, 0}},
        {"missing axis entries count as off", {}, {1, 1, 1}, {0.8f, 0.8f}, 0, {0, 0, 0}},
        {"scaled rest, z untouched", {true, true}, {2, 3, 5}, {1.6f, 0.8f}, 0, {2.4f, 6 / 2.4f, 5}},
        // cos(4 pi 0.25) = -1: the other side of the rest, decayed.
        {"quarter second, x only", {true, false}, {1, 1, 1}, {0.8f, 0.8f}, 0.25f, {1 - 0.2f * decayAtQuarter, 1, 1}},
        {"a finished bounce starts again", {true, true}, {1, 1, 1}, {0.8f, 0.8f}, 4, {1.2f, 1 / 1.2f, 1}},
        // Width through zero: the height stays at rest rather than going infinite.
        {"zero width", {true, true}, {1, 1, 1}, {2, 0.8f}, 0, {0, 1, 1}},
    };
    for (const auto& c : cases) {
        SquashData d;
        d.axis = c.axis;
        d.initScale = c.rest;
        d.variation = c.variation;
        d.time = c.time;
        const Vec3 got = Squash::GetSquash(d);
        expectNear(got, c.want, c.name);
        EXPECT_EQ(d.currentState, got) << c.name;
        // Here frequency acts as the length of a bounce: a time at or past it is put back to 0
        // before the figure is taken, and the frame time is added afterwards. So 0.25 ends at
        // 0.27, while the finished bounce at 4 ends at 0.02 and not at 4.02.
        const float startedAt = c.time >= d.frequency ? 0 : c.time;
        EXPECT_NEAR(d.time, startedAt + 0.02f, 1e-6f) << c.name;
    }
}

// With bounciness 0, dividing the time by it would give 0 / 0 on the first step and a division by
// zero on later ones. The three passes cover both cases, as the time is 0 only for the first.
TEST(SquashFigures, NoDecayTimeGivesTheRestNotNaN) {
    FrameTime ft(0.02f);
    SquashData d;
    d.bounciness = 0;
    for (int i = 0; i < 3; ++i) {
        const Vec3 s = Squash::GetSquash(d);
        EXPECT_FALSE(std::isnan(s.x) || std::isnan(s.y));
        expectNear(s, {1, 1, 1}, "no bounce");
    }
}

// The expected angle is rest + amplitude * sin(4 * pi * t) * exp(-t / 2), with an amplitude of 180
// by default. Each call uses the time as it stands and then advances it by 0.125, so the second
// call is the one that sees the peak: 10 + 180 * 0.939, about 179.1.
TEST(RotateFigures, DecayingSwingFlipsSidesEachPeriod) {
    FrameTime ft(0.125f);
    RotateData d;
    d.initScale = {0, 0, 10};
    // time 0: sin 0.
    expectNear(Rotate::GetRotate(d), {0, 0, 10}, "start");
    // time 0.125: sin(pi/2) = 1, decayed by exp(-0.0625).
    expectNear(Rotate::GetRotate(d), {0, 0, 10 + 180 * std::exp(-0.0625f)}, "first peak");
    EXPECT_NEAR(d.time, 0.25f, 1e-6f);
    EXPECT_EQ(d.currentState.z, 10 + 180 * std::exp(-0.0625f));

    // At the end of the period the swing starts again on the other side.
    d.time = 4;
    expectNear(Rotate::GetRotate(d), {0, 0, 10}, "restart");
    EXPECT_EQ(d.amplitude, -180);
    expectNear(Rotate::GetRotate(d), {0, 0, 10 - 180 * std::exp(-0.0625f)}, "other side");

    // Without switchAxes it starts again on the same side.
    RotateData same;
    // A time of 4.5 is past the period of 4, so this call restarts the swing. The amplitude keeps
    // its sign because switchAxes is off.
    same.switchAxes = false;
    same.time = 4.5f;
    Rotate::GetRotate(same);
    EXPECT_EQ(same.amplitude, 180);
    // Resting angles on the other axes are kept.
    RotateData tilted;
    tilted.initScale = {5, 6, 0};
    tilted.time = 0.125f;
    expectNear(Rotate::GetRotate(tilted), {5, 6, 180 * std::exp(-0.0625f)}, "other axes");
    // frequency × pi: at 1/16 s with frequency 4 the sine is at 45 degrees.
    RotateData eighth;
    // The sine is 0.707 and the decay exp(-0.0625 / 2) is 0.969, so the angle comes to about 123.4
    // degrees.
    eighth.time = 0.0625f;
    expectNear(Rotate::GetRotate(eighth), {0, 0, 180 * std::sin(kPi / 4) * std::exp(-0.03125f)}, "eighth");
}

// ------------------------------------------------------------------ in the frame loop

// Counts how often its object is shown.
class ShowCounter : public Component {
    WW_TYPE(ShowCounter)
public:
    bool wantsUpdate() const override { return false; }
    // Counting in onEnable records each showing, even one undone within the same call, which a
    // look at activeSelf afterwards would miss. On an object that is already inactive when the
    // component is added, the count starts at 0.
    void onEnable() override { ++shown; }
    int shown = 0;
};

}  // namespace

WW_REGISTER(ShowCounter, "Tests.Story.Gesture.ShowCounter", Component)

namespace {

class TouchGestureTest : public LoopFixture {
protected:
    void SetUp() override {
        LoopFixture::SetUp();
        scenes::createScene("Story");
        openScreen();
        auto* cam = GameObject::create("Main Camera");
        // The marker test depends on this depth: it expects the marker at -10 + 1 = -9.
        cam->transform()->localPosition = {0, 0, -10};
        cam->addComponent<Camera>()->orthographicSize = 4;  // 100 px per unit on 1280x800
        act = GameObject::create("Act");
    }

    // A touch object set up by `setup` before it goes live, as content would be.
    template <class T = TouchScript, class F>
    T* touchObject(const std::string& name, F&& setup) {
        auto* go = GameObject::create(name);
        // The object is inactive while the component is added and configured, so the code that
        // runs on going live sees the final fields. Adding the component to an active object would
        // let it read its resting scale, angles and pictures too early.
        go->setActive(false);
        auto* t = go->addComponent<T>();
        setup(*t);
        go->setActive(true);
        return t;
    }
    template <class T = TouchScript>
    T* touchObject(const std::string& name) {
        return touchObject<T>(name, [](T&) {});
    }

    // Puts the given items under one win condition with act as its target. The script is filled
    // while its object is inactive, so it goes live with the complete list. Tests that check win
    // or currentCounter build their condition before the first touch.
    WinScript* condition(const std::vector<Interractable*>& items) {
        auto* go = GameObject::create("Win");
        go->setActive(false);
        auto* w = go->addComponent<WinScript>();
        for (auto* t : items) w->triggers.push_back({t, nullptr});
        w->target = act;
        go->setActive(true);
        return w;
    }

    // A switch with `n` pictures, as children of its object.
    TouchSwitch* switchWith(const std::string& name, int n) {
        // The pictures are created inside the setup callback, before the switch goes live, because
        // it picks its starting picture at that moment. Added any later, they would leave it
        // starting with an empty list.
        return touchObject<TouchSwitch>(name, [&](TouchSwitch& s) {
            for (int i = 0; i < n; ++i)
                s.states.emplace_back(GameObject::create(name + " picture " + std::to_string(i), s.gameObject()));
        });
    }
    // Returns the indexes of all pictures switched on, not just the first, so a comparison with a
    // single index also proves that the others are hidden.
    static std::vector<int> shownPictures(const TouchSwitch* s) {
        std::vector<int> out;
        for (std::size_t i = 0; i < s->states.size(); ++i)
            if (s->states[i]->activeSelf()) out.push_back(static_cast<int>(i));
        return out;
    }

    // Calls the handler directly with a default event, so these tests need no event system,
    // raycaster or collider. The path from a real input event is covered by
    // TapThroughTheRaycasterReachesTheTouchObject.
    void touch(TouchScript* t) {
        ui::PointerEventData e;
        t->OnPointerDown(e);
    }

    // Input script events at window pixels from the top-left, `t` seconds from now.
    void play(const std::vector<std::pair<double, nlohmann::json>>& list) {
        nlohmann::json events = nlohmann::json::array();
        // The binding copies each pair, so adding the time to e leaves the caller's list alone.
        // The script holds times on the game clock, hence the current time is added to the offset.
        for (auto [t, e] : list) {
            e["t"] = Time::time + t;
            events.push_back(e);
        }
        auto file = dataDir_ / "input.json";
        // The temporary stream is destroyed at the end of this statement, which flushes and closes
        // the file before loadScript opens it.
        std::ofstream(file) << events.dump();
        ASSERT_TRUE(input::loadScript(file));
    }

    // Counts the whole log, so a test has to clear it first if earlier lines should not be
    // included.
    int vibrations() const {
        int n = 0;
        for (auto& l : log::lines())
            if (l.text == "Vibrate") ++n;
        return n;
    }

    GameObject* act = nullptr;
};

// Window pixels from the top-left of the screen centre, world (0, 0).
constexpr int CX = 640, CY = 400;

TEST_F(TouchGestureTest, ScaleIsHeldAtRestWithoutSquashing) {
    auto* t = touchObject("Pinned", [](TouchScript& s) { s.transform()->localScale = {2, 3, 1}; });
    frames(2);
    // Stands in for something else changing the scale. Neither bounce is switched on here, yet one
    // frame must bring back the scale the object had when it went live, and both bounce clocks
    // must stay at 0.
    t->transform()->localScale = {5, 5, 5};
    touch(t);
    frames(1);
    EXPECT_EQ(t->transform()->localScale, (Vec3{2, 3, 1}));
    EXPECT_EQ(t->data.time, 0);
    EXPECT_EQ(t->sd.time, 0);
}

TEST_F(TouchGestureTest, OnceBounceScalesVariationByRestAndEndsAtRest) {
    auto* t = touchObject("Bouncy", [](TouchScript& s) {
        s.transform()->localScale = {2, 2, 1};
        s.squashOnce = true;
        s.sd.frequency = 0.5f;
    });
    frames(1);
    // The default variation is a fraction of the rest, turned into a scale when the object goes
    // live: 0.8 * 2 = 1.6. The end of this test checks that a second activation does not give 0.8
    // * 1.6 = 1.28.
    EXPECT_EQ(t->sd.variation, (Vec2{1.6f, 1.6f}));
    EXPECT_EQ(t->data.variation, (Vec2{1.6f, 1.6f}));
    touch(t);
    EXPECT_TRUE(t->so);
    frames(1);
    // First step of the bounce: 2 + (2 - 1.6), the area kept.
    expectNear(t->transform()->localScale, {2.4f, 4 / 2.4f, 1}, "bounce start");
    // Longer than the 0.5 s bounce set above, so it has ended by now. The scale must then equal
    // the rest exactly, not merely have decayed close to it.
    seconds(0.6);
    EXPECT_FALSE(t->so);
    EXPECT_EQ(t->transform()->localScale, (Vec3{2, 2, 1}));

    // Hidden and shown again, the fractions are applied to the rest once more, not compounded.
    t->gameObject()->setActive(false);
    t->gameObject()->setActive(true);
    frames(1);
    EXPECT_EQ(t->sd.variation, (Vec2{1.6f, 1.6f}));
}

TEST_F(TouchGestureTest, HiddenMidBounceComesBackAtRest) {
    auto* t = touchObject("Bouncy", [](TouchScript& s) {
        s.transform()->localScale = {2, 2, 1};
        s.transform()->setLocalEulerAngles({0, 0, 30});
        s.squashOnce = true;
        s.rotateOnce = true;
    });
    frames(1);
    touch(t);
    frames(5);
    // Makes sure the object really is in mid-bounce. If it were at rest here, the checks after
    // hiding would pass without proving anything.
    ASSERT_NE(t->transform()->localScale, (Vec3{2, 2, 1}));
    t->gameObject()->setActive(false);
    // No frame has run since setActive(false), so the rest must be restored by the hiding itself.
    // The two frames after showing it again then prove that the old bounce does not carry on.
    EXPECT_EQ(t->transform()->localScale, (Vec3{2, 2, 1}));
    EXPECT_NEAR(t->transform()->localEulerAngles().z, 30, 1e-3f);
    t->gameObject()->setActive(true);
    frames(2);
    EXPECT_EQ(t->transform()->localScale, (Vec3{2, 2, 1}));
    EXPECT_NEAR(t->transform()->localEulerAngles().z, 30, 1e-3f);
    EXPECT_FALSE(t->so);
    EXPECT_FALSE(t->ro);

    // Only switched off (as a win does), the bounce goes on to its end.
    touch(t);
    frames(2);
    // Disabling the component is not the same as hiding its object: here the scale keeps moving
    // and is not reset. A win disables the touch object during its own tap, and the bounce of that
    // tap should still be seen.
    t->setEnabled(false);
    frames(2);
    EXPECT_TRUE(t->so);
    EXPECT_NE(t->transform()->localScale, (Vec3{2, 2, 1}));
}

TEST_F(TouchGestureTest, OnceBounceOnAnotherTransformAndContinuousBounce) {
    GameObject* other = GameObject::create("Other");
    other->transform()->localScale = {1, 1, 1};
    auto* t = touchObject("Bouncy", [&](TouchScript& s) {
        s.squashing = true;
        s.squashOnce = true;
        s.st = other->transform();
        // With only the y axis on, the expected scale is (1, 1.2, 1), which also tells this bounce
        // from the continuous one on the object's own transform.
        s.sd.axis = {false, true};
    });
    frames(1);
    // The continuous bounce moves the own scale, which starts at the top of the swing.
    EXPECT_NE(t->transform()->localScale, (Vec3{1, 1, 1}));
    touch(t);
    frames(1);
    expectNear(other->transform()->localScale, {1, 1.2f, 1}, "once on the other transform");
}

TEST_F(TouchGestureTest, OnceWobbleTurnsAndComesBackFlipped) {
    auto* t = touchObject("Wobbly", [](TouchScript& s) {
        s.rotateOnce = true;
        s.rd.frequency = 0.5f;
        s.transform()->setLocalEulerAngles({0, 0, 30});
    });
    frames(1);
    EXPECT_NEAR(t->rd.initScale.z, 30, 1e-3f);
    touch(t);
    frames(6);
    // Six frames are about 0.1 s, and with a frequency of 0.5 the swing is then near 180 * sin(0.5
    // * pi * 0.1), about 28 degrees before decay. That is far beyond the 1 degree asked for below.
    const float during = t->transform()->localEulerAngles().z;
    EXPECT_GT(std::fabs(during - 30), 1);
    // A touch during the wobble restarts it from the resting angle.
    touch(t);
    EXPECT_NEAR(t->transform()->localEulerAngles().z, 30, 1e-3f);
    EXPECT_EQ(t->rd.amplitude, -180);
    EXPECT_EQ(t->rd.time, 0);
    // Long enough for the restarted 0.5 s wobble to finish. The amplitude flips on each restart
    // and again at the end, so it goes from 180 to -180 with the second touch and back to 180
    // here.
    seconds(0.6);
    EXPECT_FALSE(t->ro);
    EXPECT_NEAR(t->transform()->localEulerAngles().z, 30, 1e-3f);
    EXPECT_EQ(t->rd.amplitude, 180);
}

TEST_F(TouchGestureTest, TouchPlaysFailThenWinsAndIsNotCountedAgain) {
    GameObject* flag = GameObject::create("Flag");
    flag->setActive(false);
    // Added while the flag is inactive, so the counter is still 0 when the first touch comes.
    auto* shown = flag->addComponent<ShowCounter>();
    auto* t = touchObject("Tap", [&](TouchScript& s) {
        s.touchFail.push_back({});
        s.touchFail.back().item = flag;
        s.touchFail.back().trigger = "Enable";
        s.touchWin.push_back({});
        s.touchWin.back().item = flag;
        s.touchWin.back().trigger = "Disable";
    });
    // A second item keeps the condition open after the first win, so the repeated touch further
    // down has a live counter it could wrongly raise.
    auto* other = touchObject("Other");
    auto* w = condition({t, other});
    frames(1);

    // An object that is not interactable must neither win nor play its touchFail reaction, which
    // would have shown the flag.
    t->interractable = false;
    touch(t);
    EXPECT_FALSE(t->win);
    EXPECT_EQ(shown->shown, 0);

    t->interractable = true;
    touch(t);
    EXPECT_TRUE(t->win);
    EXPECT_FALSE(t->enabled());
    // Shown by the touch reaction, then hidden by the win reaction that follows it.
    EXPECT_EQ(shown->shown, 1);
    EXPECT_FALSE(flag->activeSelf());
    // The object has already won and is disabled, so this touch must leave the counter at 1.
    // Otherwise one object tapped twice would complete a condition meant for two.
    touch(t);
    EXPECT_EQ(w->currentCounter, 1);
    touch(other);
    EXPECT_EQ(w->currentCounter, 2);
    EXPECT_FALSE(w->enabled());
}

TEST_F(TouchGestureTest, SwitchStartsOffTheWinningPicture) {
    std::set<int> starts;
    for (std::uint64_t seed = 1; seed <= 40; ++seed) {
        // The starting picture is drawn from the shared generator. Seeding it before each switch
        // makes the draw independent of the tests that ran before, and the fixed seeds keep the
        // result repeatable.
        Moonfern::Tools::Random::Shared().Seed(seed);
        auto* s = switchWith("S" + std::to_string(seed), 3);
        starts.insert(s->actualState);
        EXPECT_EQ(shownPictures(s), std::vector<int>{s->actualState});
    }
    // Picture 0 is the winning one and must not come up as a start, while 1 and 2 must both occur
    // among the 40 seeds.
    EXPECT_EQ(starts, (std::set<int>{1, 2}));
    Moonfern::Tools::Random::Shared().Seed(7);
    const int first = switchWith("A", 3)->actualState;
    Moonfern::Tools::Random::Shared().Seed(7);
    EXPECT_EQ(switchWith("B", 3)->actualState, first);
}

TEST_F(TouchGestureTest, SwitchCyclesToTheWinningPictureAndReports) {
    GameObject* flag = GameObject::create("Flag");
    flag->setActive(false);
    auto* s = switchWith("S", 3);
    s->touchFail.push_back({});
    s->touchFail.back().item = flag;
    s->touchFail.back().trigger = "Enable";
    auto* w = condition({s});
    frames(1);

    // The start is random, either 1 or 2, so the test forces it to 1. The index and the visible
    // picture have to be set together, as the switch keeps them in step only through its own
    // changes.
    s->actualState = 1;
    for (int i = 0; i < 3; ++i) s->states[static_cast<std::size_t>(i)]->setActive(i == 1);
    touch(s);
    EXPECT_EQ(s->actualState, 2);
    EXPECT_EQ(shownPictures(s), std::vector<int>{2});
    EXPECT_FALSE(s->IsReady());
    EXPECT_TRUE(flag->activeSelf());
    EXPECT_FALSE(s->win);

    // Hidden again so that the check after the next touch can tell whether touchFail played. The
    // winning touch goes from 2 round to 0 and must not play it.
    flag->setActive(false);
    touch(s);
    EXPECT_EQ(s->actualState, 0);
    EXPECT_EQ(shownPictures(s), std::vector<int>{0});
    EXPECT_TRUE(s->IsReady());
    EXPECT_FALSE(flag->activeSelf());
    EXPECT_TRUE(s->win);
    EXPECT_EQ(w->currentCounter, 1);
}

TEST_F(TouchGestureTest, SwitchesOfOneConditionMustBeOnTheirWinningPictureTogether) {
    auto* a = switchWith("A", 2);
    auto* b = switchWith("B", 2);
    auto* w = condition({a, b});
    frames(1);
    // With two pictures and 0 ruled out, 1 is the only possible start. The touches below rely on
    // it: each one flips a switch between 1 and 0.
    ASSERT_EQ(a->actualState, 1);
    ASSERT_EQ(b->actualState, 1);

    touch(a);  // A on its winning picture, B not: nothing is won
    EXPECT_TRUE(a->IsReady());
    EXPECT_FALSE(a->win);
    touch(a);  // A leaves it again
    EXPECT_FALSE(a->IsReady());
    touch(b);  // B on it, A not
    EXPECT_FALSE(b->win);
    EXPECT_FALSE(a->win);
    touch(a);  // both at once: both won
    EXPECT_TRUE(a->win);
    EXPECT_TRUE(b->win);
    // Both switches are counted by the one touch that completed the set. None of the earlier
    // touches raised the counter, although each switch had been on its winning picture before.
    EXPECT_EQ(w->currentCounter, 2);
}

TEST_F(TouchGestureTest, SwitchWithOnePictureWinsOnTheFirstTouch) {
    auto* s = switchWith("S", 1);
    condition({s});
    frames(1);
    // With a single picture the start cannot avoid the winning index, so IsReady must stay false
    // until a touch. The touch then steps from 0 round to 0 and wins.
    EXPECT_EQ(s->actualState, 0);
    EXPECT_FALSE(s->IsReady());
    touch(s);
    EXPECT_EQ(s->actualState, 0);
    EXPECT_EQ(shownPictures(s), std::vector<int>{0});
    EXPECT_TRUE(s->win);
}

TEST_F(TouchGestureTest, SwitchWithoutPicturesLogsAndIgnoresTouches) {
    auto* s = touchObject<TouchSwitch>("Empty", [](TouchSwitch& t) {
        t.squashOnce = true;
        t.transform()->localScale = {1, 1, 1};
    });
    auto* w = condition({s});
    // The error is already logged when the object goes live, before any frame has run.
    EXPECT_TRUE(log::contains("At least one sprite is needed !", LogLevel::Error));
    frames(1);
    touch(s);
    frames(1);
    // squashOnce is on, so an accepted touch would have started a bounce. Nothing may move, win or
    // count when there is no picture to switch to.
    EXPECT_FALSE(s->so);
    EXPECT_FALSE(s->win);
    EXPECT_EQ(w->currentCounter, 0);
    EXPECT_EQ(s->transform()->localScale, (Vec3{1, 1, 1}));
}

TEST_F(TouchGestureTest, TapThroughTheRaycasterReachesTheTouchObject) {
    GameObject::create("Events")->addComponent<ui::EventSystem>();
    GameObject::create("Raycaster")->addComponent<CustomRaycaster>();
    // Unlike the tests that call touch(), this one needs a collider, because the tap is matched to
    // an object by its position. The tap at the screen centre is world (0, 0), and Away stands 3
    // units or 300 px to the right.
    auto* t = touchObject("Tap", [](TouchScript& s) { s.gameObject()->addComponent<BoxCollider2D>(); });
    auto* away = touchObject("Away", [](TouchScript& s) {
        s.transform()->localPosition = {3, 0, 0};
        s.gameObject()->addComponent<BoxCollider2D>();
    });
    condition({t, away});
    frames(1);
    play({{0.02, {{"down", true}, {"x", CX}, {"y", CY}, {"finger", 0}}},
          {0.06, {{"up", true}, {"x", CX}, {"y", CY}, {"finger", 0}}}});
    // Runs past both events, the press at 0.02 s and the release at 0.06 s.
    seconds(0.1);
    EXPECT_TRUE(t->win);
    EXPECT_FALSE(away->win);
}

TEST_F(TouchGestureTest, RaycasterFindsTheCollidersUnderThePoint) {
    auto box = [](const char* name, Vec3 at) {
        auto* go = GameObject::create(name);
        go->transform()->localPosition = at;
        go->addComponent<BoxCollider2D>();
        return go;
    };
    GameObject* front = box("Front", {0, 0, 0});
    // Offset a little and set deeper, but its box still covers the world origin. It has to be hit
    // as well, since 2D colliders are tested in x and y regardless of z.
    GameObject* back = box("Back", {0.3f, 0.2f, 2});
    box("Aside", {3, 0, 0});
    auto* rc = GameObject::create("Raycaster")->addComponent<CustomRaycaster>();
    frames(1);

    ui::PointerEventData e;
    e.position = {640, 400};
    std::vector<ui::RaycastResult> hits{ui::RaycastResult{}};  // appended, not replaced
    rc->Raycast(e, hits);
    ASSERT_EQ(hits.size(), 3u);
    // Compared as a set, so the test does not fix which of the two overlapping boxes is reported
    // first.
    std::set<GameObject*> found{hits[1].object, hits[2].object};
    EXPECT_EQ(found, (std::set<GameObject*>{front, back}));
    for (int i = 1; i <= 2; ++i) {
        const auto& h = hits[static_cast<std::size_t>(i)];
        EXPECT_EQ(h.module, rc);
        // The index counts this raycaster's own hits from 0 and ignores the entry already in the
        // list, so it is one less than the position there.
        EXPECT_EQ(h.index, i - 1);
        EXPECT_EQ(h.screenPosition, (Vec2{640, 400}));
        EXPECT_EQ(h.sortingLayer, 0);
        EXPECT_EQ(h.sortingOrder, 0);
        EXPECT_EQ(h.worldPosition, (Vec3{0, 0, 0}));
    }
    EXPECT_EQ(rc->eventCamera(), Camera::main());

    // One unit right of the centre is 100 px: only the box standing there.
    std::vector<ui::RaycastResult> aside;
    rc->raycast({940, 400}, aside);
    // 940 is 300 px right of the centre, which is x = 3 where Aside stands. The next point, 300 px
    // below the centre, is y = -3 and clear of all three boxes.
    ASSERT_EQ(aside.size(), 1u);
    EXPECT_EQ(aside[0].object->name(), "Aside");
    std::vector<ui::RaycastResult> none;
    rc->raycast({640, 700}, none);
    EXPECT_TRUE(none.empty());
}

TEST(ShakeFigures, DurationIsWholeHalfOscillations) {
    struct Case {
        float time;
        int frequency;
        float want;
    };
    // Half an oscillation lasts 1 / (2 * frequency), 0.25 s at frequency 2. The duration is the
    // next multiple of it above the given time: 0.9 holds 3 whole halves and becomes 4 * 0.25 =
    // 1.0. A time that is already a multiple gets one more, so 1 becomes 1.25 and 0 becomes 0.25.
    // A negative time counts as 0, and a frequency of 0 or less gives no duration at all.
    const std::vector<Case> cases{
        {1, 2, 1.25f}, {0.9f, 2, 1.0f}, {0.3f, 2, 0.5f}, {0, 2, 0.25f}, {0.1f, 1, 0.5f},
        // Not a pattern that can shake, or a time below zero.
        {1, 0, 0}, {1, -3, 0}, {-0.25f, 2, 0.25f},
    };
    for (const auto& c : cases) {
        ShakeData d;
        d.time = c.time;
        d.frequency = c.frequency;
        EXPECT_NEAR(ShakeMain::Duration(d), c.want, 1e-5f) << c.time << " s at " << c.frequency;
    }
}

class ShakeTest : public TouchGestureTest {
protected:
    ShakeMain* shaker(const std::vector<ShakeData>& patterns) {
        auto* go = GameObject::create("Shaker");
        // This is the resting position that shakeLength and the tests compare with, so they have
        // to change together. Its three different values show up a mixed-up axis.
        go->transform()->localPosition = {1, 2, 3};
        auto* s = go->addComponent<ShakeMain>();
        s->datas = patterns;
        return s;
    }
    static ShakeData pattern(float time, int frequency, float x = 1, float y = 0) {
        ShakeData d;
        d.time = time;
        d.frequency = frequency;
        d.x = x;
        d.y = y;
        return d;
    }
    // Seconds from `start` until the shake is over, stepping the loop.
    double shakeLength(ShakeMain* s, double start) {
        // Noted on each step, so that a shake which merely waits out its time without leaving the
        // rest position fails as well.
        bool moved = false;
        until([&] {
            if (s->transform()->localPosition != Vec3{1, 2, 3}) moved = true;
            return !s->started;
        });
        EXPECT_TRUE(moved);
        return Time::time - start;
    }
};

TEST_F(ShakeTest, ShakesAlongItsPatternForTheRoundedTimeThenRests) {
    auto* s = shaker({pattern(1, 2, 0.5f, 0)});
    frames(1);
    const double t0 = Time::time;
    s->Shake(0);
    EXPECT_TRUE(s->started);
    // Eight frames are about 0.13 s, near the middle of the first 0.25 s half oscillation, so x
    // should be clearly off its rest. The pattern has no y part, hence y and z must match exactly.
    frames(8);
    const Vec3 p = s->transform()->localPosition;
    EXPECT_NE(p.x, 1);
    EXPECT_EQ(p.y, 2);
    EXPECT_EQ(p.z, 3);
    EXPECT_LE(std::fabs(p.x - 1), 0.5f);
    // The end can only be noticed on a frame, so the length may be off by up to one and a half
    // frames, 0.025 s. The time is measured from before Shake and includes the eight frames above.
    EXPECT_NEAR(shakeLength(s, t0), 1.25, 1.5 / 60);
    EXPECT_EQ(s->transform()->localPosition, (Vec3{1, 2, 3}));

    // time 0.9 rounds to 1.0 s.
    s->datas[0].time = 0.9f;
    const double t1 = Time::time;
    s->Shake(0);
    EXPECT_NEAR(shakeLength(s, t1), 1.0, 1.5 / 60);
}

TEST_F(ShakeTest, ShakeSwitchesPatternMidwayAndIgnoresBadIndexes) {
    auto* s = shaker({pattern(1, 2), pattern(0.3f, 2)});
    frames(1);
    s->Shake(5);
    s->Shake(-1);
    EXPECT_FALSE(s->started);
    s->Shake(0);
    // The first shake lasts 1.25 s and is still running here. The new pattern must start its own
    // clock: a time of 0.3 rounds up to 0.5 s, counted from t1 and not from the first call.
    seconds(0.5);
    const double t1 = Time::time;
    s->Shake(1);  // 0.5 s more from here
    EXPECT_EQ(s->currentShake, 1);
    EXPECT_NEAR(shakeLength(s, t1), 0.5, 1.5 / 60);
}

TEST_F(ShakeTest, PatternWithoutFrequencyDoesNothing) {
    auto* s = shaker({pattern(1, 0)});
    frames(1);
    s->Shake(0);
    EXPECT_FALSE(s->started);
    EXPECT_EQ(s->transform()->localPosition, (Vec3{1, 2, 3}));
    EXPECT_TRUE(log::contains("no oscillations", LogLevel::Error));
}

TEST_F(ShakeTest, HidingMidShakeRestsItAndAllowsTheNextShake) {
    auto* s = shaker({pattern(1, 2)});
    frames(1);
    s->Shake(0);
    frames(5);
    s->gameObject()->setActive(false);
    EXPECT_FALSE(s->started);
    EXPECT_EQ(s->transform()->localPosition, (Vec3{1, 2, 3}));
    s->gameObject()->setActive(true);
    // Timed from the new call, the shake must last its full 1.25 s. Anything left over from the
    // interrupted one would shorten it.
    const double t1 = Time::time;
    s->Shake(0);
    EXPECT_NEAR(shakeLength(s, t1), 1.25, 1.5 / 60);
}

TEST_F(ShakeTest, ActivationForwardsAndComplainsWithoutController) {
    auto* s = shaker({pattern(1, 2)});
    auto* lone = GameObject::create("Lone")->addComponent<ShakeActivation>();
    auto* linked = GameObject::create("Linked")->addComponent<ShakeActivation>();
    linked->shakeController = s;
    frames(1);
    EXPECT_TRUE(log::contains("No main shaker !", LogLevel::Error));
    // Has no controller to forward to, so the call must simply return. The linked one is then
    // reached by method name, as an animation event would do it, with intParameter as the pattern
    // index.
    lone->Shake(0);
    AnimationEventArg arg;
    arg.intParameter = 0;
    EXPECT_TRUE(animation_events::send(*linked->gameObject(), "Shake", arg));
    EXPECT_TRUE(s->started);
}

TEST_F(TouchGestureTest, SquashStopsWhereItIsAndResumes) {
    auto* go = GameObject::create("Squashy");
    auto* sq = go->addComponent<Squash>();
    frames(1);
    expectNear(go->transform()->localScale, {1.2f, 1 / 1.2f, 1}, "bounce start");
    frames(10);
    ASSERT_TRUE(animation_events::send(*go, "Stop", {}));
    frames(1);
    // Taken one frame after the stop and compared after five more: a stopped squash freezes at its
    // current scale and does not return to rest. Its clock does go back to 0, which is why Resume
    // begins with the full 1.2 again.
    const Vec3 held = go->transform()->localScale;
    frames(5);
    EXPECT_EQ(go->transform()->localScale, held);
    EXPECT_EQ(sq->data.time, 0);
    ASSERT_TRUE(animation_events::send(*go, "Resume", {}));
    frames(1);
    // Resumed from the start of a bounce.
    expectNear(go->transform()->localScale, {1.2f, 1 / 1.2f, 1}, "resumed");
}

TEST_F(TouchGestureTest, SquashClickBouncesOncePerClick) {
    auto* go = GameObject::create("Clicky");
    go->transform()->localScale = {2, 2, 1};
    auto* sq = go->addComponent<SquashClick>();
    sq->data.frequency = 0.5f;
    sq->data.variation = {1.6f, 1.6f};
    // Until it is clicked, the component leaves the scale at rest, in contrast to Squash, which
    // starts bouncing on its first frame.
    frames(3);
    EXPECT_EQ(go->transform()->localScale, (Vec3{2, 2, 1}));
    ASSERT_TRUE(animation_events::send(*go, "Click", {}));
    frames(2);
    EXPECT_NE(go->transform()->localScale, (Vec3{2, 2, 1}));
    seconds(0.6);
    EXPECT_FALSE(sq->click);
    EXPECT_EQ(go->transform()->localScale, (Vec3{2, 2, 1}));
    EXPECT_EQ(sq->data.time, 0);

    // Stopped: the click waits until the squash is resumed.
    sq->Stop();
    // Click while stopped is remembered, not dropped: the scale stays at rest for three frames and
    // moves only after Resume.
    sq->Click();
    frames(3);
    EXPECT_EQ(go->transform()->localScale, (Vec3{2, 2, 1}));
    sq->Resume();
    frames(2);
    EXPECT_NE(go->transform()->localScale, (Vec3{2, 2, 1}));
}

TEST_F(TouchGestureTest, VibrationAsksEveryFrameForItsTime) {
    auto* go = GameObject::create("Buzz");
    go->addComponent<Vibrate>();
    frames(1);
    // Drops anything logged during set-up, so vibrations() counts from the event on.
    log::clear();
    ASSERT_TRUE(animation_events::send(*go, "Vibration", {}));
    frames(20);
    // 0.1 s at 60 frames a second: the first call and about six more frames.
    const int n = vibrations();
    EXPECT_GE(n, 6);
    EXPECT_LE(n, 8);
    frames(10);
    // Ten further frames add nothing, so the requests end with the time and do not run on.
    EXPECT_EQ(vibrations(), n);
}

TEST_F(TouchGestureTest, MarkerJumpsToEachNewTouch) {
    GameObject* marker = GameObject::create("Marker");
    GameObject* child = GameObject::create("Ring", marker);
    auto* counter = child->addComponent<ShowCounter>();
    marker->addComponent<ConstantClick>()->child = child;
    frames(1);
    // The ring may already have been shown during set-up, so the test compares with this count and
    // not with 0.
    const int before = counter->shown;
    // Window y grows downwards and world y upwards, so 100 px right and 200 px up from the centre
    // is world (1, 2).
    play({{0.02, {{"down", true}, {"x", CX + 100}, {"y", CY - 200}}},
          {0.06, {{"up", true}, {"x", CX + 100}, {"y", CY - 200}}}});
    seconds(0.1);
    const Vec3 p = marker->transform()->position();
    EXPECT_NEAR(p.x, 1, kEps);
    EXPECT_NEAR(p.y, 2, kEps);
    // The camera's own depth, then one unit along the marker's forward.
    EXPECT_NEAR(p.z, -9, kEps);
    EXPECT_TRUE(child->activeSelf());
    // Exactly one more showing for the whole tap: the press shows the ring anew and the release
    // adds nothing.
    EXPECT_EQ(counter->shown, before + 1);
}

TEST_F(TouchGestureTest, ContentSetsTheNestedRecords) {
    for (const char* name : {"TouchScript", "TouchSwitch", "Squash", "SquashClick", "ShakeMain", "ShakeActivation",
                             "ConstantClick", "Vibrate", "CustomRaycaster"})
        EXPECT_NE(types::find(name), nullptr) << name;
    auto* go = GameObject::create("FromContent");
    // Kept inactive so that the component does not go live and convert its defaults, such as the
    // variation, before the fields are read and checked.
    go->setActive(false);
    log::clear();
    auto* c = static_cast<TouchScript*>(go->addComponent(*types::find("TouchScript")));
    content::readFields(*c, nlohmann::json::parse(R"({
        "squashOnce": true,
        "sd": {"axis": [false, true], "frequency": 0.5, "variation": [0.5, 0.7]},
        "rotateOnce": true,
        "rd": {"switchAxes": false, "amplitude": 90, "bounciness": 1}})"),
                        "test", "/fields");
    // After the clear above, any line in the log comes from adding the component or reading its
    // fields. Each one is turned into a failure with its own text, so an unknown or mistyped field
    // is named in the report.
    for (auto& l : log::lines()) ADD_FAILURE() << l.text;
    EXPECT_TRUE(c->squashOnce);
    EXPECT_EQ(c->sd.axis, (std::vector<bool>{false, true}));
    EXPECT_EQ(c->sd.frequency, 0.5f);
    EXPECT_EQ(c->sd.variation, (Vec2{0.5f, 0.7f}));
    EXPECT_FALSE(c->rd.switchAxes);
    EXPECT_EQ(c->rd.amplitude, 90);
    EXPECT_EQ(c->rd.bounciness, 1);
    // Untouched fields keep their defaults.
    EXPECT_EQ(c->data.axis, (std::vector<bool>{true, true}));
    EXPECT_EQ(c->rd.frequency, 4);

    auto* shaker = go->addComponent<ShakeMain>();
    content::readFields(*shaker, nlohmann::json::parse(R"({"datas": [{"time": 1, "frequency": 2, "x": 0.5}]})"),
                        "test", "/fields");
    // Fatal, because the lines below index the first entry. It also shows that a list of records
    // is built from the content, one entry for each object in the array.
    ASSERT_EQ(shaker->GetShakes(), 1);
    EXPECT_EQ(shaker->datas[0].frequency, 2);
    EXPECT_EQ(shaker->datas[0].x, 0.5f);
}

}  // namespace
