// The shared screen transition: phase order and timing, measured cover animations,
// in-out runs, aborting, the loading component, phase selectors and the fade timer.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <optional>

#include "engine/anim/animator.h"
#include "engine/asset.h"
#include "engine/ui/event_system.h"
#include "shell/transition.h"
#include "support/fresh_state.h"
#include "support/loop_fixture.h"
#include "support/sleepy_platform.h"

using namespace engine;
using namespace Moonfern::Tools;

namespace {

// Runs the shared screen transition frame by frame and checks its phases by recording them. SetUp
// opens scene "A" and adds a listener that stores each announced state in phases and its game time
// in at; a test then starts a load or an in-out run, steps until it is over and compares the order
// or the time between two phases. TransitionSleep repeats the setup in a loop that sleeps when no
// frame is needed, and FadeTimer steps the application by hand to test Fade without a transition.
class TransitionTest : public LoopFixture {
protected:
    void SetUp() override {
        LoopFixture::SetUp();
        // Comes before Instance() is called, so that the transition used below is fetched after
        // the singletons were renewed.
        ww::test::FreshSingletons();
        scenes::loadSceneNow("A");
        transition = Transition::Instance();
        ASSERT_TRUE(transition);
        // The listener captures the fixture, so the transition must not announce anything once the
        // test object is gone.
        transition->AddListener([this](Transition*, TransitionEvent& e) {
            phases.push_back(e.state);
            at.push_back(Time::time);
        });
    }
    // Gives the cover an animator whose states last 0.5 s closing and 0.6 s opening.
    Animator* animateCover() {
        auto* cover = transition->gameObject();
        auto* an = cover->addComponent<Animator>();
        an->controller = resources::load<AnimatorController>("anim/Cover");
        EXPECT_TRUE(an->controller);
        // Both triggers go to the same animator on the transition's own object: "In" closes the
        // cover and "Out" opens it.
        transition->inTrigger.item = cover;
        transition->inTrigger.trigger = "In";
        transition->outTrigger.item = cover;
        transition->outTrigger.trigger = "Out";
        return an;
    }
    // The two lists grow together, so one index fits both. It finds the first time a phase came
    // and gives -1 for one not announced yet, which lets a test wait for a value of at least 0.
    double timeOf(TransitionState s) const {
        for (std::size_t i = 0; i < phases.size(); ++i)
            if (phases[i] == s) return at[i];
        return -1;
    }
    Transition* transition = nullptr;
    std::vector<TransitionState> phases;
    std::vector<double> at;
};

using TS = TransitionState;

TEST_F(TransitionTest, LoadAnnouncesEveryPhaseInOrderWithTwoScenes) {
    transition->LoadSceneByName_Transition(std::vector<std::string>{"B", "C"});
    ASSERT_TRUE(until([&] { return !transition->IsLoading(); }, 10));
    EXPECT_EQ(phases, (std::vector<TS>{TS::PreClosing, TS::Closing, TS::Closed, TS::PreLoading, TS::Loading, TS::Loaded,
                                       TS::PreOpening, TS::Opening, TS::Open}));
    EXPECT_TRUE(scenes::isLoaded("B"));
    EXPECT_TRUE(scenes::isLoaded("C"));
    EXPECT_FALSE(scenes::isValid("A"));
    EXPECT_FALSE(transition->gameObject()->activeSelf());  // not asked to stay
}

// A listener on Loading sets the new scene up before it starts (a workshop player is told its
// playlist before its first frame would play its own workshop).
TEST_F(TransitionTest, LoadingComesBeforeTheLoadedSceneHasItsFirstFrame) {
    // Starts as true, so the test also fails when the listener never meets the scene it is looking
    // for.
    bool sawScene = false, startedAtLoading = true;
    transition->AddListener([&](Transition*, TransitionEvent& e) {
        if (e.state != TS::Loading) return;
        for (Scene* s : scenes::loaded()) {
            if (s->name() != "B") continue;
            for (GameObject* root : s->rootObjects()) {
                // The EventSystem serves as a probe: its started() tells whether the new scene has
                // had its first frame.
                if (root->name() != "EventSystem") continue;
                sawScene = true;
                startedAtLoading = root->getComponent<ui::EventSystem>()->started();
            }
        }
    });
    transition->LoadSceneByName_Transition(std::vector<std::string>{"B"});
    ASSERT_TRUE(until([&] { return !transition->IsLoading(); }, 10));
    EXPECT_TRUE(sawScene);
    EXPECT_FALSE(startedAtLoading);
    EXPECT_EQ(std::count(phases.begin(), phases.end(), TS::Loading), 1);
}

TEST_F(TransitionTest, LoadedComesTheMinimumTimeAfterClosedEvenWhenTheSceneIsQuick) {
    transition->LoadSceneByName_Transition("B");
    ASSERT_TRUE(until([&] { return !transition->IsLoading(); }, 10));
    // The minimum counts from Closed and not from the end of the load: a scene that is in after
    // 0.1 s still gets its Loaded at 1.5 s, not at 1.6 s.
    EXPECT_NEAR(timeOf(TS::Loaded) - timeOf(TS::Closed), 1.5, 0.05);
    EXPECT_LT(timeOf(TS::Loading) - timeOf(TS::Closed), 0.2);  // the scene itself was in early
}

TEST_F(TransitionTest, CoverAnimationsAreMeasuredFromTheAnimator) {
    animateCover();
    transition->delay = 0;
    // The third argument is the delay before the transition and the last keeps the cover enabled
    // after it.
    transition->LoadSceneByName_Transition("B", {}, 0, true);
    ASSERT_TRUE(until([&] { return !transition->IsLoading(); }, 10));
    EXPECT_NEAR(timeOf(TS::Closed) - timeOf(TS::Closing), 0.5, 0.05);
    EXPECT_NEAR(timeOf(TS::Open) - timeOf(TS::Opening), 0.6, 0.05);
    EXPECT_TRUE(transition->gameObject()->activeSelf());  // asked to stay
}

TEST_F(TransitionTest, AnIgnoredTriggerStillEndsAfterTheCurrentStateLength) {
    animateCover();
    transition->inTrigger.trigger = "NoSuchParameter";
    // Both callbacks may be null; the run then only closes and opens.
    transition->InOutTransition(nullptr, 0.0f, nullptr);
    ASSERT_TRUE(until([&] { return timeOf(TS::Closed) >= 0; }, 5));
    // The Open state lasts 0.4 s: the closing gives up waiting for a change after that.
    EXPECT_NEAR(timeOf(TS::Closed) - timeOf(TS::PreClosing), 0.4 + 1.0 / 60, 0.05);
}

TEST_F(TransitionTest, RequestsDuringATransitionAreIgnoredButKeepTheirSettings) {
    transition->LoadSceneByName_Transition("B");
    frames(2);
    // The scene of this second request is dropped, but its delay and stay flag still overwrite
    // those of the running transition.
    transition->LoadSceneByName_Transition("C", {}, 0.7f, true);
    EXPECT_FLOAT_EQ(transition->_preDelay, 0.7f);
    EXPECT_TRUE(transition->_shouldStayEnabled);
    ASSERT_TRUE(until([&] { return !transition->IsLoading(); }, 10));
    EXPECT_FALSE(scenes::isValid("C"));
}

TEST_F(TransitionTest, InOutRunsHalfAndOverWithoutLoading) {
    int half = 0, over = 0;
    transition->InOutTransition([&] { ++half; }, 0.5f, [&] { ++over; });
    ASSERT_TRUE(until([&] { return over > 0; }, 5));
    EXPECT_EQ(half, 1);
    EXPECT_TRUE(scenes::isLoaded("A"));
    // PreLoading and Loading are missing because no scene is loaded, yet Loaded is still announced
    // between closing and opening.
    EXPECT_EQ(phases, (std::vector<TS>{TS::PreClosing, TS::Closing, TS::Closed, TS::Loaded, TS::PreOpening, TS::Opening, TS::Open}));
    EXPECT_FALSE(transition->gameObject()->activeSelf());
}

TEST_F(TransitionTest, AbortAllStopsTheRoutineAndItsUnloadListener) {
    transition->LoadSceneByName_Transition("NoSuchScene");
    ASSERT_TRUE(until([&] { return timeOf(TS::Closed) >= 0; }, 5));
    frames(5);
    EXPECT_TRUE(transition->IsLoading());  // waits for a scene that never comes
    transition->AbortAll();
    EXPECT_FALSE(transition->IsLoading());
    EXPECT_FALSE(transition->gameObject()->activeSelf());
    // Forgets what was announced before the abort, so that anything found later must come from a
    // listener left behind.
    phases.clear();
    scenes::loadScene("B");  // unloads A: no stray PreLoading may follow
    frames(3);
    EXPECT_TRUE(phases.empty());
}

TEST_F(TransitionTest, LoadSceneComponentWithAndWithoutTransition) {
    auto* go = GameObject::create("Button");
    // This button is filled in while inactive and then switched on, the second one while active;
    // Load works for both.
    go->setActive(false);
    auto* ls = go->addComponent<LoadScene>();
    ls->sceneToLoad = "B";
    ls->useTransition = false;
    go->setActive(true);
    ls->Load();
    frames(2);
    EXPECT_TRUE(scenes::isLoaded("B"));  // direct, on the next frames

    auto* go2 = GameObject::create("Button2");
    auto* ls2 = go2->addComponent<LoadScene>();
    ls2->sceneToLoad = "3";  // build index of "Story"
    ls2->sceneNameIsAnID = true;
    ls2->Load();
    // Not loading would also be true before a transition has begun, so the wait asks for the scene
    // as well.
    ASSERT_TRUE(until([&] { return !transition->IsLoading() && scenes::isLoaded("Story"); }, 10));
}

TEST_F(TransitionTest, SceneIdThatIsNotANumberLoadsNothing) {
    auto* ls = GameObject::create("Button")->addComponent<LoadScene>();
    ls->sceneToLoad = "three";
    ls->sceneNameIsAnID = true;
    ls->Load();
    frames(3);
    EXPECT_FALSE(transition->IsLoading());
    EXPECT_TRUE(log::contains("'three' is not a build index", LogLevel::Error));
}

TEST_F(TransitionTest, DestroyedLoaderNeverLoads) {
    auto* ls = GameObject::create("Button")->addComponent<LoadScene>();
    ls->sceneToLoad = "B";
    ls->useTransition = false;
    ls->delay = 0.5f;
    ls->Load();
    destroy(ls->gameObject());
    // Twice the delay of 0.5 s, so a load that outlived its component would have shown itself.
    seconds(1);
    EXPECT_FALSE(scenes::isValid("B"));
}

TEST_F(TransitionTest, EnvironmentSwitchesAtPreLoading) {
    auto* ls = GameObject::create("Button")->addComponent<LoadScene>();
    ls->sceneToLoad = "B";
    ls->switchEnvironment = true;
    ls->environmentName = "Story";
    ls->Load();
    std::string envAtPreLoading;
    transition->AddListener([&](Transition*, TransitionEvent& e) {
        // Read at Loading, the phase right after PreLoading, so the switch has to be done by then
        // and not only at the end.
        if (e.state == TS::Loading) envAtPreLoading = ManagedEnvironment::CurrentEnvironment();
    });
    ASSERT_TRUE(until([&] { return !transition->IsLoading() && timeOf(TS::Open) >= 0; }, 10));
    EXPECT_EQ(envAtPreLoading, "Story");
    EXPECT_EQ(ManagedEnvironment::CurrentEnvironment(), "Story");
}

// In a window loop that sleeps while nothing needs a frame.
class TransitionSleep : public TransitionTest {
protected:
    using SleepyPlatform = ww::test::SleepyPlatform;
    void SetUp() override {
        TransitionTest::SetUp();
        // An ASSERT in the base SetUp returns only from that function, so the failure has to be
        // checked here before the loop is built.
        if (HasFatalFailure()) return;
        loop.emplace();
    }
    void TearDown() override {
        // The loop is built after the base SetUp and has to go before the base TearDown, which is
        // why it is an optional.
        loop.reset();
        TransitionTest::TearDown();
    }
    bool Sleeps() const { return app::nextFrameNeeded().onEventOnly(); }
    std::optional<ww::test::SleepyLoop> loop;
};

TEST_F(TransitionSleep, ADelayedLoadWakesTheLoopAtItsDelay) {
    auto* ls = GameObject::create("Button")->addComponent<LoadScene>();
    ls->sceneToLoad = "B";
    ls->useTransition = false;
    ls->delay = 2;
    // Lets the start of the scene settle first, so the frames counted later belong to the delay
    // alone.
    loop->framesUntil([&] { return Sleeps(); }, 20);
    const double start = loop->clock();
    ls->Load();
    const int frames = loop->framesUntil([&] { return scenes::isLoaded("B"); });
    EXPECT_TRUE(scenes::isLoaded("B"));
    // At 60 frames a second, running through the 2 s would take 120 frames; a few are left for
    // waking up and loading.
    EXPECT_LE(frames, 12) << "ran frames through the delay instead of sleeping";
    EXPECT_NEAR(loop->clock() - start, 2, 3 * SleepyPlatform::kFrame) << "loaded on time";
}

TEST_F(TransitionSleep, AFadeWithProgressTakesEveryFrameAndOneThatOnlyEndsSleepsToItsEnd) {
    struct Case {
        const char* label;
        bool progress;
        bool sleeps;  // through the fade
    };
    const Case cases[] = {{"reports progress", true, false}, {"only ends", false, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        loop->framesUntil([&] { return Sleeps(); }, 20);
        Fade fade;
        int updates = 0;
        bool ended = false;
        const double start = loop->clock();
        const double sleptBefore = loop->slept();
        // Without a progress callback there is nothing to do until the end, so the loop can sleep
        // through the fade. The std::function is written out because a lambda and nullptr have no
        // common type.
        fade.Start(1, c.progress ? std::function<void(float)>([&](float) { ++updates; }) : nullptr, [&] { ended = true; });
        const int frames = loop->framesUntil([&] { return ended; });
        EXPECT_TRUE(ended);
        EXPECT_EQ(loop->slept() > sleptBefore, c.sleeps);
        if (c.sleeps) EXPECT_LE(frames, 12);
        else EXPECT_NEAR(updates, 1 / SleepyPlatform::kFrame, 2) << "a progress step in every frame";
        EXPECT_NEAR(loop->clock() - start, 1, 3 * SleepyPlatform::kFrame) << "ended on time";
        EXPECT_LT(loop->framesUntil([&] { return Sleeps(); }, 20), 20) << "none needed after its end";
    }
}

TEST_F(TransitionSleep, ASceneThatCannotLoadLeavesTheCoverWaitingWithoutFrames) {
    transition->LoadSceneByName_Transition("NoSuchScene");
    // Staying under the limit of 600 means that the loop did go to sleep, so the wait for the
    // scene does not ask for frames.
    EXPECT_LT(loop->framesUntil([&] { return Sleeps(); }, 600), 600);
    EXPECT_TRUE(transition->IsLoading()) << "until it is aborted";
    transition->AbortAll();
    EXPECT_FALSE(transition->IsLoading());
}

class FadeTimer : public ::testing::Test {
protected:
    void SetUp() override {
        log::setEcho(false);
        world::reset();
        EngineOptions o;
        o.headless = true;  // a fixed 1/60 s step whatever ran before
        app::init(o);
        ww::test::FreshSingletons();
        scenes::createScene("F");
    }
    void TearDown() override { world::reset(); }
    // Frames until `ends` moves past `before`.
    int framesUntilEnd(const int& ends, int before) {
        int n = 0;
        // The cap turns a fade that never ends into a failed check instead of a hanging test. ends
        // is a reference because the callbacks change it during a step.
        while (ends == before && n < 1000) {
            app::step();
            ++n;
        }
        return n;
    }
};

TEST_F(FadeTimer, ReportsRisingProgressAndEndsOnce) {
    Fade fade;
    std::vector<float> seen;
    int ends = 0;
    fade.Start(2, [&](float p) { seen.push_back(p); }, [&] { ++ends; });
    // At 1/60 s a step, 2 s take about 120 steps, well within 200. The ten steps after it would
    // show a second end.
    for (int i = 0; i < 200 && ends == 0; ++i) app::step();
    for (int i = 0; i < 10; ++i) app::step();
    EXPECT_EQ(ends, 1);
    // About 120 reports are expected, the first near 1/120 and the last exactly 1.
    ASSERT_GT(seen.size(), 100u);
    EXPECT_LT(seen.front(), 0.05f);
    EXPECT_FLOAT_EQ(seen.back(), 1.0f);
    EXPECT_TRUE(std::is_sorted(seen.begin(), seen.end()));
}

TEST_F(FadeTimer, RestartedFromItsEndRunsAtTheSameSpeed) {
    Fade fade;
    int ends = 0;
    int updatesOfSecond = 0;
    std::function<void()> restartOnce = [&] {
        ++ends;
        // Starts the same fade again from inside its own end callback, only the first time. A step
        // left over from the first run would advance the second one twice per frame and end it in
        // about 15 frames instead of 30.
        if (ends == 1) fade.Start(0.5f, [&](float) { ++updatesOfSecond; }, [&] { ++ends; });
    };
    fade.Start(0.5f, {}, restartOnce);
    const int first = framesUntilEnd(ends, 0);
    const int second = framesUntilEnd(ends, 1);
    EXPECT_EQ(ends, 2);
    EXPECT_NEAR(second, first, 1);
    EXPECT_NEAR(updatesOfSecond, first, 1) << "one progress step per frame";
    for (int i = 0; i < 5; ++i) app::step();
    EXPECT_EQ(ends, 2);
}

TEST_F(FadeTimer, DestroyedWhileRunningLeavesNoStepBehind) {
    // The list is shared by all coroutines, so the test compares with its size at the start and
    // not with zero.
    const size_t before = CoroutineHolder::enumerators.size();
    int updates = 0;
    auto fade = std::make_unique<Fade>();
    fade->Start(1, [&](float) { ++updates; }, {});
    // One step makes sure the fade is really running, with its one entry in the list, before it is
    // destroyed.
    app::step();
    EXPECT_EQ(CoroutineHolder::enumerators.size(), before + 1);
    // Destroying the fade has to take its entry off the list, since the step would otherwise reach
    // into a fade that is gone.
    fade.reset();
    const int seen = updates;
    for (int i = 0; i < 3; ++i) app::step();  // under AddressSanitizer a stale step is a use after free
    EXPECT_EQ(updates, seen);
    EXPECT_EQ(CoroutineHolder::enumerators.size(), before);
}

}  // namespace
