// The scroll view that reports its gestures, and images with square, diamond and circle
// touch areas.
#include "engine/render/camera.h"
#include "toolkit/layout/custom_image.h"
#include "toolkit/layout/custom_scroller.h"
#include "support/ui_pointer_fixture.h"

namespace {

using Moonfern::Tools::CustomImage;
using Moonfern::Tools::CustomScroller;
using Moonfern::Tools::RaycastMode;
using uitest::GameObject;
using uitest::Vec2;
using Lines = std::vector<std::string>;

// Drives a horizontal scroller with scripted pointer events. Listeners append a word per report to
// said_, so a test can compare the whole sequence of reports, order and repeats included.
class CustomScrollerTest : public uitest::PointerFixture {
protected:
    void SetUp() override {
        PointerFixture::SetUp();
        auto* bg = box(root_, 0, 0, 80, 40, {0.1f, 0.1f, 0.1f, 1}, "Scroll");
        scroller_ = bg->gameObject()->addComponent<CustomScroller>();
        auto* content = GameObject::create("Content", bg->gameObject());
        auto* rt = content->addComponent<engine::RectTransform>();
        rt->anchorMin = rt->anchorMax = rt->pivot = {0, 0};
        rt->sizeDelta = {200, 40};
        scroller_->content = rt;
        // With only horizontal movement and no inertia, the content's x offset is the pointer's
        // travel alone, which lets the tests expect exact numbers.
        scroller_->vertical = false;
        scroller_->inertia = false;
        // Builds a listener that records a fixed word. It keeps the bare pointer, so what must
        // outlive the scroller; the string literals passed below do.
        auto note = [this](const char* what) {
            return [this, what](uitest::PointerEventData&) { said_.push_back(what); };
        };
        scroller_->onDragBegin.addListener(note("begin"));
        scroller_->onDrag.addListener(note("drag"));
        scroller_->onDragEnd.addListener(note("end"));
        scroller_->onPointerDown.addListener(note("down"));
        scroller_->onPointerUp.addListener(note("up"));
        scroller_->onEnter.addListener(note("enter"));
        scroller_->onExit.addListener(note("exit"));
    }
    CustomScroller* scroller_ = nullptr;
    Lines said_;
};

// The box is 40 high, so the move to (20, 50) leaves it and (30, 30) comes back. The move at frame
// 2 yields both "begin" and the first "drag"; the exit and the return are told before the drag of
// their own frame.
TEST_F(CustomScrollerTest, ReportsItsGestures) {
    play({at(1, "down", {60, 20}, 0), at(2, "move", {45, 20}, 0), at(3, "move", {35, 20}, 0), at(4, "move", {20, 50}, 0),
          at(5, "move", {30, 30}, 0), at(6, "up", {30, 30}, 0)});
    frames(7);
    // Leaving and coming back while dragging are told; the press and release too.
    EXPECT_EQ(said_, (Lines{"down", "begin", "drag", "drag", "exit", "drag", "enter", "drag", "up", "end"}));
    EXPECT_FLOAT_EQ(scroller_->content->anchoredPosition.x, -15);  // from x 45, where the drag began, to 30
    EXPECT_FALSE(scroller_->dragging);
}

// Frame 2 begins the drag at x 35. Clearing shouldDrag before frame 3 means the move to 45 reports
// "end" and shifts nothing, so the content stays at 0 instead of 10. The move at frame 4 is
// silent.
TEST_F(CustomScrollerTest, ADragThatShouldNotGoOnIsEndedAtItsNextMove) {
    play({at(1, "down", {20, 20}, 0), at(2, "move", {35, 20}, 0), at(3, "move", {45, 20}, 0), at(4, "move", {55, 20}, 0),
          at(5, "up", {55, 20}, 0)});
    frames(2);
    scroller_->shouldDrag = false;
    frames(4);
    // The move at frame 3 ends the drag instead; the event system's own end comes after.
    EXPECT_EQ(said_, (Lines{"down", "begin", "drag", "end", "up", "end"}));
    EXPECT_FLOAT_EQ(scroller_->content->anchoredPosition.x, 0);
    EXPECT_TRUE(scroller_->shouldDrag);  // the second end found it not dragging
    EXPECT_EQ(scroller_->velocity().x, 0);
}

class CustomImageTest : public rendertest::RenderFixture {};

// A 100 x 60 image centred on (40, 30): the radius is 30.
TEST_F(CustomImageTest, TouchAreaByMode) {
    // Offsets are from the image's centre. A circle needs a distance of at most 30: (21.2, 21.2)
    // is about 29.98 away, (22, 22) about 31.1. A diamond needs |x| + |y| of at most 30, so 15 +
    // 15 hits and 16 + 15 misses. A square stops at 30 on both axes though the image reaches 50
    // sideways; Interractable takes the full rectangle.
    struct Case {
        RaycastMode mode;
        Vec2 offset;
        bool hit;
    } cases[] = {
        {RaycastMode::Circle, {30, 0}, true},      {RaycastMode::Circle, {0, -30}, true},
        {RaycastMode::Circle, {21.2f, 21.2f}, true}, {RaycastMode::Circle, {22, 22}, false},
        {RaycastMode::Circle, {31, 0}, false},     {RaycastMode::Square, {30, 30}, true},
        {RaycastMode::Square, {31, 0}, false},     {RaycastMode::Diamond, {15, 15}, true},
        {RaycastMode::Diamond, {16, 15}, false},   {RaycastMode::Interractable, {49, 29}, true},
        {RaycastMode::Interractable, {0, 31}, false},
    };
    auto* go = GameObject::create("Pic", canvas());
    go->addComponent<engine::RectTransform>()->sizeDelta = {100, 60};
    auto* im = go->addComponent<CustomImage>();
    auto node = engine::ui::nodeOf(go);
    ASSERT_TRUE(node);
    for (const auto& c : cases) {
        im->raycastMode = c.mode;
        Vec2 p{40 + c.offset.x, 30 + c.offset.y};
        EXPECT_EQ(im->hit(*node, p), c.hit) << int(c.mode) << " at " << c.offset.x << "," << c.offset.y;
    }
    im->raycastMode = RaycastMode::Circle;
    // Even the centre misses once the image is no raycast target, whatever its mode.
    im->raycastTarget = false;
    EXPECT_FALSE(im->hit(*node, {40, 30}));
}

// The 40 x 20 image is 4 x 2 units here. Its radius is half the shorter side, 1 unit or 10 pixels,
// so x 49 hits at 9 pixels from the centre and x 51 misses at 11.
TEST_F(CustomImageTest, CameraCanvasesMeasureInWorldUnits) {
    auto* cam = camera();  // 10 pixels per unit, origin at the screen centre
    auto* cv = canvas();
    auto* c = cv->getComponent<engine::ui::Canvas>();
    c->renderMode = engine::ui::Canvas::RenderMode::ScreenSpaceCamera;
    c->worldCamera = cam;
    auto* go = GameObject::create("Pic", cv);
    go->addComponent<engine::RectTransform>()->sizeDelta = {40, 20};
    auto* im = go->addComponent<CustomImage>();
    im->raycastMode = RaycastMode::Circle;
    auto node = engine::ui::nodeOf(go);
    EXPECT_TRUE(im->hit(*node, {49, 30}));
    EXPECT_FLOAT_EQ(im->radius, 1);
    // size holds half extents, not the full 4 x 2.
    EXPECT_EQ(im->size, (Vec2{2, 1}));
    EXPECT_EQ(im->center, (Vec2{0, 0}));
    EXPECT_FALSE(im->hit(*node, {51, 30}));
    // Through the event system as well.
    GameObject::create("Events")->addComponent<engine::ui::EventSystem>();
    // (45, 35) is about 7.1 pixels from the centre. (58, 38) is 18 across and 8 up, within the
    // half extents of 20 and 10 but about 19.7 away.
    EXPECT_EQ(engine::ui::raycastAll({45, 35}).size(), 1u);
    EXPECT_TRUE(engine::ui::raycastAll({58, 38}).empty());  // inside the rectangle, outside the circle
}

}  // namespace
