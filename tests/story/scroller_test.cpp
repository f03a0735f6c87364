// The carousel on the real loop: focus after swipes and flicks, the glide into place, the
// focused item's scale, locking, and offsets or speeds of zero.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <nlohmann/json.hpp>

#include "engine/input/input.h"
#include "engine/render/renderer.h"
#include "story/scroller.h"
#include "support/loop_fixture.h"

using namespace engine;

namespace {

// A scroller under a screen-wide panel and five loose items, 100 by 100. The items are not handed
// over here: each test chooses how the scroller receives them and with what focus.
class ScrollerTest : public LoopFixture {
protected:
    void SetUp() override {
        LoopFixture::SetUp();
        scenes::createScene("T");
        openScreen();  // scripted input reaches the loop through the screen
        auto* panel = GameObject::create("Panel");
        panel->addComponent<RectTransform>()->sizeDelta = {1280, 800};  // as wide as the screen
        auto* go = GameObject::create("Scroller", panel);
        go->addComponent<RectTransform>();
        scroller = go->addComponent<Scroller>();
        // Neighbours rest 200 units apart, and the whole row sits 10 units up.
        scroller->offset = {200, 10};
        scroller->sensibility = 40;
        scroller->speed = 4;  // a quarter-second glide
        scroller->focusScaleFactor = 1.5f;
        // The callbacks write into the fixture, so tests can count reports as well as read the
        // focus.
        scroller->onFocusGain = [this](int i, float s) { gained.push_back({i, s}); };
        scroller->onFocusLoss = [this](int i, float) { lost.push_back(i); };
        for (int i = 0; i < 5; ++i) {
            auto* item = GameObject::create("Item" + std::to_string(i));
            auto* rt = item->addComponent<RectTransform>();
            rt->sizeDelta = {100, 100};
            list.push_back(rt);
        }
    }
    // The list holds components because that is what SetItemsList takes. The cast is valid since
    // only RectTransforms are put in.
    RectTransform* item(int k) const { return static_cast<RectTransform*>(list[k]); }

    // Presses at xs[0], moves through the rest one step apart, then lets go, telling the
    // scroller as its drag area would.
    void drag(const std::vector<int>& xs, double step = 0.05) {
        // The gesture is written as an input script and played by the loop, while the scroller's
        // drag calls are made by hand at matching moments.
        nlohmann::json ev = nlohmann::json::array();
        // Script times are game times.
        const double start = Time::time, t0 = 0.01;
        ev.push_back({{"t", start + t0}, {"down", {{"x", xs[0]}, {"y", 400}}}});
        for (std::size_t i = 1; i < xs.size(); ++i)
            ev.push_back({{"t", start + t0 + step * i}, {"move", true}, {"x", xs[i]}, {"y", 400}});
        ev.push_back({{"t", start + t0 + step * xs.size()}, {"up", {{"x", xs.back()}, {"y", 400}}}});
        auto file = dataDir_ / "drag.json";
        std::ofstream(file) << ev.dump();
        // A failed ASSERT in a helper leaves just the helper; the calling test carries on.
        ASSERT_TRUE(input::loadScript(file));
        // Stops half a step after the press, so that each later stop falls between two script
        // events. With the default step the press is at 0.01 and the first move at 0.06, while the
        // stops are at 0.035 and 0.085. The move is therefore in before OnDraging reads it.
        seconds(t0 + step * 0.5);
        scroller->OnDragBegin();
        for (std::size_t i = 1; i < xs.size(); ++i) {
            seconds(step);
            scroller->OnDraging();
        }
        // The drag ends before the scripted release. The last step below lets the release play,
        // and also runs the first 0.05 seconds of the glide.
        scroller->OnDragEnd();
        seconds(step);
    }
    // Every item where it rests for the current focus.
    void expectSettled(int focus) {
        // With focus 2, item 0 rests at x -400 and item 3 at 200. The focused item is 100 high and
        // grows by 50 at scale 1.5, so it is lifted by 25 to y 35.
        for (int k = 0; k < 5; ++k) {
            SCOPED_TRACE(k);
            const bool f = k == focus;
            EXPECT_FLOAT_EQ(item(k)->anchoredPosition.x, 200.f * (k - focus));
            EXPECT_FLOAT_EQ(item(k)->anchoredPosition.y, 10.f + (f ? 25.f : 0.f));  // lifted by half its growth
            EXPECT_FLOAT_EQ(item(k)->localScale.x, f ? 1.5f : 1.f);
            EXPECT_FLOAT_EQ(item(k)->localScale.y, f ? 1.5f : 1.f);
        }
    }

    Scroller* scroller = nullptr;
    std::vector<Component*> list;
    std::vector<std::pair<int, float>> gained;
    std::vector<int> lost;
};

TEST_F(ScrollerTest, FilledListIsLaidOutAtOnceAroundTheFocus) {
    // Before there is a list, -1 stands for no focus.
    EXPECT_EQ(scroller->GetFocusedItem(), -1);
    scroller->OnDragBegin();  // ignored before it has items
    EXPECT_TRUE(lost.empty());
    scroller->SetItemsList(list, 2);
    frames(2);
    EXPECT_EQ(scroller->GetFocusedItem(), 2);
    EXPECT_EQ(item(0)->gameObject()->parent(), scroller->gameObject());
    expectSettled(2);
    ASSERT_EQ(gained.size(), 1u);  // once, not every frame
    EXPECT_EQ(gained[0], (std::pair<int, float>{2, 1.5f}));
    // Three parent widths wide, as high as the parent.
    EXPECT_EQ(scroller->getComponent<RectTransform>()->sizeDelta, (Vec2{3840, 800}));
}

// The items and focus fields are picked up when the scroller starts, with no call to SetItemsList.
TEST_F(ScrollerTest, ItemsNamedByTheContentFillItAndEventsMoveIt) {
    for (auto* c : list) scroller->items.emplace_back(c);
    scroller->focus = 1;
    frames(2);
    EXPECT_EQ(scroller->GetFocusedItem(), 1);
    expectSettled(1);
    AnimationEventArg arg;
    arg.intParameter = 3;
    // The return value tells whether the event name is known, not whether anything moved: index 9
    // is refused and still gives true.
    EXPECT_TRUE(scroller->OnAnimationEvent("FocusItem", arg));
    arg.intParameter = 9;  // not an item: nothing moves
    EXPECT_TRUE(scroller->OnAnimationEvent("FocusItem", arg));
    EXPECT_FALSE(scroller->OnAnimationEvent("Nothing", arg));
    seconds(0.5);
    EXPECT_EQ(scroller->GetFocusedItem(), 3);
    expectSettled(3);
}

// Out-of-range requests end on the nearest item, so -3 gives 0 and 9 gives 4. One frame is enough
// to settle, as a new list is placed without a glide.
TEST_F(ScrollerTest, SetItemsListClampsTheFocus) {
    const struct { int asked, focus; } cases[] = {{-3, 0}, {0, 0}, {4, 4}, {9, 4}};
    for (auto c : cases) {
        SCOPED_TRACE(c.asked);
        scroller->SetItemsList(list, c.asked);
        frames(1);
        EXPECT_EQ(scroller->GetFocusedItem(), c.focus);
        expectSettled(c.focus);
    }
}

// The drag is divided by the item spacing and rounded. 280 right is 1.4 items and moves one back;
// 520 left is 2.6, so three on from 2 would be 5, which is held at 4. A quick flick whose distance
// rounds to no item still moves one. It adds nothing to longer drags, as the 1.4 row also moves
// fast and yet goes back just one.
TEST_F(ScrollerTest, SwipesMoveTheFocusAndItemsGlideThere) {
    const struct {
        const char* what;
        std::vector<int> xs;
        int focus;
    } cases[] = {
        {"slow and short: stays", {640, 650, 660, 670}, 2},
        {"flick right, short: one back", {640, 650, 700}, 1},
        {"flick left, short: one on", {640, 630, 580}, 3},
        {"1.4 items right: one back", {640, 700, 760, 820, 880, 920}, 1},
        {"1.5 items left: halves go to even, two on", {640, 580, 520, 460, 400, 340}, 4},
        {"2.6 items left: three on, held at the last", {640, 540, 440, 340, 240, 120}, 4},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.what);
        scroller->SetItemsList(list, 2);
        frames(1);
        // SetItemsList reports a focus gain of its own, which must not be counted with the one
        // from the drag.
        gained.clear();
        lost.clear();
        drag(c.xs);
        // The loss is reported for the old focus even when the drag ends on the same item, and
        // that item is then reported as gained again.
        EXPECT_EQ(lost, std::vector<int>{2});
        EXPECT_EQ(scroller->GetFocusedItem(), c.focus);
        seconds(0.4);
        expectSettled(c.focus);
        ASSERT_EQ(gained.size(), 1u);
        EXPECT_EQ(gained[0].first, c.focus);
    }
}

TEST_F(ScrollerTest, GlideStartsWhereTheDragLeftTheItems) {
    scroller->SetItemsList(list, 2);
    frames(1);
    drag({640, 680, 720, 760, 800, 840, 880});  // 1.2 items right, ends on item 1
    ASSERT_EQ(scroller->GetFocusedItem(), 1);
    // Half way through the glide: the new focus is still on its way in and growing.
    const float x = item(1)->anchoredPosition.x, s = item(1)->localScale.x, old = item(2)->localScale.x;
    // The bounds are strict, so an item that jumped straight to its resting place or final scale
    // would fail.
    EXPECT_GT(std::fabs(x), 1.f);
    EXPECT_GT(s, 1.f);
    EXPECT_LT(s, 1.5f);
    EXPECT_GT(old, 1.f);
    EXPECT_LT(old, 1.5f);
    seconds(0.4);
    expectSettled(1);
}

TEST_F(ScrollerTest, FocusItemGlidesToTheItem) {
    scroller->SetItemsList(list, 0);
    frames(1);
    scroller->FocusItem(3);
    // The new focus is reported at once, while the items are still on their way.
    EXPECT_EQ(scroller->GetFocusedItem(), 3);
    seconds(0.4);
    expectSettled(3);
}

TEST_F(ScrollerTest, LockedScrollerIgnoresDragsAndLayout) {
    scroller->SetItemsList(list, 2);
    frames(1);
    scroller->LockScroller(true);
    drag({640, 540, 440, 340});
    seconds(0.4);
    EXPECT_EQ(scroller->GetFocusedItem(), 2);
    // A locked scroller does not even report the loss of focus when a drag begins.
    EXPECT_TRUE(lost.empty());
    expectSettled(2);
    scroller->LockScroller(false);
    // The same drag again: 300 left is 1.5 items, which rounds to two, so it was the lock that
    // held the focus before.
    drag({640, 540, 440, 340});
    EXPECT_EQ(scroller->GetFocusedItem(), 4);
}

// With no spacing, a distance cannot be turned into a number of items. The 300-unit drag therefore
// counts as a flick and moves one item, from 2 to 3.
TEST_F(ScrollerTest, ZeroOffsetStillMovesByFlickWithoutNaN) {
    scroller->offset = {0, 0};
    scroller->SetItemsList(list, 2);
    frames(1);
    drag({640, 540, 440, 340});  // a long fast drag to the left
    EXPECT_EQ(scroller->GetFocusedItem(), 3);
    for (int i = 0; i < 30; ++i) {  // past the whole glide
        frames(1);
        for (int k = 0; k < 5; ++k) {
            ASSERT_FALSE(std::isnan(item(k)->anchoredPosition.x)) << k;
            ASSERT_FALSE(std::isnan(item(k)->localScale.x)) << k;
        }
    }
    EXPECT_FLOAT_EQ(item(3)->localScale.x, 1.5f);
}

// A speed of zero gives no usable glide time, so the items are in place after a frame. The gain is
// still reported, and just once.
TEST_F(ScrollerTest, ZeroSpeedEndsTheGlideAtOnce) {
    scroller->speed = 0;
    scroller->SetItemsList(list, 2);
    frames(1);
    gained.clear();
    drag({640, 540, 440});
    frames(1);
    EXPECT_EQ(scroller->GetFocusedItem(), 3);
    expectSettled(3);
    EXPECT_EQ(gained.size(), 1u);
}

}  // namespace
