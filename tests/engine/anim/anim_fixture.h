/*
 * Gives the animation tests a loaded scene with an Animator to drive, and a component that notes
 * the events it is sent. Set-up runs the base fixture, loads the scene and then looks up the door
 * and its Animator; each step needs the one before, and a failed check keeps the test body from
 * running. The two pointers are borrowed from the scene.
 */
#pragma once
// The animation fixture pack, loaded and stepped by the real frame loop.
#include <string>
#include <vector>

#include "engine/anim/animator.h"
#include "engine/gameobject.h"
#include "engine/scene.h"
#include "engine/world.h"
#include "support/loop_fixture.h"

namespace animtest {

// Records the animation events its object receives.
class EventRecorder : public engine::Component, public engine::IAnimationEventReceiver {
    WW_TYPE(EventRecorder)
public:
    struct Call {
        std::string function;
        engine::AnimationEventArg arg;
    };
    std::vector<Call> calls;
    std::vector<std::string> answers{"Tick", "Knock", "EndTransition"};
    // Only names listed in answers are recorded and reported as handled. Another name returns
    // false and leaves calls unchanged, so a test can change answers to make the recorder ignore a
    // function.
    bool OnAnimationEvent(const std::string& function, const engine::AnimationEventArg& arg) override {
        for (auto& a : answers)
            if (a == function) {
                calls.push_back({function, arg});
                return true;
            }
        return false;
    }
    int count(const std::string& function) const {
        int n = 0;
        for (auto& c : calls) n += c.function == function;
        return n;
    }
};

}  // namespace animtest

namespace animtest {

class AnimLoop : public LoopFixture {
protected:
    std::string contentName() const override { return "anim"; }
    void SetUp() override {
        LoopFixture::SetUp();
        ASSERT_NE(engine::scenes::loadSceneNow("Anim"), nullptr);
        door = engine::world::findObject("Door");
        ASSERT_NE(door, nullptr);
        animator = door->getComponent<engine::Animator>();
        ASSERT_NE(animator, nullptr);
    }
    static int hash(const std::string& s) { return engine::Animator::StringToHash(s); }
    engine::GameObject* door = nullptr;
    engine::Animator* animator = nullptr;
};

}  // namespace animtest
