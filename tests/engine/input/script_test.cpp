// Scripted input: pointer events for the mouse and fingers, taps on UI and world objects,
// drags, keys, timing, and bad events that are logged and skipped.
#include <fstream>
#include <nlohmann/json.hpp>

#include "engine/ui/event_system.h"
#include "support/render_fixture.h"

namespace rendertest {
namespace {

namespace input = engine::input;
using input::TouchPhase;
using nlohmann::json;

// Writes small JSON scripts into a temporary folder, plays them frame by frame and checks the
// mouse, touch and key state a game would poll. load() goes through script() to a file and on to
// input::loadScript; frame() then moves engine time on and calls input::update(), which plays the
// events that have come due. Event times are measured on Time::time, so the number of frames run
// decides what has happened. InputTargets adds a scene for events that name objects, and faulty
// scripts are checked through the engine log.
class InputScript : public RenderFixture {
protected:
    void SetUp() override {
        RenderFixture::SetUp();
        dir_ = tempDir();
    }
    void TearDown() override {
        std::filesystem::remove_all(dir_);
        RenderFixture::TearDown();
    }
    std::filesystem::path script(const json& events) {
        // The name is fixed because the log checks look for "script.json: event N"; a later script
        // in the same test overwrites the earlier one.
        auto file = dir_ / "script.json";
        std::ofstream(file) << events.dump();
        return file;
    }
    // ASSERT_TRUE returns from load() only: a refused script is recorded as a failure, but the
    // calling test goes on.
    void load(const json& events) { ASSERT_TRUE(input::loadScript(script(events))); }
    // One frame of 1/60 s, as the Input hook would run it.
    void frame() {
        // Time moves before update() because update() compares event times with it. The first
        // frame is therefore at 0.0167 s and already plays events with t = 0.
        engine::Time::time += 1.0 / 60.0;
        engine::Time::frameCount += 1;
        input::update();
    }
    std::filesystem::path dir_;
};

// Window y is from the top: window (x, y) is screen (x, 60 - y).
TEST_F(InputScript, MouseDownMoveUpWithoutFinger) {
    // The point may stand inside the kind's value or beside it, as in the move. Without a "finger"
    // the events drive the mouse.
    load(json::parse(R"([
        {"t": 0, "down": {"x": 10, "y": 5}},
        {"t": 0.02, "move": true, "x": 20, "y": 15},
        {"t": 0.04, "up": {"x": 30, "y": 25}}
    ])"));
    // One row for each frame. The up at 0.04 comes due in the third frame, at 0.05; the fourth row
    // shows that the release edge lasts one frame while the position stays.
    struct Frame {
        Vec2 pos;
        bool held, down, up;
    } frames[] = {
        {{10, 55}, true, true, false},   // 0.0167: the move at 0.02 is not due yet
        {{20, 45}, true, false, false},  // 0.0333
        {{30, 35}, false, false, true},  // 0.05
        {{30, 35}, false, false, false},
    };
    for (std::size_t i = 0; i < std::size(frames); ++i) {
        SCOPED_TRACE("frame " + std::to_string(i + 1));
        frame();
        EXPECT_EQ(input::mousePosition(), frames[i].pos);
        EXPECT_EQ(input::getMouseButton(0), frames[i].held);
        EXPECT_EQ(input::getMouseButtonDown(0), frames[i].down);
        EXPECT_EQ(input::getMouseButtonUp(0), frames[i].up);
        EXPECT_EQ(input::touchCount(), 0);
    }
    EXPECT_TRUE(input::scriptFinished());
}

TEST_F(InputScript, FingerTouchGoesThroughItsPhases) {
    // The move at 0.03 comes due in frame 2 (0.0333) and the up at 0.06 in frame 4 (0.0667), which
    // leaves frame 3 without an event and the touch stationary. Window y growing from 5 to 15 is
    // screen y falling from 55 to 45, hence the delta of (10, -10).
    load(json::parse(R"([
        {"t": 0, "down": true, "x": 10, "y": 5, "finger": 4},
        {"t": 0.03, "move": {"x": 20, "y": 15, "finger": 4}},
        {"t": 0.06, "up": {"x": 20, "y": 15, "finger": 4}}
    ])"));
    struct Frame {
        int count;
        TouchPhase phase;
        Vec2 pos, delta;
    } frames[] = {
        {1, TouchPhase::Began, {10, 55}, {0, 0}},
        {1, TouchPhase::Moved, {20, 45}, {10, -10}},
        {1, TouchPhase::Stationary, {20, 45}, {0, 0}},
        {1, TouchPhase::Ended, {20, 45}, {0, 0}},
        {0, TouchPhase::Began, {}, {}},
    };
    for (std::size_t i = 0; i < std::size(frames); ++i) {
        SCOPED_TRACE("frame " + std::to_string(i + 1));
        frame();
        ASSERT_EQ(input::touchCount(), frames[i].count);
        EXPECT_FALSE(input::getMouseButton(0));
        // The last row expects no touch, so there is nothing to read at index 0.
        if (!frames[i].count) continue;
        input::Touch t = input::getTouch(0);
        // The script's finger 4 shows up as 0: the game gets the small reused number, not the one
        // in the script.
        EXPECT_EQ(t.fingerId, 0);
        EXPECT_EQ(t.phase, frames[i].phase);
        EXPECT_EQ(t.position, frames[i].pos);
        EXPECT_EQ(t.deltaPosition, frames[i].delta);
    }
}

TEST_F(InputScript, DownAndUpInOneFrameStillShowBegan) {
    // Both events are due in the first frame. The release is held back to the second, so a game
    // that polls once a frame still sees the touch begin.
    load(json::parse(R"([{"t": 0, "down": {"x": 1, "y": 1, "finger": 0}}, {"t": 0, "up": {"x": 1, "y": 1, "finger": 0}}])"));
    frame();
    ASSERT_EQ(input::touchCount(), 1);
    EXPECT_EQ(input::getTouch(0).phase, TouchPhase::Began);
    frame();
    ASSERT_EQ(input::touchCount(), 1);
    EXPECT_EQ(input::getTouch(0).phase, TouchPhase::Ended);
    frame();
    EXPECT_EQ(input::touchCount(), 0);
}

// A button at [10, 30) x [20, 30) of the screen and objects at world (1, 1).
class InputTargets : public InputScript {
protected:
    void SetUp() override {
        InputScript::SetUp();
        auto* ui = canvas();
        ui->setName("UI");
        // The rectangle is x, y, width, height from the bottom-left, so its centre, where the taps
        // below land, is (10 + 20 / 2, 20 + 10 / 2) = (20, 25).
        box(ui, 10, 20, 20, 10, {1, 1, 1, 1}, "Button");
        camera();
        auto* hero = GameObject::create("World");
        auto* h = GameObject::create("Hero", hero);
        // The tests expect this point at screen (50, 40), ten pixels right of and above the middle
        // of the 80 x 60 picture.
        h->transform()->localPosition = {1, 1, 0};
        // Two siblings of one name; only the second holds "Target".
        GameObject::create("Other", GameObject::create("Grid", hero));
        // A path search that settled on the first "Grid" would find only "Other" in it;
        // "World/Grid/Target" resolves only if the second one is tried as well.
        auto* t = GameObject::create("Target", GameObject::create("Grid", hero));
        t->transform()->localPosition = {1, 1, 0};
        events_ = GameObject::create("Events")->addComponent<engine::ui::EventSystem>();
    }
    engine::ui::EventSystem* events_ = nullptr;
};

TEST_F(InputTargets, TapPressesAtTheObjectAndReleasesNextFrame) {
    struct Case {
        const char* path;
        Vec2 at;
        bool overUi;
    } cases[] = {{"UI/Button", {20, 25}, true}, {"World/Hero", {50, 40}, false}, {"World/Grid/Target", {50, 40}, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        // Time runs on from case to case, so the tap is stamped with the current time and comes
        // due in the next frame.
        load(json::array({{{"t", engine::Time::time}, {"tap", c.path}}}));
        frame();
        EXPECT_TRUE(input::getMouseButtonDown(0));
        EXPECT_EQ(input::mousePosition(), c.at);
        EXPECT_EQ(events_->isPointerOverUI(input::mousePosition()), c.overUi);
        // A tap takes two frames, and the script counts as unfinished while the release is still
        // owed.
        EXPECT_FALSE(input::scriptFinished());
        frame();
        EXPECT_TRUE(input::getMouseButtonUp(0));
        EXPECT_FALSE(input::getMouseButton(0));
        EXPECT_EQ(input::mousePosition(), c.at);
        EXPECT_TRUE(input::scriptFinished());
    }
}

TEST_F(InputTargets, TapWithAFingerIsATouch) {
    // The finger number turns the tap into a touch, so the mouse button must stay up.
    load(json::parse(R"([{"t": 0, "tap": "UI/Button", "finger": 2}])"));
    frame();
    ASSERT_EQ(input::touchCount(), 1);
    EXPECT_EQ(input::getTouch(0).phase, TouchPhase::Began);
    EXPECT_EQ(input::getTouch(0).position, Vec2(20, 25));
    EXPECT_FALSE(input::getMouseButtonDown(0));
    frame();
    EXPECT_EQ(input::getTouch(0).phase, TouchPhase::Ended);
}

TEST_F(InputTargets, DragMovesInAStraightLineAndReleasesAtTheEnd) {
    // Points in brackets are window points from the top. At half the height both directions agree:
    // 60 - 30 = 30.
    load(json::parse(R"([{"t": 0, "drag": {"from": [0, 30], "to": [60, 30], "seconds": 0.1}}])"));
    frame();
    ASSERT_TRUE(input::getMouseButtonDown(0));
    EXPECT_EQ(input::mousePosition(), Vec2(0, 30));
    float lastX = 0;
    int frames = 0;
    // The limit of 20 ends the loop should the release never come. The frame with the press came
    // before it and is not counted.
    while (!input::getMouseButtonUp(0) && frames < 20) {
        frame();
        ++frames;
        Vec2 p = input::mousePosition();
        EXPECT_FLOAT_EQ(p.y, 30);
        // The x position may neither go back nor pass the end point. Covering 60 pixels in 0.1 s
        // makes about 10 a frame.
        EXPECT_GE(p.x, lastX);
        EXPECT_LE(p.x, 60);
        // The button stays held on the whole way and is up only in the frame that reports the
        // release.
        EXPECT_EQ(input::getMouseButton(0), !input::getMouseButtonUp(0));
        lastX = p.x;
    }
    EXPECT_EQ(input::mousePosition(), Vec2(60, 30));
    EXPECT_GE(frames, 6);  // 0.1 s at 60 frames a second, then one held frame at the end
    EXPECT_LE(frames, 8);
    EXPECT_TRUE(input::scriptFinished());
}

TEST_F(InputTargets, DragBetweenObjectsWithAFinger) {
    load(json::parse(R"([{"t": 0, "drag": {"from": "UI/Button", "to": "World/Hero", "seconds": 0.05, "finger": 1}}])"));
    frame();
    ASSERT_EQ(input::touchCount(), 1);
    EXPECT_EQ(input::getTouch(0).position, Vec2(20, 25));
    // Stops in the frame where the touch is Ended, the last one in which it is still listed; one
    // frame more would leave nothing at index 0 for the checks below.
    for (int i = 0; i < 10 && input::getTouch(0).phase != TouchPhase::Ended; ++i) frame();
    EXPECT_EQ(input::getTouch(0).phase, TouchPhase::Ended);
    EXPECT_EQ(input::getTouch(0).position, Vec2(50, 40));
}

TEST_F(InputScript, EscapeKeyIsTheBackButtonAndCancel) {
    // A scripted key has no separate release event: it is down for one frame and goes up by itself
    // in the next.
    load(json::parse(R"([{"t": 0, "key": "escape"}])"));
    frame();
    EXPECT_TRUE(input::getKeyDown("escape"));
    // Key names match whatever the case of their first letter.
    EXPECT_TRUE(input::getKeyDown("Escape"));
    EXPECT_TRUE(input::getKey("escape"));
    EXPECT_TRUE(input::backPressed());
    EXPECT_TRUE(input::getButtonDown("Cancel"));
    EXPECT_FALSE(input::getKeyDown("space"));
    frame();
    EXPECT_FALSE(input::getKeyDown("escape"));
    EXPECT_FALSE(input::backPressed());
    EXPECT_TRUE(input::getKeyUp("escape"));
    EXPECT_TRUE(input::getButtonUp("Cancel"));
    EXPECT_FALSE(input::getKey("escape"));
}

// Each bad event comes first, a good key event after it: the bad one is logged with the
// file and its index, and the good one still fires.
TEST_F(InputScript, BadEventsAreLoggedWithTheirIndexAndSkipped) {
    // The second text is a part of the message that tells this mistake from the others.
    struct Case {
        const char* event;
        const char* says;
    } cases[] = {
        {R"({"down": {"x": 1, "y": 1}})", "\"t\""},
        {R"({"t": "soon", "key": "a"})", "\"t\""},
        {R"({"t": 0, "jump": 1})", "unknown kind"},
        {R"({"t": 0, "key": "a", "tap": "X"})", "more than one kind"},
        {R"({"t": 0, "down": {"x": 1}})", "x and y"},
        {R"({"t": 0, "down": {"x": 1, "y": 2, "finger": "one"}})", "finger"},
        {R"({"t": 0, "key": 5})", "key name"},
        {R"({"t": 0, "tap": ""})", "object path"},
        {R"({"t": 0, "drag": {"from": [0, 0]}})", "\"to\""},
        {R"({"t": 0, "drag": {"from": [0, 0], "to": [1], "seconds": 1}})", "to:"},
        {R"({"t": 0, "drag": {"from": [0, 0], "to": [1, 1], "seconds": -1}})", "seconds"},
        {R"({"t": 0, "wheel": -1})", "[x, y] wheel steps"},
        {R"({"t": 0, "wheel": [0, -1], "x": 3})", "numbers x and y"},
        {R"({"t": 0, "resize": [640]})", "[width, height]"},
        {R"({"t": 0, "resize": [640, 0]})", "[width, height]"},
        {R"({"t": 0, "resize": [640.5, 400]})", "[width, height]"},
        {"7", "expected an object"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.event);
        // Without clearing, a message from the previous case could satisfy the checks. The reset
        // likewise drops the old script and key state, so "space" has to be pressed anew.
        engine::log::clear();
        input::reset();
        json events = json::array({json::parse(c.event), {{"t", 0}, {"key", "space"}}});
        // Loading succeeds although an event is bad; only a file that is unusable as a whole is
        // refused.
        ASSERT_TRUE(input::loadScript(script(events)));
        // No frame has run yet, so these mistakes are found while loading, not when the event
        // comes due.
        EXPECT_TRUE(engine::log::contains("script.json: event 0: ", engine::LogLevel::Error));
        EXPECT_TRUE(engine::log::contains(c.says, engine::LogLevel::Error));
        frame();
        EXPECT_TRUE(input::getKeyDown("space"));
    }
}

TEST_F(InputScript, ProblemsFoundWhenAnEventComesDueAreLoggedThen) {
    // Whether an object exists or a finger is down depends on the moment, so loading cannot tell
    // and must stay silent about it.
    load(json::parse(R"([
        {"t": 0, "key": "a"},
        {"t": 0.1, "tap": "Nowhere/Thing"},
        {"t": 0.1, "up": {"x": 1, "y": 1, "finger": 3}},
        {"t": 0.1, "key": "b"}
    ])"));
    EXPECT_FALSE(engine::log::contains("event", engine::LogLevel::Error));
    bool sawB = false;
    // Eight frames reach 0.133 s, past the events at 0.1. getKeyDown holds for a single frame, so
    // the result is gathered over the loop.
    for (int i = 0; i < 8; ++i) {
        frame();
        sawB = sawB || input::getKeyDown("b");
    }
    EXPECT_TRUE(engine::log::contains("script.json: event 1: no object at 'Nowhere/Thing'", engine::LogLevel::Error));
    EXPECT_TRUE(engine::log::contains("script.json: event 2: finger 3 is not down", engine::LogLevel::Error));
    EXPECT_TRUE(sawB);
    // The tap that found no object must not leave the mouse pressed.
    EXPECT_FALSE(input::getMouseButton(0));
}

TEST_F(InputScript, UnusableFilesAreRefused) {
    EXPECT_FALSE(input::loadScript(dir_ / "absent.json"));
    EXPECT_TRUE(engine::log::contains("absent.json", engine::LogLevel::Error));
    std::ofstream(dir_ / "broken.json") << "[{";
    EXPECT_FALSE(input::loadScript(dir_ / "broken.json"));
    EXPECT_TRUE(engine::log::contains("broken.json", engine::LogLevel::Error));
    // A single event without the surrounding array is valid JSON but no script.
    EXPECT_FALSE(input::loadScript(script(json::object({{"t", 0}}))));
    EXPECT_TRUE(engine::log::contains("array", engine::LogLevel::Error));
    // An empty array is a valid script that has nothing left to play, so it is finished at once.
    EXPECT_TRUE(input::loadScript(script(json::array())));
    EXPECT_TRUE(input::scriptFinished());
}

TEST_F(InputScript, VibrateIsLogged) {
    input::vibrate();
    EXPECT_TRUE(engine::log::contains("Vibrate", engine::LogLevel::Info));
}

}  // namespace
}  // namespace rendertest
