// The story transition: covering, delay, loading and uncovering with and without an
// animator, the paused start, ignored requests, animations that never report, the one
// instance and its template from the resources bank.
#include <gtest/gtest.h>

#include <memory>

#include "engine/anim/animator.h"
#include "engine/asset.h"
#include "engine/ui/canvas.h"
#include "engine/ui/image.h"
#include "shell/resources_loader.h"
#include "shell/story_transition.h"
#include "support/loop_fixture.h"

using namespace engine;
using Moonfern::TulioWispwood::Transition;

namespace {

class StoryTransitionTest : public LoopFixture {
protected:
    std::string contentName() const override { return "home"; }
    void SetUp() override {
        LoopFixture::SetUp();
        ASSERT_TRUE(scenes::loadSceneNow("Start"));
    }
    // A transition without an animator, placed by hand.
    Transition* bare() { return GameObject::create("Bare")->addComponent<Transition>(); }
    // The one from the template, with the quarter-second test animations.
    Transition* animated() {
        Transition* t = Transition::instance();
        EXPECT_TRUE(t && t->anim);
        return t;
    }
    bool inState(Transition* t, const char* name) { return t->anim->GetCurrentAnimatorStateInfo(0).IsName(name); }
    // Steps until the load of `scene` has been asked for; its game time, or -1.
    double requestTime(const char* scene, double limit = 10) {
        if (!until([scene] { return scenes::isValid(scene); }, limit)) return -1;
        return Time::time;
    }
};

TEST_F(StoryTransitionTest, WithoutAnimatorItLoadsAfterTheDelayAndEndsWhenTheSceneIsIn) {
    Transition* t = bare();
    ASSERT_EQ(Transition::instance(), t);
    const double asked = Time::time;
    t->LoadSceneByName_Transition("Menu", false);
    EXPECT_TRUE(t->loading);
    EXPECT_TRUE(t->cg->blocksRaycasts);
    const double requested = requestTime("Menu");
    EXPECT_NEAR(requested - asked, 1.5, 1.0 / 60 + 1e-6);
    ASSERT_TRUE(until([] { return scenes::isLoaded("Menu"); }, 2));
    // Nothing to uncover: over in the very frame the scene came in.
    EXPECT_FALSE(t->loading);
    EXPECT_FALSE(t->transiting);
    EXPECT_FALSE(scenes::isValid("Start"));
    // It survived the scene it was made in.
    EXPECT_EQ(Transition::instance(), t);
}

TEST_F(StoryTransitionTest, WithoutDelayTheLoadStartsInTheFrameTheCoverReportsItsEnd) {
    Transition* t = animated();
    t->useDelay = false;
    const double asked = Time::time;
    t->LoadSceneByName_Transition("Menu", false);
    EXPECT_TRUE(t->transiting);
    long long reported = -1, requested = -1;
    double reportedAt = 0;
    ASSERT_TRUE(until([&] {
        if (reported < 0 && !t->transiting) {
            reported = Time::frameCount;
            reportedAt = Time::time;
        }
        if (requested < 0 && scenes::isValid("Menu")) requested = Time::frameCount;
        return requested >= 0;
    }, 5));
    EXPECT_EQ(requested, reported);
    EXPECT_NEAR(reportedAt - asked, 0.25, 0.05);  // the covering clip's length
    // The uncovering follows the load and ends the transition with its own event.
    ASSERT_TRUE(until([] { return scenes::isLoaded("Menu"); }, 2));
    EXPECT_TRUE(t->loading);
    EXPECT_TRUE(t->transiting);
    const double loadedAt = Time::time;
    ASSERT_TRUE(until([&] { return !t->loading; }, 2));
    EXPECT_NEAR(Time::time - loadedAt, 0.25, 0.05);
    EXPECT_FALSE(log::contains("did not report its end"));
}

TEST_F(StoryTransitionTest, PausedStartLetsTouchesThroughUntilTheAnimationReleasesIt) {
    Transition* t = animated();
    t->pausedTrigger = "Hold";  // a pause that never releases by itself
    t->LoadSceneByName_Transition("Menu", true);
    EXPECT_FALSE(t->cg->blocksRaycasts);
    seconds(5);
    EXPECT_TRUE(inState(t, "Holding"));
    EXPECT_TRUE(t->transiting);
    EXPECT_FALSE(t->cg->blocksRaycasts);
    EXPECT_FALSE(scenes::isValid("Menu"));
    t->EndPause();
    frames(1);
    EXPECT_TRUE(t->cg->blocksRaycasts);
    EXPECT_TRUE(t->transiting);  // now covering
    ASSERT_TRUE(until([&] { return !t->loading; }, 5));
    EXPECT_TRUE(scenes::isLoaded("Menu"));
}

TEST_F(StoryTransitionTest, PausedAnimationReleasesItselfThenCoversAndWaitsTheDelay) {
    Transition* t = animated();
    const double asked = Time::time;
    t->LoadSceneByName_Transition("Menu", true);
    const double requested = requestTime("Menu");
    // 0.25 s pausing, 0.25 s covering, 0.5 s delay.
    EXPECT_NEAR(requested - asked, 1.0, 0.05);
    EXPECT_TRUE(t->cg->blocksRaycasts);
    ASSERT_TRUE(until([&] { return !t->loading; }, 5));
    EXPECT_TRUE(inState(t, "Idle"));
}

TEST_F(StoryTransitionTest, RequestsDuringALoadAreIgnoredAndTakenAgainAfterIt) {
    Transition* t = animated();
    t->LoadSceneByName_Transition("Menu", false);
    frames(3);
    t->LoadSceneByName_Transition("Other", true);
    ASSERT_TRUE(until([] { return scenes::isLoaded("Menu"); }, 5));
    EXPECT_TRUE(t->loading);  // still uncovering
    t->LoadSceneByName_Transition("Other", false);
    ASSERT_TRUE(until([&] { return !t->loading; }, 5));
    EXPECT_FALSE(scenes::isValid("Other"));
    EXPECT_TRUE(t->cg->blocksRaycasts);  // the ignored paused request changed nothing
    t->LoadSceneByName_Transition("Other", false);
    ASSERT_TRUE(until([&] { return !t->loading; }, 5));
    EXPECT_TRUE(scenes::isLoaded("Other"));
}

TEST_F(StoryTransitionTest, AnUnknownSceneKeepsItLoadingAndLaterRequestsAreIgnored) {
    Transition* t = bare();
    t->useDelay = false;
    t->LoadSceneByName_Transition("NoSuchScene", false);
    frames(5);
    EXPECT_TRUE(t->loading);
    t->LoadSceneByName_Transition("Menu", false);
    frames(5);
    EXPECT_FALSE(scenes::isValid("Menu"));
}

// A covering animation that never reports its end would leave the screen covered for
// good: the wait gives up once the state the trigger led to (or, when the trigger was
// ignored, the current one) has played.
TEST_F(StoryTransitionTest, CoverThatNeverReportsItsEndStillLoadsAfterTheStateLength) {
    struct Case {
        const char* trigger;
        double untilRequest;  // state length + slack + delay
    };
    for (const Case c : {Case{"Silent", 0.25 + 0.1 + 0.5}, Case{"NoSuchTrigger", 0.4 + 0.1 + 0.5}}) {
        SCOPED_TRACE(c.trigger);
        log::clear();
        Transition* t = animated();
        t->inTrigger = c.trigger;
        const double asked = Time::time;
        const char* target = scenes::isLoaded("Menu") ? "Other" : "Menu";
        t->LoadSceneByName_Transition(target, false);
        const double requested = requestTime(target);
        EXPECT_NEAR(requested - asked, c.untilRequest, 0.05);
        EXPECT_TRUE(log::contains("did not report its end", LogLevel::Warning));
        ASSERT_TRUE(until([&] { return !t->loading; }, 5));
    }
}

TEST_F(StoryTransitionTest, ChangeColorTintsTheImagesThatAreLeft) {
    Transition* t = animated();
    ASSERT_EQ(t->toChangeColor.size(), 1u);
    auto* gone = GameObject::create("Gone")->addComponent<ui::Image>();
    t->toChangeColor.emplace_back(gone);
    destroyImmediate(gone->gameObject());
    const Color pink{1, 0.5f, 0.75f, 1};
    t->ChangeColor(pink);
    EXPECT_EQ(t->toChangeColor[0]->color, pink);
}

TEST_F(StoryTransitionTest, OnlyTheFirstTransitionLivesAndTheTemplateIsCopiedOnce) {
    Transition* first = Transition::instance();
    ASSERT_TRUE(first);
    EXPECT_EQ(Transition::instance(), first);
    Ref<GameObject> second = GameObject::create("Second");
    second->addComponent<Transition>();
    frames(1);
    EXPECT_FALSE(second);
    EXPECT_EQ(world::findObjectsOfType<Transition>().size(), 1u);
    // A scene change keeps it.
    scenes::loadScene("Menu");
    frames(2);
    EXPECT_EQ(Transition::instance(), first);
}

TEST_F(StoryTransitionTest, TemplateWithoutTransitionLogsAndGivesNone) {
    auto prefab = std::make_unique<Prefab>();
    prefab->root = std::make_unique<GameObject>("NotATransition");
    auto loader = std::make_unique<ResourcesLoader>();
    loader->transitionPrefab = static_cast<Prefab*>(resources::add(std::move(prefab)));
    ResourcesLoader::loader = static_cast<ResourcesLoader*>(resources::add(std::move(loader)));
    EXPECT_EQ(Transition::instance(), nullptr);
    EXPECT_TRUE(log::contains("Could not instantiate Prefab Transition", LogLevel::Error));
    frames(1);
    EXPECT_FALSE(world::findObject("NotATransition"));  // the useless copy is not left behind
}

// A content pack without the resources bank.
class StoryTransitionWithoutBankTest : public LoopFixture {};

TEST_F(StoryTransitionWithoutBankTest, NoTransitionAndNoTemplateLogsAndGivesNone) {
    ASSERT_TRUE(scenes::loadSceneNow("A"));
    EXPECT_EQ(Transition::instance(), nullptr);
    EXPECT_TRUE(log::contains("Could not instantiate Prefab Transition", LogLevel::Error));
}

}  // namespace

// The shipped template, through the shipped resources bank.
class ContentStoryTransitionTest : public LoopFixture {
protected:
    std::string contentName() const override { return "../../content"; }
};

TEST_F(ContentStoryTransitionTest, TemplatePausesCoversAndUncoversWithItsOwnEvents) {
    ASSERT_TRUE(scenes::loadSceneNow("DebugRestart"));
    Transition* t = Transition::instance();
    ASSERT_TRUE(t && t->anim);
    ASSERT_EQ(t->toChangeColor.size(), 1u);
    GameObject* cover = t->toChangeColor[0]->gameObject();
    frames(1);
    EXPECT_FALSE(cover->activeSelf());  // out of the way of touches while idle
    t->ChangeColor(Color{0.2f, 0.4f, 0.3f, 1});
    t->LoadSceneByName_Transition("DebugRestart", true);
    bool coveredWhileLoading = false;
    ASSERT_TRUE(until([&] {
        for (Scene* s : scenes::loaded())
            if (!s->isLoaded()) coveredWhileLoading = cover->activeSelf() && t->cg->blocksRaycasts;
        return !t->loading;
    }, 8));
    EXPECT_TRUE(coveredWhileLoading);
    EXPECT_FALSE(log::contains("did not report its end"));
    EXPECT_FALSE(cover->activeSelf());
    EXPECT_FLOAT_EQ(t->toChangeColor[0]->color.g, 0.4f);
}
