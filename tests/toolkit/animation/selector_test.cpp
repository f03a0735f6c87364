// Selectors in the running loop: their delays and chances, pausing and aborting pending
// delays, a delayed action that fails, and selectors read from content.
#include <map>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "support/controllers_fixture.h"
#include "support/sleepy_platform.h"
#include "engine/anim/animation_event.h"
#include "toolkit/animation/animation_event.h"
#include "toolkit/animation/animation_minified.h"

namespace toolkittest {

// Records what a selector asks of it.
class RecordingController : public Controller<> {
    WW_TYPE(RecordingController)
public:
    // Calls in the order they arrive, as the method's name or, where an argument was given, the
    // name, a colon and the argument. Tests compare the whole list, so extra or reordered calls
    // show up too.
    std::vector<std::string> calls;
    std::map<std::string, float> lifetimes;
    std::set<std::string> failing;  // Play(id) throws for these

    void Play() override { calls.push_back("Play"); }
    void Play(int index) override { calls.push_back("Play:" + std::to_string(index)); }
    void Play(const std::string& id) override {
        // The call is recorded before the throw, so a failing entry still appears in the list and
        // tests can tell that it was tried.
        calls.push_back("Play:" + id);
        if (failing.count(id)) throw std::runtime_error("no such lantern: " + id);
    }
    void Pause() override { calls.push_back("Pause"); }
    void Pause(const std::string& id) override { calls.push_back("Pause:" + id); }
    void Resume() override { calls.push_back("Resume"); }
    void Resume(const std::string& id) override { calls.push_back("Resume:" + id); }
    void Abort() override { calls.push_back("Abort"); }
    void Abort(const std::string& id) override { calls.push_back("Abort:" + id); }
    // An id without an entry reports 0, so it adds nothing when a selector looks for its longest
    // lifetime.
    float GetLifetime(const std::string& id) override {
        auto it = lifetimes.find(id);
        return it == lifetimes.end() ? 0 : it->second;
    }
    int NumResources() const override { return 0; }
};
WW_REGISTER(RecordingController, "Tests.RecordingController", Controller<>)

class SelectorTest : public ToolkitTest {
protected:
    using C = Selector::Conditions;
    using PT = Selector::PlayType;

    void SetUp() override {
        ToolkitTest::SetUp();
        // A failed ASSERT in the base SetUp returns from that function alone, so this one has to
        // check for it before it builds on the scene.
        if (HasFatalFailure()) return;
        controller = Make("Controller")->addComponent<RecordingController>();
    }

    // Every id gets the same play type. What min and max mean depends on the condition: Timed
    // reads min as its delay, RangeTimed takes both as limits, and Percentage reads min as a
    // chance from 0 to 1.
    Selector Make1(C condition, std::vector<std::string> ids, float min = 0, float max = 0,
                   PT type = PT::Play) {
        Selector s;
        s.typeCondition = condition;
        s.min = min;
        s.max = max;
        s.controller = controller;
        for (auto& id : ids) s.selectedValues.push_back({id, type});
        return s;
    }
    // The list of running coroutines is shared by everything in the process, so tests compare this
    // count with an earlier one instead of expecting a fixed number.
    std::size_t Held() const { return CoroutineHolder::enumerators.size(); }

    // Borrowed from the object made in SetUp. A test that destroys that object must not read this
    // pointer afterwards.
    RecordingController* controller = nullptr;
};

TEST_F(SelectorTest, EachConditionGivesItsDelay) {
    struct Case {
        const char* label;
        C condition;
        float min, max;
        bool atOnce;
    };
    const std::vector<Case> cases = {
        {"default", C::Default, 0, 0, true},
        {"timed", C::Timed, 0.5f, 0, false},
        {"range timed", C::RangeTimed, 0.2f, 0.6f, false},
        {"percentage that always passes", C::Percentage, 1, 0, true},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.label);
        controller->calls.clear();
        Selector s = Make1(k.condition, {"hop"}, k.min, k.max);
        s.Fire();
        if (k.atOnce) {
            EXPECT_EQ(controller->calls, std::vector<std::string>{"Play:hop"});
            EXPECT_TRUE(s.delayed().empty());
            continue;
        }
        EXPECT_TRUE(controller->calls.empty());
        // Asked right after Fire, GetDelay gives the full delay, since no frame has counted any of
        // it down yet. For RangeTimed this is the one way to learn the drawn value, and the waits
        // below depend on it.
        const float delay = s.GetDelay();
        EXPECT_GE(delay, k.min);
        // The timed case leaves max at 0, so min serves as both limits and pins the delay to
        // exactly 0.5.
        EXPECT_LE(delay, k.condition == C::Timed ? k.min : k.max);
        EXPECT_TRUE(s.running());
        seconds(delay - 0.05);
        EXPECT_TRUE(controller->calls.empty());
        seconds(0.1);
        EXPECT_EQ(controller->calls, std::vector<std::string>{"Play:hop"});
        EXPECT_TRUE(s.delayed().empty());
        // The action is gone from the pending list as soon as it fires, but the timer needs one
        // more step to see the empty list and end, so running() turns false a frame later.
        frames(1);
        EXPECT_FALSE(s.running());
    }
}

TEST_F(SelectorTest, RangeTimedDelaysVaryWithinTheRange) {
    std::set<float> delays;
    for (int i = 0; i < 20; ++i) {
        Selector s = Make1(C::RangeTimed, {"hop"}, 1, 3);
        s.Fire();
        const float d = s.GetDelay();
        EXPECT_GE(d, 1);
        EXPECT_LE(d, 3);
        delays.insert(d);
        // Dropping the pending delay keeps the loop's selectors from firing later or leaving
        // timers behind.
        s.Abort();
    }
    EXPECT_GT(delays.size(), 10u);
}

TEST_F(SelectorTest, PercentageFiresByChanceAndAFailedDrawFiresNothing) {
    Selector quarter = Make1(C::Percentage, {"hop", "spin"}, 0.25f);
    int fired = 0;
    const int calls = 4000;
    for (int i = 0; i < calls; ++i) {
        controller->calls.clear();
        quarter.Fire();
        if (controller->calls.empty()) continue;
        // One draw decides for the whole selector, so both entries fire together or neither does.
        EXPECT_EQ(controller->calls, (std::vector<std::string>{"Play:hop", "Play:spin"}));
        ++fired;
    }
    // With 4000 draws at a chance of 0.25 the standard deviation is about 0.007, so a margin of
    // 0.03 is more than four deviations wide and a chance failure is very unlikely.
    EXPECT_NEAR(double(fired) / calls, 0.25, 0.03);

    Selector never = Make1(C::Percentage, {"hop"}, 0);
    controller->calls.clear();
    for (int i = 0; i < 200; ++i) never.Fire();
    // The bound allows a single hit in 200 draws, so the test doesn't insist that a chance of 0
    // can never pass.
    EXPECT_LT(controller->calls.size(), 2u);
}

TEST_F(SelectorTest, EmptyEntriesAndAMissingControllerFireNothing) {
    // Empty ids on both sides of a real one show that they are skipped without ending the loop
    // over the entries.
    Selector s = Make1(C::Default, {"", "hop", ""});
    s.Fire();
    EXPECT_EQ(controller->calls, std::vector<std::string>{"Play:hop"});

    Selector none;
    none.selectedValues.push_back({"hop", PT::Play});
    // Pausing changes the selector's own state even though there is no controller to pass the call
    // on to.
    none.Pause();
    EXPECT_TRUE(none.paused());
    none.Fire();
    EXPECT_FALSE(none.paused()) << "Fire clears paused before it looks for a controller";
    EXPECT_EQ(none.GetLifetime(), 0);
}

TEST_F(SelectorTest, EntriesFireWithTheirOwnPlayTypes) {
    Selector s = Make1(C::Default, {});
    // Fire without an argument uses the type stored with each entry, in list order, so a single
    // selector can start one animation and stop another.
    s.selectedValues = {{"a", PT::Play}, {"b", PT::Pause}, {"c", PT::Resume}, {"d", PT::Abort}};
    s.Fire();
    EXPECT_EQ(controller->calls, (std::vector<std::string>{"Play:a", "Pause:b", "Resume:c", "Abort:d"}));
}

TEST_F(SelectorTest, ForcedTypesFireAtOnceEvenWhenTimed) {
    Selector s = Make1(C::Timed, {"a", "b"}, 2);
    // A type passed to Fire overrides the entries' own types and skips the delay of 2 s, leaving
    // nothing pending. Pause takes the same direct route to the controller.
    s.Fire(PT::Resume);
    EXPECT_EQ(controller->calls, (std::vector<std::string>{"Resume:a", "Resume:b"}));
    EXPECT_TRUE(s.delayed().empty());
    controller->calls.clear();
    s.Pause();
    EXPECT_TRUE(s.paused());
    EXPECT_EQ(controller->calls, (std::vector<std::string>{"Pause:a", "Pause:b"}));
}

TEST_F(SelectorTest, TwoFiresInOneFrameShareOneTimer) {
    Selector s = Make1(C::Timed, {"hop"}, 0.5f);
    // One frame lets coroutines left from the setup finish, so the count taken next is a stable
    // base.
    frames(1);
    const std::size_t before = Held();
    s.Fire();
    s.Fire();
    // The first Fire starts the timer and the second only adds an action to it. The number of
    // coroutines therefore grows by one while two actions are pending.
    EXPECT_EQ(Held(), before + 1);
    EXPECT_EQ(s.delayed().size(), 2u);
    frames(2);
    EXPECT_EQ(s.delayed().size(), 2u);
    seconds(0.5);
    EXPECT_EQ(controller->calls, (std::vector<std::string>{"Play:hop", "Play:hop"}));
    frames(1);
    EXPECT_EQ(Held(), before) << "the timer leaves once nothing is pending";
}

TEST_F(SelectorTest, PauseAndResumeContinueTheCountdownWhereItStopped) {
    Selector s = Make1(C::Timed, {"hop"}, 1);
    s.Fire();
    seconds(0.5);
    s.Pause();
    const float left = s.GetDelay();
    EXPECT_NEAR(left, 0.5f, 0.02f);
    // The pause lasts longer than the whole one-second delay, so any countdown during it would
    // have used up the remaining half second.
    seconds(2);
    EXPECT_FLOAT_EQ(s.GetDelay(), left);
    // A paused selector still counts as running, because its action is pending and will fire after
    // a resume.
    EXPECT_TRUE(s.running());
    EXPECT_EQ(controller->calls, std::vector<std::string>{"Pause:hop"});
    s.Resume();
    // The countdown picks up the remaining time instead of starting over: nothing plays until 0.05
    // s before its end, and the action fires within the next 0.1 s.
    seconds(left - 0.05);
    EXPECT_EQ(controller->calls, (std::vector<std::string>{"Pause:hop", "Resume:hop"}));
    seconds(0.1);
    EXPECT_EQ(controller->calls.back(), "Play:hop");
}

TEST_F(SelectorTest, AbortDropsPendingActions) {
    Selector s = Make1(C::Timed, {"hop"}, 0.3f);
    s.Fire();
    s.Fire();
    // A single Abort clears both pending actions and passes one Abort for the entry to the
    // controller, not one for each pending action.
    s.Abort();
    EXPECT_TRUE(s.delayed().empty());
    EXPECT_EQ(controller->calls, std::vector<std::string>{"Abort:hop"});
    EXPECT_EQ(s.GetDelay(), 0);
    // Waiting well past the original 0.3 s proves that the dropped actions don't fire late.
    seconds(1);
    EXPECT_EQ(controller->calls, std::vector<std::string>{"Abort:hop"});
    EXPECT_FALSE(s.running());
}

TEST_F(SelectorTest, AFailedDelayedActionLetsTheOthersAndLaterDelaysRun) {
    controller->failing = {"broken"};
    // The failing entry comes first on purpose, so its exception is thrown before the other action
    // has had its turn.
    Selector s = Make1(C::Timed, {"broken", "hop"}, 0.2f);
    s.Fire();
    seconds(0.25);
    EXPECT_EQ(LogLinesWith("Coroutine Catcher :\nno such lantern: broken"), 1);
    // The check allows two more frames, so the remaining action may run in a later step than the
    // one that failed.
    frames(2);
    EXPECT_EQ(controller->calls, (std::vector<std::string>{"Play:broken", "Play:hop"}));
    EXPECT_TRUE(s.delayed().empty());
    EXPECT_FALSE(s.running());

    controller->calls.clear();
    controller->failing.clear();
    // The failure must not leave the selector thinking that its old timer still runs, or this Fire
    // would queue actions that nothing counts down.
    s.Fire();
    EXPECT_TRUE(s.running());
    seconds(0.25);
    EXPECT_EQ(controller->calls, (std::vector<std::string>{"Play:broken", "Play:hop"}));
}

TEST_F(SelectorTest, ADelayedActionWhoseControllerIsGoneDoesNothing) {
    Selector s = Make1(C::Timed, {"hop"}, 0.2f);
    s.Fire();
    // The controller is destroyed while the delay is pending. When the time is up the selector
    // must notice this, drop the action and stay quiet, as an exception would show up in the log.
    engine::destroyImmediate(controller->gameObject());
    seconds(0.3);
    EXPECT_TRUE(s.delayed().empty());
    EXPECT_FALSE(engine::log::contains("Coroutine Catcher"));
}

TEST_F(SelectorTest, LifetimeIsTheLongestEntryOrEndless) {
    controller->lifetimes = {{"a", 2}, {"b", 5}, {"c", -1}};
    EXPECT_EQ(Make1(C::Default, {"a", "b"}).GetLifetime(), 5);
    // The endless entry stands between two finite ones, so -1 has to win wherever it appears and
    // can't be beaten by the 5 that follows it.
    EXPECT_EQ(Make1(C::Default, {"a", "c", "b"}).GetLifetime(), -1);
    EXPECT_EQ(Make1(C::Default, {"unknown"}).GetLifetime(), 0);
}

TEST_F(SelectorTest, GlobalSelectorsFireOnTheRegistryControllers) {
    Selector s = Make1(C::Default, {"hop"});
    s.useGlobal = true;
    s.Fire();
    // With useGlobal set the selector doesn't fall back to its own controller when no registry has
    // been installed.
    EXPECT_TRUE(controller->calls.empty()) << "no registry: nothing is fired";

    auto* copyA = Make("A")->addComponent<RecordingController>();
    auto* copyB = Make("B")->addComponent<RecordingController>();
    Selector::ControllerBase* asked = nullptr;
    // The registry receives the selector's own controller as the key and returns the ones to fire
    // on instead. The original gets no call, because it isn't in the returned list.
    Selector::GlobalControllers() = [&](Selector::ControllerBase& c) {
        asked = &c;
        return std::vector<Selector::ControllerBase*>{copyA, copyB};
    };
    s.Fire();
    EXPECT_EQ(asked, controller);
    EXPECT_TRUE(controller->calls.empty());
    EXPECT_EQ(copyA->calls, std::vector<std::string>{"Play:hop"});
    EXPECT_EQ(copyB->calls, std::vector<std::string>{"Play:hop"});
}

TEST_F(SelectorTest, CopiesOfARecordShareItsPendingDelays) {
    Selector s = Make1(C::Timed, {"hop"}, 0.5f);
    // The copy is made before anything is pending, so the shared state must already exist at that
    // point and can't be created by the first Fire. Abort through either one clears the actions of
    // both.
    Selector copy = s;
    s.Fire();
    EXPECT_EQ(copy.delayed().size(), 1u);
    copy.Abort();
    EXPECT_TRUE(s.delayed().empty());
}

// --- in a window loop that sleeps while nothing needs a frame ---

// Fires its selector in the first frame after a sleep, as a press on a still screen does.
class FireAfterSleep : public engine::Component {
    WW_TYPE(FireAfterSleep)
public:
    void update() override {
        // sleptSeconds() is above 0 only in a frame that follows a sleep, so ordinary frames pass
        // by. Clearing the pointer afterwards makes the component fire once.
        if (!selector || !(engine::app::sleptSeconds() > 0)) return;
        selector->Fire();
        selector = nullptr;
    }
    // The component asks for no frames of its own. Otherwise it would keep the loop awake and the
    // sleep it waits for would not come.
    engine::FrameNeed frameNeed() const override { return engine::FrameNeed::onEvent(); }
    // Borrowed from the test, whose selector must live until the component has fired it.
    Selector* selector = nullptr;
};
WW_REGISTER(FireAfterSleep, "Tests.FireAfterSleep", engine::Component)

class SelectorSleepTest : public SelectorTest {
protected:
    using SleepyPlatform = ww::test::SleepyPlatform;
    void SetUp() override {
        SelectorTest::SetUp();
        if (HasFatalFailure()) return;
        // The loop is held in an optional so that it starts after the base fixture is ready and,
        // in TearDown, ends before the base takes the scene apart.
        loop.emplace();
    }
    void TearDown() override {
        loop.reset();
        // The time scale is a global that tests here change, so it is put back for whatever runs
        // next.
        engine::Time::timeScale = 1;
        SelectorTest::TearDown();
    }
    bool Played() const { return !controller->calls.empty() && controller->calls.back() == "Play:hop"; }
    // True when nothing in the scene asks for a frame at a certain time, so that only an event
    // would wake the loop.
    bool Sleeps() const { return engine::app::nextFrameNeeded().onEventOnly(); }
    std::optional<ww::test::SleepyLoop> loop;
};

TEST_F(SelectorSleepTest, APendingDelayLetsTheLoopSleepUntilItsEnd) {
    struct Case {
        const char* label;
        float timeScale;
        double realSeconds;  // when it is due, on the platform clock
    };
    // The delay of 2 s counts scaled time. At half speed it takes 2 / 0.5 = 4 s on the platform
    // clock, so the wake-up time has to be converted or the loop would wake too early.
    const Case cases[] = {{"full speed", 1, 2}, {"half speed", 0.5f, 4}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        engine::Time::timeScale = c.timeScale;
        // Played() looks at the last recorded call, so a call left from the first case would end
        // the second one at once.
        controller->calls.clear();
        Selector s = Make1(C::Timed, {"hop"}, 2);
        const double start = loop->clock();
        const double sleptBefore = loop->slept();
        s.Fire();
        const int frames = loop->framesUntil([&] { return Played(); });
        EXPECT_TRUE(Played());
        EXPECT_LE(frames, 12) << "ran frames through the delay instead of sleeping";
        // All but half a second of the delay must have been slept, which together with the small
        // frame count shows that the loop really rested.
        EXPECT_GT(loop->slept() - sleptBefore, c.realSeconds - 0.5);
        EXPECT_NEAR(loop->clock() - start, c.realSeconds, 3 * SleepyPlatform::kFrame) << "fired on time";
        EXPECT_LT(loop->framesUntil([&] { return Sleeps(); }, 20), 20) << "nothing left to wait for";
    }
}

TEST_F(SelectorSleepTest, APausedDelayWaitsForItsResumeAndGoesOnFromThere) {
    Selector s = Make1(C::Timed, {"hop"}, 1);
    s.Fire();
    loop->platform().eventsAt.push_back(loop->clock() + 0.5);  // woken half way by a press
    // This stops in the very frame that follows the sleep, so the pause below comes right after
    // it, when the slept time has to be counted already.
    loop->framesUntil([&] { return engine::app::sleptSeconds() > 0; }, 20);
    s.Pause();
    const float left = s.GetDelay();
    EXPECT_NEAR(left, 0.5f, 0.05f) << "the sleep before the press was counted";
    EXPECT_LT(loop->framesUntil([&] { return Sleeps(); }, 20), 20) << "paused, it needs no frames";
    // The second event wakes the loop after a 30 s sleep, many times longer than the delay, so any
    // part of it counted against the paused selector would show.
    loop->platform().eventsAt.push_back(loop->clock() + 30);
    loop->framesUntil([&] { return engine::app::sleptSeconds() > 0; }, 20);
    EXPECT_GT(engine::app::sleptSeconds(), 25);
    EXPECT_FLOAT_EQ(s.GetDelay(), left) << "a sleep while paused is not counted";
    s.Resume();
    const double resumed = loop->clock();
    loop->framesUntil([&] { return Played(); });
    // Only the rest of the delay, about half a second, remains after the resume, measured from the
    // resume and not from the first Fire.
    EXPECT_NEAR(loop->clock() - resumed, left, 3 * SleepyPlatform::kFrame);
}

TEST_F(SelectorSleepTest, ADelayStartedAfterASleepCountsFromItsStartNotFromTheSleep) {
    Selector s = Make1(C::Timed, {"hop"}, 1);
    // The press comes after about 10 s of sleep, and the selector fires in that same frame. If the
    // sleep were counted against the new 1 s delay, the action would play at once instead of one
    // second after the press.
    Make("Button")->addComponent<FireAfterSleep>()->selector = &s;
    const double pressAt = loop->clock() + 10;
    loop->platform().eventsAt.push_back(pressAt);
    loop->framesUntil([&] { return Played(); });
    EXPECT_NEAR(loop->clock() - pressAt, 1, 3 * SleepyPlatform::kFrame);
}

// --- selectors from content, fired by animation events ---

class AnimationEventTest : public ToolkitTest {
protected:
    void SetUp() override {
        ToolkitTest::SetUp();
        if (HasFatalFailure()) return;
        // The scene has to be loaded before the objects are looked up. Both pointers belong to its
        // objects and are not owned by the fixture.
        ASSERT_NE(engine::scenes::loadSceneNow("Garden"), nullptr);
        bird = engine::world::findObject("Bird")->getComponent<AnimationMinifiedController>();
        events = engine::world::findObject("Trigger")->getComponent<Moonfern::Tools::AnimationEvent>();
        ASSERT_NE(bird, nullptr);
        ASSERT_NE(events, nullptr);
    }
    AnimationMinifiedController* bird = nullptr;
    Moonfern::Tools::AnimationEvent* events = nullptr;
    // The ids of the bird's two entries as the content stores them. They must match the scene,
    // because selectors refer to entries by id and not by name.
    const std::string hop = "0b7c9a52-41f1-4c53-9a57-0d6f0c1e7a01", spin = "0b7c9a52-41f1-4c53-9a57-0d6f0c1e7a02";
};

TEST_F(AnimationEventTest, SelectorsLoadWithTheirControllerAndEntries) {
    ASSERT_EQ(events->onAnimationEvent.size(), 2u);
    const Selector& timed = events->onAnimationEvent[1];
    // The controller is saved as a reference in the scene, and after loading it must lead to the
    // same component instance that the scene lookup finds.
    EXPECT_EQ(timed.Controller(), bird);
    EXPECT_EQ(timed.typeCondition, Selector::Conditions::Timed);
    EXPECT_FLOAT_EQ(timed.min, 0.5f);
    ASSERT_EQ(timed.selectedValues.size(), 2u);
    EXPECT_EQ(timed.selectedValues[0].selectedValue, spin);
    // No log line may mention the scene's file, which shows that loading it raised no complaint.
    EXPECT_FALSE(engine::log::contains("Garden.json"));
}

TEST_F(AnimationEventTest, ClipEventsFireTheSelectorAtTheClampedIndex) {
    engine::AnimationEventArg arg;
    // The list holds two selectors, so 9 is clamped to index 1, the timed one. That is why no
    // player exists right after the event and one does after 0.55 s, just past the delay of 0.5 s.
    arg.intParameter = 9;  // past the end: the last selector
    EXPECT_TRUE(engine::animation_events::send(*events->gameObject(), "FireEvent", arg));
    EXPECT_TRUE(bird->GetPlayers(spin).empty());
    seconds(0.55);
    EXPECT_EQ(bird->GetPlayers(spin).size(), 1u);

    // -4 is clamped to index 0, whose selector has no delay, so its player is there without
    // running a frame.
    arg.intParameter = -4;  // before the start: the first
    engine::animation_events::send(*events->gameObject(), "FireEvent", arg);
    EXPECT_EQ(bird->GetPlayers(hop).size(), 1u);
}

TEST_F(AnimationEventTest, FireAllFiresEverySelector) {
    EXPECT_TRUE(engine::animation_events::send(*events->gameObject(), "FireAll", {}));
    EXPECT_EQ(bird->GetPlayers(hop).size(), 1u);
    // The timed selector counts as fired once its delay is running; its player would follow later.
    EXPECT_TRUE(events->onAnimationEvent[1].running());
    // send reports whether the object handled the event, so a name that no component knows gives
    // false.
    EXPECT_FALSE(engine::animation_events::send(*events->gameObject(), "Jump", {}));
}

TEST_F(AnimationEventTest, AnEmptyListHandlesTheEventsAndFiresNothing) {
    auto* empty = Make("Empty")->addComponent<Moonfern::Tools::AnimationEvent>();
    engine::AnimationEventArg arg;
    // With an empty list there is no valid index to clamp to, so FireEvent has to return early.
    // The event still counts as handled, and the bird gets no player.
    arg.intParameter = 1;
    EXPECT_TRUE(engine::animation_events::send(*empty->gameObject(), "FireEvent", arg));
    EXPECT_TRUE(engine::animation_events::send(*empty->gameObject(), "FireAll", arg));
    EXPECT_TRUE(bird->containers.empty());
}

}  // namespace toolkittest
