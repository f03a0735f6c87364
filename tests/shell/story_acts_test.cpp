// A story scene's acts and their win order, driven by "Win" messages.
#include <gtest/gtest.h>

#include "engine/gameobject.h"
#include "engine/render/picture_decoder.h"
#include "engine/render/sprite.h"
#include "engine/render/sprite_renderer.h"
#include "engine/ui/image.h"
#include "menu/btn_home.h"
#include "menu/rate_me.h"
#include "shell/game_scenes.h"
#include "shell/story_transition.h"
#include "story/win_script.h"
#include "support/loop_fixture.h"

using namespace engine;
using Moonfern::Wispwood::Workshop::BTN_Home;
using Moonfern::Wispwood::Workshop::RateMe_Manager;

namespace {

// Plays the four acts of the "Story" scene and checks which act shows, which win conditions are on
// and what the last win sets off. SetUp loads the scene and keeps its GameScenes; the tests then
// move it on through a win condition's WinCallback or directly with NextState, PreviousState and
// Restart. A frame has to run after loading before the acts can be checked. A restart replaces the
// scene, so story and scenes_ are stale after it and the new GameScenes has to be looked up.
class StoryActsTest : public LoopFixture {
protected:
    void SetUp() override {
        LoopFixture::SetUp();
        story = scenes::loadSceneNow("Story");
        // A fatal failure in SetUp keeps the test body from running, so the tests use scenes_
        // without checking it.
        ASSERT_TRUE(story);
        scenes_ = story->rootObjects()[0]->getComponent<GameScenes>();
        ASSERT_TRUE(scenes_);
    }
    GameObject* act(int i) { return scenes_->acts[i].get(); }
    // Win conditions are found by name, "W0", "W1" and so on, and the result of find is used at
    // once, so ask only for ones the act has.
    WinScript* win(int a, int w) { return act(a)->find("W" + std::to_string(w))->getComponent<WinScript>(); }
    bool on(WinScript* w) { return w->gameObject()->activeSelf() && w->enabled(); }

    Scene* story = nullptr;
    GameScenes* scenes_ = nullptr;
};

TEST_F(StoryActsTest, OnlyTheStartActIsShownAndItsFirstWinConditionIsOn) {
    frames(1);
    EXPECT_TRUE(act(0)->activeSelf());
    for (int i = 1; i < 4; ++i) EXPECT_FALSE(act(i)->activeSelf()) << i;
    EXPECT_TRUE(on(win(0, 0)));
    EXPECT_FALSE(win(0, 1)->gameObject()->activeSelf());
    // Every win condition of an act reports to that act.
    EXPECT_EQ(win(0, 1)->target.get(), act(0));
}

TEST_F(StoryActsTest, StartActSkipsTheActsBeforeIt) {
    // Set between the load and the first frame, in time for that frame to open act 2 directly.
    scenes_->startAct = 2;
    frames(1);
    EXPECT_EQ(scenes_->currentAct, 2);
    EXPECT_FALSE(act(0)->activeSelf());
    EXPECT_FALSE(act(1)->activeSelf());
    EXPECT_TRUE(act(2)->activeSelf());
}

TEST_F(StoryActsTest, DelayedWinConditionComesOnAfterItsDelayInScaledTime) {
    frames(1);
    Time::timeScale = 0.5f;
    win(0, 0)->WinCallback();
    EXPECT_FALSE(win(0, 0)->enabled());
    EXPECT_TRUE(win(0, 0)->gameObject()->activeSelf());  // won, still visible
    // Measured in unscaled time: the scaled clock would show 2 s whatever the time scale is.
    double wonAt = Time::unscaledTime;
    ASSERT_TRUE(until([&] { return win(0, 1)->gameObject()->activeSelf(); }, 10));
    // A delay of 2 s at half speed takes 4 s of real time.
    EXPECT_NEAR(Time::unscaledTime - wonAt, 4.0, 0.05);
    EXPECT_TRUE(on(win(0, 1)));
    // W1 is the last win condition of act 0, so this call itself changes the act; the checks below
    // need no frame in between.
    win(0, 1)->WinCallback();
    EXPECT_FALSE(act(0)->activeSelf());
    EXPECT_TRUE(act(1)->activeSelf());
    frames(1);
    // The first entry's delay is never used: on at the act's first frame.
    EXPECT_TRUE(on(win(1, 0)));
}

TEST_F(StoryActsTest, HiddenActStopsItsPendingSwitchOn) {
    frames(1);
    win(0, 0)->WinCallback();
    act(0)->setActive(false);
    // Longer than the 2 s delay of W1, so a switch-on that was still pending would have come by
    // now.
    seconds(3);
    EXPECT_FALSE(win(0, 1)->gameObject()->activeSelf());
}

TEST_F(StoryActsTest, LastWinCountsTheGameOnceAndGoesHome) {
    frames(1);
    // Both counters belong to the application and not to the scene, so the test compares
    // differences instead of fixed totals.
    int games = RateMe_Manager::Instance()->games();
    int calls = BTN_Home::CallCount();
    win(0, 0)->WinCallback();
    // Just past the 2 s delay, so W1 is on before it reports its win.
    seconds(2.1);
    win(0, 1)->WinCallback();
    frames(1);
    win(1, 0)->WinCallback();
    frames(1);
    win(2, 0)->WinCallback();
    frames(1);
    win(3, 0)->WinCallback();
    EXPECT_EQ(RateMe_Manager::Instance()->games(), games + 1);
    EXPECT_EQ(BTN_Home::CallCount(), calls + 1);
    EXPECT_TRUE(log::contains("CallHome(3)"));
    EXPECT_TRUE(scenes_->Finished());
    EXPECT_FALSE(act(3)->activeSelf());
    // Late reports after the end change nothing.
    win(3, 0)->WinCallback();
    scenes_->NextState();
    EXPECT_EQ(RateMe_Manager::Instance()->games(), games + 1);
    EXPECT_EQ(BTN_Home::CallCount(), calls + 1);
    // One past the last index: with acts 0 to 3 the end is 4, and the extra NextState does not
    // push it to 5.
    EXPECT_EQ(scenes_->currentAct, 4);
}

TEST_F(StoryActsTest, PreviousStateStepsBackAndStopsAtTheFirstAct) {
    frames(1);
    scenes_->NextState();
    scenes_->PreviousState();
    EXPECT_EQ(scenes_->currentAct, 0);
    EXPECT_TRUE(act(0)->activeSelf());
    // At act 0 the index cannot go lower, but the act is still switched off, so index and
    // visibility are checked separately.
    scenes_->PreviousState();
    EXPECT_EQ(scenes_->currentAct, 0);
    EXPECT_FALSE(act(0)->activeSelf());
}

TEST_F(StoryActsTest, UnloadMessageForItsOwnSceneLeavesForTheMenu) {
    frames(1);
    auto* transition = Moonfern::TulioWispwood::Transition::instance();
    ASSERT_TRUE(transition);
    Messages::SendMessageDirect(Message({}, "unloadScene_Other", nullptr, scenes_->gameObject()));
    frames(1);
    EXPECT_FALSE(scenes::isLoaded("MainMenu"));
    Messages::SendMessageDirect(Message({}, "unloadScene_Story", nullptr, scenes_->gameObject()));
    ASSERT_EQ(transition->toChangeColor.size(), 1u);
    EXPECT_EQ(transition->toChangeColor[0]->color, (Color{1, 128.f / 255.f, 0, 1}));
    // No cover animation in this scene: the menu comes after the transition's delay.
    ASSERT_TRUE(until([] { return scenes::isLoaded("MainMenu"); }, 3));
    EXPECT_FALSE(scenes::isValid("Story"));
}

TEST_F(StoryActsTest, RestartReloadsTheStoryThroughTheRestartScene) {
    frames(1);
    // Leaves act 0 first, so that finding currentAct at 0 later proves a fresh scene and not an
    // untouched one.
    scenes_->NextState();
    scenes_->Restart();
    frames(1);
    ASSERT_TRUE(scenes::isLoaded("Story"));
    EXPECT_FALSE(scenes::isValid("DebugRestart"));
    auto* fresh = world::findObjectOfType<GameScenes>();
    ASSERT_TRUE(fresh);
    frames(1);
    EXPECT_EQ(fresh->currentAct, 0);
}

// Acts before the previous one free their pictures unless another act draws them; a restart
// draws them again.
TEST_F(StoryActsTest, PlayedActsReleaseTheirPicturesAndARestartBringsThemBack) {
    frames(1);
    Sprite* own = act(0)->getComponent<SpriteRenderer>()->sprite.get();
    Sprite* shared = act(0)->find("W1")->getComponent<SpriteRenderer>()->sprite.get();
    Sprite* second = act(1)->getComponent<SpriteRenderer>()->sprite.get();
    ASSERT_TRUE(own && shared && second);
    ASSERT_NE(own->texture(), nullptr);
    // With act 1 shown, act 0 is one back and keeps its picture. The next step shows act 2 and
    // frees it, and the step to act 3 frees act 1's.
    scenes_->NextState();
    EXPECT_FALSE(own->pending()) << "one act back is kept";
    scenes_->NextState();
    EXPECT_TRUE(own->pending()) << "played and out of reach";
    EXPECT_FALSE(shared->pending()) << "the last act draws it too";
    EXPECT_FALSE(second->pending());
    scenes_->NextState();
    EXPECT_TRUE(second->pending());
    EXPECT_FALSE(shared->pending()) << "shown now";

    scenes_->Restart();
    frames(2);
    auto* fresh = world::findObjectOfType<GameScenes>();
    ASSERT_TRUE(fresh);
    Sprite* again = fresh->acts[0]->getComponent<SpriteRenderer>()->sprite.get();
    EXPECT_EQ(again, own) << "the same picture asset";
    EXPECT_EQ(again->width(), 16);
    EXPECT_EQ(again->height(), 8);
    EXPECT_FALSE(again->pending());
    EXPECT_NE(again->texture(), nullptr);
}

TEST_F(StoryActsTest, AWindowAsksForEachActsPicturesOneActAhead) {
    frames(1);
    engine::pictures::configure({engine::pictures::Pace::Budget, 1, 4, 4.0});
    Sprite* last = act(3)->getComponent<SpriteRenderer>()->sprite.get();
    ASSERT_TRUE(last);
    // As a window leaves it when the scene loads: not decoded, not asked for.
    ASSERT_TRUE(last->releasePixels());
    scenes_->NextState();
    EXPECT_FALSE(engine::pictures::isPending(last)) << "two acts ahead: not yet";
    scenes_->NextState();
    // Decoding may already have finished by the time of the check, so a picture still on its way
    // and one already in both pass.
    EXPECT_TRUE(engine::pictures::isPending(last) || !last->pending()) << "the act after the one shown is on its way";
    engine::pictures::joinAll();
    EXPECT_FALSE(last->pending());
    EXPECT_EQ(last->width(), 16);
    // The decoder settings are shared by the whole process and would otherwise carry over into
    // later tests.
    engine::pictures::reset();
}

}  // namespace
