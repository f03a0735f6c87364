// The story's home button (two taps, the end of a story), the home script that leaves for
// the menu, and the story's back key with its stack of panels.
#include <gtest/gtest.h>

#include <fstream>
#include <nlohmann/json.hpp>

#include "engine/anim/animator.h"
#include "engine/input/input.h"
#include "engine/ui/event_data.h"
#include "shell/home.h"
#include "shell/story_exit.h"
#include "shell/story_transition.h"
#include "support/loop_fixture.h"

using namespace engine;
using Moonfern::TulioWispwood::BackButtonRegister;
using Moonfern::TulioWispwood::Exit;
using Moonfern::TulioWispwood::HomeButton;
using Moonfern::TulioWispwood::Transition;

namespace {

// Plays the "HomeStory" scene and checks what taps and back presses do to the home button, its
// script and the stack of open panels. A first tap shows the button, a second within its delay
// touches it, and the touch animation has the home script ask Transition for the menu. A back
// press goes to the top register if there is one, otherwise to the listeners of attemptExit, where
// the home button waits for it. With neither, the application quits. SetUp runs one frame after
// finding the components, before a test acts on them.
class HomeTest : public LoopFixture {
protected:
    std::string contentName() const override { return "home"; }
    void SetUp() override {
        LoopFixture::SetUp();
        EngineOptions o;
        o.headless = true;
        input::init(o);
        ASSERT_TRUE(scenes::loadSceneNow("HomeStory"));
        home = obj("Home");
        ASSERT_TRUE(home);
        button = home->getComponent<HomeButton>();
        script = home->getComponent<HomeScript>();
        ASSERT_TRUE(button && button->a && script);
        frames(1);
    }
    void TearDown() override {
        input::shutdown();
        LoopFixture::TearDown();
    }
    void tap() {
        ui::PointerEventData data;
        // Calls the handler directly, so a tap needs no screen position and takes effect before
        // the next frame.
        button->OnPointerDown(data);
    }
    // One press of the back key, handled within the next two frames.
    void back() {
        auto file = dataDir_ / "back.json";
        // An array of one event, due at the current time. The temporary stream closes here, so the
        // file is complete when it is loaded.
        std::ofstream(file) << nlohmann::json::array({{{"t", Time::time}, {"key", "escape"}}}).dump();
        ASSERT_TRUE(input::loadScript(file));
        frames(2);
    }
    // Reads the first layer only. A state change shows after a frame, so tests run one between a
    // tap and this check.
    bool shows(const char* state) { return button->a->GetCurrentAnimatorStateInfo(0).IsName(state); }
    // A root object of the story, shown or not.
    GameObject* obj(const char* name) {
        GameObject* found = nullptr;
        // The walk goes on after a match, so the null check keeps the first object of that name.
        // The result is null if there is none, and reg() needs a name that exists.
        world::forEachObject([&](GameObject* go) {
            if (!found && go->name() == name) found = go;
        });
        return found;
    }
    BackButtonRegister* reg(const char* name) { return obj(name)->getComponent<BackButtonRegister>(); }
    // An Exit that does not exist yet counts as an empty stack.
    std::size_t stackSize() { return Exit::Existing() ? Exit::Existing()->toInterract.size() : 0; }

    // The reference empties itself when the object is destroyed; the two plain pointers below do
    // not, so they must not be used after that or after the story is left.
    Ref<GameObject> home;
    HomeButton* button = nullptr;
    HomeScript* script = nullptr;
};

TEST_F(HomeTest, OneTapShowsTheButtonAndItHidesItselfAfterUpDelay) {
    EXPECT_TRUE(button->parent);
    tap();
    EXPECT_TRUE(button->isDown);
    frames(1);
    EXPECT_TRUE(shows("Shown"));
    // The two waits close in on the delay of about one second: still shown after 0.9, hidden after
    // 1.1.
    seconds(0.9);
    EXPECT_TRUE(shows("Shown"));
    seconds(0.2);
    EXPECT_TRUE(shows("Hidden"));
    EXPECT_FALSE(button->isDown);
}

TEST_F(HomeTest, TwoTapsWithinUpDelayPlayTheTouchWhoseAnimationLeavesForTheMenu) {
    tap();
    seconds(0.5);
    // Half a second in, the button is still up, so this tap counts as the touch. It clears isDown
    // at once, while the animation needs the next frame.
    tap();
    EXPECT_FALSE(button->isDown);
    frames(1);
    EXPECT_TRUE(shows("Touched"));
    // Leaving: the back key no longer taps the button.
    EXPECT_EQ(Exit::Existing()->attemptExit.listenerCount(), 0u);
    // The touch clip's event calls the home script, which asks the story transition.
    ASSERT_TRUE(until([] { return scenes::isLoaded("Menu"); }, 5));
    ASSERT_TRUE(Transition::Existing());
    // The story's scene is gone, and the button and script with it.
    EXPECT_FALSE(scenes::isValid("HomeStory"));
}

TEST_F(HomeTest, AfterATouchTheNextShowingStaysUpItsWholeDelay) {
    script->useDelay = true;
    script->delay = 1000;  // stay in the story
    tap();
    seconds(0.5);
    tap();
    // The touch came at 0.5 and the clock is now at 1.5. The next tap starts a new delay from
    // here, so the button is still up at 2.0 and hidden by 2.6.
    seconds(1);  // past the first showing's hide time
    EXPECT_TRUE(shows("Hidden"));
    tap();
    seconds(0.5);
    EXPECT_TRUE(shows("Shown"));
    seconds(0.6);
    EXPECT_TRUE(shows("Hidden"));
}

TEST_F(HomeTest, SetEndShowsAndPulsesTheButtonAndTheNextTapActsAtOnce) {
    tap();  // a showing in progress must not hide the ended button
    // Starting the coroutine runs it to its first wait, so ended is already true on the next line.
    button->startCoroutine(button->SetEnd());
    EXPECT_TRUE(button->ended);
    frames(1);
    seconds(0.5);
    EXPECT_TRUE(shows("Pulsing"));
    // By now 1.5 seconds have passed since the tap, well past its hide time, and the button still
    // pulses.
    seconds(1);
    EXPECT_TRUE(shows("Pulsing"));
    tap();
    frames(1);
    EXPECT_TRUE(shows("Touched"));
}

TEST_F(HomeTest, BackKeyClosesTheOpenPanelsFirstThenTapsTheHomeButton) {
    obj("Panel")->setActive(true);
    // Opened last, so it lies above the panel and closes first.
    obj("Dialog")->setActive(true);
    EXPECT_EQ(stackSize(), 2u);
    back();
    EXPECT_FALSE(obj("Dialog")->activeSelf());
    EXPECT_TRUE(obj("Panel")->activeSelf());
    back();
    EXPECT_FALSE(obj("Panel")->activeSelf());
    // Neither of the first two presses reached the button, as each was used up by an open panel.
    EXPECT_TRUE(shows("Hidden"));
    back();
    EXPECT_TRUE(button->isDown);
    EXPECT_TRUE(shows("Shown"));
    // The fourth press comes a few frames after the third, well within the delay, so it acts as
    // the second tap.
    back();
    EXPECT_TRUE(shows("Touched"));
    EXPECT_FALSE(app::quitRequested());
}

TEST_F(HomeTest, DestroyedHomeButtonIsNotCalledAndTheEmptyStackQuits) {
    // The one listener is the home button's; it keeps a back press on an empty stack from
    // quitting.
    ASSERT_EQ(Exit::Existing()->attemptExit.listenerCount(), 1u);
    destroy(home.get());
    frames(1);
    EXPECT_EQ(Exit::Existing()->attemptExit.listenerCount(), 0u);
    back();
    EXPECT_TRUE(log::contains("Exit Application", LogLevel::Info));
    EXPECT_TRUE(app::quitRequested());
}

TEST_F(HomeTest, DestroyedRegisterLeavesTheStackAndADisabledOneStaysToBeResolved) {
    auto* panel = obj("Panel");
    auto* dialog = obj("Dialog");
    panel->setActive(true);
    dialog->setActive(true);
    // Disabled while not on top: stays.
    reg("Panel")->setEnabled(false);
    EXPECT_EQ(stackSize(), 2u);
    back();
    EXPECT_FALSE(dialog->activeSelf());
    back();
    EXPECT_FALSE(panel->activeSelf());  // resolved although disabled
    EXPECT_EQ(stackSize(), 0u);
    // Destroyed while not on top: gone from the stack, never resolved.
    reg("Panel")->setEnabled(true);
    panel->setActive(true);
    // Both are pushed anew, the panel below the dialog.
    dialog->setActive(true);
    ASSERT_EQ(stackSize(), 2u);
    destroy(panel);
    frames(1);
    EXPECT_EQ(stackSize(), 1u);
    back();
    EXPECT_FALSE(dialog->activeSelf());
    back();
    // Had the destroyed entry stayed, it would have used up this press.
    EXPECT_TRUE(button->isDown);  // the next press went to the home button
}

TEST_F(HomeTest, OnScreenCloseAndManualResolveOnlyPopTheTop) {
    auto* panel = obj("Panel");
    auto* dialog = obj("Dialog");
    panel->setActive(true);
    dialog->setActive(true);
    Exit* exit = Exit::Existing();
    exit->ClickAutoResolve(reg("Panel"));  // not on top: nothing
    EXPECT_TRUE(panel->activeSelf());
    EXPECT_EQ(stackSize(), 2u);
    // Not on top: resolves but stays.
    auto* panelReg = reg("Panel");
    // Resolving and popping are separate: the panel is hidden, but its entry remains because the
    // dialog is above it.
    panelReg->ManualResolve();
    EXPECT_FALSE(panel->activeSelf());
    EXPECT_EQ(stackSize(), 2u);
    exit->ClickAutoResolve(reg("Dialog"));
    EXPECT_FALSE(dialog->activeSelf());
    EXPECT_EQ(stackSize(), 1u);
    dialog->setActive(true);
    // This time the register is on top, so resolving also pops it and the count goes from 2 back
    // to 1.
    reg("Dialog")->ManualResolve();
    EXPECT_FALSE(dialog->activeSelf());
    EXPECT_EQ(stackSize(), 1u);
    // The panel's entry has stayed throughout, though its panel is hidden: hiding alone does not
    // remove it.
    EXPECT_EQ(exit->toInterract.back(), panelReg);
}

TEST_F(HomeTest, SetDescriptionsLabelsTheFourEntries) {
    button->SetDescriptions();
    const char* labels[] = {"Show Home", "Hide Home", "Touch Home", "Pulse Home"};
    for (int i = 0; i < 4; ++i) EXPECT_EQ(button->list[i].desc, labels[i]);
    // With two entries left and one label cleared, the call still fills the entries that exist and
    // logs that four are needed.
    button->list.resize(2);
    button->list[1].desc.clear();
    button->SetDescriptions();
    EXPECT_EQ(button->list[1].desc, "Hide Home");
    EXPECT_TRUE(log::contains("needs four entries", LogLevel::Error));
    // A tap with a short list is logged, not a crash.
    tap();
    // The second tap is the touch, whose entry is index 2, one past the end of a list of two.
    tap();
    EXPECT_TRUE(log::contains("no entry 2", LogLevel::Error));
}

TEST_F(HomeTest, BeginTransitionWaitsItsDelayInScaledTime) {
    script->useDelay = true;
    script->delay = 1;
    Time::timeScale = 0.5f;
    // Unscaled time is not slowed by timeScale, so it can measure the delay: 1 scaled second at a
    // scale of 0.5 takes 2 unscaled seconds.
    const double asked = Time::unscaledTime;
    script->BeginTransition();
    ASSERT_TRUE(until([] { return Transition::Existing() && Transition::Existing()->loading; }, 5));
    EXPECT_NEAR(Time::unscaledTime - asked, 2.0, 0.05);
    // The measurement is over, so the scene change runs at normal speed.
    Time::timeScale = 1;
    ASSERT_TRUE(until([] { return scenes::isLoaded("Menu"); }, 5));
}

TEST_F(HomeTest, TriggerOnPressSetsItsTriggerAndBeginTransitionWithoutDelayAsksAtOnce) {
    script->TriggerOnPress("Show");
    // Read before any frame runs, while the trigger is still set.
    EXPECT_TRUE(button->a->GetBool("Show"));
    script->BeginTransition();
    // The transition exists and is loading when the call returns, with no frame in between.
    ASSERT_TRUE(Transition::Existing());
    EXPECT_TRUE(Transition::Existing()->loading);
}

}  // namespace
