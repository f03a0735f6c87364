// Animator state machine on the fixture controllers, stepped by the real loop.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/anim/animator.h"
#include "engine/log.h"
#include "engine/render/sprite_renderer.h"
#include "engine/time.h"
#include "anim_fixture.h"

using namespace engine;
using namespace animtest;

// The class sits in a header that several test sources include, so its registration is kept to
// this one source file.
WW_REGISTER(animtest::EventRecorder, "Tests.Anim.EventRecorder", Component)

namespace {

// One step of the loop in seconds. Tolerances written as multiples of it allow for a change
// landing a frame early or late.
constexpr float kFrame = 1.f / 60.f;

TEST(AnimatorHash, StableFnvOfTheText) {
    struct Case {
        const char* text;
        std::uint32_t expected;
    };
    // FNV-1a 32-bit reference values.
    const Case cases[] = {{"", 0x811c9dc5u}, {"a", 0xe40c292cu}, {"foobar", 0xbf9cf968u}};
    // The reference values all lie above the largest signed 32-bit number, so they are turned into
    // negative ints with the same bits before the comparison.
    for (auto& c : cases) EXPECT_EQ(Animator::StringToHash(c.text), int(std::int32_t(c.expected))) << c.text;
    // A state can be looked up by its short name or by its path with the layer's name in front.
    // The two are hashed as different texts, so neither stands for the other.
    EXPECT_NE(Animator::StringToHash("Idle"), Animator::StringToHash("Base Layer.Idle"));
}

TEST_F(AnimLoop, ParametersKeepTheirTypesAndDefaults) {
    auto& ps = animator->parameters();
    ASSERT_EQ(ps.size(), 4u);
    struct Expect {
        const char* name;
        AnimatorControllerParameterType type;
    };
    const Expect want[] = {{"Open", AnimatorControllerParameterType::Trigger},
                           {"Locked", AnimatorControllerParameterType::Bool},
                           {"Speed", AnimatorControllerParameterType::Float},
                           {"Count", AnimatorControllerParameterType::Int}};
    // The order is checked as well as the names, because transition conditions refer to a
    // parameter by its index in this list.
    for (std::size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(ps[i].name, want[i].name);
        EXPECT_EQ(ps[i].type, want[i].type) << want[i].name;
        EXPECT_EQ(ps[i].nameHash, Animator::StringToHash(want[i].name));
    }
    // GetBool also reads a trigger and tells whether it is set and still waiting. Later tests use
    // this to see when a trigger is consumed.
    EXPECT_FALSE(animator->GetBool("Open"));
    EXPECT_TRUE(animator->GetBool("Locked"));
    EXPECT_FLOAT_EQ(animator->GetFloat("Speed"), 1.5f);
    EXPECT_EQ(animator->GetInteger("Count"), 2);

    // Setting by hash and reading by name, and the reverse for Count below, shows that both forms
    // reach the same value.
    animator->SetFloat(Animator::StringToHash("Speed"), 0.25f);
    animator->SetInteger("Count", 4);
    animator->SetBool("Locked", false);
    EXPECT_FLOAT_EQ(animator->GetFloat("Speed"), 0.25f);
    EXPECT_EQ(animator->GetInteger(Animator::StringToHash("Count")), 4);
    EXPECT_FALSE(animator->GetBool("Locked"));

    // Wrong type or unknown name: a warning, and nothing changes.
    animator->SetFloat("Count", 9.f);
    EXPECT_EQ(animator->GetInteger("Count"), 4);
    EXPECT_TRUE(log::contains("parameter 'Count' is of type Int", LogLevel::Warning));
    animator->SetTrigger("Nope");
    EXPECT_TRUE(log::contains("no parameter 'Nope'", LogLevel::Warning));
    EXPECT_EQ(animator->GetInteger("Count"), 4);
}

TEST_F(AnimLoop, TriggerWaitsForItsTransitionAndIsConsumedOnce) {
    animator->SetTrigger("Open");
    frames(10);
    // Locked: the transition needs both conditions; the trigger stays set.
    EXPECT_TRUE(animator->GetCurrentAnimatorStateInfo(0).IsName("Closed"));
    EXPECT_FALSE(animator->IsInTransition(0));
    EXPECT_TRUE(animator->GetBool("Open"));

    animator->SetBool("Locked", false);
    // One frame is enough for the transition to start, and the trigger is consumed at that start,
    // not when the blend ends.
    frames(1);
    EXPECT_TRUE(animator->IsInTransition(0));
    EXPECT_FALSE(animator->GetBool("Open"));

    // Back to Closed with the door unlocked: without a new trigger it stays.
    animator->Play("Closed", 0, 0.f);
    // Thirty frames are 0.5 s, twice the 0.25 s blend. Had Play left the old transition running,
    // or had the trigger still been set, the door would have left Closed by now.
    frames(30);
    EXPECT_TRUE(animator->GetCurrentAnimatorStateInfo(0).IsName("Closed"));
    EXPECT_FALSE(animator->IsInTransition(0));

    animator->SetTrigger("Open");
    // Both calls come before the next frame, so the trigger is gone when the transitions are
    // checked.
    animator->ResetTrigger("Open");
    frames(5);
    EXPECT_FALSE(animator->IsInTransition(0));
}

TEST_F(AnimLoop, StateInfoBeforeDuringAndAfterTransitions) {
    frames(1);
    auto cur = animator->GetCurrentAnimatorStateInfo(0);
    EXPECT_EQ(cur.shortNameHash, hash("Closed"));
    EXPECT_EQ(cur.fullPathHash, hash("Base Layer.Closed"));
    EXPECT_TRUE(cur.IsName("Closed"));
    EXPECT_TRUE(cur.IsName("Base Layer.Closed"));
    EXPECT_FALSE(cur.IsName("Open"));
    EXPECT_FLOAT_EQ(cur.length, 1.f);
    EXPECT_TRUE(cur.loop);
    // The clip lasts 1 s, so one frame of 1/60 s is also 1/60 of a pass.
    EXPECT_NEAR(cur.normalizedTime, kFrame, 1e-5);
    EXPECT_FALSE(animator->IsInTransition(0));
    // Outside a transition the next state and the transition info are answered with zeros, so a
    // caller can ask without checking IsInTransition first.
    EXPECT_EQ(animator->GetNextAnimatorStateInfo(0).shortNameHash, 0);
    EXPECT_EQ(animator->GetAnimatorTransitionInfo(0).duration, 0.f);

    animator->SetBool("Locked", false);
    animator->SetTrigger("Open");
    frames(1);
    ASSERT_TRUE(animator->IsInTransition(0));
    EXPECT_EQ(animator->GetCurrentAnimatorStateInfo(0).shortNameHash, hash("Closed"));
    auto next = animator->GetNextAnimatorStateInfo(0);
    EXPECT_EQ(next.shortNameHash, hash("Opening"));
    EXPECT_FALSE(next.loop);
    EXPECT_FLOAT_EQ(next.length, 1.f);
    auto tr = animator->GetAnimatorTransitionInfo(0);
    EXPECT_FLOAT_EQ(tr.duration, 0.25f);
    // The frame that starts the transition doesn't advance the blend. Progress counts from the
    // following frame, which is why seven more frames give exactly seven steps below.
    EXPECT_FLOAT_EQ(tr.normalizedTime, 0.f);

    // Halfway through the blend the position is between the two clips' values.
    frames(7);
    tr = animator->GetAnimatorTransitionInfo(0);
    next = animator->GetNextAnimatorStateInfo(0);
    // Seven frames are about 0.117 s, or 0.467 of the 0.25 s blend.
    EXPECT_NEAR(tr.normalizedTime, 7 * kFrame / 0.25f, 1e-4);
    float nextX = 2 * next.normalizedTime;  // Opening moves x from 0 to 2; Closed holds 0
    // Closed contributes 0, so only Opening's x remains, weighted by the progress of the blend.
    EXPECT_NEAR(door->transform()->localPosition.x, nextX * tr.normalizedTime, 1e-4);
    auto* sr = door->getComponent<SpriteRenderer>();
    float nextAlpha = 1 - 0.5f * next.normalizedTime;
    // Closed keeps alpha at 1, and the blend moves from there towards Opening's alpha by the same
    // weight.
    EXPECT_NEAR(sr->color.a, 1 + (nextAlpha - 1) * tr.normalizedTime, 1e-4);

    // Starts at the seven frames already run. The limit of 100 makes a transition that doesn't end
    // fail the bounds below instead of hanging the test.
    int blendFrames = 7;
    while (animator->IsInTransition(0) && blendFrames < 100) frames(1), ++blendFrames;
    // Exactly 15 frames make 0.25 s; a sixteenth is allowed because the float steps may add up to
    // slightly less.
    EXPECT_GE(blendFrames, 15);  // 0.25 s at 60 frames a second
    EXPECT_LE(blendFrames, 16);
    cur = animator->GetCurrentAnimatorStateInfo(0);
    EXPECT_TRUE(cur.IsName("Opening"));
    // Opening has been playing since the blend began, so it becomes the current state a quarter of
    // the way through its 1 s pass and doesn't start again from 0.
    EXPECT_NEAR(cur.normalizedTime, 0.25f, 2 * kFrame);
    EXPECT_EQ(animator->GetNextAnimatorStateInfo(0).shortNameHash, 0);

    // Exit time 1: the move to Open starts as Opening reaches its end, not before.
    ASSERT_TRUE(until([&] { return animator->IsInTransition(0); }, 2));
    cur = animator->GetCurrentAnimatorStateInfo(0);
    EXPECT_GE(cur.normalizedTime, 1.f);
    // The exit point is noticed on the first frame at or past it, so the time may overshoot by one
    // frame at most, plus rounding.
    EXPECT_LT(cur.normalizedTime, 1.f + kFrame + 1e-5);
    next = animator->GetNextAnimatorStateInfo(0);
    EXPECT_EQ(next.shortNameHash, hash("Open"));
    EXPECT_FLOAT_EQ(next.speed, 2.f);
    EXPECT_FLOAT_EQ(next.length, 1.f);  // a 2 s clip at speed 2
    EXPECT_FLOAT_EQ(animator->GetAnimatorTransitionInfo(0).duration, 0.5f);

    // Slightly longer than the 0.5 s blend, so that the blend has ended whatever the rounding.
    seconds(0.55);
    EXPECT_FALSE(animator->IsInTransition(0));
    EXPECT_TRUE(animator->GetCurrentAnimatorStateInfo(0).IsName("Open"));
    EXPECT_NEAR(door->transform()->localPosition.x, 2.f, 1e-5);

    // The animator's own speed shortens what a pass takes.
    animator->speed = 2;
    // The state's speed and the animator's speed multiply: the 2 s clip at 2 times 2 takes 0.5 s.
    EXPECT_FLOAT_EQ(animator->GetCurrentAnimatorStateInfo(0).length, 0.5f);
}

TEST_F(AnimLoop, AnyStateTransitionsComeFirstAndMayRefuseTheirOwnState) {
    animator->SetBool("Locked", false);
    animator->SetTrigger("Open");
    // In the coming frame both Closed's own transition to Opening and the transition from any
    // state have their conditions met, so the result shows which is tried first.
    animator->SetInteger("Count", 6);
    frames(1);
    EXPECT_TRUE(animator->GetCurrentAnimatorStateInfo(0).IsName("Wiggle"));
    EXPECT_FALSE(animator->IsInTransition(0));  // duration 0: at once
    EXPECT_TRUE(animator->GetBool("Open"));     // that transition did not use the trigger

    // Still true every frame, but Wiggle does not restart itself.
    frames(30);
    auto cur = animator->GetCurrentAnimatorStateInfo(0);
    EXPECT_TRUE(cur.IsName("Wiggle"));
    // Half a pass has gone by. A restart on each frame would have kept the time near 0.
    EXPECT_NEAR(cur.normalizedTime, 30 * kFrame, 1e-4);
}

TEST_F(AnimLoop, LoopingExitTimeWaitsForTheNextPass) {
    auto* spinner = world::findObject("Spinner")->getComponent<Animator>();
    ASSERT_EQ(spinner->layerCount(), 2);
    EXPECT_EQ(spinner->GetLayerName(1), "Glow");
    EXPECT_EQ(spinner->GetLayerIndex("Glow"), 1);
    // Layers have separate states: Dim is found on layer 1 by its full path, but layer 0 doesn't
    // know its short name.
    EXPECT_TRUE(spinner->HasState(1, hash("Glow.Dim")));
    EXPECT_FALSE(spinner->HasState(0, hash("Dim")));
    spinner->Play("Spin", 0, 0.7f);
    spinner->SetTrigger("Go");
    // Past 0.5 in this pass: the exit point comes again at 1.5.
    ASSERT_TRUE(until([&] { return spinner->GetCurrentAnimatorStateInfo(0).IsName("Rest"); }, 3));
    // Rest has no clip: one second per pass, like an empty state.
    EXPECT_FLOAT_EQ(spinner->GetCurrentAnimatorStateInfo(0).length, 1.f);
    // The trigger moved layer 0 only; layer 1 stays in its own state.
    EXPECT_TRUE(spinner->GetCurrentAnimatorStateInfo(1).IsName("Dim"));
    EXPECT_FALSE(spinner->GetBool("Go"));
    // From 0.7 to the exit point at 1.5 is 0.8 of a pass, which is 0.8 s here. Leaving at once
    // would give a time near 0.
    EXPECT_NEAR(Time::time, 0.8, 2 * kFrame);
}

TEST_F(AnimLoop, PlayJumpsToAStateAtANormalisedTime) {
    animator->Play("Opening", 0, 0.5f);
    // Play takes effect in the call itself, so the new state can be read before a frame runs.
    auto cur = animator->GetCurrentAnimatorStateInfo(0);
    EXPECT_TRUE(cur.IsName("Opening"));
    EXPECT_FLOAT_EQ(cur.normalizedTime, 0.5f);
    frames(1);
    // The frame advances the time first and then writes the pose, so x is 2 * (0.5 + 1/60), about
    // 1.033, not 1.
    EXPECT_NEAR(door->transform()->localPosition.x, 2 * (0.5f + kFrame), 1e-4);

    // By full path on any layer, the way a random start replays the current state.
    animator->Play(hash("Base Layer.Closed"), -1, 0.25f);
    EXPECT_TRUE(animator->GetCurrentAnimatorStateInfo(0).IsName("Closed"));
    EXPECT_FLOAT_EQ(animator->GetCurrentAnimatorStateInfo(0).normalizedTime, 0.25f);

    // Keep-time play of the playing state changes nothing.
    animator->Play("Closed");
    EXPECT_FLOAT_EQ(animator->GetCurrentAnimatorStateInfo(0).normalizedTime, 0.25f);

    animator->Play("Nowhere");
    EXPECT_TRUE(log::contains("no state with hash", LogLevel::Warning));
    // An unknown state leaves the one being played untouched.
    EXPECT_TRUE(animator->GetCurrentAnimatorStateInfo(0).IsName("Closed"));
    EXPECT_TRUE(animator->HasState(0, hash("Open")));
    EXPECT_FALSE(animator->HasState(0, hash("Nowhere")));
    // Layer 5 doesn't exist. Asking about it gives false or an empty info instead of reading past
    // the layers.
    EXPECT_FALSE(animator->HasState(5, hash("Open")));
    EXPECT_EQ(animator->GetCurrentAnimatorStateInfo(5).shortNameHash, 0);

    animator->CrossFade("Open", 0.5f);
    // A cross-fade asked for by code is under way as soon as the call returns, without the frame
    // that a transition with conditions needs.
    EXPECT_TRUE(animator->IsInTransition(0));
    EXPECT_EQ(animator->GetNextAnimatorStateInfo(0).shortNameHash, hash("Open"));
}

TEST_F(AnimLoop, StateThatDoesNotLoopHoldsItsLastFrame) {
    animator->Play("Shut", 0, 0.f);
    seconds(2);
    auto cur = animator->GetCurrentAnimatorStateInfo(0);
    EXPECT_FALSE(cur.loop);
    EXPECT_FLOAT_EQ(cur.length, 1.f);  // from its last key
    // The time goes on counting past the end, to 2 after two seconds of a 1 s clip, while the pose
    // stays at the last key. Code that waits for a state to finish can therefore test for 1 or
    // more.
    EXPECT_NEAR(cur.normalizedTime, 2.f, 2 * kFrame);
    EXPECT_FLOAT_EQ(door->transform()->localPosition.x, -3.f);
}

TEST_F(AnimLoop, SwitchedOffAndOnStartsOverUnlessKept) {
    animator->SetInteger("Count", 6);
    frames(1);
    ASSERT_TRUE(animator->GetCurrentAnimatorStateInfo(0).IsName("Wiggle"));
    door->setActive(false);
    frames(3);
    door->setActive(true);
    // Switching the object back on resets both the state and the parameters, and this shows before
    // another frame has run. Count returns to its default of 2, so Wiggle isn't entered again.
    EXPECT_TRUE(animator->GetCurrentAnimatorStateInfo(0).IsName("Closed"));
    EXPECT_EQ(animator->GetInteger("Count"), 2);

    // Set before the object is switched off, so that the state and the parameters both survive the
    // round trip.
    animator->keepAnimatorStateOnDisable = true;
    animator->SetInteger("Count", 6);
    frames(1);
    door->setActive(false);
    door->setActive(true);
    EXPECT_TRUE(animator->GetCurrentAnimatorStateInfo(0).IsName("Wiggle"));
    EXPECT_EQ(animator->GetInteger("Count"), 6);
}

// Like a random start: plays a state when its object is switched on.
class PlaysOnEnable : public Component {
    WW_TYPE(PlaysOnEnable)
public:
    void onEnable() override {
        // This component is added before the Animator, so the lookup can come back null and has to
        // be checked.
        if (auto* a = getComponent<Animator>()) a->Play("Open", 0, 0.5f);
    }
};
WW_REGISTER(PlaysOnEnable, "Tests.Anim.PlaysOnEnable", Component)

TEST_F(AnimLoop, StatePlayedOnEnableByAnEarlierComponentIsKept) {
    auto* go = GameObject::create("Gate");
    // The order matters: added first, this component calls Play before the Animator handles the
    // same switch-on. The Animator must then keep that state instead of starting over in Closed.
    go->addComponent<PlaysOnEnable>();
    auto* a = go->addComponent<Animator>();
    a->controller = resources::load<AnimatorController>("anim/Door");
    frames(2);
    go->setActive(false);
    go->setActive(true);
    auto cur = a->GetCurrentAnimatorStateInfo(0);
    EXPECT_TRUE(cur.IsName("Open"));
    // No frame has run since the switch-on, so the time is exactly what Play was given.
    EXPECT_FLOAT_EQ(cur.normalizedTime, 0.5f);
}

TEST_F(AnimLoop, AnimatorsRunOnScaledTime) {
    Time::timeScale = 0.5f;
    frames(30);
    // Thirty frames are 0.5 s of real time, which half speed turns into 0.25 s.
    EXPECT_NEAR(animator->GetCurrentAnimatorStateInfo(0).normalizedTime, 0.25f, 1e-4);
    Time::timeScale = 0;
    frames(10);
    EXPECT_NEAR(animator->GetCurrentAnimatorStateInfo(0).normalizedTime, 0.25f, 1e-4);
    animator->updateMode = AnimatorUpdateMode::UnscaledTime;
    frames(6);
    // The scale is still 0, but unscaled time adds the full 6/60 s: 0.25 + 0.1 is 0.35.
    EXPECT_NEAR(animator->GetCurrentAnimatorStateInfo(0).normalizedTime, 0.35f, 1e-4);
    // The scale is a global value and not part of the scene, so it is put back for whatever runs
    // next.
    Time::timeScale = 1;
}

TEST_F(AnimLoop, RebindReturnsToDefaults) {
    animator->SetInteger("Count", 6);
    frames(1);
    // Works in the call itself: state, time within the state and parameters are all back before a
    // frame runs.
    animator->Rebind();
    EXPECT_TRUE(animator->GetCurrentAnimatorStateInfo(0).IsName("Closed"));
    EXPECT_FLOAT_EQ(animator->GetCurrentAnimatorStateInfo(0).normalizedTime, 0.f);
    EXPECT_EQ(animator->GetInteger("Count"), 2);
}

TEST_F(AnimLoop, WithoutControllerCallsAreHarmless) {
    auto* go = GameObject::create("Bare");
    auto* a = go->addComponent<Animator>();
    EXPECT_FALSE(a->isInitialized());
    EXPECT_EQ(a->layerCount(), 0);
    // Neither call has anything to act on. They log a warning and return, and the frames that
    // follow leave the animator without a state.
    a->SetTrigger("Open");
    a->Play("Idle");
    frames(2);
    EXPECT_FALSE(a->IsInTransition(0));
    EXPECT_EQ(a->GetCurrentAnimatorStateInfo(0).shortNameHash, 0);
    EXPECT_TRUE(log::contains("no controller", LogLevel::Warning));
    // Given one later, it binds at the next use.
    a->controller = resources::load<AnimatorController>("anim/Door");
    // This question itself makes the animator bind to its new controller, so neither a frame nor a
    // Rebind is needed first.
    EXPECT_TRUE(a->isInitialized());
    EXPECT_TRUE(a->GetCurrentAnimatorStateInfo(0).IsName("Closed"));
}

}  // namespace
