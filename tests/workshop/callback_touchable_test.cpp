// A CallbackTouchable under the pointer is called back through the touch event manager.
#include <gtest/gtest.h>

#include <fstream>
#include <nlohmann/json.hpp>

#include "engine/content.h"
#include "engine/input/input.h"
#include "engine/log.h"
#include "engine/physics/collider2d.h"
#include "engine/render/camera.h"
#include "support/loop_fixture.h"
#include "toolkit/touch/touch_event_manager.h"
#include "workshop/callback_touchable.h"

using namespace engine;
using Moonfern::Tools::PointerData;
using Moonfern::Tools::TouchEventManager;
using Moonfern::Wispwood::Workshop::CallbackTouchable;
using nlohmann::json;

namespace {

// Sends scripted taps through the real input path: the script feeds the touch manager, which finds
// the piece by its collider and presses it, and the piece's callback raises calls.
class CallbackTouchableTest : public LoopFixture {
protected:
    void SetUp() override {
        LoopFixture::SetUp();
        scenes::createScene("Board");
        openScreen();
        auto* cam = GameObject::create("Main Camera");
        // With the camera over x = 0, y = 0 the screen centre falls on the middle of the 1 x 1
        // collider, where tap aims.
        cam->transform()->localPosition = {0, 0, -10};
        cam->addComponent<Camera>()->orthographicSize = 4;
        manager = TouchEventManager::Instance();
        ASSERT_TRUE(manager);
        auto* go = GameObject::create("Piece");
        go->addComponent<BoxCollider2D>()->size = {1, 1};
        piece = go->addComponent<CallbackTouchable>();
        piece->callback.Add([this] { ++calls; });
    }
    // A tap at the screen centre (world 0, 0) starting at time t.
    void tap(double t) {
        // Times are absolute engine times, which is why callers add their delay to Time::time.
        json events = json::array({json{{"t", t}, {"down", true}, {"x", 640}, {"y", 400}, {"finger", 0}},
                                   json{{"t", t + 0.05}, {"up", true}, {"x", 640}, {"y", 400}, {"finger", 0}}});
        auto file = dataDir_ / "input.json";
        std::ofstream(file) << events.dump();
        // A failed ASSERT leaves only this helper; the calling test carries on.
        ASSERT_TRUE(input::loadScript(file));
    }
    TouchEventManager* manager = nullptr;
    CallbackTouchable* piece = nullptr;
    int calls = 0;
};

TEST_F(CallbackTouchableTest, APressCallsBackOnceAndKeepsNoPointerId) {
    // The tap uses finger 0, so a press that stored its pointer would overwrite this 7.
    piece->SetIdInterraction(7);
    tap(Time::time + 0.05);
    // Covers both the press at 0.05 s and the lift at 0.10 s.
    seconds(0.2);
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(piece->IdInterraction(), 7);  // the press does not record its pointer

    piece->SetEnabled(false);  // the manager skips disabled pieces
    tap(Time::time + 0.05);
    seconds(0.2);
    // Still the one call from the first tap, so the second was not delivered.
    EXPECT_EQ(calls, 1);
}

TEST_F(CallbackTouchableTest, NoHandlerIsFineAndContentSetsItsFields) {
    auto* bare = GameObject::create("Bare")->addComponent<CallbackTouchable>();
    PointerData press({0, 0}, PointerData::TypeEvent::Press, 0);
    bare->OnPress(press);  // nothing attached: nothing happens
    log::setEcho(false);
    // Both values differ from what the piece would show if the fields were ignored: 3 must arrive
    // as the id, and Enabled must turn false.
    content::readFields(*bare, json{{"IdInterraction", 3}, {"Enabled", false}}, "board.json", "/fields");
    EXPECT_EQ(bare->IdInterraction(), 3);
    EXPECT_FALSE(bare->Enabled());
}

}  // namespace
