// Pop-ups: touch dispatch paused while any is shown, closed by quit buttons and the back key
// after their quit delay, drawn above the rest, the information screen behind the gate.
#include <gtest/gtest.h>

#include "engine/local_clock.h"
#include "toolkit/popup/info_menu.h"
#include "popup_fixture.h"

using namespace engine;
using namespace Moonfern::Tools;

namespace {

// Builds pop-ups in code and drives them through quit buttons, a scripted escape key and simulated
// time. Tests show a screen and then watch its panel, the touch dispatcher and the static _display
// list of shown pop-ups, which the fixture clears before and after a test. InfoMenu has its own
// Display that goes through the gate, so tests that want the screen at once call
// PopUpBase::Display by its qualified name. Hiding takes effect only after a delay when it starts
// from a button or the back key, which is why those tests advance the clock between steps.
class PopUpTest : public PopUpFixture {
protected:
    // The date is global state, so the one pinned by the gate test is dropped here before it can
    // reach a later test.
    void TearDown() override {
        local_clock::setToday(std::nullopt);
        PopUpFixture::TearDown();
    }
};

TEST_F(PopUpTest, InitialisationNamesSortsAndHidesThePanel) {
    auto* info = makePopUp<InfoMenu>("Info");
    auto* gate = makeGate();
    ASSERT_EQ(PopUpBase::GetInstance<InfoMenu>(), info);
    ASSERT_EQ(PopUpBase::GetInstance<ParentalCheckManager>(), gate);
    EXPECT_EQ(info->gameObject()->name(), "Info<InfoMenu>");
    EXPECT_EQ(gate->gameObject()->name(), "Gate<ParentalCheckManager>");
    // The gate sorts ten above the information screen, because it has to cover the screen that
    // asked for it.
    EXPECT_EQ(info->getComponent<ui::Canvas>()->sortingOrder, 32757);
    EXPECT_EQ(gate->getComponent<ui::Canvas>()->sortingOrder, 32767);
    EXPECT_FALSE(info->panel->activeSelf());
    // Hiding a pop-up that was never shown leaves a dispatcher paused by someone else alone.
    TouchEventManager::Instance()->Pause();
    makePopUp<InfoMenu>("Second")->Hide();
    EXPECT_FALSE(touchRunning());
}

TEST_F(PopUpTest, TouchDispatchStaysPausedUntilTheLastPopUpHides) {
    auto* info = makePopUp<InfoMenu>("Info");
    auto* gate = makeGate();
    PopUpBase::GetInstance<InfoMenu>();
    PopUpBase::GetInstance<ParentalCheckManager>();
    ASSERT_TRUE(touchRunning());
    info->PopUpBase::Display();
    EXPECT_FALSE(touchRunning());
    gate->Display();
    EXPECT_EQ(PopUpBase::_display.size(), 2u);
    // The pop-up shown first is hidden first, so dispatch must depend on the list being empty and
    // not on which pop-up paused it.
    info->Hide();
    EXPECT_FALSE(touchRunning()) << "the gate is still shown";
    gate->Hide();
    EXPECT_TRUE(touchRunning());
    EXPECT_TRUE(PopUpBase::_display.empty());
}

TEST_F(PopUpTest, QuitButtonHidesAfterTheQuitDelay) {
    auto* info = makePopUp<InfoMenu>("Info");
    PopUpBase::GetInstance<InfoMenu>();
    info->PopUpBase::Display();
    ASSERT_TRUE(info->panel->activeSelf());
    info->buttonsQuit[0]->onClick.invoke();
    // The two waits bracket the delay: the panel is still there at 0.4 s and gone at 0.55 s.
    seconds(0.4);
    EXPECT_TRUE(info->panel->activeSelf()) << "still in its quit animation";
    EXPECT_FALSE(touchRunning());
    seconds(0.15);
    EXPECT_FALSE(info->panel->activeSelf());
    EXPECT_TRUE(touchRunning());
}

TEST_F(PopUpTest, BackKeyClosesTheTopPopUpThenTheNextThenQuits) {
    auto* info = makePopUp<InfoMenu>("Info");
    auto* gate = makeGate();
    PopUpBase::GetInstance<InfoMenu>();
    PopUpBase::GetInstance<ParentalCheckManager>();
    info->PopUpBase::Display();
    gate->Display();
    // Checks fall at 0.7, 1.4 and 1.6 s. The first two come 0.6 s after a press, long enough for
    // the quit delay to run out.
    pressEscapeAt({0.1, 0.8, 1.5});
    seconds(0.7);
    EXPECT_FALSE(gate->panel->activeSelf());
    EXPECT_TRUE(info->panel->activeSelf());
    seconds(0.7);
    EXPECT_FALSE(info->panel->activeSelf());
    EXPECT_FALSE(app::quitRequested());
    EXPECT_TRUE(touchRunning());
    seconds(0.2);
    EXPECT_TRUE(app::quitRequested()) << "an empty back stack leaves the application";
}

TEST_F(PopUpTest, QuitButtonTakesTheRegisterOffTheBackStack) {
    auto* info = makePopUp<InfoMenu>("Info");
    PopUpBase::GetInstance<InfoMenu>();
    info->PopUpBase::Display();
    ASSERT_EQ(Exit::Instance()->toInterract.Count(), 1u);
    // The back stack entry goes at once, while the panel still has its delay to run; the wait
    // below lets that finish before the second Display.
    info->ManualHide();
    EXPECT_EQ(Exit::Instance()->toInterract.Count(), 0u);
    seconds(0.6);
    info->PopUpBase::Display();  // shown again, it is back on the stack once
    EXPECT_EQ(Exit::Instance()->toInterract.Count(), 1u);
}

TEST_F(PopUpTest, InformationScreenOpensOnlyAfterAPassedCheck) {
    // A pinned day keeps the outcome of the typed years fixed: 2015 is about ten years back, 1980
    // about forty-five.
    local_clock::setToday(LocalDate{2025, 6, 1});
    auto* info = makePopUp<InfoMenu>("Info");
    auto* gate = makeGate();
    PopUpBase::GetInstance<InfoMenu>();
    info->Display();
    EXPECT_TRUE(gate->panel->activeSelf());
    EXPECT_FALSE(info->panel->activeSelf());
    type(gate, "2015");
    seconds(0.3);
    EXPECT_FALSE(info->panel->activeSelf()) << "a child's year";
    info->Display();  // asked again while the check runs: ignored
    type(gate, "1980");
    seconds(0.3);
    EXPECT_TRUE(info->panel->activeSelf());
    // The gate closes later than the information screen opens, so for a moment both are shown.
    seconds(0.5);
    EXPECT_FALSE(gate->panel->activeSelf());
    EXPECT_FALSE(touchRunning()) << "the information screen is still shown";
}

TEST_F(PopUpTest, InformationCallerButtonAsksTheGate) {
    auto* info = makePopUp<InfoMenu>("Info");
    auto* gate = makeGate();
    auto* callerObject = GameObject::create("InfoButton");
    callerObject->addComponent<RectTransform>();
    auto* caller = callerObject->addComponent<ui::Button>();
    callerObject->addComponent<InfoCaller>();
    // The added component gets a frame to start before its button is clicked.
    frames(1);
    caller->onClick.invoke();
    EXPECT_TRUE(gate->panel->activeSelf());
    EXPECT_FALSE(info->panel->activeSelf());
}

}  // namespace
