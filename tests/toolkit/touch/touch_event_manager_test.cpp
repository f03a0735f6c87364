// Touch dispatch from recorded input: dead zone, mouse suppression, bubbling, pause,
// dispatch order and the input-state queries.
#include <gtest/gtest.h>

#include <fstream>
#include <stdexcept>
#include <nlohmann/json.hpp>

#include "engine/input/input.h"
#include "engine/physics/collider2d.h"
#include "engine/render/camera.h"
#include "engine/render/renderer.h"
#include "engine/ui/canvas.h"
#include "engine/ui/event_system.h"
#include "engine/ui/image.h"
#include "support/fresh_state.h"
#include "support/loop_fixture.h"
#include "toolkit/touch/touch_event_manager.h"

using namespace engine;
using namespace Moonfern::Tools;
using TE = PointerData::TypeEvent;

namespace {

// Follows the listener contract and records what it receives.
class Listener : public Component, public ITouchable, public ITouchableAndRelease, public IDragable {
    WW_TYPE(Listener)
public:
    int IdInterraction() const override { return id; }
    // Tests clear this flag to make the listener refuse presses while its collider stays in the
    // scene.
    bool Enabled() const override { return accepts; }
    void SetEnabled(bool e) override { accepts = e; }
    void OnPress(PointerData& pe) override {
        id = pe.IdPointer();
        got.push_back("press " + std::to_string(pe.IdPointer()));
    }
    // The order of the checks matters. The throw comes before anything is recorded or
    // unsubscribed, a cancel returns while still subscribed, and a release of another pointer is
    // ignored. Only the listener's own release reaches the Remove calls.
    void OnRelease(PointerData& pe) override {
        if (throwOnRelease) throw std::runtime_error("listener broke");
        if (pe.Type() == TE::Cancel) {
            got.push_back("cancel ignored");
            return;
        }
        if (pe.IdPointer() != id) return;
        got.push_back("release " + std::to_string(pe.IdPointer()));
        auto* m = TouchEventManager::Instance();
        // The casts pick the base through which the listener is known to each event. Listener has
        // several bases, so a pointer to one interface is not the same address as a pointer to
        // another.
        m->OnRelease.Remove(static_cast<ITouchableAndRelease*>(this));
        m->OnDrag.Remove(static_cast<IDragable*>(this));
    }
    void OnDrag(PointerData& pe) override { got.push_back(pe.Type() == TE::Drag ? "drag" : "stay"); }
    bool accepts = true;
    bool throwOnRelease = false;
    // An id that no pointer in these tests uses, so a release that arrives before a press is not
    // taken for the listener's own.
    int id = -100;
    std::vector<std::string> got;
};
WW_REGISTER(Listener, "Tests.TouchListener", Component)

class TouchTest : public LoopFixture {
protected:
    void SetUp() override {
        LoopFixture::SetUp();
        ww::test::FreshSingletons();
        scenes::createScene("T");
        openScreen();
        auto* cam = GameObject::create("Main Camera");
        // The camera looks from z = -10, so among colliders at the same x and y the one with the
        // lower z is nearer and is hit first. Tests put "Front" at -1 and "Behind" at 1 for this
        // reason.
        cam->transform()->localPosition = {0, 0, -10};
        cam->addComponent<Camera>()->orthographicSize = 4;  // 100 px per unit on 1280x800
        manager = TouchEventManager::Instance();
        ASSERT_TRUE(manager);
    }
    // A box collider at world (x, y, z), one unit square, with a listener unless told not to.
    Listener* target(const char* name, float x, float y, float z = 0, GameObject* parent = nullptr, bool listener = true) {
        // With a parent the position is local. It equals the world position here because the
        // parents used in this file stay at the origin.
        auto* go = parent ? GameObject::create(name, parent) : GameObject::create(name);
        go->transform()->localPosition = {x, y, z};
        go->addComponent<BoxCollider2D>()->size = {1, 1};
        // Returns null when no listener was asked for, so callers that pass false must not use the
        // result.
        return listener ? go->addComponent<Listener>() : nullptr;
    }
    void play(const std::vector<nlohmann::json>& list) {
        nlohmann::json events = nlohmann::json::array();
        for (auto& e : list) events.push_back(e);
        auto file = dataDir_ / "input.json";
        // The stream is a temporary that is destroyed at the end of this statement. That flushes
        // and closes the file before loadScript opens it.
        std::ofstream(file) << events.dump();
        // When the script does not load, the log lines are added as test failures, so the reason
        // shows up next to the failed assertion.
        bool loaded = input::loadScript(file);
        if (!loaded)
            for (auto& l : log::lines()) ADD_FAILURE() << l.text;
        ASSERT_TRUE(loaded);
    }
    // Takes the event by value and adds its time, which keeps each step of a script on one line.
    // The time is compared with the game clock, so a script loaded later in a test has to add
    // Time::time.
    static nlohmann::json at(double t, nlohmann::json e) {
        e["t"] = t;
        return e;
    }
    TouchEventManager* manager = nullptr;
};

// Window pixels from the top-left: the screen centre is world (0, 0).
constexpr int CX = 640, CY = 400;

TEST_F(TouchTest, DeadZoneTellsStayFromDrag) {
    auto* l = target("Piece", 0, 0);
    // One finger presses at the centre, moves 15 px, then 30 px more, and lifts at 45 px. The
    // distance that counts is the one since the previous record, so the first move stays inside
    // the dead zone and the second leaves it.
    play({at(0.05, {{"down", true}, {"x", CX}, {"y", CY}, {"finger", 0}}),
          at(0.10, {{"move", true}, {"x", CX + 15}, {"y", CY}, {"finger", 0}}),
          at(0.15, {{"move", true}, {"x", CX + 45}, {"y", CY}, {"finger", 0}}),
          at(0.20, {{"up", true}, {"x", CX + 45}, {"y", CY}, {"finger", 0}})});
    seconds(0.3);
    ASSERT_FALSE(l->got.empty());
    EXPECT_EQ(l->got.front(), "press 0");
    EXPECT_NE(std::find(l->got.begin(), l->got.end(), "stay"), l->got.end());
    EXPECT_NE(std::find(l->got.begin(), l->got.end(), "drag"), l->got.end());
    EXPECT_EQ(l->got.back(), "release 0");
    // The first move (15 px) stays; the second (30 px in one frame) drags.
    auto firstStay = std::find(l->got.begin(), l->got.end(), "stay");
    auto firstDrag = std::find(l->got.begin(), l->got.end(), "drag");
    // Both iterators were checked against end() above, so this compares the positions of two
    // entries that exist.
    EXPECT_LT(firstStay, firstDrag);
    // The listener took itself off on its own release, so nothing is left subscribed once the
    // finger is up.
    EXPECT_EQ(manager->OnRelease.Count(), 0u);
}

// Pointer activity asks for frames by itself; the manager's own loop needs one only for a
// record waiting to go out, so a still screen lets the window sleep.
TEST_F(TouchTest, OnlyAWaitingRecordAsksForAFrame) {
    frames(5);
    EXPECT_TRUE(app::nextFrameNeeded().onEventOnly()) << "nothing touched";
    // Puts a record straight into the manager's queue, with no pointer activity behind it. A
    // request for a frame can then come from the waiting record alone.
    manager->cachedDatas.push_back({TE::Release, {PointerData({CX, CY}, TE::Release, 0)}});
    EXPECT_TRUE(app::nextFrameNeeded().isNow());
    // A single frame is enough to send the record, after which the manager must stop asking.
    frames(1);
    EXPECT_TRUE(app::nextFrameNeeded().onEventOnly()) << "sent";
}

TEST_F(TouchTest, FingerZeroSuppressesTheMouseButOtherFingersDoNot) {
    auto* underMouse = target("UnderMouse", 0, 0);
    // Finger ids are small and reused: the first finger down is 0, a second one 1.
    // Only finger 0 down while the mouse presses: the mouse record is dropped.
    play({at(0.05, {{"down", true}, {"x", 20}, {"y", 20}, {"finger", 7}}),
          at(0.05, {{"down", true}, {"x", CX}, {"y", CY}}),
          at(0.10, {{"up", true}, {"x", 20}, {"y", 20}, {"finger", 7}}),
          at(0.10, {{"up", true}, {"x", CX}, {"y", CY}})});
    seconds(0.15);
    EXPECT_TRUE(underMouse->got.empty());
    // Fingers 0 and 1 down, 0 lifted: finger 1 alone does not hide the mouse.
    double t = Time::time;
    // Finger 7 again becomes id 0 and finger 8 becomes id 1. Finger 7 lifts at 0.15, before the
    // mouse goes down at 0.20, so id 1 is the one still held when the mouse record is judged.
    play({at(t + 0.05, {{"down", true}, {"x", 20}, {"y", 20}, {"finger", 7}}),
          at(t + 0.10, {{"down", true}, {"x", 30}, {"y", 30}, {"finger", 8}}),
          at(t + 0.15, {{"up", true}, {"x", 20}, {"y", 20}, {"finger", 7}}),
          at(t + 0.20, {{"down", true}, {"x", CX}, {"y", CY}})});
    seconds(0.25);
    ASSERT_FALSE(underMouse->got.empty());
    // The first thing received is the mouse press. Neither finger touched the target, so an id of
    // 0 or 1 here would mean a wrong hit.
    EXPECT_EQ(underMouse->got.front(), "press -1");
}

TEST_F(TouchTest, BubblingClimbsToParentsOrFallsThrough) {
    struct Case {
        bool bubble;
        float x;  // each case has its own place on screen
        bool parentGetsIt;
    } cases[] = {{true, -3, true}, {false, 3, false}};
    // Both passes share one scene and the objects of the first stay in it. The different x keeps
    // the second press from hitting the first pass's colliders.
    for (auto& c : cases) {
        SCOPED_TRACE(c.bubble);
        manager->bubbleTouch = c.bubble;
        auto* parent = GameObject::create("Parent");
        auto* parentL = parent->addComponent<Listener>();
        // The parent has a listener but no collider, so it can get the press just by the climb
        // from this child.
        target("Front", c.x, 0, -1, parent, false);  // hit first, no listener of its own
        auto* behind = target("Behind", c.x, 0, 1);
        // Clears the input left by the previous pass before the next script is loaded.
        input::reset();
        // World x to window pixels at 100 px per unit: -3 gives 640 - 300 = 340, and 3 gives 640 +
        // 300 = 940.
        int px = CX + int(c.x * 100);
        play({at(Time::time + 0.05, {{"down", true}, {"x", px}, {"y", CY}, {"finger", 0}}),
              at(Time::time + 0.10, {{"up", true}, {"x", px}, {"y", CY}, {"finger", 0}})});
        seconds(0.15);
        // With bubbling the press climbs from Front to its parent and stops there. Without it
        // Front is skipped and the next collider behind gets the press. The other listener must
        // stay empty in both cases.
        Listener* winner = c.parentGetsIt ? parentL : behind;
        Listener* loser = c.parentGetsIt ? behind : parentL;
        ASSERT_FALSE(winner->got.empty());
        EXPECT_EQ(winner->got.front(), "press 0");
        EXPECT_TRUE(loser->got.empty());
    }
}

TEST_F(TouchTest, BubblingPastTheTopEndsThePass) {
    manager->bubbleTouch = true;
    // With bubbling on, the climb from this collider runs out of parents without finding a
    // listener. The pass ends there instead of going on to Behind, unlike the pass without
    // bubbling in the test above.
    target("Front", 0, 0, -1, nullptr, false);  // no listener anywhere up its parents
    auto* behind = target("Behind", 0, 0, 1);
    play({at(0.05, {{"down", true}, {"x", CX}, {"y", CY}, {"finger", 0}})});
    seconds(0.1);
    EXPECT_TRUE(behind->got.empty());
}

TEST_F(TouchTest, DisabledListenersLetThePressThroughAndMultipleTouchPressesAll) {
    auto* front = target("Front", 0, 0, -1);
    // The nearest collider refuses, so the press goes on to the next one in depth.
    front->accepts = false;
    auto* middle = target("Middle", 0, 0, 0);
    auto* back = target("Back", 0, 0, 1);
    play({at(0.05, {{"down", true}, {"x", CX}, {"y", CY}, {"finger", 0}}),
          at(0.10, {{"up", true}, {"x", CX}, {"y", CY}, {"finger", 0}})});
    seconds(0.15);
    EXPECT_TRUE(front->got.empty());
    ASSERT_FALSE(middle->got.empty());
    EXPECT_EQ(middle->got.front(), "press 0");
    // With multipleTouch off, the first listener that accepts ends the pass. Middle took the
    // press, so Back gets nothing until the flag is set below.
    EXPECT_TRUE(back->got.empty());
    manager->multipleTouch = true;
    // The first finger was lifted at 0.10, so this is a new press at the same place. Time::time is
    // added because the clock has already moved on.
    play({at(Time::time + 0.05, {{"down", true}, {"x", CX}, {"y", CY}, {"finger", 0}})});
    seconds(0.1);
    ASSERT_FALSE(back->got.empty());
    EXPECT_EQ(back->got.front(), "press 0");
}

TEST_F(TouchTest, PressOverUserInterfaceReachesNoSceneListener) {
    auto* l = target("Piece", 0, 0);
    auto* canvas = GameObject::create("Canvas");
    canvas->addComponent<RectTransform>();
    canvas->addComponent<ui::Canvas>();
    auto* panel = GameObject::create("Panel", canvas);
    auto* rt = panel->addComponent<RectTransform>();
    // The press is at the middle of the screen, inside this 400 by 400 panel and over the piece as
    // well. The interface must win although the collider is hit too.
    rt->sizeDelta = {400, 400};
    panel->addComponent<ui::Image>();
    GameObject::create("EventSystem")->addComponent<ui::EventSystem>();
    play({at(0.05, {{"down", true}, {"x", CX}, {"y", CY}, {"finger", 0}})});
    seconds(0.1);
    EXPECT_TRUE(l->got.empty());
}

TEST_F(TouchTest, PauseCancelsFollowersAndKeepsRecordsForAfterTheResume) {
    auto* l = target("Piece", 0, 0);
    // The script has no "up", so the finger is still held when the manager is paused and the
    // listener is still following it.
    play({at(0.05, {{"down", true}, {"x", CX}, {"y", CY}, {"finger", 0}})});
    seconds(0.1);
    ASSERT_EQ(manager->OnRelease.Count(), 1u);
    manager->Pause();
    // Checked with no frame in between: Pause itself sends the cancel to the release listeners.
    EXPECT_EQ(l->got.back(), "cancel ignored");
    EXPECT_EQ(manager->OnRelease.Count(), 1u);  // the contract keeps it subscribed
    EXPECT_FALSE(manager->IsRunning());
    manager->Resume();
    EXPECT_TRUE(manager->IsRunning());
}

// Pauses the manager after the frame's gathering and before its dispatch, as a pop-up
// shown during that frame would.
class PauseOnFirstTouch : public Component {
    WW_TYPE(PauseOnFirstTouch)
public:
    // Sets the flag directly instead of calling Pause(), which would also send cancels. It acts
    // once: the finger stays down for the rest of the test, so without the armed flag it would
    // pause the manager again after Resume().
    void lateUpdate() override {
        if (armed && input::touchCount() > 0) {
            TouchEventManager::Instance()->_paused = true;
            armed = false;
        }
    }
    bool armed = true;
};
WW_REGISTER(PauseOnFirstTouch, "Tests.PauseOnFirstTouch", Component)

TEST_F(TouchTest, RecordsOfAFramePausedAtItsEndGoOutAfterResuming) {
    auto* l = target("Piece", 0, 0);
    auto* pauser = GameObject::create("Pauser")->addComponent<PauseOnFirstTouch>();
    play({at(0.05, {{"down", true}, {"x", CX}, {"y", CY}, {"finger", 0}})});
    ASSERT_TRUE(until([&] { return !pauser->armed; }, 1));
    // Frames that run while the manager is paused must neither deliver the waiting press nor drop
    // it.
    frames(3);
    EXPECT_TRUE(l->got.empty());
    manager->Resume();
    // The finger went down several frames ago, so a press that arrives now can only be the kept
    // record.
    frames(1);
    ASSERT_FALSE(l->got.empty());
    EXPECT_EQ(l->got.front(), "press 0");
}

TEST_F(TouchTest, InputUpLooksAtReleasesOnceOneWasCounted) {
    target("Piece", 0, 0);
    EXPECT_FALSE(manager->IsInputUp());
    // Written by hand while the map has no Release key at all, which is the state in which the
    // cancel count is used.
    manager->numInput[TE::Cancel] = 1;
    EXPECT_TRUE(manager->IsInputUp());  // no release ever counted: cancels decide
    play({at(0.05, {{"down", true}, {"x", CX}, {"y", CY}, {"finger", 0}}),
          at(0.10, {{"up", true}, {"x", CX}, {"y", CY}, {"finger", 0}})});
    bool sawUp = false;
    until([&] {
        // The check for the Release key is needed because the cancel count set above could make
        // IsInputUp() true by itself. The result is gathered over the frames, since the state may
        // last for just one of them.
        sawUp |= manager->IsInputUp() && manager->numInput.count(TE::Release);
        return Time::time > 0.2;
    });
    EXPECT_TRUE(sawUp);
    // The key now exists with the value 0, which is not the same as a missing key. The release
    // count decides, and the 3 cancels no longer matter.
    manager->numInput[TE::Release] = 0;
    manager->numInput[TE::Cancel] = 3;
    EXPECT_FALSE(manager->IsInputUp());
}

TEST_F(TouchTest, AThrowingReleaseListenerIsRemovedAndTheOthersStillRun) {
    // A is nearer, and multipleTouch lets both listeners take the press. The throwing listener and
    // the healthy one are then subscribed to the same release.
    auto* a = target("A", 0, 0, -1);
    auto* b = target("B", 0, 0, 1);
    manager->multipleTouch = true;
    a->throwOnRelease = true;
    play({at(0.05, {{"down", true}, {"x", CX}, {"y", CY}, {"finger", 0}}),
          at(0.10, {{"up", true}, {"x", CX}, {"y", CY}, {"finger", 0}})});
    seconds(0.15);
    ASSERT_FALSE(b->got.empty());
    EXPECT_EQ(b->got.back(), "release 0");
    // A throws before it reaches its own Remove calls, so a count of 0 shows that the manager took
    // it off.
    EXPECT_EQ(manager->OnRelease.Count(static_cast<ITouchableAndRelease*>(a)), 0u);
    EXPECT_TRUE(log::contains("listener broke", LogLevel::Error));
}

TEST_F(TouchTest, MouseButtonsHaveNegativeIds) {
    auto* l = target("Piece", 0, 0);
    // Events without a "finger" key are mouse events. The listener keeps -1 as its pointer id, and
    // the release must carry the same id to be recorded.
    play({at(0.05, {{"down", true}, {"x", CX}, {"y", CY}}), at(0.10, {{"up", true}, {"x", CX}, {"y", CY}})});
    seconds(0.15);
    ASSERT_FALSE(l->got.empty());
    EXPECT_EQ(l->got.front(), "press -1");
    EXPECT_EQ(l->got.back(), "release -1");
}

}  // namespace
