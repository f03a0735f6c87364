// The window loop sleeps between frames when nothing needs one, and wakes on time or on a
// device event; the clocks keep real time across a sleep and the deltas do not jump.
#include <gtest/gtest.h>

#include <SDL.h>

#include <cmath>
#include <memory>
#include <vector>

#include "engine/anim/animation.h"
#include "engine/audio/backend.h"
#include "engine/engine.h"
#include "engine/gameobject.h"
#include "engine/input/input.h"
#include "engine/log.h"
#include "engine/physics/collider2d.h"
#include "engine/platform/platform.h"
#include "engine/reflect.h"
#include "engine/render/particles.h"
#include "engine/asset.h"
#include "engine/routine.h"
#include "engine/scene.h"
#include "engine/time.h"
#include "engine/world.h"

using namespace engine;

namespace {

// Length of a frame in seconds, used both for the pace of the test platform and for the first
// delta after a reset.
constexpr double kFrame = 1.0 / 60.0;

// A window-like platform on a clock of its own: a frame's work and pace take kFrame, a
// wait moves the clock to its end or to the next scheduled device event.
class SleepyPlatform final : public platform::Platform {
public:
    // `at` is an absolute time on the platform clock, not a delay.
    struct Scheduled {
        double at;
        SDL_Event event;
    };
    // Moves only when a wait or a test moves it, so the times checked below do not depend on the
    // speed of the machine.
    double clock = 0;
    // Added only when a wait runs out; one ended by an event stops at the event.
    double oversleep = 0;  // a wait that ends late by this much
    // Not sorted: a wait ends at the first entry in the list that falls within it, so events have
    // to be scheduled in order of time.
    std::vector<Scheduled> events;
    std::vector<double> waits;  // what the loop asked to wait for

    const char* name() const override { return "sleepy"; }
    void configure(const EngineOptions&) override {}
    // A negative value marks that no frame has run yet. The next delta is then one kFrame instead
    // of the time since the last frame.
    void resetClock() override { last_ = -1; }
    double frameDelta() override {
        const double dt = last_ < 0 ? kFrame : clock - last_;
        last_ = clock;
        // Caps a long gap: 5 s between two calls comes back as 0.1.
        return std::min(dt, 0.1);
    }
    double now() const override { return clock; }
    void waitForNextFrame() override { clock += kFrame; }
    // Returns true when an event ended the wait and false when the time ran out. The event stays
    // in the list, so that pollEvents can deliver it to the frame that follows.
    bool waitForEvent(double seconds) override {
        waits.push_back(seconds);
        // Deadlines and events in these tests lie at most about half a minute ahead, so a clock
        // beyond an hour means the loop waits for something that never comes. The test is failed
        // and the call returns as if woken.
        if (clock > 3600) {
            ADD_FAILURE() << "slept an hour with no event to come";
            return true;
        }
        for (auto& e : events)
            if (e.at <= clock + seconds) {
                // An event that is already overdue ends the wait at once and must not turn the
                // clock back.
                clock = std::max(clock, e.at);
                return true;
            }
        clock += seconds + oversleep;
        return false;
    }
    bool sleepsWhenIdle() const override { return true; }
    // Due events leave the list before any is handed on, so each is delivered once, and a sink
    // that schedules another cannot disturb the iteration.
    void pollEvents(const std::function<void(const SDL_Event&)>& sink) override {
        std::vector<SDL_Event> due;
        for (auto it = events.begin(); it != events.end();)
            if (it->at <= clock) {
                due.push_back(it->event);
                it = events.erase(it);
            } else {
                ++it;
            }
        for (auto& e : due) sink(e);
    }
    bool openTarget(int, int, const std::string&) override { return false; }
    void closeTarget() override {}
    SDL_Renderer* renderer() const override { return nullptr; }
    std::optional<platform::Size> outputSize() const override { return std::nullopt; }
    std::optional<platform::Size> windowSize() const override { return platform::Size{1280, 800}; }
    void present() override {}
    bool keepsPresentedFrame() const override { return false; }
    std::unique_ptr<audio::Backend> openAudio() override { return nullptr; }

    // Only the button types get details; other types are sent zeroed apart from their type.
    void schedule(double at, Uint32 type, Uint8 button = SDL_BUTTON_LEFT) {
        SDL_Event e{};
        e.type = type;
        if (type == SDL_MOUSEBUTTONDOWN || type == SDL_MOUSEBUTTONUP) {
            e.button.button = button;
            e.button.which = 0;
            // A point inside the 1280 by 800 window that windowSize reports.
            e.button.x = 10;
            e.button.y = 10;
        }
        events.push_back({at, e});
    }

private:
    double last_ = -1;
};

// Per-frame work that says it needs no frames.
class Quiet : public Component {
    WW_TYPE(Quiet)
public:
    void update() override { ++updates; }
    FrameNeed frameNeed() const override { return FrameNeed::onEvent(); }
    int updates = 0;
};
WW_REGISTER(Quiet, "Tests.Idle.Quiet", Component)

// Per-frame work that does not say: it is given every frame.
class Busy : public Component {
    WW_TYPE(Busy)
public:
    void lateUpdate() override { ++updates; }
    int updates = 0;
};
WW_REGISTER(Busy, "Tests.Idle.Busy", Component)

// No per-frame work at all.
class Plain : public Component {
    WW_TYPE(Plain)
};
WW_REGISTER(Plain, "Tests.Idle.Plain", Component)

Routine waitThenMark(bool& flag, double seconds, bool real) {
    // A reference parameter stays a reference inside a coroutine, so the caller's flag has to live
    // until the routine ends or is stopped.
    if (real) co_await WaitRealSeconds(seconds);
    else co_await WaitSeconds(seconds);
    flag = true;
}

// Counts the overlaps it is told of.
class EnterCount : public Component, public ITriggerListener2D {
    WW_TYPE(EnterCount)
public:
    void onTriggerEnter2D(Collider2D*) override { ++enters; }
    int enters = 0;
};
WW_REGISTER(EnterCount, "Tests.Idle.EnterCount", Component)

class IdleLoop : public ::testing::Test {
protected:
    // The app is started first, then the test platform takes the place of its own, and input is
    // set up last, on that platform. Tests with a table of cases call TearDown and SetUp
    // themselves to give each case a new engine.
    void SetUp() override {
        log::setEcho(false);
        log::clear();
        world::reset();
        routines::stopEverything();
        EngineOptions o;
        o.content = std::string(WISPWOOD_SOURCE_DIR) + "/tests/fixtures/shell";
        o.headless = true;
        ASSERT_TRUE(app::init(o));
        auto owned = std::make_unique<SleepyPlatform>();
        // Borrowed: install takes ownership, so the pointer is good only until TearDown installs
        // another platform.
        p = owned.get();
        platform::install(std::move(owned));
        scenes::createScene("T");
        input::reset();
        // Input is initialised with default options, not with the headless ones that app::init was
        // given.
        input::init(EngineOptions{});
    }
    void TearDown() override {
        input::shutdown();
        // A routine that ran on would write through references to locals of a test that has ended.
        routines::stopEverything();
        app::shutdown();
        Time::reset();
        // Leaves a headless platform for the tests that follow; `p` must not be used again before
        // the next SetUp.
        platform::install(std::make_unique<platform::HeadlessPlatform>());
    }
    // One turn of the window loop: a frame, then the wait before the next.
    double turn() {
        // The result is the time slept beyond the normal pace, 0 when the loop went straight on to
        // the next frame.
        app::step();
        return app::waitForNextFrame();
    }
    // Frames, each after the wait the loop chooses, until `done` after one; the frames run.
    int turnsUntil(const std::function<bool()>& done, int limit = 2000) {
        for (int n = 1; n <= limit; ++n) {
            app::step();
            // Checked between the frame and its wait, so on success the clock still stands at the
            // frame that fulfilled it. A result equal to `limit` normally means it never happened,
            // which is why callers test for less.
            if (done()) return n;
            app::waitForNextFrame();
        }
        return limit;
    }
    template <class T>
    T* make(const std::string& name) {
        return GameObject::create(name)->addComponent<T>();
    }
    SleepyPlatform* p = nullptr;
};

TEST_F(IdleLoop, TimedRoutinesGiveTheirDeadlineAndRunWhenTheLoopWakes) {
    struct Case {
        const char* label;
        double seconds;
        bool real;
        float timeScale;
        double realSeconds;  // when it should run, on the platform clock
    };
    // A scaled wait of 2 s at half speed takes 4 s on the platform clock, while a real wait
    // ignores the scale and takes 2.
    const Case cases[] = {
        {"scaled wait", 2, false, 1, 2},
        {"scaled wait, half speed", 2, false, 0.5f, 4},
        {"real wait, half speed", 2, true, 0.5f, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // Closes what the fixture or the previous case opened, so clock, time scale and routines
        // start afresh.
        TearDown();
        SetUp();
        Time::timeScale = c.timeScale;
        bool ran = false;
        routines::start(waitThenMark(ran, c.seconds, c.real), nullptr, c.label);
        app::step();
        const FrameNeed need = app::nextFrameNeeded();
        // The first frame has already counted one kFrame: a 2 s wait leaves 2 - 1/60, about 1.983
        // s.
        EXPECT_NEAR(need.in, c.realSeconds - kFrame, 1e-6) << "the deadline, counted from the frame that ran";
        app::waitForNextFrame();
        const int frames = turnsUntil([&] { return ran; });
        EXPECT_TRUE(ran);
        // Running through 2 s frame by frame would take about 120 frames.
        EXPECT_LE(frames, 4) << "slept through the wait instead of running frames";
        EXPECT_NEAR(p->clock, c.realSeconds, 2 * kFrame) << "woke on time";
        // Each wait is measured on its own clock; at half speed the game time is 2 when the
        // platform clock shows 4.
        EXPECT_GE(c.real ? Time::unscaledTime : Time::time, c.seconds);
        EXPECT_TRUE(app::nextFrameNeeded().onEventOnly()) << "nothing left to wait for";
    }
}

TEST_F(IdleLoop, AfterASleepTheClocksHoldItAndTheDeltaIsAFrame) {
    p->schedule(5, SDL_USEREVENT);
    app::step();
    const double before = Time::time;
    const double slept = app::waitForNextFrame();
    // The frame runs at 0, the pace takes the clock to 1/60, and the sleep lasts from there to 5,
    // about 4.983 s.
    EXPECT_NEAR(slept, 5 - kFrame, 1e-9) << "from after the pace to the event";
    app::step();
    EXPECT_NEAR(Time::deltaTime, kFrame, 1e-6) << "the delta must not jump after a sleep";
    EXPECT_NEAR(Time::unscaledDeltaTime, kFrame, 1e-6);
    // The sleep of 5 - 1/60 and the frame's delta of 1/60 add up to 5.
    EXPECT_NEAR(Time::time - before, 5, 1e-6) << "game time is real time across the sleep";
    EXPECT_DOUBLE_EQ(app::sleptSeconds(), slept);
    app::step();
    EXPECT_EQ(app::sleptSeconds(), 0) << "only the frame after a sleep has one";
}

TEST_F(IdleLoop, AWaitThatEndedDuringALateWakeRunsInTheFirstFrame) {
    // The machine woke the loop late (a suspended laptop, a busy host): a 3 s wait that
    // started before is over in the first frame, not 3 s of frames later.
    p->oversleep = 10;
    bool ran = false;
    routines::start(waitThenMark(ran, 3, false), nullptr, "late");
    app::step();
    // Just under 3 s of waiting plus the 10 s of oversleep come to nearly 13.
    EXPECT_GT(app::waitForNextFrame(), 12);
    EXPECT_FALSE(ran);
    app::step();
    EXPECT_TRUE(ran);
    // Game time has to include the oversleep, 3 + 10, while the delta below stays that of a normal
    // frame.
    EXPECT_GE(Time::time, 13);
    EXPECT_LE(Time::deltaTime, 0.1f);
}

TEST_F(IdleLoop, MovingThingsKeepFramesComingAndFinishedOnesStopThem) {
    struct Case {
        const char* label;
        std::function<void(GameObject&)> start;
    };
    const Case cases[] = {
        {"animation",
         [](GameObject& go) {
             auto clip = std::make_unique<AnimationClip>();
             clip->setName("slide");
             clip->length = 0.5f;
             clip->curves.push_back({"", AnimatedProperty::LocalPositionX, Curve::linear(0, 0, 0.5f, 1)});
             auto* a = go.addComponent<Animation>();
             // The clip is handed over to the resources, so it outlives this lambda.
             a->clip = static_cast<AnimationClip*>(resources::add(std::move(clip)));
             a->Play();
         }},
        {"particles",
         [](GameObject& go) {
             auto* ps = go.addComponent<ParticleSystem>();
             // Emission ends after 0.3 s and a particle lives 0.2 s, so the effect is over after
             // about 0.5 s, as long as the clip above.
             ps->duration = 0.3f;
             ps->loop = false;
             ps->startLifetime = {0.2f, 0.2f, false};
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        TearDown();
        SetUp();
        c.start(*GameObject::create(c.label));
        app::step();
        EXPECT_TRUE(app::nextFrameNeeded().isNow());
        double slept = 0;
        // 20 frames are about 0.33 s, well inside the half second of movement.
        for (int i = 0; i < 20; ++i) slept += turn();
        EXPECT_EQ(slept, 0) << "no sleep while it moves";
        const int frames = turnsUntil([&] { return app::nextFrameNeeded().onEventOnly(); }, 200);
        EXPECT_LT(frames, 200) << "it never came to rest";
        // Gives the sleep an end; with nothing to wake it the platform would report an endless
        // wait.
        p->schedule(p->clock + 30, SDL_USEREVENT);
        double rest = 0;
        // Allows a few turns in case the loop does not sleep at once; the first real sleep ends
        // the loop.
        for (int i = 0; i < 4 && rest == 0; ++i) rest = turn();
        EXPECT_GT(rest, 25) << "at rest, the loop sleeps";
    }
}

// Colliders without a dynamic body are never stepped to sleep: the loop sleeps while
// nothing they stand on changes, and a move wakes it for the step that tells the overlap.
// An animation rewriting a pose it already holds (what a still animator does each frame
// it runs) is no move.
TEST_F(IdleLoop, StillCollidersLetTheLoopSleepAndAMoveWakesItForTheirStep) {
    GameObject* target = GameObject::create("Target");
    target->addComponent<BoxCollider2D>()->isTrigger = true;
    GameObject* piece = GameObject::create("Piece");
    // At 5 the piece is clear of the trigger at the origin, so nothing may be told until the move
    // to 0.5.
    piece->transform()->localPosition = Vec3{5, 0, 0};
    piece->addComponent<BoxCollider2D>();
    auto* heard = piece->addComponent<EnterCount>();
    const int settle = turnsUntil([] { return app::nextFrameNeeded().onEventOnly(); }, 20);
    EXPECT_LT(settle, 20) << "colliders at rest kept asking for frames";
    EXPECT_EQ(heard->enters, 0);
    piece->transform()->localPosition = Vec3{5, 0, 0};
    EXPECT_TRUE(app::nextFrameNeeded().onEventOnly()) << "the place it already had";
    piece->transform()->localPosition = Vec3{0.5f, 0, 0};
    // The write alone must raise the need, before any frame runs; a sleeping loop would otherwise
    // never step to see it.
    EXPECT_TRUE(app::nextFrameNeeded().isNow()) << "a move is for the next step to see";
    const int told = turnsUntil([&] { return heard->enters == 1; }, 10);
    EXPECT_LT(told, 10) << "the overlap was never told";
    EXPECT_LT(turnsUntil([] { return app::nextFrameNeeded().onEventOnly(); }, 20), 20)
        << "an overlap at rest kept asking for frames";
    // Still 1 after the frames of settling: a lasting overlap is told once, not on each step.
    EXPECT_EQ(heard->enters, 1);
}

TEST_F(IdleLoop, AHeldDragKeepsFramesAndTheReleaseLetsTheLoopSleep) {
    app::step();
    EXPECT_TRUE(app::nextFrameNeeded().onEventOnly());
    p->schedule(p->clock + 1, SDL_MOUSEBUTTONDOWN);
    p->schedule(p->clock + 3, SDL_MOUSEBUTTONUP);
    turn();  // sleeps until the press
    // The turn before ended at the press without delivering it; this frame polls it.
    app::step();
    EXPECT_TRUE(input::getMouseButton(0));
    EXPECT_TRUE(app::nextFrameNeeded().isNow()) << "a finger held down is a drag in progress";
    int frames = 0;
    // The bound ends the test if the release never arrives.
    while (input::getMouseButton(0) && frames < 1000) {
        // A result of 0 means no sleep, but the pace still moves the clock by kFrame, and that is
        // how the release is reached.
        EXPECT_EQ(app::waitForNextFrame(), 0);
        app::step();
        ++frames;
    }
    // The hold lasts from 1 s to 3 s, so 2 s at 60 frames a second give about 120.
    EXPECT_NEAR(frames, 2 / kFrame, 3) << "every frame of the hold ran";
    EXPECT_TRUE(app::nextFrameNeeded().onEventOnly());
}

TEST_F(IdleLoop, ComponentsSayWhetherTheirUpdatesNeedFrames) {
    struct Case {
        const char* label;
        std::function<Component*()> make;
        bool needsFrames;
    };
    const Case cases[] = {
        {"says it needs none", [] { return GameObject::create("q")->addComponent<Quiet>(); }, false},
        {"overrides an update and does not say", [] { return GameObject::create("b")->addComponent<Busy>(); }, true},
        {"has no per-frame work", [] { return GameObject::create("p")->addComponent<Plain>(); }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        TearDown();
        SetUp();
        c.make();
        // Even a component without per-frame work needs one frame at first, for its start.
        EXPECT_TRUE(app::nextFrameNeeded().isNow()) << "its start comes first";
        for (int i = 0; i < 5; ++i) {
            // No wait is called in this loop, so the clock is moved by hand; the deltas after the
            // first would otherwise be 0.
            p->clock += kFrame;  // frames with fixed steps among them
            app::step();
        }
        EXPECT_EQ(app::nextFrameNeeded().isNow(), c.needsFrames);
    }
}

// A frame wait resumes every frame; a condition wait once, when the flag holds.
Routine waitKind(int kind, const bool* flag, int* resumes) {
    if (kind == 0) {
        // Never leaves the loop, so this kind counts once per resume and does not reach the last
        // increment. Both pointers must outlive the routine.
        for (;;) {
            NextFrameIf next{[flag] { return *flag; }};
            co_await next;
            ++*resumes;
        }
    } else if (kind == 1) {
        WaitUntilSet set{[flag] { return *flag; }};
        co_await set;
    } else {
        WaitUntil until{[flag] { return *flag; }};
        co_await until;
    }
    // The only increment for the other two kinds, reached once their condition holds.
    ++*resumes;
}

TEST_F(IdleLoop, WaitsSayWhetherTheyNeedTheNextFrame) {
    struct Case {
        const char* label;
        int kind;
        bool needsFramesWhileFalse;
        bool resumesWhileFalse;  // on the frames that run anyway
    };
    // NextFrameIf resumes on any frame that runs but asks for one only while its flag holds.
    // WaitUntilSet also asks for none while false; WaitUntil is polled and so needs each frame.
    const Case cases[] = {
        {"next frame if needed", 0, false, true},
        {"until set", 1, false, false},
        {"until (polled)", 2, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        TearDown();
        SetUp();
        bool flag = false;
        int resumes = 0;
        routines::start(waitKind(c.kind, &flag, &resumes), nullptr, c.label);
        // Frames are forced here without asking the loop, which shows what a waiting routine does
        // on frames it did not request.
        for (int i = 0; i < 3; ++i) app::step();
        EXPECT_EQ(app::nextFrameNeeded().isNow(), c.needsFramesWhileFalse);
        EXPECT_EQ(resumes > 0, c.resumesWhileFalse) << "headless frames are the same as before";
        flag = true;
        // No frame has run since the flag changed, so the condition must be read when the need is
        // asked for.
        EXPECT_TRUE(app::nextFrameNeeded().isNow()) << "once it holds, the next frame is needed";
        const int before = resumes;
        app::step();
        // Holds for all three kinds: one more turn of the endless loop, or the single resume of a
        // condition wait.
        EXPECT_EQ(resumes, before + 1);
    }
}

TEST_F(IdleLoop, ADeviceEventWakesASleepingLoop) {
    auto* q = make<Quiet>("q");
    p->schedule(7, SDL_MOUSEBUTTONDOWN);
    double slept = 0;
    int turns = 0;
    // The first turn that sleeps ends the loop; the limit stops it if none does.
    while (slept == 0 && turns < 20) {
        slept = turn();
        ++turns;
    }
    EXPECT_LT(turns, 6) << "a few frames to settle, then the sleep";
    EXPECT_DOUBLE_EQ(p->clock, 7) << "woken by the event";
    // Taken before the waking frame, which has to update the component exactly once.
    const int updates = q->updates;
    app::step();
    EXPECT_TRUE(input::getMouseButtonDown(0)) << "the event that woke the loop reached the frame";
    EXPECT_EQ(q->updates, updates + 1);
}

TEST_F(IdleLoop, ARunsOwnDeadlineWakesTheLoop) {
    app::step();
    // The need passed in joins those of the engine. Nothing else is due here, so it alone sets the
    // end: 4 less the 1/60 of the pace.
    EXPECT_NEAR(app::waitForNextFrame(FrameNeed::after(4)), 4 - kFrame, 1e-9) << "a --seconds limit or a screenshot due";
    EXPECT_EQ(app::waitForNextFrame(FrameNeed::now()), 0) << "a --frames limit";
}

// Stands outside the fixture, so the sleepy platform is not installed and the test starts and
// shuts down the app itself.
TEST(IdleHeadless, AFixedStepPlatformNeverSleepsAndItsClockOnlySteps) {
    log::setEcho(false);
    EngineOptions o;
    o.content = std::string(WISPWOOD_SOURCE_DIR) + "/tests/fixtures/shell";
    o.headless = true;
    o.fixedDt = 0.05;
    ASSERT_TRUE(app::init(o));
    scenes::createScene("T");
    for (int i = 0; i < 10; ++i) {
        app::step();
        EXPECT_TRUE(app::nextFrameNeeded().onEventOnly());
        // Nothing needs a frame, and still the wait is 0: a headless run goes straight on.
        EXPECT_EQ(app::waitForNextFrame(), 0);
    }
    // Ten steps of 0.05 and nothing from the real clock.
    EXPECT_NEAR(Time::time, 0.5, 1e-6);
    app::shutdown();
}

}  // namespace
