// Which event system is current, and what the pointer is over.
#include "engine/ui/event_system.h"
#include "support/render_fixture.h"

namespace rendertest {
namespace {

using engine::ui::EventSystem;

class UiEvents : public RenderFixture {};

TEST_F(UiEvents, CurrentIsTheLatestEnabledOne) {
    EXPECT_EQ(EventSystem::current(), nullptr);
    auto* a = GameObject::create("A")->addComponent<EventSystem>();
    auto* b = GameObject::create("B")->addComponent<EventSystem>();
    EXPECT_EQ(EventSystem::current(), b);
    // Disabling the latest one falls back to a, which has stayed enabled so far.
    b->setEnabled(false);
    EXPECT_EQ(EventSystem::current(), a);
    b->setEnabled(true);
    EXPECT_EQ(EventSystem::current(), b);
    a->setEnabled(false);
    // An inactive object takes its event system out of the running just as disabling does; b stays
    // inactive from here on, so only a can become current again.
    b->gameObject()->setActive(false);
    EXPECT_EQ(EventSystem::current(), nullptr);
    a->setEnabled(true);
    EXPECT_EQ(EventSystem::current(), a);
    // current() must not go on pointing at a destroyed event system.
    engine::destroyImmediate(a->gameObject());
    EXPECT_EQ(EventSystem::current(), nullptr);
}

// A 20 x 20 raycast target at [10, 30) x [10, 30) under a group, probed at its centre.
TEST_F(UiEvents, PointerOverUiNeedsAReachableRaycastTarget) {
    struct Case {
        const char* name;
        // Lambdas with auto* parameters still convert to this plain function pointer type. Inside
        // them the type of im is dependent, which is why the getComponent call is written with the
        // template keyword.
        void (*change)(engine::ui::Image* im, engine::ui::CanvasGroup* g);
        bool over;
    } cases[] = {
        {"plain target", [](auto*, auto*) {}, true},
        {"not a raycast target", [](auto* im, auto*) { im->raycastTarget = false; }, false},
        {"disabled image", [](auto* im, auto*) { im->setEnabled(false); }, false},
        {"inactive object", [](auto* im, auto*) { im->gameObject()->setActive(false); }, false},
        {"group does not block", [](auto*, auto* g) { g->blocksRaycasts = false; }, false},
        {"invisible group still blocks", [](auto*, auto* g) { g->alpha = 0; }, true},
        {"disabled group has no say", [](auto*, auto* g) { g->blocksRaycasts = false, g->setEnabled(false); }, true},
        {"disabled canvas", [](auto* im, auto*) { im->gameObject()->parent()->parent()->template getComponent<engine::ui::Canvas>()->setEnabled(false); }, false},
        {"scaled away", [](auto* im, auto*) { im->gameObject()->rectTransform()->localScale = {0, 0, 1}; }, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        engine::world::reset();
        engine::scenes::createScene("T");
        auto* es = GameObject::create("Events")->addComponent<EventSystem>();
        auto* group = GameObject::create("Group", canvas());
        // The group spans the canvas, so the box keeps its screen position. It carries no graphic
        // of its own, so the probe at (50, 20) hits nothing.
        group->addComponent<engine::RectTransform>()->anchorMin = {0, 0};
        group->rectTransform()->anchorMax = {1, 1};
        group->rectTransform()->sizeDelta = {0, 0};
        auto* g = group->addComponent<engine::ui::CanvasGroup>();
        auto* im = box(group, 10, 10, 20, 20, {1, 1, 1, 1});
        c.change(im, g);
        EXPECT_EQ(es->isPointerOverUI({20, 20}), c.over);
        EXPECT_FALSE(es->isPointerOverUI({50, 20}));
    }
}

TEST_F(UiEvents, RaycastListsTopMostFirstWithInteractability) {
    auto* cv = canvas();
    auto* back = box(cv, 0, 0, 40, 40, {1, 0, 0, 1}, "Back");
    auto* front = box(cv, 10, 10, 20, 20, {0, 1, 0, 1}, "Front");
    // Turning off interactable does not take the box out of the hits; it is still listed first,
    // with the flag false.
    front->gameObject()->addComponent<engine::ui::CanvasGroup>()->interactable = false;
    auto hits = engine::ui::raycastAll({15, 15});
    // Both boxes contain (15, 15). The size is asserted before hits[0] and hits[1] are read.
    ASSERT_EQ(hits.size(), 2u);
    EXPECT_EQ(hits[0].graphic, front);
    EXPECT_FALSE(hits[0].interactable);
    EXPECT_EQ(hits[1].graphic, back);
    EXPECT_TRUE(hits[1].interactable);
    // (35, 35) lies inside Back's 40 x 40 but past Front, which ends at 30.
    EXPECT_EQ(engine::ui::raycastAll({35, 35}).size(), 1u);
}

}  // namespace
}  // namespace rendertest
