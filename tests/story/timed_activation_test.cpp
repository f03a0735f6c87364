// Timed lists on the physics step: what each trigger does, same-time entries in list order,
// entries added while running or not, and the act-ending kinds moving the story on.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "actions_fixture.h"
#include "engine/gameobject.h"
#include "engine/log.h"
#include "engine/scene.h"
#include "engine/world.h"
#include "shell/game_scenes.h"
#include "story/timed_activation.h"
#include "support/case_name.h"

using namespace engine;

namespace storyactionstest {
namespace {

class TimedListTest : public StoryActionsFixture {
protected:
    void SetUp() override {
        StoryActionsFixture::SetUp();
        scenes::createScene("Story");
    }
    template <class T>
    T* list(const std::string& name = "List") {
        return GameObject::create(name)->addComponent<T>();
    }
};

TEST_F(TimedListTest, DisableAtZeroHidesOnTheFirstPhysicsStepNotBefore) {
    auto* lamp = GameObject::create("Lamp");
    auto* t = list<TimedActivation>();
    t->objects.push_back({lamp, "Disable", 0, 0});
    // Frames without a physics step leave it alone: the list advances in that step only.
    frames(3);
    ASSERT_EQ(fixedSteps, 0);
    EXPECT_TRUE(lamp->activeSelf());
    steps(1);
    EXPECT_FALSE(lamp->activeSelf());
    EXPECT_TRUE(t->objects.empty());
}

TEST_F(TimedListTest, TimedActivationTriggersShowHideAndSkipGoneObjects) {
    struct Case {
        const char* trigger;
        bool startActive;
        bool activeAfter;
        bool goSet;  // the animator's "Go" trigger
    };
    const Case cases[] = {
        {"Disable", true, false, false},
        {"Enable", false, true, false},
        {"", false, true, false},
        {"Go", false, true, true},
    };
    auto* t = list<TimedActivation>();
    std::vector<GameObject*> objs;
    for (const auto& c : cases) {
        auto* go = animated(std::string("Obj_") + c.trigger, c.startActive);
        t->objects.push_back({go, c.trigger, 0, 0.25f});
        objs.push_back(go);
    }
    auto* gone = GameObject::create("Gone");
    t->objects.push_back({gone, "Go", 0, 0});
    destroyImmediate(gone);
    auto* late = animated("Late", false);
    t->objects.push_back({late, "Go", 0, 0.5f});
    // An object without an animator is shown all the same.
    auto* plain = GameObject::create("Plain");
    plain->setActive(false);
    t->objects.push_back({plain, "Go", 0, 0.25f});

    steps(1);
    for (std::size_t i = 0; i < objs.size(); ++i) {
        SCOPED_TRACE(cases[i].trigger);
        EXPECT_EQ(objs[i]->activeSelf(), cases[i].activeAfter);
        EXPECT_EQ(triggered(objs[i], "Go"), cases[i].goSet);
    }
    EXPECT_TRUE(plain->activeSelf());
    // Fired and vanished entries are gone, the later one waits.
    ASSERT_EQ(t->objects.size(), 1u);
    EXPECT_EQ(t->objects[0].obj.get(), late);
    EXPECT_FALSE(late->activeSelf());
    steps(1);
    EXPECT_TRUE(late->activeSelf());
    EXPECT_TRUE(triggered(late, "Go"));
    EXPECT_TRUE(t->objects.empty());
}

TEST_F(TimedListTest, CinematiqueSetsTheActiveStateAndTriggersOnlyWhatItShows) {
    auto* shown = animated("Shown", false);
    auto* hidden = animated("Hidden", true);
    auto* quiet = animated("Quiet", false);
    auto* c = list<Cinematique>();
    c->objects.push_back({shown, "Go", 0, 0, true});
    c->objects.push_back({hidden, "Go", 0, 0, false});
    c->objects.push_back({quiet, "", 0, 0, true});
    steps(1);
    EXPECT_TRUE(shown->activeSelf());
    EXPECT_TRUE(triggered(shown, "Go"));
    EXPECT_FALSE(hidden->activeSelf());
    EXPECT_FALSE(triggered(hidden, "Go"));
    EXPECT_TRUE(quiet->activeSelf());
    EXPECT_TRUE(c->objects.empty());
}

TEST_F(TimedListTest, SameTimeEntriesFireInOneStepInListOrder) {
    // Hide then show the same object: only list order leaves it shown and triggered.
    struct Case {
        bool firstEnable, secondEnable;
        bool activeAfter, goSet;
    };
    const Case cases[] = {{false, true, true, true}, {true, false, false, true}};
    for (const auto& k : cases) {
        auto* go = animated("Bird", true);
        auto* c = list<Cinematique>();
        c->objects.push_back({go, "Go", 0, 0.5f, k.firstEnable});
        c->objects.push_back({go, "Go", 0, 0.5f, k.secondEnable});
        steps(1);
        EXPECT_TRUE(go->activeSelf());
        EXPECT_EQ(c->objects.size(), 2u);
        steps(1);
        EXPECT_TRUE(c->objects.empty());
        EXPECT_EQ(go->activeSelf(), k.activeAfter);
        // The trigger was set by whichever entry showed it.
        EXPECT_EQ(triggered(go, "Go"), k.goSet);
        destroyImmediate(go);
        destroyImmediate(c->gameObject());
    }
}

TEST_F(TimedListTest, AddAnimationCountsFromNowWhileRunningAndFromEnablingOtherwise) {
    auto* c = list<Cinematique>();
    auto* keep = GameObject::create("Keep");
    c->objects.push_back({keep, "", 0, 100, true});  // keeps the clock going
    auto* early = animated("Early", false);
    steps(2);
    ASSERT_FLOAT_EQ(c->start, 0.5f);
    c->AddAnimation(early, "Go", 0.5f, true);
    EXPECT_FLOAT_EQ(c->objects.back().timer, 1.0f);
    steps(1);
    EXPECT_FALSE(early->activeSelf());
    steps(1);
    EXPECT_TRUE(early->activeSelf());
    EXPECT_TRUE(triggered(early, "Go"));

    // Disabled: the delay is absolute, counted from the clock's restart at enabling.
    c->setEnabled(false);
    auto* later = animated("Later", false);
    c->AddAnimation(later, "Go", 0.5f, true);
    EXPECT_FLOAT_EQ(c->objects.back().timer, 0.5f);
    steps(3);
    EXPECT_FALSE(later->activeSelf());
    c->setEnabled(true);
    EXPECT_FLOAT_EQ(c->start, 0);
    steps(1);
    EXPECT_FALSE(later->activeSelf());
    steps(1);
    EXPECT_TRUE(later->activeSelf());
}

TEST_F(TimedListTest, EmptyListKeepsItsClockStill) {
    auto* c = list<Cinematique>();
    steps(3);
    EXPECT_FLOAT_EQ(c->start, 0);
    // So an entry added to an empty running list counts from the clock's last value.
    auto* go = GameObject::create("Go");
    go->setActive(false);
    c->AddAnimation(go, "", 0.25f, true);
    steps(1);
    EXPECT_TRUE(go->activeSelf());
}

// ------------------------------------------------------------ act-ending kinds

struct StepLog {
    int step;
    int act;
    std::size_t left;  // entries left on the act's list after the step
};

class TimedActTest : public StoryActionsFixture, public ::testing::WithParamInterface<const char*> {
protected:
    void load(const std::string& scene) {
        story = scenes::loadSceneNow(scene);
        ASSERT_TRUE(story);
        gm = story->rootObjects()[0]->getComponent<GameScenes>();
        ASSERT_TRUE(gm);
    }
    GameObject* act(int i) { return gm->acts[std::size_t(i)].get(); }

    Scene* story = nullptr;
    GameScenes* gm = nullptr;
};

TEST_P(TimedActTest, ActEndsOnThePhysicsStepAfterItsLastEntry) {
    load(GetParam());
    GameObject* act0 = act(0);
    auto listSize = [&]() -> std::size_t {
        if (auto* c = act0->getComponent<Cinematique>()) return c->objects.size();
        return act0->getComponent<TimedActivation>()->objects.size();
    };
    std::vector<StepLog> log;
    onFixed = [&] { log.push_back({fixedSteps, gm->currentAct, listSize()}); };
    GameObject* fox = act0->findChild("Fox");
    GameObject* owl = act0->findChild("Owl");
    ASSERT_TRUE(fox && owl);

    steps(3);
    EXPECT_FALSE(fox->activeSelf());
    steps(1);  // 1 s
    EXPECT_TRUE(fox->activeSelf());
    EXPECT_TRUE(triggered(fox, "Go"));
    steps(7);
    EXPECT_FALSE(owl->activeSelf());
    steps(1);  // 3 s: the last entry fires, the act is still on
    EXPECT_TRUE(owl->activeSelf());
    EXPECT_EQ(gm->currentAct, 0);
    EXPECT_TRUE(act0->activeSelf());
    steps(1);
    EXPECT_EQ(gm->currentAct, 1);
    EXPECT_FALSE(act0->activeSelf());
    EXPECT_TRUE(act(1)->activeSelf());
    // The hidden act stops: no further step moves the story.
    steps(4);
    EXPECT_EQ(gm->currentAct, 1);

    ASSERT_GE(log.size(), 13u);
    EXPECT_EQ(log[11].step, 12);
    EXPECT_EQ(log[11].left, 0u);
    EXPECT_EQ(log[11].act, 0);
    EXPECT_EQ(log[12].act, 1);
}

INSTANTIATE_TEST_SUITE_P(BothKinds, TimedActTest, ::testing::Values("Cinematique", "Timed"), ww::test::CaseName);

class EmptyActTest : public TimedActTest {};

TEST_F(EmptyActTest, EmptyListsEndTheirActOnTheirFirstPhysicsStep) {
    load("EmptyAct");
    frames(1);
    ASSERT_EQ(fixedSteps, 0);
    EXPECT_EQ(gm->currentAct, 0);
    // The act-0 kind finds its story on creation.
    EXPECT_EQ(act(0)->getComponent<TimedActivationAct>()->gm.get(), gm);
    steps(1);
    EXPECT_EQ(gm->currentAct, 1);
    EXPECT_TRUE(act(1)->activeSelf());
    steps(1);
    EXPECT_EQ(gm->currentAct, 2);
    EXPECT_TRUE(act(2)->activeSelf());
    EXPECT_FALSE(log::contains("no GameScenes"));
}

TEST_F(TimedListTest, ActKindWithoutAStorySaysSoOnce) {
    auto* a = list<CinematiqueAct>("Act");
    (void)a;
    steps(3);
    int n = 0;
    for (auto& l : log::lines()) n += l.text.find("no GameScenes") != std::string::npos;
    EXPECT_EQ(n, 1);
}

}  // namespace
}  // namespace storyactionstest
