// Component life cycle, activity, destruction and routines on the real frame loop.
#include <gtest/gtest.h>

#include <stdexcept>

#include "engine/engine.h"
#include "engine/gameobject.h"
#include "engine/log.h"
#include "engine/reflect.h"
#include "engine/scene.h"
#include "engine/time.h"
#include "engine/world.h"

using namespace engine;

namespace {

// Runs small components and coroutines through app::step() and checks which hooks fire, in what
// order and how often. Probe writes its hooks into this shared list as "object:hook", and the
// EngineLoop fixture empties the list, the world and the clock before a test. Routines report
// through pointers to the test's local variables, which must therefore outlive the frames that run
// them.
std::vector<std::string> g_calls;

// Hooks for a change of state go into the list, while per-frame hooks are only counted. That keeps
// the last list entry meaningful however many frames have run.
class Probe : public Component {
    WW_TYPE(Probe)
public:
    void awake() override { g_calls.push_back(gameObject()->name() + ":awake"); }
    void onEnable() override { g_calls.push_back(gameObject()->name() + ":enable"); }
    void start() override { g_calls.push_back(gameObject()->name() + ":start"); }
    void update() override { ++updates; }
    void lateUpdate() override { ++lateUpdates; }
    void fixedUpdate() override { ++fixedUpdates; }
    void onDisable() override { g_calls.push_back(gameObject()->name() + ":disable"); }
    void onDestroy() override { g_calls.push_back(gameObject()->name() + ":destroy"); }
    int updates = 0, lateUpdates = 0, fixedUpdates = 0;
};
WW_REGISTER(Probe, "Tests.Probe", Component)

class EngineLoop : public ::testing::Test {
protected:
    void SetUp() override {
        log::setEcho(false);
        log::clear();
        world::reset();
        Time::reset();
        // Cleared after world::reset(), so entries from hooks run by that reset would be dropped
        // too.
        g_calls.clear();
        scenes::createScene("T");
    }
    void TearDown() override { world::reset(); }
    void frames(int n) {
        for (int i = 0; i < n; ++i) app::step();
    }
    Probe* probe(const std::string& name, GameObject* parent = nullptr) {
        auto* go = parent ? GameObject::create(name, parent) : GameObject::create(name);
        return go->addComponent<Probe>();
    }
};

TEST_F(EngineLoop, HooksRunInTheFamiliarOrder) {
    Probe* p = probe("p");
    // Both hooks have run by the time addComponent returns; start waits for the first frame.
    EXPECT_EQ(g_calls, (std::vector<std::string>{"p:awake", "p:enable"}));
    frames(1);
    EXPECT_EQ(g_calls.back(), "p:start");
    EXPECT_EQ(p->updates, 1);
    EXPECT_EQ(p->lateUpdates, 1);
    p->gameObject()->setActive(false);
    EXPECT_EQ(g_calls.back(), "p:disable");
    frames(1);
    EXPECT_EQ(p->updates, 1);  // inactive objects get no update
    p->gameObject()->setActive(true);
    EXPECT_EQ(g_calls.back(), "p:enable");
    // The raw pointer must not be used once the object is gone; the reference turns false instead
    // and can still be asked.
    Ref<Probe> ref(p);
    destroy(p->gameObject());
    EXPECT_TRUE(ref);  // deferred to the end of the frame
    frames(1);
    EXPECT_FALSE(ref);
    EXPECT_EQ(g_calls[g_calls.size() - 2], "p:disable");
    EXPECT_EQ(g_calls.back(), "p:destroy");
}

TEST_F(EngineLoop, FixedStepsAccumulateScaledTime) {
    Probe* p = probe("p");
    frames(60);  // one second at 1/60
    // One second holds 50 fixed steps of 0.02 s. At half speed the next 60 frames add only 0.5 s
    // of scaled time, so 25 more steps make 75, while unscaled time goes on to 2 s.
    EXPECT_EQ(p->fixedUpdates, 50);
    Time::timeScale = 0.5f;
    frames(60);
    EXPECT_EQ(p->fixedUpdates, 75);
    EXPECT_NEAR(Time::time, 1.5, 1e-6);
    EXPECT_NEAR(Time::unscaledTime, 2.0, 1e-6);
}

TEST_F(EngineLoop, InactiveObjectsWaitForTheirCreationHooks) {
    auto* parent = GameObject::create("parent");
    parent->setActive(false);
    // The child itself is active; the inactive parent alone holds its hooks back.
    Probe* child = probe("child", parent);
    EXPECT_TRUE(g_calls.empty());
    EXPECT_FALSE(child->awoken());
    parent->setActive(true);
    EXPECT_EQ(g_calls, (std::vector<std::string>{"child:awake", "child:enable"}));
}

TEST_F(EngineLoop, DisabledComponentIsAwokenButNotEnabledOrStarted) {
    auto* go = GameObject::create("p");
    // The object is switched off first because adding to an active one would run awake and enable
    // at once, before the component could be disabled.
    go->setActive(false);
    auto* p = go->addComponent<Probe>();
    p->setEnabled(false);
    go->setActive(true);
    frames(2);
    // awake depends on the object being active, not on the component being enabled; enable and
    // start need both.
    EXPECT_EQ(g_calls, std::vector<std::string>{"p:awake"});
    EXPECT_EQ(p->updates, 0);
    p->setEnabled(true);
    frames(1);
    EXPECT_EQ(g_calls, (std::vector<std::string>{"p:awake", "p:enable", "p:start"}));
}

class QuietProbe : public Component {
    WW_TYPE(QuietProbe)
public:
    // Opts out of per-frame calls, so the update() below is there to show that it stays uncalled.
    bool wantsUpdate() const override { return false; }
    void start() override { ++starts; }
    void update() override { ++updates; }
    int starts = 0, updates = 0;
};
WW_REGISTER(QuietProbe, "Tests.QuietProbe", Component)

TEST_F(EngineLoop, ComponentsWithoutPerFrameCallsStillGetTheirFirstFrameHook) {
    auto* q = GameObject::create("q")->addComponent<QuietProbe>();
    q->setEnabled(false);
    frames(2);
    EXPECT_EQ(q->starts, 0);  // waits until it is enabled
    q->setEnabled(true);
    frames(3);
    // Three frames give one start: having no per-frame calls must neither lose the hook nor repeat
    // it.
    EXPECT_EQ(q->starts, 1);
    EXPECT_EQ(q->updates, 0);
}

// Never returns by itself, so it ends only by being stopped. The count is one for the start plus
// one for each frame that resumes it.
Routine ticker(int* count) {
    for (;;) {
        ++*count;
        co_await NextFrame{};
    }
}

TEST_F(EngineLoop, RoutinesStopWithTheirObjectButNotWithTheComponent) {
    Probe* p = probe("p");
    int count = 0;
    auto h = p->startCoroutine(ticker(&count));
    EXPECT_EQ(count, 1);  // runs to its first wait at once
    frames(3);
    EXPECT_EQ(count, 4);
    p->setEnabled(false);
    frames(2);
    // Disabling the component does not pause the routine: 4 + 2 = 6. Deactivating the object below
    // ends it for good.
    EXPECT_EQ(count, 6);
    p->gameObject()->setActive(false);
    EXPECT_TRUE(h.done());
    frames(2);
    EXPECT_EQ(count, 6);
    // Stopped by handle too.
    p->gameObject()->setActive(true);
    // Counts into the same variable: its first part runs at once and makes 7. The count stays
    // there, which shows both that the stop worked and that reactivating the object did not revive
    // the first routine.
    auto h2 = p->startCoroutine(ticker(&count));
    p->stopCoroutine(h2);
    frames(2);
    EXPECT_EQ(count, 7);
}

// Each wait leaves an entry when it is over. Times are in rounded tenths of an unscaled second, so
// 2.0 s reads as 20.
Routine waits(std::vector<std::string>* out) {
    co_await WaitSeconds(1);
    out->push_back("scaled " + std::to_string(int(Time::unscaledTime * 10 + 0.5)));
    co_await WaitRealSeconds(1);
    out->push_back("real " + std::to_string(int(Time::unscaledTime * 10 + 0.5)));
    co_await FixedStep{};
    out->push_back(Time::inFixedStep ? "fixed" : "not fixed");
    co_await EndOfFrame{};
    out->push_back("end of frame");
}

TEST_F(EngineLoop, WaitsUseScaledRealAndFixedTime) {
    Probe* p = probe("p");
    std::vector<std::string> out;
    Time::timeScale = 0.5f;
    auto h = p->startCoroutine(waits(&out));
    while (!h.done() && Time::unscaledTime < 10) frames(1);
    // Also catches the loop giving up at 10 s, and protects the indexing below.
    ASSERT_EQ(out.size(), 4u);
    EXPECT_EQ(out[0], "scaled 20");  // 1 s of scaled time at half speed
    // The real wait begins at 2 s and ignores the time scale, so it ends at 3 s.
    EXPECT_EQ(out[1], "real 30");
    EXPECT_EQ(out[2], "fixed");
    EXPECT_EQ(out[3], "end of frame");
}

Routine child(int* steps) {
    ++*steps;
    co_await NextFrame{};
    ++*steps;
}
Routine parent(int* steps, bool* after) {
    // The awaited routine starts at once and runs to its own first wait. When it ends, this one
    // resumes in the same frame, so a single frame is enough for the test below.
    co_await child(steps);
    *after = *steps == 2;
}

TEST_F(EngineLoop, AwaitingARoutineWaitsForItsEnd) {
    Probe* p = probe("p");
    int steps = 0;
    bool after = false;
    auto h = p->startCoroutine(parent(&steps, &after));
    EXPECT_EQ(steps, 1);
    EXPECT_FALSE(h.done());
    frames(1);
    EXPECT_TRUE(after);
    EXPECT_TRUE(h.done());
}

Routine thrower() {
    // The wait moves the throw out of startCoroutine and into a frame of the loop.
    co_await NextFrame{};
    throw std::runtime_error("boom");
}

TEST_F(EngineLoop, AnErrorEndsTheRoutineWithALoggedError) {
    Probe* p = probe("p");
    auto h = p->startCoroutine(thrower());
    frames(1);
    EXPECT_TRUE(h.done());
    EXPECT_TRUE(log::contains("boom", LogLevel::Error));
    frames(1);  // and the loop goes on
    // The probe was updated in the frame with the error as well as in the one after it.
    EXPECT_EQ(p->updates, 2);
}

TEST_F(EngineLoop, WaitUntilIsCheckedEachFrame) {
    Probe* p = probe("p");
    bool flag = false, passed = false;
    // The pointers come in as parameters because a coroutine copies those into its own frame.
    // Captures would stay in the lambda object, which would then have to outlive the routine.
    auto r = [](bool* f, bool* done) -> Routine {
        co_await WaitUntil([f] { return *f; });
        *done = true;
    };
    p->startCoroutine(r(&flag, &passed));
    frames(3);
    EXPECT_FALSE(passed);
    flag = true;
    frames(1);
    EXPECT_TRUE(passed);
}

TEST_F(EngineLoop, ParentingKeepsWorldPlacementOrLocalValues) {
    auto* a = GameObject::create("A");
    a->transform()->localPosition = {10, 0, 0};
    a->transform()->localScale = {2, 2, 1};
    auto* b = GameObject::create("B");
    b->transform()->localPosition = {12, 4, 0};
    // Keeping the world placement means recomputing the local values: (12 - 10) / 2 = 1 for x and
    // 1 / 2 = 0.5 for the scale.
    b->setParent(a, true);
    EXPECT_NEAR(b->transform()->position().x, 12, 1e-4);
    EXPECT_NEAR(b->transform()->position().y, 4, 1e-4);
    EXPECT_NEAR(b->transform()->localPosition.x, 1, 1e-4);
    EXPECT_NEAR(b->transform()->localScale.x, 0.5, 1e-4);
    auto* c = GameObject::create("C");
    c->transform()->localPosition = {1, 1, 0};
    // Keeping the local values moves the object in the world instead: 10 + 2 * 1 = 12.
    c->setParent(a, false);
    EXPECT_NEAR(c->transform()->position().x, 12, 1e-4);
    EXPECT_EQ(c->siblingIndex(), 1);
    c->setAsFirstSibling();
    EXPECT_EQ(a->child(0), c);
    EXPECT_EQ(a->find("B"), b);
    auto* d = GameObject::create("D", b);
    // find() takes a path below the object, without its own name, while path() starts at the root.
    EXPECT_EQ(a->find("B/D"), d);
    EXPECT_EQ(d->path(), "A/B/D");
    EXPECT_EQ(a->find("B/X"), nullptr);
    // Rotation as Euler angles and back.
    d->transform()->setLocalEulerAngles({0, 0, 90});
    EXPECT_NEAR(d->transform()->localEulerAngles().z, 90, 1e-3);
    // A quarter turn about z carries the x axis onto the y axis.
    Vec3 r = d->transform()->localRotation.rotate({1, 0, 0});
    EXPECT_NEAR(r.y, 1, 1e-5);
}

TEST_F(EngineLoop, ComponentSearches) {
    auto* a = GameObject::create("A");
    auto* b = GameObject::create("B", a);
    b->setActive(false);
    auto* pb = b->addComponent<Probe>();
    // Searches pass over inactive objects unless told otherwise, and B is inactive.
    EXPECT_EQ(a->getComponentInChildren<Probe>(), nullptr);
    EXPECT_EQ(a->getComponentInChildren<Probe>(true), pb);
    // The search upwards begins at the object itself, so B's own transform is found before A's.
    EXPECT_EQ(b->getComponentInParent<Transform>(), b->transform());
    EXPECT_EQ(world::findObjectOfType<Probe>(), nullptr);
    EXPECT_EQ(world::findObjectOfType<Probe>(true), pb);
    EXPECT_EQ(pb->type().fullName, "Tests.Probe");
}

}  // namespace
