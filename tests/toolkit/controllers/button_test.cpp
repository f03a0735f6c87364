// ButtonRepeatable inside a scroll view, driven through the real pointer dispatch: a held
// press against an early drag, an immediate press, a drag that moves the button itself,
// and the delete-save button wiring.
#include <string>
#include <vector>

#include "support/ui_pointer_fixture.h"
#include "engine/ui/scroll_rect.h"
#include "persistence/game_states.h"
#include "support/fresh_state.h"
#include "toolkit/controllers/button_repeatable.h"

namespace buttontest {

using engine::GameObject;
using engine::Vec2;
using engine::ui::ScrollRect;
using Moonfern::Tools::ButtonRepeatable;

// A scroll view over the bottom 40 pixels of the screen, 200 x 40 content, and the button at
// [10, 30) x [10, 30) of the content. Input starts in frame 2: the button finds its list on
// its first frame, after that frame's input.
class RepeatableTest : public uitest::PointerFixture {
protected:
    void SetUp() override {
        PointerFixture::SetUp();
        auto* bg = box(root_, 0, 0, 80, 40, {0.1f, 0.1f, 0.1f, 1}, "Scroll");
        scroll_ = bg->gameObject()->addComponent<ScrollRect>();
        scroll_->vertical = false;
        scroll_->inertia = false;
        auto* content = GameObject::create("Content", bg->gameObject());
        auto* rt = content->addComponent<engine::RectTransform>();
        rt->anchorMin = rt->anchorMax = {0, 0};
        rt->pivot = {0, 0};
        rt->sizeDelta = {200, 40};
        scroll_->content = rt;
        auto* im = box(content, 10, 10, 20, 20, {1, 1, 1, 1}, "Btn");
        button_ = im->gameObject()->addComponent<ButtonRepeatable>();
        button_->colors.fadeDuration = 0;
        button_->onPointerDown.addListener([this] { events_.push_back("down"); });
        button_->onBeginDrag.addListener([this] { events_.push_back("begin"); });
        button_->onPointerUp.addListener([this] { events_.push_back("up"); });
        button_->onClick.addListener([this] { events_.push_back("click"); });
    }
    float ContentX() const { return scroll_->content->anchoredPosition.x; }

    ScrollRect* scroll_ = nullptr;
    ButtonRepeatable* button_ = nullptr;
    std::vector<std::string> events_;
};

TEST_F(RepeatableTest, FindsTheScrollViewAsItsContainer) {
    frames(1);
    EXPECT_EQ(button_->container.get(), scroll_);
}

TEST_F(RepeatableTest, APressHeldStillCountsAsPressAndDragStart) {
    play({at(2, "down", {20, 20}, 0), at(13, "up", {20, 20}, 0)});
    frames(7);
    EXPECT_TRUE(events_.empty()) << "not before 0.1 s";
    frames(2);
    EXPECT_EQ(events_, (std::vector<std::string>{"down", "begin"}));
    EXPECT_TRUE(button_->timerDone);
    frames(5);
    EXPECT_EQ(events_, (std::vector<std::string>{"down", "begin", "up", "click"}));
    EXPECT_FLOAT_EQ(ContentX(), 0);
}

TEST_F(RepeatableTest, AnEarlyDragScrollsTheListAndRaisesNeither) {
    play({at(2, "down", {20, 20}, 0), at(3, "move", {15, 20}, 0), at(4, "move", {5, 20}, 0), at(5, "move", {0, 20}, 0),
          at(6, "up", {0, 20}, 0)});
    frames(4);
    EXPECT_TRUE(button_->dragContainer);
    EXPECT_TRUE(button_->ContainerDragged());
    frames(15);
    EXPECT_LT(ContentX(), 0) << "the list moved with the finger";
    EXPECT_FALSE(button_->dragContainer);
    EXPECT_EQ(events_, std::vector<std::string>{"up"}) << "no press, no drag start, no click";
}

TEST_F(RepeatableTest, ANegativeDelayPressesAtOnce) {
    button_->delay = -1;
    play({at(2, "down", {20, 20}, 0), at(4, "up", {20, 20}, 0)});
    frames(2);
    EXPECT_EQ(events_, std::vector<std::string>{"down"});
    frames(12);
    EXPECT_EQ(events_, (std::vector<std::string>{"down", "up", "click"}));
}

TEST_F(RepeatableTest, AMoveDragTakesTheButtonInsteadOfTheList) {
    button_->isMoveDrag = [](const engine::ui::PointerEventData& e) { return e.pointerId == 0; };
    play({at(2, "down", {20, 20}, 0), at(3, "move", {15, 20}, 0), at(4, "move", {5, 20}, 0), at(5, "up", {5, 20}, 0)});
    frames(4);
    EXPECT_TRUE(button_->buttonDrag);
    EXPECT_EQ(events_, std::vector<std::string>{"begin"});
    frames(12);
    EXPECT_FLOAT_EQ(ContentX(), 0);
    EXPECT_FALSE(button_->buttonDrag);
}

TEST_F(RepeatableTest, AnInactiveButtonIgnoresThePointer) {
    button_->interactable = false;
    play({at(2, "down", {20, 20}, 0), at(13, "up", {20, 20}, 0)});
    frames(20);
    EXPECT_TRUE(events_.empty());
    EXPECT_FALSE(button_->pressed);
}

// The delete controls listen to a UI button on their own object.
class DeleteButtonTest : public uitest::PointerFixture {
protected:
    void SetUp() override {
        PointerFixture::SetUp();
        ww::test::FreshSingletons();
    }
};

class CountingSave : public Moonfern::Tools::DeleteSave {
    WW_TYPE(CountingSave)
public:
    int deletes = 0;
    void Delete() override { ++deletes; }
};
WW_REGISTER(CountingSave, "Tests.CountingSave", Moonfern::Tools::DeleteSave)

TEST_F(DeleteButtonTest, AClickOnTheButtonAsksDeleteSave) {
    auto* saves = GameObject::create("Saves")->addComponent<CountingSave>();
    // Taken as the DeleteSave before its first frame would register it under its own class.
    ASSERT_EQ(Moonfern::Tools::DeleteSave::Instance(), saves);
    auto* im = box(root_, 10, 10, 20, 20, {1, 1, 1, 1}, "Delete");
    auto* b = im->gameObject()->addComponent<engine::ui::Button>();
    im->gameObject()->addComponent<Moonfern::Tools::DeleteSaveCaller>();
    play({at(1, "down", {20, 20}, 0), at(2, "up", {20, 20}, 0)});
    frames(3);
    EXPECT_EQ(saves->deletes, 1);
    EXPECT_TRUE(b->invokeClick());
    EXPECT_EQ(saves->deletes, 2);
}

}  // namespace buttontest
