// The application root's start-up, push and pop behind the hole loading screen.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/ui/canvas.h"
#include "engine/ui/event_system.h"
#include "persistence/save_scripts.h"
#include "shell/game_manager.h"
#include "support/loop_fixture.h"

using namespace engine;

namespace {

// Runs the application root from the "Boot" scene and samples it frame by frame while scenes are
// pushed and popped. A transition closes the hole to zero scale, swaps the loaded scene behind the
// cover and opens the hole again; GameManager::running is true while this goes on. The tests first
// wait for start-up to end, then start a transition and watch the hole's scale, the stack of names
// and the loaded scenes. The running flag and the save store are static state, so they are reset
// around each test.
class GameManagerTest : public LoopFixture {
protected:
    void SetUp() override {
        LoopFixture::SetUp();
        // A flag left true by an earlier test would make the manager refuse pushes, as a push
        // during a transition is refused.
        GameManager::running = false;
        SaveScripts::ResetForTests();
        scenes::loadScene("Boot");
    }
    void TearDown() override {
        LoopFixture::TearDown();
        SaveScripts::ResetForTests();
    }
    // Null until the boot scene has come up, so the start-up waits test it before using it.
    GameManager* gm() { return world::findObjectOfType<GameManager>(); }
    float holeScale() { return gm()->loading->transform()->localScale.x; }
    GameObject* screen() { return gm()->screen.get(); }
    // Start-up has shown the splash and the first scene.
    void startUp() {
        // The hidden screen is part of the condition because the first scene is loaded while the
        // screen still covers it.
        ASSERT_TRUE(until([&] { return gm() && !gm()->stack.empty() && scenes::isLoaded("A") && !screen()->activeSelf(); }));
    }
    std::vector<std::string> loadedNames() {
        std::vector<std::string> v;
        for (Scene* s : scenes::loaded()) v.push_back(s->name());
        return v;
    }
};

TEST_F(GameManagerTest, StartUpShowsTheSplashForItsTimeThenTheFirstScene) {
    double loadedAt = -1;
    bool splashSeen = false;
    ASSERT_TRUE(until([&] {
        if (gm() && gm()->splash && gm()->splash->gameObject()->activeInHierarchy()) splashSeen = true;
        // Records the first frame on which the scene is loaded, since the wait ends as soon as
        // this is set.
        if (scenes::isLoaded("A")) loadedAt = Time::time;
        return loadedAt >= 0;
    }));
    EXPECT_TRUE(splashSeen);
    // The splash is due to last one second; the upper bound leaves 0.2 seconds for the frames
    // around it.
    EXPECT_GE(loadedAt, 1.0);
    EXPECT_LT(loadedAt, 1.2);
    startUp();
    EXPECT_EQ(gm()->stack, std::vector<std::string>{"A"});
    EXPECT_EQ(loadedNames(), std::vector<std::string>{"A"});
    // The root survives the change; the loading screen waits, hidden, for the next push.
    EXPECT_EQ(gm()->gameObject()->scene(), scenes::dontDestroyScene());
    EXPECT_TRUE(gm()->loading->gameObject()->activeSelf());
    EXPECT_FALSE(gm()->splash->gameObject()->activeSelf());
    EXPECT_EQ(gm()->loading->color, gm()->defaultColor);
    // The story save store was started: its folder holds one store file.
    int files = 0;
    // Adds one for a regular file and zero for anything else, so a subfolder would not count.
    for (auto& e : std::filesystem::directory_iterator(dataDir_ / "save")) files += e.is_regular_file();
    EXPECT_EQ(files, 1);
}

TEST_F(GameManagerTest, PushCoversKeepsTheCoverAtLeastOneSecondSwapsAndReopens) {
    startUp();
    // The second argument is false, so the hole closes without the hold that the pause tests ask
    // for.
    gm()->StartAddScene("B", false, true);
    double closedAt = -1, openingAt = -1;
    bool bandShownWhileClosing = false, bLoadedWhileCovered = false;
    float previous = holeScale();
    ASSERT_TRUE(until([&] {
        float s = holeScale();
        // The two times split the run into closing, covered and opening. Closing ends at a scale
        // of exactly zero, and opening begins at the first larger scale after it.
        if (closedAt < 0 && s == 0) closedAt = Time::time;
        if (closedAt >= 0 && openingAt < 0 && s > 0) openingAt = Time::time;
        // Looks at the band only once the hole has begun to shrink and before it is shut.
        if (closedAt < 0 && s < UpdateHole2::MAX_SCALE) bandShownWhileClosing |= screen()->findChild("Band")->activeSelf();
        if (closedAt >= 0 && openingAt < 0 && scenes::isLoaded("B")) bLoadedWhileCovered = true;
        previous = s;
        return !GameManager::running;
    }));
    ASSERT_GE(closedAt, 0);
    ASSERT_GE(openingAt, 0);
    // The small allowance is for rounding when two frame times are subtracted.
    EXPECT_GE(openingAt - closedAt, 1.0 - 1e-6);
    EXPECT_TRUE(bandShownWhileClosing);
    EXPECT_TRUE(bLoadedWhileCovered);
    // The stack keeps names, not loaded scenes: "A" stays on it although only "B" is loaded, so a
    // pop has to load "A" again.
    EXPECT_EQ(gm()->stack, (std::vector<std::string>{"A", "B"}));
    EXPECT_EQ(loadedNames(), std::vector<std::string>{"B"});
    EXPECT_FALSE(screen()->activeSelf());
    EXPECT_FLOAT_EQ(previous, UpdateHole2::MAX_SCALE);  // fully open again
    EXPECT_FALSE(screen()->findChild("Band")->activeSelf());
}

TEST_F(GameManagerTest, PopShowsTheSceneBelow) {
    startUp();
    gm()->StartAddScene("B", false, true);
    ASSERT_TRUE(until([&] { return !GameManager::running; }));
    gm()->StartRemoveLastScene(false, true);
    ASSERT_TRUE(until([&] { return !GameManager::running; }));
    EXPECT_EQ(gm()->stack, std::vector<std::string>{"A"});
    EXPECT_EQ(loadedNames(), std::vector<std::string>{"A"});
    // Popping the last name would leave nothing to show: refused.
    gm()->StartRemoveLastScene(false, true);
    // Gives a transition started by mistake a few frames to show itself.
    frames(3);
    EXPECT_FALSE(GameManager::running);
    EXPECT_EQ(gm()->stack, std::vector<std::string>{"A"});
}

TEST_F(GameManagerTest, CloseWithPauseHoldsAtHalfTravelAndLetsInputThrough) {
    startUp();
    gm()->loading->maxTime = 2;
    gm()->loading->pauseTime = 1;
    gm()->StartAddScene("B", true, true);
    // Just past the pause time. A pause at 1 of 2 seconds is half the travel, where the scale is
    // 1.1.
    seconds(1.05);
    EXPECT_NEAR(holeScale(), 1.1f, 0.03f);
    ASSERT_TRUE(gm()->loading->cg);
    EXPECT_FALSE(gm()->loading->cg->blocksRaycasts);
    // The hold has no time limit of its own, and the new name is not on the stack until the close
    // has gone on.
    seconds(5);
    EXPECT_NEAR(holeScale(), 1.1f, 0.03f);
    EXPECT_EQ(gm()->stack, std::vector<std::string>{"A"});
    gm()->ResumeTransition();
    // Input is blocked again within the call, before another frame runs.
    EXPECT_TRUE(gm()->loading->cg->blocksRaycasts);
    double resumedAt = Time::time, closedAt = -1;
    ASSERT_TRUE(until([&] {
        if (holeScale() == 0) closedAt = Time::time;
        return closedAt >= 0;
    }));
    // What is left of the close is 2 - 1 = 1 second.
    EXPECT_NEAR(closedAt - resumedAt, 1.0, 0.05);
}

TEST_F(GameManagerTest, PauseAtZeroOrFullTravelNeverHoldsButLetsInputThrough) {
    startUp();
    // The two ends of the travel: a pause at 0 comes before the hole moves, and one at 2 equals
    // maxTime, when it is already shut.
    for (float pause : {0.0f, 2.0f}) {
        SCOPED_TRACE(pause);
        gm()->loading->maxTime = 2;
        gm()->loading->pauseTime = pause;
        double began = Time::time, closedAt = -1;
        bool blockedDuringClose = false;
        // Pushes whichever scene is not on top, so the second round is a real change too: the
        // stack goes from A, B to A, B, A.
        gm()->StartAddScene(gm()->stack.back() == "A" ? "B" : "A", true, true);
        ASSERT_TRUE(until([&] {
            // Sampled only while the hole is partly or fully open, as the covered screen may block
            // input again.
            if (closedAt < 0 && holeScale() > 0 && gm()->loading->cg && gm()->loading->cg->blocksRaycasts) blockedDuringClose = true;
            if (closedAt < 0 && holeScale() == 0) closedAt = Time::time;
            return !GameManager::running;
        }));
        // The full two seconds show that neither pause added a wait.
        EXPECT_NEAR(closedAt - began, 2.0, 0.05);
        EXPECT_FALSE(blockedDuringClose);
    }
}

TEST_F(GameManagerTest, RefusedPushStillResetsTheTimeScale) {
    startUp();
    gm()->StartAddScene("B", false, true);
    // The first push must be under way for the second to be refused.
    frames(2);
    ASSERT_TRUE(GameManager::running);
    Time::timeScale = 0.5f;
    // Refused, so "Story" never reaches the stack, yet the time scale is back at 1 when the call
    // returns.
    gm()->StartAddScene("Story", false, true);
    EXPECT_EQ(Time::timeScale, 1.0f);
    ASSERT_TRUE(until([&] { return !GameManager::running; }));
    EXPECT_EQ(gm()->stack, (std::vector<std::string>{"A", "B"}));
}

TEST_F(GameManagerTest, PushSwitchesOffTheOutgoingEventSystem) {
    startUp();
    auto* es = ui::EventSystem::current();
    ASSERT_TRUE(es);
    ASSERT_EQ(es->gameObject()->scene()->name(), "A");
    gm()->StartAddScene("B", false, true);
    // Stops on the frame where "B" appears, while the transition is still going on.
    ASSERT_TRUE(until([&] { return scenes::isLoaded("B"); }));
    auto* now = ui::EventSystem::current();
    // Having no current event system is accepted at this moment; what must not remain is the one
    // from "A".
    EXPECT_TRUE(!now || now->gameObject()->scene()->name() == "B");
}

TEST_F(GameManagerTest, RunTimeValuesByTypeWithDefaults) {
    startUp();
    EXPECT_FALSE(gm()->GetData<bool>("SkipIntroButton"));
    gm()->SetData("SkipIntroButton", true);
    EXPECT_TRUE(gm()->GetData<bool>("SkipIntroButton"));
    gm()->SetData("count", 3);
    EXPECT_FALSE(gm()->GetData<bool>("count"));  // another type gives the default
    EXPECT_EQ(gm()->GetData<int>("count"), 3);
    // A second value under the same key and type replaces the first.
    gm()->SetData("count", 4);
    EXPECT_EQ(gm()->GetData<int>("count"), 4);
    gm()->SetData("root", gm());
    EXPECT_EQ(gm()->GetData<GameManager*>("root"), gm());
    // The pointer type has to match the stored one; another type gives the default, here null.
    EXPECT_EQ(gm()->GetData<SplashScreen*>("root"), nullptr);
}

}  // namespace
