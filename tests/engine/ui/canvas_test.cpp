// UI drawing: rectangles from anchors, scale about the pivot, canvas groups, draw order,
// the canvas scaler and pictures in images.
#include <cmath>

#include "support/render_fixture.h"

namespace rendertest {
namespace {

using engine::RectTransform;
using engine::ui::CanvasGroup;
using engine::ui::CanvasScaler;
using engine::ui::Image;

class UiDraw : public RenderFixture {
protected:
    void frame() { engine::render::renderFrame(); }
};

TEST_F(UiDraw, ImageFillsItsRectangle) {
    box(canvas(), 10, 20, 30, 15, {1, 0, 0, 1});
    frame();
    EXPECT_TRUE(coversExactly(10, 20, 40, 35, kRed));
}

TEST_F(UiDraw, StretchedAnchorsFollowTheParent) {
    auto* go = GameObject::create("Fill", canvas());
    auto* rt = go->addComponent<RectTransform>();
    rt->anchorMin = {0, 0};
    rt->anchorMax = {1, 1};
    // With the anchors at opposite corners, sizeDelta is added to the 80 x 60 parent: 80 - 20 = 60
    // wide and 60 - 30 = 30 high. Centred on (40, 30), that gives [10, 70) x [15, 45).
    rt->sizeDelta = {-20, -30};
    go->addComponent<Image>()->color = {0, 1, 0, 1};
    frame();
    EXPECT_TRUE(coversExactly(10, 15, 70, 45, kGreen));
}

// A 10 x 10 box scaled about its pivot.
TEST_F(UiDraw, ScaleAppliesAboutThePivot) {
    // The expected edges run from pivotAt - pivot * 10 * scale to that plus 10 * scale. At 2.2
    // about the centre the side is 22, so x goes from 40 - 11 = 29 to 51; about the bottom-left
    // pivot at 10 it goes from 10 to 32.
    struct Case {
        const char* name;
        float scale;
        Vec2 pivot;
        Vec2 pivotAt;  // where the pivot sits on the screen
        int x0, y0, x1, y1;
    } cases[] = {
        {"scale 0 draws nothing", 0, {0.5f, 0.5f}, {40, 30}, 0, 0, 0, 0},
        {"scale 1 is the rectangle", 1, {0.5f, 0.5f}, {40, 30}, 35, 25, 45, 35},
        {"scale 2.2 about the centre", 2.2f, {0.5f, 0.5f}, {40, 30}, 29, 19, 51, 41},
        {"scale 2.2 about the bottom-left", 2.2f, {0, 0}, {10, 10}, 10, 10, 32, 32},
        {"scale 2 about the top-right", 2, {1, 1}, {50, 40}, 30, 20, 50, 40},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // coversExactly would also see a red box left by the previous case, so each case begins
        // with an emptied world and a new scene.
        engine::world::reset();
        engine::scenes::createScene("T");
        auto* im = box(canvas(), 0, 0, 10, 10, {1, 0, 0, 1});
        auto* rt = im->gameObject()->rectTransform();
        rt->pivot = c.pivot;
        rt->anchoredPosition = c.pivotAt;
        rt->localScale = {c.scale, c.scale, 1};
        frame();
        EXPECT_TRUE(coversExactly(c.x0, c.y0, c.x1, c.y1, kRed));
    }
}

TEST_F(UiDraw, ParentScaleCarriesItsChildren) {
    auto* parent = GameObject::create("Cover", canvas());
    auto* prt = parent->addComponent<RectTransform>();
    prt->sizeDelta = {20, 20};  // centred: [30, 50) x [20, 40)
    prt->localScale = {2, 2, 1};
    auto* child = GameObject::create("Corner", parent);
    auto* crt = child->addComponent<RectTransform>();
    // Anchors and pivot at {0, 0} pin the child to the parent's bottom-left corner, so its place
    // depends on the parent's scale as well as its own size: x is 40 + 2 * (30 - 40) = 20 and the
    // side is 2 * 5 = 10.
    crt->anchorMin = crt->anchorMax = {0, 0};
    crt->pivot = {0, 0};
    crt->sizeDelta = {5, 5};
    child->addComponent<Image>()->color = {1, 0, 0, 1};
    frame();
    // The corner [30, 35) x [20, 25) doubled about (40, 30).
    EXPECT_TRUE(coversExactly(20, 10, 30, 20, kRed));
    auto r = engine::ui::screenRect(child);
    ASSERT_TRUE(r);
    EXPECT_EQ(*r, (engine::Rect{20, 10, 10, 10}));
}

// A white box over black under canvas groups: the grey level shows the alpha.
TEST_F(UiDraw, CanvasGroupAlphaMultipliesEverythingBelow) {
    // Over black, the grey is 255 times the product of the enabled groups' alphas and the image's
    // own: 255 * 0.5 * 0.5 = 63.75, listed as 64.
    struct Case {
        const char* name;
        float parentAlpha;
        bool parentEnabled;
        float ownAlpha;  // a group on the image's object; < 0 for none
        float imageAlpha;
        int grey;
    } cases[] = {
        {"no effect at 1", 1, true, -1, 1, 255},
        {"half", 0.5f, true, -1, 1, 128},
        {"nested groups multiply", 0.5f, true, 0.5f, 1, 64},
        {"with the image's own alpha", 0.5f, true, -1, 0.5f, 64},
        {"a disabled group does nothing", 0.25f, false, -1, 1, 255},
        {"zero hides", 0, true, -1, 1, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        engine::world::reset();
        engine::scenes::createScene("T");
        auto* group = GameObject::create("Group", canvas());
        // The group stretches over the whole canvas, so positions inside it are also screen
        // positions.
        group->addComponent<RectTransform>()->anchorMax = {1, 1};
        group->rectTransform()->anchorMin = {0, 0};
        group->rectTransform()->sizeDelta = {0, 0};
        auto* g = group->addComponent<CanvasGroup>();
        g->alpha = c.parentAlpha;
        g->setEnabled(c.parentEnabled);
        auto* im = box(group, 0, 0, 20, 20, {1, 1, 1, c.imageAlpha});
        if (c.ownAlpha >= 0) im->gameObject()->addComponent<CanvasGroup>()->alpha = c.ownAlpha;
        frame();
        Uint8 v = Uint8(c.grey);
        EXPECT_TRUE(near(px(10, 10), {v, v, v, 255}, 3));
    }
}

TEST_F(UiDraw, ChildrenDrawAboveParentsAndLaterSiblingsAboveEarlier) {
    auto* root = canvas();
    auto* parent = box(root, 0, 0, 40, 40, {1, 0, 0, 1}, "Parent");
    box(parent->gameObject(), 0, 0, 20, 20, {0, 1, 0, 1}, "Child");  // bottom-left of the parent
    // This box shares [30, 40) x [30, 40) with the red parent, which makes (35, 35) the point
    // where sibling order shows.
    box(root, 30, 30, 20, 20, {0, 0, 1, 1}, "Later");
    frame();
    EXPECT_TRUE(near(px(5, 5), kGreen));
    EXPECT_TRUE(near(px(25, 5), kRed));
    EXPECT_TRUE(near(px(35, 35), kBlue));
    parent->gameObject()->setAsLastSibling();
    frame();
    EXPECT_TRUE(near(px(35, 35), kRed));
}

TEST_F(UiDraw, CanvasesDrawBySortingOrder) {
    // The canvas with the higher order is made first, so going by creation order alone would give
    // the opposite result.
    auto* top = canvas(5);
    auto* bottom = canvas(-1);
    box(top, 0, 0, 20, 20, {1, 0, 0, 1});
    box(bottom, 0, 0, 20, 20, {0, 1, 0, 1});
    frame();
    EXPECT_TRUE(near(px(10, 10), kRed));
    // -2 is below the other canvas's -1, so green must win in the next frame without either canvas
    // being recreated.
    top->getComponent<engine::ui::Canvas>()->sortingOrder = -2;
    frame();
    EXPECT_TRUE(near(px(10, 10), kGreen));
}

TEST_F(UiDraw, UiDrawsAboveSprites) {
    camera();
    auto* s = spriteAt("S", solid(10, 10, {1, 0, 0, 1}), {0, 0, 0});
    s->sortingOrder = 1000;
    box(canvas(), 35, 25, 10, 10, {0, 1, 0, 1});
    frame();
    EXPECT_TRUE(near(px(40, 30), kGreen));
}

TEST_F(UiDraw, HiddenPartsAreNotDrawn) {
    struct Case {
        const char* name;
        void (*hide)(Image* im, GameObject* canvas);
    } cases[] = {
        {"disabled image", [](Image* im, GameObject*) { im->setEnabled(false); }},
        {"inactive object", [](Image* im, GameObject*) { im->gameObject()->setActive(false); }},
        {"inactive canvas object", [](Image*, GameObject* c) { c->setActive(false); }},
        {"disabled canvas", [](Image*, GameObject* c) { c->getComponent<engine::ui::Canvas>()->setEnabled(false); }},
        {"transparent colour", [](Image* im, GameObject*) { im->color.a = 0; }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        engine::world::reset();
        engine::scenes::createScene("T");
        auto* cv = canvas();
        auto* im = box(cv, 0, 0, 20, 20, {1, 0, 0, 1});
        // This first frame proves the box was visible, so black afterwards can be put down to
        // hide().
        frame();
        ASSERT_TRUE(near(px(10, 10), kRed));
        c.hide(im, cv);
        frame();
        EXPECT_TRUE(near(px(10, 10), kBlack));
    }
}

TEST_F(UiDraw, ScalerFactorIsTheLogLerpOfTheSideRatios) {
    struct Case {
        // The factor is (w / 1280)^(1 - match) * (h / 800)^match. For 640 x 1600 at 0.5 the ratios
        // 0.5 and 2 cancel to 1; for 2560 x 800 at 0.5 the ratios 2 and 1 give the square root of
        // 2.
        float w, h, match, factor;
    } cases[] = {
        {1280, 800, 0, 1}, {2560, 800, 0, 2}, {2560, 800, 1, 1}, {2560, 800, 0.5f, std::sqrt(2.0f)},
        {640, 1600, 0.5f, 1}, {640, 400, 0.3f, 0.5f}, {2560, 800, 7, 1},  // match is clamped to 0..1
    };
    CanvasScaler s;
    for (const auto& c : cases) {
        s.matchWidthOrHeight = c.match;
        EXPECT_NEAR(s.scaleFactorFor(c.w, c.h), c.factor, 1e-5) << c.w << "x" << c.h << " match " << c.match;
    }
}

TEST_F(UiDraw, ScalerShrinksTheCanvasToTheScreen) {
    auto* cv = canvas();
    auto* sc = cv->addComponent<CanvasScaler>();
    sc->referenceResolution = {160, 120};  // the 80 x 60 screen is half of it
    // Box coordinates are canvas units, so the factor 0.5 halves them: the corners (40, 20) and
    // (80, 40) become (20, 10) and (40, 20). Width and height ratios are equal here, so the match
    // setting cannot affect the result.
    box(cv, 40, 20, 40, 20, {1, 0, 0, 1});
    frame();
    EXPECT_FLOAT_EQ(cv->getComponent<engine::ui::Canvas>()->scaleFactor(), 0.5f);
    EXPECT_TRUE(coversExactly(20, 10, 40, 20, kRed));
}

TEST_F(UiDraw, ImagePictureIsTintedAndCanKeepItsAspect) {
    auto* im = box(canvas(), 30, 20, 20, 20, {1, 1, 1, 1});
    im->sprite = solid(20, 10, {0, 1, 1, 1});
    im->color = {1, 1, 0, 1};  // cyan picture * yellow = green
    frame();
    EXPECT_TRUE(coversExactly(30, 20, 50, 40, kGreen));
    // The picture keeps its 2:1 shape at 20 x 10, which leaves 10 rows free; the centred pivot
    // puts 5 of them below, so it starts at y 25.
    im->preserveAspect = true;
    frame();
    EXPECT_TRUE(coversExactly(30, 25, 50, 35, kGreen));  // centred by the pivot
    // The pivot at the bottom-left sends all the free rows above the picture. The position is set
    // with it so that the rectangle itself stays at [30, 50) x [20, 40).
    im->gameObject()->rectTransform()->pivot = {0, 0};
    im->gameObject()->rectTransform()->anchoredPosition = {30, 20};
    frame();
    EXPECT_TRUE(coversExactly(30, 20, 50, 30, kGreen));
}

TEST_F(UiDraw, ImagePictureIsCopiedPixelForPixelAtItsOwnSize) {
    box(canvas(), 7, 9, 20, 12, {1, 1, 1, 1})->sprite = pattern(20, 12);
    frame();
    EXPECT_TRUE(showsPattern(7, 9, 20, 12));
}

TEST_F(UiDraw, ScreenRectOnlyForObjectsUnderAnActiveCanvas) {
    auto* im = box(canvas(), 10, 20, 30, 15, {1, 0, 0, 1});
    EXPECT_EQ(engine::ui::screenRect(im->gameObject()), (engine::Rect{10, 20, 30, 15}));
    auto* loose = GameObject::create("Loose");
    // A RectTransform alone is not enough: without a canvas above it there is no screen to place
    // it on, and the result is empty.
    loose->addComponent<RectTransform>();
    EXPECT_FALSE(engine::ui::screenRect(loose));
    im->gameObject()->setActive(false);
    EXPECT_FALSE(engine::ui::screenRect(im->gameObject()));
}

}  // namespace
}  // namespace rendertest
