// Sliced and tiled images, raw images and camera canvases, read back from the screen.
#include "engine/ui/raw_image.h"
#include "support/render_fixture.h"

namespace rendertest {
namespace {

using engine::ui::Image;

class UiImage : public RenderFixture {
protected:
    void frame() { engine::render::renderFrame(); }
    // The screen block [x0, x0 + w) x [y0, y0 + h) shows the picture part whose top-left is
    // picture pixel (px0, py0), unscaled.
    ::testing::AssertionResult showsPart(int x0, int y0, int w, int h, int px0, int py0) {
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                Pixel got = px(x0 + x, y0 + h - 1 - y), want = patternPixel(px0 + x, py0 + y);
                if (!(got == want))
                    return ::testing::AssertionFailure() << "picture pixel " << px0 + x << "," << py0 + y << ": "
                                                         << near(got, want).message();
            }
        return ::testing::AssertionSuccess();
    }
    Image* picture(float x, float y, float w, float h, Image::Type type) {
        auto* im = box(canvas(), x, y, w, h, {1, 1, 1, 1});
        auto* sp = pattern(10, 10);
        sp->pixelsPerUnit = 100;  // one sprite pixel per canvas unit
        sp->border = {3, 3, 3, 3};
        im->sprite = sp;
        im->imageType = type;
        return im;
    }
};

// A 10 x 10 picture with 3-pixel borders over a 40 x 30 rectangle at (10, 10).
TEST_F(UiImage, SlicedCornersAreDrawnUnscaled) {
    picture(10, 10, 40, 30, Image::Type::Sliced);
    frame();
    EXPECT_TRUE(showsPart(10, 10, 3, 3, 0, 7));  // bottom-left
    EXPECT_TRUE(showsPart(47, 10, 3, 3, 7, 7));  // bottom-right
    EXPECT_TRUE(showsPart(10, 37, 3, 3, 0, 0));  // top-left
    EXPECT_TRUE(showsPart(47, 37, 3, 3, 7, 0));  // top-right
    EXPECT_EQ(px(9, 25), kBlack);  // nothing outside the rectangle
    EXPECT_EQ(px(50, 25), kBlack);
}

TEST_F(UiImage, SimpleImagesScaleTheirCorners) {
    picture(10, 10, 40, 30, Image::Type::Simple);
    frame();
    EXPECT_FALSE(showsPart(47, 37, 3, 3, 7, 0));
}

TEST_F(UiImage, SlicedWithoutCentreLeavesItEmpty) {
    auto* im = picture(10, 10, 40, 30, Image::Type::Sliced);
    im->fillCenter = false;
    frame();
    EXPECT_EQ(px(30, 25), kBlack);
    EXPECT_TRUE(showsPart(10, 10, 3, 3, 0, 7));
}

TEST_F(UiImage, SlicedBordersShrinkInARectangleTooSmallForThem) {
    picture(10, 10, 4, 4, Image::Type::Sliced);  // borders 3 + 3 in 4: each becomes 2
    frame();
    // The four 2 x 2 corners of the rectangle each show a part of their own corner of the picture.
    EXPECT_FALSE(px(10, 10) == px(13, 13));
    EXPECT_EQ(px(14, 14), kBlack);
    EXPECT_FALSE(px(13, 13) == kBlack);
}

// The picture repeats at its own size from the bottom-left; the last tile is cut.
TEST_F(UiImage, TiledRepeatsThePicture) {
    auto* im = box(canvas(), 10, 10, 25, 10, {1, 1, 1, 1});
    auto* sp = pattern(10, 10);
    sp->pixelsPerUnit = 100;
    im->sprite = sp;
    im->imageType = Image::Type::Tiled;
    frame();
    EXPECT_TRUE(showsPart(10, 10, 10, 10, 0, 0));
    EXPECT_TRUE(showsPart(20, 10, 10, 10, 0, 0));
    EXPECT_TRUE(showsPart(30, 10, 5, 10, 0, 0));
    EXPECT_EQ(px(35, 15), kBlack);
}

TEST_F(UiImage, RawImageShowsItsUvRectangle) {
    auto* go = box(canvas(), 10, 10, 5, 10, {1, 1, 1, 1})->gameObject();
    go->getComponent<Image>()->setEnabled(false);
    auto* raw = go->addComponent<engine::ui::RawImage>();
    raw->texture = pattern(10, 10);
    raw->uvRect = {0.5f, 0, 0.5f, 1};  // the right half
    frame();
    EXPECT_TRUE(showsPart(10, 10, 5, 10, 5, 0));
}

TEST_F(UiImage, OverlayCanvasesDrawAboveCameraCanvases) {
    auto* cam = camera();
    auto* camCanvas = canvas(100);
    auto* cc = camCanvas->getComponent<engine::ui::Canvas>();
    cc->renderMode = engine::ui::Canvas::RenderMode::ScreenSpaceCamera;
    cc->worldCamera = cam;
    cc->planeDistance = 5;
    box(camCanvas, 30, 20, 20, 20, {0, 1, 0, 1});
    auto* overlay = canvas(0);
    box(overlay, 40, 30, 20, 20, {1, 0, 0, 1});
    frame();
    EXPECT_TRUE(near(px(45, 35), kRed));
    EXPECT_TRUE(near(px(35, 25), kGreen));
    // Without a camera it is an overlay with the higher order.
    cc->worldCamera = nullptr;
    frame();
    EXPECT_TRUE(near(px(45, 35), kGreen));
}

TEST_F(UiImage, CameraCanvasPointsLieOnItsPlane) {
    auto* cam = camera();  // 10 pixels per unit, origin at the screen centre, z -10
    auto* cv = canvas();
    auto* c = cv->getComponent<engine::ui::Canvas>();
    c->renderMode = engine::ui::Canvas::RenderMode::ScreenSpaceCamera;
    c->worldCamera = cam;
    c->planeDistance = 5;
    auto* im = box(cv, 30, 20, 20, 20, {1, 1, 1, 1});
    Vec3 corners[4];
    ASSERT_TRUE(engine::ui::worldCorners(im->gameObject(), corners));
    EXPECT_EQ(corners[0], (Vec3{-1, -1, -5}));
    EXPECT_EQ(corners[2], (Vec3{1, 1, -5}));
    EXPECT_EQ(cam->worldToScreenPoint(corners[2]).xy(), (Vec2{50, 40}));
    c->renderMode = engine::ui::Canvas::RenderMode::ScreenSpaceOverlay;  // overlays live in screen pixels
    ASSERT_TRUE(engine::ui::worldCorners(im->gameObject(), corners));
    EXPECT_EQ(corners[0], (Vec3{30, 20, 0}));
}

}  // namespace
}  // namespace rendertest
