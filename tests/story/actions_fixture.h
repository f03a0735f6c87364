#pragma once
// The story actions' fixture pack in the running loop, with a coarse physics step (0.25 s,
// exact in binary) so that timed lists fire on known steps, and a count of those steps.
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "engine/anim/animator.h"
#include "engine/anim/animator_controller.h"
#include "engine/asset.h"
#include "engine/audio/audio_clip.h"
#include "engine/engine.h"
#include "engine/gameobject.h"
#include "engine/time.h"
#include "support/loop_fixture.h"

namespace storyactionstest {

class StoryActionsFixture : public LoopFixture {
protected:
    std::string contentName() const override { return "actions"; }

    void SetUp() override {
        LoopFixture::SetUp();
        engine::Time::fixedDeltaTime = kStep;
        hook_ = engine::app::addHook(engine::Phase::FixedStep, [this] {
            ++fixedSteps;
            if (onFixed) onFixed();
        });
    }
    void TearDown() override {
        engine::app::removeHook(hook_);
        LoopFixture::TearDown();
    }

    // Runs frames until `n` more physics steps have happened.
    void steps(int n) {
        const int target = fixedSteps + n;
        while (fixedSteps < target) engine::app::step();
    }

    engine::GameObject* animated(const std::string& name, bool active = true, engine::GameObject* parent = nullptr) {
        auto* go = parent ? engine::GameObject::create(name, parent) : engine::GameObject::create(name);
        auto* a = go->addComponent<engine::Animator>();
        a->controller = engine::resources::load<engine::AnimatorController>("anim/Pose");
        // Triggers survive hiding, so a trigger set on an object that ends hidden shows.
        a->keepAnimatorStateOnDisable = true;
        go->setActive(active);
        return go;
    }
    static bool triggered(engine::GameObject* go, const std::string& trigger) {
        auto* a = go->getComponent<engine::Animator>();
        return a && a->GetBool(trigger);
    }

    engine::AudioClip* tone(const std::string& name) {
        std::vector<float> d(8000);
        for (std::size_t i = 0; i < d.size(); ++i) d[i] = 0.2f * float(std::sin(double(i) * 0.3));
        auto c = engine::AudioClip::fromSamples(name, std::move(d), 1, 8000);
        c->resourcePath = "test/" + name;
        return static_cast<engine::AudioClip*>(engine::resources::add(std::move(c)));
    }

    static constexpr float kStep = 0.25f;
    int fixedSteps = 0;
    // Called after every physics step, once the components have had theirs.
    std::function<void()> onFixed;

private:
    int hook_ = 0;
};

}  // namespace storyactionstest
