// Leaving actions behind the parental gate: nothing opens until a year of an adult is typed,
// a wrong year opens nothing, and the rate-me steps wait for the gate too.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "../popup/popup_fixture.h"
#include "engine/dump.h"
#include "engine/local_clock.h"
#include "engine/log.h"
#include "engine/prefs.h"
#include "engine/url.h"
#include "shell/back_button.h"
#include "story/send_mail.h"
#include "support/case_name.h"
#include "toolkit/links/launch_link.h"
#include "toolkit/links/send_mail.h"
#include "toolkit/rateme/rate_me.h"
#include "toolkit/rateme/rate_me_callers.h"
#include "toolkit/rateme/rate_me_linker.h"
#include "toolkit/rateme/rate_me_store.h"

using namespace engine;
using namespace Moonfern::Tools;

namespace {

// Sets up a gate on a fixed date with no opened addresses recorded. Tests press a button, check
// that nothing has opened, then type a year through answer().
class GateTest : public PopUpFixture {
protected:
    void SetUp() override {
        PopUpFixture::SetUp();
        // The age comes from the year alone, so pinning 2026 keeps the typed years passing or
        // failing the same way whenever the tests run.
        local_clock::setToday(LocalDate{2026, 12, 24});
        url::clearOpened();
        prefs::reload();
        RateMe_Linker::ForgetRun();
        gate = makeGate();
        frames(1);
    }
    // The date, the opened addresses and the linker's run state live outside the fixture, so they
    // are reset here or the next test would inherit them. The base class is torn down last, the
    // reverse of SetUp.
    void TearDown() override {
        local_clock::setToday(std::nullopt);
        url::clearOpened();
        RateMe_Linker::ForgetRun();
        PopUpFixture::TearDown();
    }
    // The object is switched off while T is added and on again afterwards, so T comes alive with
    // the Button already beside it.
    template <class T>
    T* buttonWith() {
        auto* b = button("Leave", engine::GameObject::create("Canvas"));
        b->gameObject()->setActive(false);
        T* t = b->gameObject()->addComponent<T>();
        b->gameObject()->setActive(true);
        return t;
    }
    // Fires the click directly, without pointer events. The component must share its object with a
    // Button.
    static void press(engine::Component* c) { c->getComponent<engine::ui::Button>()->onClick.invoke(); }
    // Types a year and waits out the gate's check.
    void answer(const std::string& year) {
        type(gate, year);
        // Long enough for the check to run, but not for the gate to finish closing after a pass; a
        // test that wants a second check waits longer first.
        seconds(0.5);
    }
    ParentalCheckManager* gate = nullptr;
};

struct GateCase {
    const char* name;
    const char* year;
    bool opens;
};
// Ages in 2026: 1980 gives 46 and 2008 gives 18, the youngest that passes. 2019 gives 7 and 1900
// gives 126, too young and too old.
const GateCase kYears[] = {
    {"Adult", "1980", true},
    {"Eighteen", "2008", true},
    {"Child", "2019", false},
    {"TooOld", "1900", false},
};

class GatedLinkTest : public GateTest, public ::testing::WithParamInterface<GateCase> {};

// A pass must show in three places: the list of opened addresses, the log and the state dump.
// After a failing year neither the list nor the log may hold a trace.
TEST_P(GatedLinkTest, LinkOpensOnlyAfterAPassingYear) {
    LaunchLink* link = buttonWith<LaunchLink>();
    link->link = "https://wispwood.example/parents";
    press(link);
    EXPECT_TRUE(gate->IsChecking());
    EXPECT_TRUE(url::opened().empty());
    answer(GetParam().year);
    if (GetParam().opens) {
        ASSERT_EQ(url::opened().size(), 1u);
        EXPECT_TRUE(log::contains("Open URL: https://wispwood.example/parents"));
        EXPECT_EQ(dumpState()["openedUrls"], nlohmann::json::array({"https://wispwood.example/parents"}));
    } else {
        EXPECT_TRUE(url::opened().empty());
        EXPECT_FALSE(log::contains("Open URL:"));
    }
}
INSTANTIATE_TEST_SUITE_P(Years, GatedLinkTest, ::testing::ValuesIn(kYears), ww::test::CaseName);

// Two classes are named SendMail, one in Moonfern::Tools and one in the global namespace. With the
// using directive above, the bare name would be ambiguous, so both are qualified.
TEST_F(GateTest, BothMailButtonsWaitForTheGate) {
    auto* shared = buttonWith<Moonfern::Tools::SendMail>();
    press(shared);
    EXPECT_TRUE(url::opened().empty());
    answer("1975");
    ASSERT_EQ(url::opened().size(), 1u);
    // rfind with position 0 can match only at the start, so this is a prefix test. The body is
    // left unchecked here, while the story's button below has an empty one and is compared whole.
    EXPECT_EQ(url::opened()[0].rfind("mailto:hello@wispwood.example?subject=Bug%20Android&body=", 0), 0u);
    seconds(1);  // the gate closes and resets

    auto* story = buttonWith<::SendMail>();
    press(story);
    EXPECT_EQ(url::opened().size(), 1u);
    answer("1975");
    ASSERT_EQ(url::opened().size(), 2u);
    EXPECT_EQ(url::opened()[1], "mailto:hello@wispwood.example?subject=Bug%20report&body=");
}

// The address opens within the press itself, with no year typed and no check started.
TEST_F(GateTest, LinkWithoutParentalControlSkipsTheGate) {
    LaunchLink* link = buttonWith<LaunchLink>();
    link->link = "https://wispwood.example";
    link->useParentalControl = false;
    press(link);
    EXPECT_FALSE(gate->IsChecking());
    EXPECT_EQ(url::opened().size(), 1u);
}

// OnInit takes the address from a text element and ignores a selector. OnClick then opens that
// address whichever element it is handed, so the second OnInit must not have cleared it.
TEST_F(GateTest, DialogTextElementBecomesTheAddress) {
    LaunchLink* link = buttonWith<LaunchLink>();
    DialogBox_StringData text;
    text.text = "https://wispwood.example/from-dialog";
    link->OnInit(&text);
    DialogBox_SelectorData other;
    link->OnInit(&other);  // not a text: the address stays
    link->useParentalControl = false;
    link->OnClick(&other);
    ASSERT_EQ(url::opened().size(), 1u);
    EXPECT_EQ(url::opened()[0], "https://wispwood.example/from-dialog");
}

// Walks the request through a failed and a passed check. Pressing the button closes the request
// and asks the gate; 2019 leaves the stars hidden, and 1980 on a later request opens the panel
// again with the stars in place of the requester.
TEST_F(GateTest, RateNowAsksTheGateBeforeTheStars) {
    auto* store = makePopUp<RateMeStore>("RateMe");
    auto* requester = uiObject("Requester", store->panel.get());
    auto* stars = uiObject("Stars", store->panel.get());
    store->requesterPanel = requester;
    store->rateMePanel = stars;
    store->rateMeNow = button("RateNow", requester);
    frames(1);
    RateMeStore::RequestRateMe();
    ASSERT_TRUE(requester->activeSelf());
    store->rateMeNow->onClick.invoke();
    EXPECT_TRUE(gate->IsChecking());
    seconds(0.6);
    EXPECT_FALSE(store->panel->activeSelf()) << "the request closes while the gate asks";
    answer("2019");
    EXPECT_FALSE(stars->activeSelf());
    // A wrong year leaves the gate open for another try, so it is closed by hand and given a
    // second to finish. Otherwise the next request would meet a check still under way.
    gate->ManualHide();
    seconds(1);
    RateMeStore::AskRateMe();
    answer("1980");
    EXPECT_TRUE(store->panel->activeSelf());
    EXPECT_TRUE(stars->activeSelf());
    EXPECT_FALSE(requester->activeSelf());
}

}  // namespace

namespace {

// The counter starts at 2. The first placement raises it to 3 and asks nothing; the second finds
// 3, leaves it there and asks the gate. The stars appear only after the year passes.
TEST_F(GateTest, SessionCounterAsksThePromptThroughTheGateOnceEnoughSessionsPassed) {
    auto* store = makePopUp<RateMeStore>("RateMe");
    auto* stars = uiObject("Stars", store->panel.get());
    store->rateMePanel = stars;
    frames(1);
    prefs::setInt("rateme", 2);
    // Each call stands for one session: the component does its counting when the object is
    // switched on.
    auto place = [] {
        auto* go = engine::GameObject::create("Sessions");
        go->setActive(false);
        go->addComponent<RequestRateMeBySessionCount>();
        go->setActive(true);
    };
    place();
    EXPECT_EQ(prefs::getInt("rateme"), 3);
    EXPECT_FALSE(gate->IsChecking());
    place();
    EXPECT_EQ(prefs::getInt("rateme"), 3);
    ASSERT_TRUE(gate->IsChecking());
    answer("1980");
    EXPECT_TRUE(stars->activeSelf());
}

// Without a store link the button has nowhere to lead, so the caller removes its whole object
// within a frame. With one, the button stays and a press goes to the gate.
TEST_F(GateTest, RateMeCallerNeedsAStoreLink) {
    for (bool link : {false, true}) {
        RateMe_Linker::Current()->_useRateMe = link;
        auto* b = button("Rate", engine::GameObject::create("Canvas"));
        // The Ref turns false when the object is destroyed, which a raw pointer could not show.
        // The button is pressed below only in the pass where the object survives.
        engine::Ref<engine::GameObject> go(b->gameObject());
        go->setActive(false);
        go->addComponent<RateMeCaller>()->withControl = true;
        go->setActive(true);
        frames(1);
        EXPECT_EQ(bool(go), link);
        if (link) {
            b->onClick.invoke();
            EXPECT_TRUE(gate->IsChecking());
        }
    }
}

}  // namespace

namespace {

// Builds the older prompt, which decides on activation whether to open, from the stored values
// "shown" and "rateme". A test must therefore write both before it calls place().
class OlderPromptTest : public GateTest {
protected:
    // With `backKey`, the container carries the prompt's back-button register.
    RateMe* place(bool backKey = false) {
        auto* go = engine::GameObject::create("OldRateMe");
        go->setActive(false);
        auto* prompt = go->addComponent<RateMe>();
        // The three panels start hidden, so a panel found active later was opened by the prompt.
        for (auto* field : {&prompt->container, &prompt->enjoy, &prompt->feedback}) {
            auto* part = engine::GameObject::create("Part", go);
            part->setActive(false);
            *field = part;
        }
        // Has to follow the loop above, which creates the container.
        if (backKey) prompt->container->addComponent<BackButtonRateMe>()->toRegister = prompt;
        prompt->storePageGoogle = "https://store.example/old";
        prompt->emailAddress = "hello@wispwood.example";
        prompt->subject = "Ideas for you";
        prompt->text = "Hello";
        // Activation comes last, so the prompt starts with its panels, address and texts already
        // filled in.
        go->setActive(true);
        frames(1);
        return prompt;
    }
};

// A prompt that stays closed adds one to the count, and one that opens sets it to 1. Status 2
// neither opens nor counts.
TEST_F(OlderPromptTest, OpensAfterItsSessionsAndCountsThemOtherwise) {
    struct Case {
        int status, sessions;
        bool opens;
        int after;  // "rateme" afterwards
    };
    // Status 0 opens at 7 stored sessions, status 1 at 5, status 3 at once. With status 0, a count
    // of 6 becomes 7 and the prompt stays closed; 7 opens it.
    const Case cases[] = {{0, 6, false, 7}, {0, 7, true, 1}, {1, 4, false, 5}, {1, 5, true, 1},
                          {3, 0, true, 1},  {2, 50, false, 50}};
    for (const Case& c : cases) {
        prefs::setInt("shown", c.status);
        prefs::setInt("rateme", c.sessions);
        RateMe* prompt = place();
        EXPECT_EQ(prompt->container->activeSelf(), c.opens) << c.status << "/" << c.sessions;
        EXPECT_EQ(prompt->enjoy->activeSelf(), c.opens) << c.status << "/" << c.sessions;
        EXPECT_EQ(prefs::getInt("rateme"), c.after) << c.status << "/" << c.sessions;
        if (c.opens) prompt->Close();
    }
}

// "no" to the first question leads to the feedback screen, and "yes" there sends the mail once the
// gate passes, leaving status 2. "quit" on the first screen leaves status 1, the one that asks
// again after fewer sessions.
TEST_F(OlderPromptTest, AnswersSetTheStatus) {
    prefs::setInt("rateme", 7);
    RateMe* prompt = place();
    prompt->EnjoyResponse("no");
    EXPECT_TRUE(prompt->feedback->activeSelf());
    EXPECT_FALSE(prompt->enjoy->activeSelf());
    prompt->FeedBackResponse("yes");
    EXPECT_TRUE(url::opened().empty());
    answer("1980");
    ASSERT_EQ(url::opened().size(), 1u);
    EXPECT_EQ(url::opened()[0], "mailto:hello@wispwood.example?subject=Ideas%20for%20you&body=Hello");
    EXPECT_EQ(prefs::getInt("shown"), 2);

    // The first prompt left status 2, with which no prompt opens, so both values are set back
    // before the second.
    prefs::setInt("shown", 0);
    prefs::setInt("rateme", 7);
    RateMe* again = place();
    again->EnjoyResponse("quit");
    EXPECT_EQ(prefs::getInt("shown"), 1);
    EXPECT_FALSE(again->container->activeSelf());
}

// The back key counts as "later" on both screens: status 1, container closed, and the key is used
// up, so the application is not asked to quit.
TEST_F(OlderPromptTest, BackKeyAnswersLaterOnEitherScreen) {
    for (bool onFeedback : {false, true}) {
        // Both values are written anew in each pass, since the previous one changed them and the
        // prompt would not open again.
        prefs::setInt("shown", 0);
        prefs::setInt("rateme", 7);
        RateMe* prompt = place(true);
        ASSERT_TRUE(prompt->container->activeSelf());
        if (onFeedback) prompt->EnjoyResponse("no");
        pressEscapeAt({0.05});
        seconds(0.1);
        EXPECT_EQ(prefs::getInt("shown"), 1) << (onFeedback ? "feedback" : "enjoy");
        EXPECT_FALSE(prompt->container->activeSelf()) << (onFeedback ? "feedback" : "enjoy");
        EXPECT_FALSE(app::quitRequested());
    }
}

// Closing by the buttons must also take the prompt off the back key. If it stayed registered, the
// key press would turn the final status 2 into 1 and the application would miss its quit request.
TEST_F(OlderPromptTest, PromptClosedByItsButtonsLeavesTheBackKeyAlone) {
    prefs::setInt("rateme", 7);
    RateMe* prompt = place(true);
    ASSERT_TRUE(prompt->container->activeSelf());
    prompt->EnjoyResponse("no");
    prompt->FeedBackResponse("no");
    ASSERT_EQ(prefs::getInt("shown"), 2);
    // The next press is the application's own, not a remind-me-later over the answer.
    pressEscapeAt({0.05});
    seconds(0.1);
    EXPECT_EQ(prefs::getInt("shown"), 2);
    EXPECT_TRUE(app::quitRequested());
}

}  // namespace
