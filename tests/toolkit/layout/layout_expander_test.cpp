// Panels that grow with their children: LayoutExpander and VerticalLayoutExpand.
#include "engine/engine.h"
#include "toolkit/layout/layout_expander.h"
#include "support/render_fixture.h"

namespace {

using engine::RectTransform;
using engine::ui::HorizontalLayoutGroup;
using engine::ui::VerticalLayoutGroup;
using Moonfern::Tools::LayoutExpander;
using Moonfern::Tools::VerticalLayoutExpand;
using rendertest::GameObject;
using rendertest::Vec2;

// Builds a panel with a layout group and a few fixed-size items, adds an expander and compares the
// panel's sizeDelta with a sum worked out by hand. The sum is the group's padding, its spacing
// between children and the children's sizes, cut to a whole number. LayoutExpander sizes once when
// enabled, on a call to Size, or by watching the child count when autoUpdate is on.
// VerticalLayoutExpand watches the count without being asked.
class LayoutExpanderTest : public rendertest::RenderFixture {
protected:
    GameObject* panel(float w, float h) {
        auto* go = GameObject::create("List", canvas());
        auto* rt = go->addComponent<RectTransform>();
        // With both anchors on one point, sizeDelta is the panel's size itself and does not depend
        // on the canvas.
        rt->anchorMin = rt->anchorMax = {0, 1};
        rt->pivot = {0, 1};
        rt->sizeDelta = {w, h};
        return go;
    }
    GameObject* item(GameObject* parent, float w, float h) {
        auto* go = GameObject::create("Item", parent);
        go->addComponent<RectTransform>()->sizeDelta = {w, h};
        return go;
    }
    void frames(int n) {
        for (int i = 0; i < n; ++i) engine::app::step();
    }
};

// Spacing 10, padding 5 and 5, children 40 and 60 high.
TEST_F(LayoutExpanderTest, VerticalSizeFromChildrenOrItemSize) {
    // Own heights give 10 padding + 10 spacing + 40 + 60 = 120. With an item size of 50 and one
    // child inactive it is 10 + 10 + 50 = 70: the hidden child adds no height, but its spacing
    // still counts. With both active it is 10 + 10 + 100 = 120.
    struct Case {
        const char* name;
        bool secondInactive;
        bool controlsHeight;
        float itemSize;
        float height;
    } cases[] = {
        {"children's own heights", false, false, 0, 120},
        {"inactive children count", true, false, 0, 120},
        {"item size for active children", true, true, 50, 70},
        {"item size for each", false, true, 50, 120},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        engine::world::reset();
        engine::scenes::createScene("T");
        auto* list = panel(30, 7);
        auto* g = list->addComponent<VerticalLayoutGroup>();
        g->spacing = 10;
        g->padding.top = g->padding.bottom = 5;
        g->childControlHeight = c.controlsHeight;
        item(list, 20, 40);
        item(list, 20, 60)->setActive(!c.secondInactive);
        auto* e = list->addComponent<LayoutExpander>();  // sizes once, as it is enabled
        e->itemSize = c.itemSize;
        // The item size was set after the first sizing on enable, so the panel has to be sized
        // again to take it in.
        e->Size();
        EXPECT_TRUE(e->vertical);
        EXPECT_EQ(e->fixedSize, c.controlsHeight);
        EXPECT_EQ(e->count, 2);
        EXPECT_EQ(list->rectTransform()->sizeDelta, (Vec2{30, c.height}));
    }
}

TEST_F(LayoutExpanderTest, HorizontalSizeIsTruncatedAndKeepsTheHeight) {
    auto* list = panel(5, 12);
    auto* g = list->addComponent<HorizontalLayoutGroup>();
    g->spacing = 2.5f;
    g->padding.left = 3;
    g->padding.right = 4;
    item(list, 10, 1);
    item(list, 20.7f, 1);
    auto* e = list->addComponent<LayoutExpander>();
    EXPECT_FALSE(e->vertical);
    // The sum is 40.2, which is cut to 40, while the height stays at the 12 the panel was given.
    EXPECT_EQ(list->rectTransform()->sizeDelta, (Vec2{40, 12}));  // 3 + 4 + 2.5 + 30.7
}

TEST_F(LayoutExpanderTest, AutoUpdateFollowsTheChildCount) {
    auto* list = panel(30, 7);
    auto* g = list->addComponent<VerticalLayoutGroup>();
    g->spacing = 10;
    item(list, 20, 40);
    auto* e = list->addComponent<LayoutExpander>();
    e->autoUpdate = true;
    e->setEnabled(false);
    // The first enable already sized the panel, so the height is put back to 7 to show when the
    // watch sizes it.
    list->rectTransform()->sizeDelta.y = 7;
    e->setEnabled(true);  // enabled with autoUpdate: the watch waits a frame
    EXPECT_TRUE(e->started);
    EXPECT_EQ(list->rectTransform()->sizeDelta.y, 7);
    frames(1);
    EXPECT_EQ(list->rectTransform()->sizeDelta.y, 40);
    item(list, 20, 30);
    frames(2);
    EXPECT_EQ(e->count, 2);
    // The two children make 40 + 30 plus one spacing of 10. A third of 30 would make it 120, which
    // the abort below prevents.
    EXPECT_EQ(list->rectTransform()->sizeDelta.y, 80);
    e->abort = true;
    item(list, 20, 30);
    frames(2);
    EXPECT_FALSE(e->started);
    EXPECT_EQ(list->rectTransform()->sizeDelta.y, 80);  // stopped: no more sizing
}

TEST_F(LayoutExpanderTest, VerticalLayoutExpandSizesOnEachChange) {
    auto* list = panel(30, 7);
    auto* g = list->addComponent<VerticalLayoutGroup>();
    g->spacing = 10;
    g->padding.top = g->padding.bottom = 5;
    item(list, 20, 40);
    item(list, 20, 60);
    auto* e = list->addComponent<VerticalLayoutExpand>();
    // A starting count of -1 matches no real number of children, so the first look counts as a
    // change, even for an empty panel.
    EXPECT_EQ(e->count, -1);
    frames(2);
    EXPECT_EQ(e->count, 2);
    // The width becomes 0 here, whereas LayoutExpander leaves the other side as it was.
    EXPECT_EQ(list->rectTransform()->sizeDelta, (Vec2{0, 120}));
    item(list, 20, 30.5f);
    frames(1);
    // 10 padding + 20 spacing + 130.5 of children is 160.5, cut to 160.
    EXPECT_EQ(list->rectTransform()->sizeDelta, (Vec2{0, 160}));
    // Hidden, changed, shown again: it watches again.
    list->setActive(false);
    // Added while the panel is hidden: another 10 plus 10 of spacing makes 180.5, cut to 180 once
    // it is shown.
    item(list, 20, 10);
    list->setActive(true);
    frames(2);
    EXPECT_EQ(list->rectTransform()->sizeDelta, (Vec2{0, 180}));
    // Goes from the last child down because each one leaves the list at once, which would shift
    // the indexes of those after it.
    for (std::size_t i = list->childCount(); i-- > 0;) engine::destroyImmediate(list->child(i));
    frames(1);
    // Without children the height is 0, although the padding alone would come to 10.
    EXPECT_EQ(list->rectTransform()->sizeDelta, (Vec2{0, 0}));
}

}  // namespace
