// The scroll view: drags past the threshold go to it rather than to the button pressed,
// normalised positions, inertia, StopMovement and the edges.
#include <cmath>

#include "engine/ui/scroll_rect.h"
#include "support/ui_pointer_fixture.h"

namespace uitest {
namespace {

using engine::ui::ScrollRect;
using Lines = std::vector<std::string>;

// A scroll view over the bottom 40 pixels of the screen with 200 x 40 content starting at its
// left edge, and a button at [10, 30) x [10, 30) of the content.
class UiScroll : public PointerFixture {
protected:
    void SetUp() override {
        PointerFixture::SetUp();
        auto* bg = box(root_, 0, 0, 80, 40, {0.1f, 0.1f, 0.1f, 1}, "Scroll");
        scroll_ = bg->gameObject()->addComponent<ScrollRect>();
        bg->gameObject()->addComponent<DragRecorder>();
        auto* content = GameObject::create("Content", bg->gameObject());
        auto* rt = content->addComponent<engine::RectTransform>();
        rt->anchorMin = rt->anchorMax = {0, 0};
        rt->pivot = {0, 0};
        rt->sizeDelta = {200, 40};
        scroll_->content = rt;
        scroll_->vertical = false;
        button_ = button(content, "Btn", 10, 10);
        button_->onClick.addListener([this] { ++clicks_; });
    }
    engine::RectTransform* content() { return scroll_->content.get(); }
    // A finger drag of `seconds` from one screen point to another.
    static nlohmann::json drag(int frame, Vec2 from, Vec2 to, double seconds) {
        return {{"t", (frame - 0.5) / 60.0},
                {"drag", {{"from", {from.x, rendertest::kHeight - from.y}}, {"to", {to.x, rendertest::kHeight - to.y}}, {"seconds", seconds}}},
                {"finger", 0}};
    }
    ScrollRect* scroll_ = nullptr;
    engine::ui::Button* button_ = nullptr;
    int clicks_ = 0;
};

TEST_F(UiScroll, PastTheThresholdTheDragGoesToTheScrollViewNotTheButton) {
    scroll_->inertia = false;
    play({at(1, "down", {20, 20}, 0), at(2, "move", {15, 20}, 0), at(3, "move", {5, 20}, 0), at(4, "move", {0, 20}, 0),
          at(5, "up", {0, 20}, 0)});
    frames(2);
    EXPECT_EQ(heard(), (Lines{"Btn enter 0", "Btn down 0", "Scroll potential 0"}));  // 5 pixels: not yet
    frames(3);
    EXPECT_EQ(heard(), (Lines{"Btn enter 0", "Btn down 0", "Scroll potential 0",
                              "Btn exit 0",                                   // the finger left the button
                              "Scroll begin 0", "Btn up 0", "Scroll drag 0",  // the drag takes the press over
                              "Scroll drag 0", "Scroll end 0"}));
    EXPECT_EQ(clicks_, 0);
    // The content follows the finger from where the drag began (x 5), not from the press.
    EXPECT_FLOAT_EQ(content()->anchoredPosition.x, -5);
    EXPECT_FALSE(scroll_->isDragging());
}

TEST_F(UiScroll, TheDragThresholdIsInclusive) {
    struct Case {
        const char* name;
        int threshold;
        float move;
        bool drags;
    } cases[] = {{"9 of 10", 10, 9, false}, {"10 of 10", 10, 10, true}, {"4 of 3", 3, 4, true}, {"0 threshold", 0, 1, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        engine::input::reset();
        engine::Time::reset();
        heard().clear();
        clicks_ = 0;
        content()->anchoredPosition = {0, 0};
        events_->pixelDragThreshold = c.threshold;
        scroll_->inertia = false;
        play({at(1, "down", {20, 20}, 0), at(2, "move", {20 + c.move, 20}, 0), at(3, "up", {20 + c.move, 20}, 0)});
        frames(4);
        bool began = std::find(heard().begin(), heard().end(), "Scroll begin 0") != heard().end();
        EXPECT_EQ(began, c.drags);
        EXPECT_EQ(clicks_, c.drags ? 0 : 1);
    }
}

// The mouse wheel over the view (here over its button) moves a sideways row along by
// scrollSensitivity per step, down meaning on, and stops at either end.
TEST_F(UiScroll, TheWheelMovesTheRowAlongAndStopsAtItsEnds) {
    struct Case {
        const char* name;
        Vec2 steps;
        Vec2 over;
        float startX;
        float endX;
    } cases[] = {
        {"one step down", {0, -1}, {20, 20}, 0, -60},
        {"three steps down stop at the end", {0, -3}, {20, 20}, 0, -120},
        {"up at the start stays", {0, 1}, {20, 20}, 0, 0},
        {"one step up comes back", {0, 1}, {20, 20}, -100, -40},
        {"a sideways wheel", {1, 0}, {20, 20}, 0, -60},
        {"outside the view nothing moves", {0, -1}, {150, 20}, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        engine::input::reset();
        engine::Time::reset();
        content()->anchoredPosition = {c.startX, 0};
        scroll_->inertia = false;
        play(nlohmann::json::array({{{"t", 0.5 / 60.0}, {"wheel", {c.steps.x, c.steps.y}}, {"x", c.over.x},
                                     {"y", rendertest::kHeight - c.over.y}}}));
        frames(3);
        EXPECT_FLOAT_EQ(content()->anchoredPosition.x, c.endX);
        EXPECT_EQ(clicks_, 0);
    }
}

TEST_F(UiScroll, HorizontalNormalizedPosition) {
    struct Case {
        float contentX;
        float normalised;
    } reads[] = {{0, 0}, {-120, 1}, {-60, 0.5f}, {-30, 0.25f}};
    for (const auto& c : reads) {
        content()->anchoredPosition.x = c.contentX;
        EXPECT_NEAR(scroll_->horizontalNormalizedPosition(), c.normalised, 1e-4) << c.contentX;
    }
    scroll_->setVelocity({50, 0});
    scroll_->setHorizontalNormalizedPosition(0.75f);
    EXPECT_NEAR(content()->anchoredPosition.x, -90, 1e-3);
    EXPECT_EQ(scroll_->velocity().x, 0);  // a jump ends the movement
    // Content no wider than the view reads 0 at or right of the view's left edge, else 1.
    content()->sizeDelta.x = 50;
    content()->anchoredPosition.x = 0;
    EXPECT_EQ(scroll_->horizontalNormalizedPosition(), 0);
    content()->anchoredPosition.x = -10;
    EXPECT_EQ(scroll_->horizontalNormalizedPosition(), 1);
}

TEST_F(UiScroll, InertiaCarriesOnAfterTheReleaseAndDies) {
    play(nlohmann::json::array({drag(1, {60, 20}, {20, 20}, 0.2)}));
    frames(15);  // 12 frames of drag, one held at the end, the release
    ASSERT_FALSE(scroll_->isDragging());
    // The content follows from where the drag began, 10 pixels on, and a little more after.
    EXPECT_LT(content()->anchoredPosition.x, -30);
    float v0 = scroll_->velocity().x;
    EXPECT_LT(v0, -50);
    float x0 = content()->anchoredPosition.x;
    frames(10);
    EXPECT_LT(content()->anchoredPosition.x, x0 - 5);  // still going left
    float v1 = scroll_->velocity().x;
    EXPECT_LT(v1, 0);
    // Each second multiplies the speed by the deceleration rate.
    EXPECT_NEAR(v1, v0 * std::pow(0.135f, 10 / 60.f), std::fabs(v0) * 0.01f);
    frames(300);
    EXPECT_EQ(scroll_->velocity().x, 0);
    float rest = content()->anchoredPosition.x;
    EXPECT_GE(rest, -120);
    frames(5);
    EXPECT_EQ(content()->anchoredPosition.x, rest);
}

TEST_F(UiScroll, StopMovementEndsTheInertia) {
    play(nlohmann::json::array({drag(1, {60, 20}, {20, 20}, 0.2)}));
    frames(15);
    ASSERT_LT(scroll_->velocity().x, -50);
    scroll_->StopMovement();
    float x = content()->anchoredPosition.x;
    frames(10);
    EXPECT_EQ(content()->anchoredPosition.x, x);
    EXPECT_EQ(scroll_->velocity().x, 0);
}

TEST_F(UiScroll, ATouchStopsTheInertia) {
    play({drag(1, {60, 20}, {20, 20}, 0.2), at(20, "down", {50, 5}, 0)});
    frames(20);
    EXPECT_EQ(scroll_->velocity().x, 0);
}

// Dragging the content 30 pixels right, past its left edge.
TEST_F(UiScroll, EdgesByMovementType) {
    struct Case {
        const char* name;
        ScrollRect::MovementType type;
        float lo, hi;  // where the drag leaves the content
    } cases[] = {
        {"elastic resists", ScrollRect::MovementType::Elastic, 1, 29},
        {"clamped stops", ScrollRect::MovementType::Clamped, 0, 0},
        {"unrestricted follows", ScrollRect::MovementType::Unrestricted, 30, 30},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        engine::input::reset();
        engine::Time::reset();
        content()->anchoredPosition = {0, 0};
        scroll_->StopMovement();
        scroll_->movementType = c.type;
        scroll_->inertia = false;
        play({at(1, "down", {20, 20}, 0), at(2, "move", {32, 20}, 0), at(3, "move", {62, 20}, 0)});
        frames(3);
        float x = content()->anchoredPosition.x;
        EXPECT_GE(x, c.lo - 1e-3);
        EXPECT_LE(x, c.hi + 1e-3);
        play(nlohmann::json::array({at(4, "up", {62, 20}, 0)}));
        frames(120);
        EXPECT_NEAR(content()->anchoredPosition.x, c.type == ScrollRect::MovementType::Unrestricted ? 30 : 0, 0.01);
    }
}

}  // namespace
}  // namespace uitest
