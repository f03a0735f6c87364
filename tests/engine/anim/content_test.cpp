// Controllers and clips read from the pack's JSON, and bad content reported where it is.
#include <gtest/gtest.h>

#include "engine/anim/animator.h"
#include "engine/asset.h"
#include "engine/log.h"
#include "engine/render/sprite.h"
#include "anim_fixture.h"

using namespace engine;
using namespace animtest;

namespace {

TEST_F(AnimLoop, ControllerAndClipsLoadFromContent) {
    // This is the shared controller asset and hides the fixture's member of the same name, which
    // is the object in the scene.
    auto* door = resources::load<AnimatorController>("anim/Door");
    ASSERT_NE(door, nullptr);
    ASSERT_EQ(door->layers.size(), 1u);
    auto& layer = door->layers[0];
    EXPECT_EQ(layer.name, "Base Layer");
    ASSERT_EQ(layer.states.size(), 5u);
    EXPECT_EQ(layer.states[layer.defaultStateIndex].name, "Closed");
    // States keep the order of the file, so the checks below can use fixed indices: 1 is Closed
    // and 2 is Opening.
    auto& closed = layer.states[1];
    ASSERT_EQ(closed.transitions.size(), 1u);
    auto& t = closed.transitions[0];
    EXPECT_EQ(t.destination, "Opening");
    // The destination's name is resolved to an index into the layer's states while loading. Both
    // are checked, as a wrong index would send the door to another state.
    EXPECT_EQ(t.destinationIndex, 2);
    EXPECT_FLOAT_EQ(t.duration, 0.25f);
    ASSERT_EQ(t.conditions.size(), 2u);
    EXPECT_EQ(t.conditions[1].mode, AnimatorConditionMode::IfNot);
    // Index 1 is Locked in the parameter list: the door opens only while it is not locked.
    EXPECT_EQ(t.conditions[1].parameterIndex, 1);
    EXPECT_EQ(layer.states[0].loop, StateLoop::Once);
    EXPECT_FLOAT_EQ(layer.states[3].speed, 2.f);
    ASSERT_EQ(layer.anyStateTransitions.size(), 1u);
    EXPECT_FALSE(layer.anyStateTransitions[0].canTransitionToSelf);

    // Opening's clip is taken only if Closed has its clip as well, so a null in either place stops
    // the test at the next line.
    AnimationClip* opening = closed.clip.get() ? layer.states[2].clip.get() : nullptr;
    ASSERT_NE(opening, nullptr);
    EXPECT_FALSE(opening->loop);
    ASSERT_EQ(opening->curves.size(), 5u);
    EXPECT_EQ(opening->curves[4].path, "Light");
    EXPECT_EQ(opening->curves[4].property, AnimatedProperty::Active);
    ASSERT_EQ(opening->sprites.size(), 1u);
    EXPECT_EQ(opening->sprites[0].keys[1].sprite.get(), resources::load<Sprite>("anim/sprites/DoorAjar"));
    ASSERT_EQ(opening->events.size(), 2u);
    EXPECT_EQ(opening->events[0].stringParameter, "wood");
    // The check names the good files only, because the same scene also uses the faulty ones under
    // anim/bad and their errors are in the log too.
    EXPECT_FALSE(log::contains("anim/Door.json", LogLevel::Error));
    EXPECT_FALSE(log::contains("anim/clips/", LogLevel::Error));
}

TEST_F(AnimLoop, BadContentIsReportedWithFileAndJsonPath) {
    // The "Broken" object of the scene uses these files; reading them reported every fault.
    const char* expected[] = {
        "anim/bad/BadController.json: /fields/parameters/2/type: unknown value 'Flaot'",
        "anim/bad/BadController.json: /fields/parameters/2/name: parameter 'Level' is declared twice",
        "anim/bad/BadController.json: /fields/layers/0/states/0/speed: expected a number",
        "anim/bad/BadController.json: /fields/layers/0/defaultState: no state 'Idel' in layer 'Base Layer'",
        "anim/bad/BadController.json: /fields/layers/0/states/0/transitions/0/destination: no state 'Opne'",
        "anim/bad/BadController.json: /fields/layers/0/states/0/transitions/1/conditions/0/parameter: no parameter 'Gone'",
        "anim/bad/BadController.json: /fields/layers/0/states/0/transitions/2/conditions/0/mode: mode does not suit",
        "anim/bad/BadController.json: /fields/layers/0/states/0/transitions/3: a transition needs conditions or an exit time",
        "anim/bad/BadClip.json: /fields/curves/0/property: unknown value 'localPosition.w'",
        "anim/bad/BadClip.json: /fields/curves/1/curve: a curve needs at least one key",
        "anim/bad/BadClip.json: /fields/events/0/time: the event lies outside the clip",
        "anim/bad/BadClip.json: /fields/events/1/function: an event needs a function name",
    };
    // Each text is searched for within the log, so some entries give only the start of a message.
    // Finding them all also shows that reading goes on after a fault, since one file holds
    // several.
    for (auto* e : expected) EXPECT_TRUE(log::contains(e, LogLevel::Error)) << e;

    // The sound parts still run: the last transition is good.
    auto* broken = world::findObject("Broken")->getComponent<Animator>();
    // The controller names a default state that doesn't exist, yet the animator still has a state
    // to start in.
    EXPECT_TRUE(broken->GetCurrentAnimatorStateInfo(0).IsName("Idle"));
    // Level remains usable as a float although it was declared twice. Setting it meets the
    // condition of the one good transition, which is taken within a single frame.
    broken->SetFloat("Level", 1);
    frames(1);
    EXPECT_TRUE(broken->GetCurrentAnimatorStateInfo(0).IsName("Walk"));
    // Each fault is told once, not at every use.
    int told = 0;
    // By now the controller has been bound, asked for its state and stepped, so a report made at
    // each use would show up more than once.
    for (auto& l : log::lines()) told += l.text.find("no state 'Opne'") != std::string::npos;
    EXPECT_EQ(told, 1);
}

}  // namespace
