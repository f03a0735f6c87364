// Particle emitters: emission over time and in bursts, lifetimes, stopping, pausing, colours,
// and what reaches the screen.
#include <gtest/gtest.h>

#include "engine/render/line_renderer.h"
#include "engine/render/particles.h"
#include "support/render_fixture.h"

namespace particletest {

using engine::ParticleBurst;
using engine::ParticleStopBehavior;
using engine::ParticleSystem;
using rendertest::Color;
using rendertest::GameObject;
using rendertest::Vec3;

// Time passes for an emitter in two ways here: Simulate takes a step the test picks, while
// update() reads its step from engine::Time, which a test must set beforehand. Tests count
// particles after a known span, so rates, lifetimes and steps are chosen to give whole,
// predictable numbers.
class ParticlesTest : public rendertest::RenderFixture {
protected:
    // A quiet emitter: nothing moves, every particle lives `life` seconds.
    ParticleSystem* Emitter(float rate, float duration, bool loop, float life = 100) {
        auto* go = GameObject::create("Fx");
        auto* ps = go->addComponent<ParticleSystem>();
        // A new emitter would start by itself on its first update, so it is stopped and emptied
        // here. Each test then begins from nothing and calls Play or Emit itself.
        ps->Stop(false, ParticleStopBehavior::StopEmittingAndClear);
        ps->rateOverTime = rate;
        ps->duration = duration;
        ps->loop = loop;
        // The three values are low, high and whether to pick at random between them. Equal bounds
        // with false give one constant.
        ps->startSpeed = {0, 0, false};
        // The default of 100 s outlives the runs that count emission, so particleCount() there
        // equals everything emitted so far.
        ps->startLifetime = {life, life, false};
        return ps;
    }
    // Adding 0.5 before the cast rounds to the nearest whole number of steps, since a float
    // division such as 0.5 / 0.1 may land just under 5 and would lose a step. 2.05 s in steps of
    // 0.05 gives 41 calls.
    static void Run(ParticleSystem* ps, float seconds, float step = 0.1f) {
        for (int i = 0, n = int(seconds / step + 0.5f); i < n; ++i) ps->Simulate(step);
    }
};

TEST_F(ParticlesTest, PlayOnAwakeStartsOnTheFirstFrameAndOffDoesNot) {
    engine::Time::deltaTime = 0;
    auto* on = GameObject::create("On")->addComponent<ParticleSystem>();
    EXPECT_FALSE(on->isPlaying()) << "not before its first frame";
    on->update();
    EXPECT_TRUE(on->isPlaying());
    EXPECT_TRUE(on->isEmitting());
    auto* go = GameObject::create("Off");
    // The object is inactive while the component is added, so playOnAwake is already false when
    // the object first becomes active.
    go->setActive(false);
    auto* off = go->addComponent<ParticleSystem>();
    off->playOnAwake = false;
    go->setActive(true);
    off->update();
    EXPECT_FALSE(off->isPlaying());
    EXPECT_TRUE(off->isStopped());
    auto* stopped = GameObject::create("Stopped")->addComponent<ParticleSystem>();
    stopped->Stop();
    stopped->update();
    EXPECT_FALSE(stopped->isPlaying()) << "an explicit stop before the first frame wins";
}

// Each burst is a time within the cycle and a count. `run` is the simulated time in seconds, and
// `emittingAfter` tells a finished one-shot from an emitter still in its cycle.
struct EmissionCase {
    const char* name;
    float rate;
    float duration;
    bool loop;
    std::vector<ParticleBurst> bursts;
    float run;
    int expected;
    bool emittingAfter;
};

// Totals can be worked out by hand. Looped bursts over 2.05 s fall at 0, 0.5, 1, 1.5 and 2 s,
// giving 5 + 3 + 5 + 3 + 5 = 21; the extra 0.05 s takes the run past the third loop's start. At
// 2.5 a second, two loops owe 5, but dropping the half at each loop's end would give 4.
TEST_F(ParticlesTest, EmissionCountsOverTime) {
    const EmissionCase cases[] = {
        {"rate for half the cycle", 10, 2, false, {}, 1.0f, 10, true},
        {"rate stops at the end of a one-shot", 10, 1, false, {}, 3.0f, 10, false},
        {"rate carries on when looping", 10, 1, true, {}, 3.0f, 30, true},
        {"bursts once per one-shot", 0, 1, false, {{0, 5}, {0.5f, 3}}, 3.0f, 8, false},
        {"bursts every loop", 0, 1, true, {{0, 5}, {0.5f, 3}}, 2.05f, 21, true},
        {"burst not yet due", 0, 1, false, {{0.75f, 4}}, 0.5f, 0, true},
        {"rate and bursts together", 4, 1, false, {{0.2f, 2}}, 1.0f, 6, false},
        {"a fraction owed goes on into the next loop", 2.5f, 1, true, {}, 2.0f, 5, true},
    };
    for (const EmissionCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets its own emitter, so no particles or emission time carry over from the
        // case before.
        ParticleSystem* ps = Emitter(c.rate, c.duration, c.loop);
        ps->bursts = c.bursts;
        ps->Play();
        Run(ps, c.run, 0.05f);
        EXPECT_EQ(ps->particleCount(), c.expected);
        EXPECT_EQ(ps->isEmitting(), c.emittingAfter);
    }
}

// With a duration of zero, a loop that subtracts the cycle length from the time left would never
// finish, so the system has to apply a minimum length.
TEST_F(ParticlesTest, ALoopOfNoLengthDoesNotHangTheFrame) {
    ParticleSystem* ps = Emitter(0, 0, true);
    ps->bursts = {{0, 1}};
    ps->Play();
    ps->Simulate(0.01f);  // returns: cycles are at least a millisecond long
    EXPECT_GT(ps->particleCount(), 0);
    // 0.01 s holds about ten cycles of one millisecond with one particle each; 12 leaves room for
    // the burst at the start and for rounding.
    EXPECT_LE(ps->particleCount(), 12);
}

TEST_F(ParticlesTest, UnevenFramesEmitTheSameCount) {
    ParticleSystem* ps = Emitter(30, 1, false);
    ps->Play();
    // The first step is owed only 30 x 0.013 = 0.39 of a particle, which must be carried forward,
    // not dropped. The zero step must add nothing and lose nothing.
    const float steps[] = {0.013f, 0.3f, 0.0f, 0.187f, 0.25f, 0.25f};  // 1 s in all
    for (float s : steps) ps->Simulate(s);
    EXPECT_EQ(ps->particleCount(), 30);
}

TEST_F(ParticlesTest, ParticlesExpireAfterTheirLifetimeAndAOneShotThenStops) {
    ParticleSystem* ps = Emitter(0, 1, false, 0.5f);
    ps->bursts = {{0, 6}};
    ps->Play();
    // The burst at time 0 comes out during this step, which does not count towards the particles'
    // age.
    ps->Simulate(0.1f);
    EXPECT_EQ(ps->particleCount(), 6);
    ps->Simulate(0.3f);
    EXPECT_EQ(ps->particleCount(), 6);
    EXPECT_TRUE(ps->isPlaying());
    ps->Simulate(0.25f);  // 0.55 s old: a particle starts ageing on the frame after it came
    EXPECT_EQ(ps->particleCount(), 0);
    // The clock was at 0.65 s, still inside the 1 s cycle. This step takes it to 1.65 s with no
    // particles left, so the system stops by itself.
    ps->Simulate(1.0f);
    EXPECT_FALSE(ps->isPlaying());
    EXPECT_TRUE(ps->isStopped());
}

TEST_F(ParticlesTest, RandomLifetimesStayBetweenTheirBounds) {
    ParticleSystem* ps = Emitter(0, 1, false);
    ps->startLifetime = {0.2f, 0.6f, true};
    // Emit works on a stopped emitter and makes the particles at once, without waiting for a step.
    ps->Emit(200);
    for (const auto& p : ps->particles()) {
        EXPECT_GE(p.lifetime, 0.2f);
        EXPECT_LE(p.lifetime, 0.6f);
    }
    // 0.4 s is the middle of the range, so about half of the 200 should be gone. The checks only
    // ask for some gone and some left, as the lifetimes are random.
    ps->Simulate(0.4f);
    EXPECT_GT(ps->particleCount(), 0);
    EXPECT_LT(ps->particleCount(), 200);
    // The total of 0.61 s is just past the upper bound, so even the longest-lived particle has
    // expired.
    ps->Simulate(0.21f);
    EXPECT_EQ(ps->particleCount(), 0);
}

TEST_F(ParticlesTest, StopEmittingKeepsParticlesAndClearRemovesThem) {
    ParticleSystem* ps = Emitter(10, 5, true, 1);
    ps->Play();
    Run(ps, 0.5f);
    ASSERT_EQ(ps->particleCount(), 5);
    ps->Stop(true, ParticleStopBehavior::StopEmitting);
    EXPECT_FALSE(ps->isPlaying());
    EXPECT_FALSE(ps->isEmitting());
    EXPECT_EQ(ps->particleCount(), 5);
    // The oldest particle came in the first 0.1 s step, so after 1 s in all it is still under its
    // 1 s lifetime.
    Run(ps, 0.5f);
    EXPECT_EQ(ps->particleCount(), 5) << "no new ones, the old ones still alive";
    // The youngest came at 0.5 s and is now about 1.1 s old, so all five are past their lifetime.
    Run(ps, 0.6f);
    EXPECT_EQ(ps->particleCount(), 0) << "they fade by themselves";

    ps->Play();
    Run(ps, 0.5f);
    ps->Stop(true, ParticleStopBehavior::StopEmittingAndClear);
    EXPECT_EQ(ps->particleCount(), 0);
    EXPECT_TRUE(ps->isStopped());
}

TEST_F(ParticlesTest, ClearEmptiesWithoutStopping) {
    ParticleSystem* ps = Emitter(10, 5, true);
    ps->Play();
    Run(ps, 0.5f);
    ps->Clear();
    EXPECT_EQ(ps->particleCount(), 0);
    EXPECT_TRUE(ps->isEmitting());
    // The count starts again from zero while the emitter keeps running: 0.5 s at 10 a second gives
    // five new particles.
    Run(ps, 0.5f);
    EXPECT_EQ(ps->particleCount(), 5);
}

TEST_F(ParticlesTest, PauseFreezesTheLoopUpdateAndPlayResumes) {
    ParticleSystem* ps = Emitter(10, 5, true, 1);
    ps->startSpeed = {2, 2, false};
    ps->Play();
    engine::Time::deltaTime = 0.5f;
    ps->update();
    ASSERT_EQ(ps->particleCount(), 5);
    Vec3 where = ps->particles()[0].position;
    ps->Pause();
    EXPECT_TRUE(ps->isPaused());
    EXPECT_FALSE(ps->isPlaying());
    // Unpaused, these four updates would be 2 s, enough to move the particles and to outlast their
    // 1 s lifetime.
    for (int i = 0; i < 4; ++i) ps->update();
    EXPECT_EQ(ps->particleCount(), 5) << "nothing expires while paused";
    EXPECT_EQ(ps->particles()[0].position, where);
    EXPECT_FLOAT_EQ(ps->time(), 0.5f);
    ps->Play();
    EXPECT_TRUE(ps->isPlaying());
    EXPECT_FLOAT_EQ(ps->time(), 0.5f) << "resumed, not restarted";
    ps->update();
    EXPECT_EQ(ps->particleCount(), 10) << "the first five are only half a second old, five more came";
}

TEST_F(ParticlesTest, ScaledOrUnscaledTime) {
    ParticleSystem* scaled = Emitter(10, 5, true);
    ParticleSystem* unscaled = Emitter(10, 5, true);
    unscaled->useUnscaledTime = true;
    scaled->Play();
    unscaled->Play();
    engine::Time::deltaTime = 0;  // time scale 0
    engine::Time::unscaledDeltaTime = 0.5f;
    scaled->update();
    unscaled->update();
    EXPECT_EQ(scaled->particleCount(), 0);
    EXPECT_EQ(unscaled->particleCount(), 5);
}

TEST_F(ParticlesTest, PlayAndStopReachChildrenOnlyWhenAsked) {
    ParticleSystem* parent = Emitter(10, 5, true);
    auto* child = GameObject::create("Child", parent->gameObject())->addComponent<ParticleSystem>();
    // Stops the child's own start on its first frame, so only the parent's calls can set it
    // playing.
    child->Stop(false);
    ASSERT_FALSE(child->isPlaying());
    parent->Play(false);
    EXPECT_FALSE(child->isPlaying());
    // Puts the parent back to stopped, so the next Play differs from the first only in asking for
    // the children.
    parent->Stop(false);
    parent->Play(true);
    EXPECT_TRUE(child->isPlaying());
    parent->Stop(true);
    EXPECT_FALSE(child->isPlaying());
}

TEST_F(ParticlesTest, StartColourConstantOrRandomBetweenTwo) {
    ParticleSystem* ps = Emitter(0, 1, false);
    ps->startColor = {1, 0, 0, 1};
    ps->Emit(3);
    for (const auto& p : ps->particles()) EXPECT_EQ(p.color, (Color{1, 0, 0, 1}));
    ps->startColor = {0, 0, 1, 1};
    ps->Emit(1);
    EXPECT_EQ(ps->particles().back().color, (Color{0, 0, 1, 1})) << "a new colour reaches only new particles";
    EXPECT_EQ(ps->particles().front().color, (Color{1, 0, 0, 1}));

    ps->Clear();
    ps->randomStartColor = true;
    ps->startColor = {0, 0, 0, 1};
    // One random factor t has to serve all channels: red is t and green is t / 2. A separate
    // random number for each channel would leave the line.
    ps->startColorMax = {1, 0.5f, 0, 1};
    ps->Emit(100);
    // Both start at the wrong end of the range, so the first particle replaces them.
    float lo = 1, hi = 0;
    for (const auto& p : ps->particles()) {
        EXPECT_NEAR(p.color.g, p.color.r * 0.5f, 1e-5f) << "a point on the line between the two";
        lo = std::min(lo, p.color.r), hi = std::max(hi, p.color.r);
    }
    EXPECT_LT(lo, 0.2f);
    EXPECT_GT(hi, 0.8f);
}

TEST_F(ParticlesTest, EmitAtAPositionAndCircleShapeAndGravity) {
    ParticleSystem* ps = Emitter(0, 1, false);
    ps->transform()->localPosition = {1, 2, 0};
    // The given position is used as it is; the emitter's own place at (1, 2) is not added.
    ps->Emit({5, 5, 0}, 1);
    EXPECT_EQ(ps->particles()[0].position, (Vec3{5, 5, 0}));
    ps->Clear();
    ps->shape = engine::ParticleShape::Circle;
    ps->radius = 0.5f;
    ps->Emit(50);
    // Distances are measured from the emitter at (1, 2), with 0.0001 added to the radius for float
    // rounding.
    for (const auto& p : ps->particles()) EXPECT_LE(std::hypot(p.position.x - 1, p.position.y - 2), 0.5001f);
    ps->Clear();
    ps->shape = engine::ParticleShape::Point;
    ps->gravityModifier = 1;
    ps->Emit(1);
    ps->Simulate(0.5f);
    // The start speed is zero, so the velocity comes from gravity alone: -9.81 x 0.5 = -4.905.
    EXPECT_NEAR(ps->particles()[0].velocity.y, -9.81f * 0.5f, 1e-4f);
    EXPECT_LT(ps->particles()[0].position.y, 2.f);
}

// One unit is 10 pixels, the origin is the screen centre (40, 30).
TEST_F(ParticlesTest, ParticlesAndALineDrawWithTheSpritesInSortingOrder) {
    // Rows in px() count upwards, so world y = 1 is row 40. The particle and the line set no
    // sorting order, and the sprites at -1 and 1 must land on either side of them.
    camera();
    ParticleSystem* ps = Emitter(0, 1, false);
    ps->startColor = {1, 0, 0, 1};
    ps->startSize = {1, 1, false};
    ps->Emit({-2, 0, 0}, 1);  // a red square, pixels 15..25 x 25..35

    auto* lineGo = GameObject::create("Line");
    auto* line = lineGo->addComponent<engine::LineRenderer>();
    line->positions = {{0, 1, 0}, {3, 1, 0}};
    line->startWidth = line->endWidth = 0.6f;
    line->startColor = line->endColor = {0, 1, 0, 1};  // green band y 37..43, x 40..70

    // A blue sprite under the particle (lower order) and one over the line (higher order).
    auto* under = spriteAt("Under", solid(4, 4, {0, 0, 1, 1}), {-2, 0, 0});
    under->sortingOrder = -1;
    auto* over = spriteAt("Over", solid(4, 4, {0, 0, 1, 1}), {2, 1, 0});
    over->sortingOrder = 1;

    engine::render::renderFrame();
    EXPECT_TRUE(rendertest::near(px(20, 30), rendertest::kRed)) << "particle over the sprite below it";
    EXPECT_TRUE(rendertest::near(px(24, 34), rendertest::kRed));
    EXPECT_TRUE(rendertest::near(px(27, 30), rendertest::kBlack)) << "outside the particle";
    EXPECT_TRUE(rendertest::near(px(45, 40), rendertest::kGreen)) << "the line";
    EXPECT_TRUE(rendertest::near(px(65, 40), rendertest::kGreen));
    EXPECT_TRUE(rendertest::near(px(45, 45), rendertest::kBlack)) << "above the line's width";
    EXPECT_TRUE(rendertest::near(px(60, 40), rendertest::kBlue)) << "the sprite ordered above the line";

    // Once the particle has gone, only the sprite below remains there.
    ps->Simulate(200);
    engine::render::renderFrame();
    EXPECT_TRUE(rendertest::near(px(20, 30), rendertest::kBlue));
}

TEST_F(ParticlesTest, ALineBlendsItsColoursAndFollowsItsTransformInLocalSpace) {
    camera();
    auto* go = GameObject::create("Line");
    go->transform()->localPosition = {0, -1, 0};
    auto* line = go->addComponent<engine::LineRenderer>();
    line->useWorldSpace = false;
    line->positions = {{-3, 0, 0}, {3, 0, 0}};
    line->startWidth = line->endWidth = 0.6f;
    line->startColor = {1, 0, 0, 1};
    line->endColor = {0, 0, 1, 1};
    engine::render::renderFrame();
    // The line runs from x = 10 to x = 70, so x = 12 is about 3% along and almost pure red, x = 68
    // almost pure blue, and x = 40 half of each, near 128.
    auto left = px(12, 20), right = px(68, 20), mid = px(40, 20);
    EXPECT_GT(left.r, 200);
    EXPECT_LT(left.b, 60);
    EXPECT_GT(right.b, 200);
    EXPECT_LT(right.r, 60);
    EXPECT_NEAR(mid.r, 128, 12);
    EXPECT_NEAR(mid.b, 128, 12);
    // Row 30 is where the line would be if its object's position were ignored.
    EXPECT_TRUE(rendertest::near(px(40, 30), rendertest::kBlack)) << "moved down with its object";
    line->setEnabled(false);
    engine::render::renderFrame();
    EXPECT_TRUE(rendertest::near(px(40, 20), rendertest::kBlack));
}

}  // namespace particletest
