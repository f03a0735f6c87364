// Layout groups, the content size fitter and layout elements, read back as screen rectangles.
#include "engine/engine.h"
#include "engine/ui/layout_group.h"
#include "engine/ui/text.h"
#include "support/render_fixture.h"

namespace rendertest {
namespace {

using engine::Rect;
using engine::RectTransform;
using engine::ui::ContentSizeFitter;
using engine::ui::GridLayoutGroup;
using engine::ui::HorizontalLayoutGroup;
using engine::ui::LayoutElement;
using engine::ui::TextAnchor;
using engine::ui::VerticalLayoutGroup;

class UiLayout : public RenderFixture {
protected:
    // A rectangle anchored at its parent's bottom-left corner.
    GameObject* rectAt(GameObject* parent, const std::string& name, float x, float y, float w, float h) {
        // With both anchors and the pivot at the bottom-left, sizeDelta is the plain size and
        // anchoredPosition the offset of the lower left corner, so the numbers passed in can be
        // compared directly with screen rectangles.
        auto* go = GameObject::create(name, parent);
        auto* rt = go->addComponent<RectTransform>();
        rt->anchorMin = rt->anchorMax = {0, 0};
        rt->pivot = {0, 0};
        rt->sizeDelta = {w, h};
        rt->anchoredPosition = {x, y};
        return go;
    }
    // Starts at the parent's corner, so a child that the layout fails to move shows up as a wrong
    // rectangle.
    GameObject* child(GameObject* parent, const std::string& name, float w, float h) {
        auto* go = rectAt(parent, name, 0, 0, w, h);
        go->rectTransform()->pivot = {0.5f, 0.5f};  // the layout must not depend on it
        return go;
    }
    // Compares the object's screen rectangle with the wanted one, side by side. A mismatch reports
    // both rectangles in full.
    static ::testing::AssertionResult at(GameObject* go, Rect want) {
        auto r = engine::ui::screenRect(go);
        if (!r) return ::testing::AssertionFailure() << go->name() << " is not on a canvas";
        // The tolerance of 0.01 is needed because some expected values are rounded thirds, such as
        // 26.333.
        auto nearly = [](float a, float b) { return std::fabs(a - b) < 0.01f; };
        if (nearly(r->x, want.x) && nearly(r->y, want.y) && nearly(r->w, want.w) && nearly(r->h, want.h))
            return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << go->name() << " at (" << r->x << ", " << r->y << ", " << r->w << ", " << r->h
                                             << "), want (" << want.x << ", " << want.y << ", " << want.w << ", " << want.h << ")";
    }
};

// An 80 x 40 row with padding 5/5/2/2, spacing 4 and children 10x10, 20x10, 10x20.
TEST_F(UiLayout, HorizontalGroupPlacesChildrenInARow) {
    // The children and two gaps take 10 + 20 + 10 + 8 = 48 of the 70 units inside the padding,
    // leaving 22. Upper left starts at x 5, centre at 5 + 11 = 16, right at 5 + 22 = 27.
    // Vertically each child is aligned by itself: at the top, a 10-high child has its bottom at 40
    // - 2 - 10 = 28 and the 20-high one at 18.
    struct Case {
        const char* name;
        TextAnchor alignment;
        bool expandWidth;
        Rect a, b, c;
    } cases[] = {
        {"upper left", TextAnchor::UpperLeft, false, {5, 28, 10, 10}, {19, 28, 20, 10}, {43, 18, 10, 20}},
        {"middle centre", TextAnchor::MiddleCenter, false, {16, 15, 10, 10}, {30, 15, 20, 10}, {54, 10, 10, 20}},
        {"lower right", TextAnchor::LowerRight, false, {27, 2, 10, 10}, {41, 2, 20, 10}, {65, 2, 10, 20}},
        // Spare room shared out: slots 17.33, 27.33, 17.33 wide, each child at its slot's left.
        {"expanded slots", TextAnchor::UpperLeft, true, {5, 28, 10, 10}, {26.333f, 28, 20, 10}, {57.667f, 18, 10, 20}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case builds its own scene, so no canvas or row from the case before is left to be
        // laid out.
        engine::world::reset();
        engine::scenes::createScene("T");
        auto* row = rectAt(canvas(), "Row", 0, 0, 80, 40);
        auto* g = row->addComponent<HorizontalLayoutGroup>();
        g->padding = {5, 5, 2, 2};
        g->spacing = 4;
        g->childAlignment = c.alignment;
        // When on, the spare 22 is split in three, 7.33 each. B then starts at 5 + 17.33 + 4 =
        // 26.33 and C at 26.33 + 27.33 + 4 = 57.67, while their own widths stay as they were
        // because the group does not control sizes.
        g->childForceExpandWidth = c.expandWidth;
        g->childForceExpandHeight = false;
        auto* a = child(row, "A", 10, 10);
        auto* b = child(row, "B", 20, 10);
        auto* cc = child(row, "C", 10, 20);
        // Runs the layout directly, so the rectangles can be read without stepping a frame.
        engine::ui::layout::rebuild();
        EXPECT_TRUE(at(a, c.a));
        EXPECT_TRUE(at(b, c.b));
        EXPECT_TRUE(at(cc, c.c));
    }
}

TEST_F(UiLayout, VerticalGroupControllingSizesSharesTheSpareHeight) {
    auto* col = rectAt(canvas(), "Column", 10, 0, 40, 60);
    auto* g = col->addComponent<VerticalLayoutGroup>();
    g->spacing = 2;
    // Controlling sizes makes the group write the children's rectangles: their own 5 x 5 is
    // replaced by the full column width of 40 and a height computed from the layout elements.
    g->childControlWidth = g->childControlHeight = true;
    std::vector<GameObject*> kids;
    for (const char* n : {"A", "B", "C"}) {
        kids.push_back(child(col, n, 5, 5));
        kids.back()->addComponent<LayoutElement>()->preferredHeight = 10;
    }
    engine::ui::layout::rebuild();
    // Preferred 10 + 10 + 10 + 2 + 2 = 34 of 60: each gets a third of the 26 left.
    float h = 10 + 26.f / 3;
    // With h = 18.67 the bottoms are at 41.33, 20.67 and 0, so the three children and two gaps
    // fill the 60 exactly.
    EXPECT_TRUE(at(kids[0], {10, 60 - h, 40, h}));
    EXPECT_TRUE(at(kids[1], {10, 60 - 2 * h - 2, 40, h}));
    EXPECT_TRUE(at(kids[2], {10, 0, 40, h}));
    // Without force expand they keep their preferred height, from the top.
    g->childForceExpandHeight = false;
    // The children are stretched to 18.67 at this point. Getting 10 again shows that the height
    // comes from the preferred size and not from the current rectangle.
    engine::ui::layout::rebuild();
    EXPECT_TRUE(at(kids[2], {10, 60 - 34, 40, 10}));
}

TEST_F(UiLayout, LeftOutChildrenKeepTheirPlace) {
    auto* row = rectAt(canvas(), "Row", 0, 0, 80, 40);
    auto* g = row->addComponent<HorizontalLayoutGroup>();
    g->childForceExpandWidth = g->childForceExpandHeight = false;
    auto* a = child(row, "A", 10, 10);
    auto* free = child(row, "Free", 10, 10);
    free->addComponent<LayoutElement>()->ignoreLayout = true;
    // Set before the rebuild, to show that the group leaves it alone. The pivot is the centre of a
    // 10 x 10 box, so its lower left corner is expected at (55, 0).
    free->rectTransform()->anchoredPosition = {60, 5};
    auto* hidden = child(row, "Hidden", 10, 10);
    // An inactive child gets no slot. It stands between A and B, so a slot for it would push B to
    // the right.
    hidden->setActive(false);
    auto* b = child(row, "B", 10, 10);
    engine::ui::layout::rebuild();
    EXPECT_TRUE(at(a, {0, 30, 10, 10}));
    // B follows A directly at x 10: neither Free nor Hidden takes up width or spacing.
    EXPECT_TRUE(at(b, {10, 30, 10, 10}));
    EXPECT_TRUE(at(free, {55, 0, 10, 10}));
}

// Five 20 x 10 cells with spacing 2 in an 80 x 60 grid.
TEST_F(UiLayout, GridFillsCellsFromItsStartCorner) {
    // A step is 22 across and 12 down. Flexible fits three columns, as 3 x 20 + 2 x 2 = 64 is
    // within 80 and a fourth would need 86. The fifth cell is then second in the second row: x 22,
    // y 60 - 10 - 12 = 38. With two columns it opens the third row at y 26. With two rows filled
    // column by column it opens the third column at x 44.
    struct Case {
        const char* name;
        GridLayoutGroup::Constraint constraint;
        GridLayoutGroup::Corner corner;
        GridLayoutGroup::Axis axis;
        Vec2 first, fifth;  // bottom-left corners
    } cases[] = {
        {"flexible: three columns", GridLayoutGroup::Constraint::Flexible, GridLayoutGroup::Corner::UpperLeft,
         GridLayoutGroup::Axis::Horizontal, {0, 50}, {22, 38}},
        {"two columns", GridLayoutGroup::Constraint::FixedColumnCount, GridLayoutGroup::Corner::UpperLeft,
         GridLayoutGroup::Axis::Horizontal, {0, 50}, {0, 26}},
        {"two columns from the lower right", GridLayoutGroup::Constraint::FixedColumnCount, GridLayoutGroup::Corner::LowerRight,
         GridLayoutGroup::Axis::Horizontal, {22, 26}, {22, 50}},  // the 2 x 3 block sits at the upper left
        {"two rows, column by column", GridLayoutGroup::Constraint::FixedRowCount, GridLayoutGroup::Corner::UpperLeft,
         GridLayoutGroup::Axis::Vertical, {0, 50}, {44, 50}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        engine::world::reset();
        engine::scenes::createScene("T");
        auto* grid = rectAt(canvas(), "Grid", 0, 0, 80, 60);
        auto* g = grid->addComponent<GridLayoutGroup>();
        g->cellSize = {20, 10};
        g->spacing = {2, 2};
        g->constraint = c.constraint;
        // The corner decides where counting starts inside the block of cells, not where the block
        // lies. Two columns by three rows make 42 x 34, covering x 0 to 42 and y 26 to 60, so the
        // lower right start is (22, 26).
        g->startCorner = c.corner;
        g->startAxis = c.axis;
        std::vector<GameObject*> kids;
        // The children are made 3 x 3 so that the expected 20 x 10 can only come from cellSize.
        for (int i = 0; i < 5; ++i) kids.push_back(child(grid, "Cell" + std::to_string(i), 3, 3));
        engine::ui::layout::rebuild();
        // The first cell shows the start corner. The fifth, index 4, lies past the first row or
        // column in every case and so shows the wrapping and the axis.
        EXPECT_TRUE(at(kids[0], {c.first.x, c.first.y, 20, 10}));
        EXPECT_TRUE(at(kids[4], {c.fifth.x, c.fifth.y, 20, 10}));
    }
}

TEST_F(UiLayout, ContentSizeFitterSizesAGroupToItsChildren) {
    // The width is 10 + 20 + 10 for the children, 8 for the gaps and 10 for the padding, 58 in
    // all. The height is the tallest child plus padding, 20 + 4 = 24. An unconstrained axis keeps
    // the row's own 80 or 40.
    struct Case {
        const char* name;
        ContentSizeFitter::FitMode h, v;
        float w, hgt;
    } cases[] = {
        {"preferred width, min height", ContentSizeFitter::FitMode::PreferredSize, ContentSizeFitter::FitMode::MinSize, 58, 24},
        {"width only", ContentSizeFitter::FitMode::PreferredSize, ContentSizeFitter::FitMode::Unconstrained, 58, 40},
        {"unconstrained", ContentSizeFitter::FitMode::Unconstrained, ContentSizeFitter::FitMode::Unconstrained, 80, 40},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        engine::world::reset();
        engine::scenes::createScene("T");
        auto* row = rectAt(canvas(), "Row", 0, 0, 80, 40);
        auto* g = row->addComponent<HorizontalLayoutGroup>();
        g->padding = {5, 5, 2, 2};
        g->spacing = 4;
        g->childForceExpandWidth = g->childForceExpandHeight = false;
        child(row, "A", 10, 10);
        child(row, "B", 20, 10);
        child(row, "C", 10, 20);
        // Sits on the same object as the group, and so resizes the row to the sizes that the group
        // works out from its children.
        auto* f = row->addComponent<ContentSizeFitter>();
        f->horizontalFit = c.h;
        f->verticalFit = c.v;
        engine::ui::layout::rebuild();
        // The row's pivot is its lower left corner, so that corner stays at (0, 0) whatever size
        // the fitter gives it.
        EXPECT_TRUE(at(row, {0, 0, c.w, c.hgt}));
    }
}

TEST_F(UiLayout, MinAndPreferredSizesComeFromTheElementsByPriority) {
    auto* cv = canvas();
    auto* go = rectAt(cv, "Picture", 0, 0, 5, 5);
    auto* im = go->addComponent<engine::ui::Image>();
    auto* sp = solid(30, 12);
    // Makes one sprite pixel one canvas unit, so the preferred size is 30 x 12 and the 5 x 5
    // rectangle plays no part.
    sp->pixelsPerUnit = 100;
    im->sprite = sp;
    // The second argument is the axis: 0 for width, 1 for height.
    EXPECT_FLOAT_EQ(engine::ui::preferredSize(go, 0), 30);  // the picture's own size
    EXPECT_FLOAT_EQ(engine::ui::preferredSize(go, 1), 12);
    auto* le = go->addComponent<LayoutElement>();
    le->preferredWidth = 50;
    // Only the minimum is set on this axis. The picture still prefers a height of 12, which the
    // minimum then raises to 20.
    le->minHeight = 20;
    EXPECT_FLOAT_EQ(engine::ui::preferredSize(go, 0), 50);  // the layout element ranks higher
    EXPECT_FLOAT_EQ(engine::ui::preferredSize(go, 1), 20);  // at least the minimum
    EXPECT_FLOAT_EQ(engine::ui::minSize(go, 1), 20);
    EXPECT_FLOAT_EQ(engine::ui::flexibleSize(go, 0), 0);
    // A disabled element no longer counts, so the width falls back from 50 to the picture's 30.
    le->setEnabled(false);
    EXPECT_FLOAT_EQ(engine::ui::preferredSize(go, 0), 30);
}

TEST_F(UiLayout, FitterFollowsItsTextAndRunsInTheFrameLoop) {
    auto* go = rectAt(canvas(), "Label", 0, 0, 5, 5);
    auto* t = go->addComponent<engine::ui::Text>();
    t->fontSize = 12;
    t->text = "Hi";
    auto* f = go->addComponent<ContentSizeFitter>();
    f->horizontalFit = f->verticalFit = ContentSizeFitter::FitMode::PreferredSize;
    // No explicit rebuild in this test: stepping the application has to run the layout by itself.
    engine::app::step();
    auto shortText = engine::ui::screenRect(go);
    // screenRect gives an empty optional for an object that is not on a canvas, so this must hold
    // before the result is dereferenced.
    ASSERT_TRUE(shortText);
    engine::Vec2 m = engine::ui::measureText("Hi", 12, 0);
    // Guards the comparisons below: with a zero width the fitted size would match trivially and
    // "three times wider" would mean little.
    ASSERT_GT(m.x, 0);
    EXPECT_FLOAT_EQ(shortText->w, m.x);
    EXPECT_FLOAT_EQ(shortText->h, m.y);
    t->text = "Hi there, a longer label";
    engine::app::step();
    EXPECT_GT(engine::ui::screenRect(go)->w, shortText->w * 3);
    f->setEnabled(false);  // the last controller off: no more layout
    t->text = "Hi";
    engine::app::step();
    // The text is short again, yet the rectangle keeps the width fitted to the long label, which
    // shows that this step did not resize it.
    EXPECT_GT(engine::ui::screenRect(go)->w, shortText->w * 3);
}

}  // namespace
}  // namespace rendertest
