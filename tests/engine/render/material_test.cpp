// Materials and the mask composite: named textures, and a "_Mask" texture cutting the
// drawn picture where its cells have alpha 0, redone only where the mask changed.
#include <SDL.h>

#include "engine/render/material.h"
#include "engine/render/texture.h"
#include "support/render_fixture.h"

namespace rendertest {
namespace {

using engine::Material;
using engine::PixelRect;
using engine::Texture;

TEST(MaterialTextures, NamedTexturesAreSetReplacedAndRemoved) {
    Material m;
    Texture a(2, 2), b(2, 2);
    EXPECT_EQ(m.GetTexture("_Mask"), nullptr);
    m.SetTexture("_Mask", &a);
    m.SetTexture("_Other", &b);
    EXPECT_EQ(m.GetTexture("_Mask"), &a);
    EXPECT_EQ(m.GetTexture("_Other"), &b);
    m.SetTexture("_Mask", &b);
    EXPECT_EQ(m.GetTexture("_Mask"), &b);
    m.SetTexture("_Mask", nullptr);
    EXPECT_FALSE(m.HasTexture("_Mask"));
    EXPECT_TRUE(m.HasTexture("_Other"));
    {
        Texture gone(1, 1);
        m.SetTexture("_Gone", &gone);
    }
    EXPECT_EQ(m.GetTexture("_Gone"), nullptr);
}

class MaskComposite : public RenderFixture {
protected:
    // A 20 x 20 opaque red picture at the screen centre (screen 30..50 x 20..40), one
    // picture pixel per screen pixel, with a 10 x 10 mask (one cell per 2 x 2 pixels)
    // that starts fully shown.
    void SetUp() override {
        RenderFixture::SetUp();
        camera();
        r_ = spriteAt("S", solid(20, 20, {1, 0, 0, 1}), {0, 0, 0});
        mask_ = std::make_unique<Texture>(10, 10);
        mask_->SetPixels(std::vector<Color>(100, Color{0, 0, 0, 1}));
        mask_->Apply();
        EXPECT_EQ(r_->material(), r_->material()) << "one material per renderer, made once";
        r_->material()->SetTexture(engine::kMaskTexture, mask_.get());
    }
    void clearCells(int x, int y, int w, int h) {
        std::vector<Color> c(std::size_t(w * h), Color::clear());
        ASSERT_TRUE(mask_->SetPixels(x, y, w, h, c.data()));
        mask_->Apply();
    }
    // Picture pixel (x, y) from its bottom-left as drawn.
    Pixel shown(int x, int y) { return px(30 + x, 20 + y); }

    engine::SpriteRenderer* r_ = nullptr;
    std::unique_ptr<Texture> mask_;
};

TEST_F(MaskComposite, ClearedCellsCutThePictureOnScreen) {
    engine::render::renderFrame();
    EXPECT_TRUE(near(shown(1, 1), kRed));
    // Cells (2..4, 3..5): picture pixels (4..9, 6..11).
    clearCells(2, 3, 3, 3);
    engine::render::renderFrame();
    for (auto [x, y] : {std::pair{4, 6}, {9, 11}, {6, 8}}) EXPECT_TRUE(near(shown(x, y), kBlack)) << x << "," << y;
    for (auto [x, y] : {std::pair{3, 6}, {10, 11}, {4, 5}, {9, 12}, {15, 15}}) EXPECT_TRUE(near(shown(x, y), kRed)) << x << "," << y;
    // Cells shown again show the picture again.
    std::vector<Color> full(9, Color{0, 0, 0, 1});
    mask_->SetPixels(2, 3, 3, 3, full.data());
    mask_->Apply();
    engine::render::renderFrame();
    EXPECT_TRUE(near(shown(6, 8), kRed));
}

TEST_F(MaskComposite, OnlyTheMaskBlockIsRecomposited) {
    Texture* cut = r_->maskedPicture();
    ASSERT_NE(cut, nullptr);
    EXPECT_EQ(cut->width(), 20);
    std::uint64_t before = cut->version();
    clearCells(2, 3, 3, 3);
    ASSERT_EQ(r_->maskedPicture(), cut) << "the cut picture is kept, not remade";
    std::vector<PixelRect> redone;
    ASSERT_TRUE(cut->changesSince(before, redone));
    EXPECT_EQ(redone, (std::vector<PixelRect>{{4, 6, 6, 6}}));
    // Two dabs between frames are redone one by one, not as their joint box.
    before = cut->version();
    clearCells(0, 0, 1, 1);
    clearCells(9, 9, 1, 1);
    r_->maskedPicture();
    redone.clear();
    ASSERT_TRUE(cut->changesSince(before, redone));
    int area = 0;
    for (const PixelRect& p : redone) area += p.w * p.h;
    EXPECT_EQ(area, 8);
    EXPECT_EQ(*cut->GetPixel(0, 0), (Color{1, 0, 0, 0})) << "colour kept, alpha cut";
    EXPECT_EQ(cut->GetPixel(19, 19)->a, 0);
    EXPECT_EQ(cut->GetPixel(2, 2)->a, 1);
}

TEST_F(MaskComposite, AlphaIsMultipliedNearestCellAndRemovingTheMaskShowsAll) {
    // A picture at half alpha under a mask cell at half alpha.
    auto* half = solid(20, 20, {0, 1, 0, 0.5f});
    r_->sprite = half;
    std::vector<Color> c(1, Color{0, 0, 0, 0.5f});
    mask_->SetPixels(7, 7, 1, 1, c.data());
    mask_->Apply();
    Texture* cut = r_->maskedPicture();
    ASSERT_NE(cut, nullptr);
    EXPECT_NEAR(cut->GetPixel(14, 15)->a, 0.25f, 0.01f);
    EXPECT_NEAR(cut->GetPixel(15, 14)->a, 0.25f, 0.01f);
    EXPECT_NEAR(cut->GetPixel(13, 14)->a, 0.5f, 0.01f);
    EXPECT_NEAR(cut->GetPixel(14, 16)->a, 0.5f, 0.01f);
    EXPECT_NEAR(cut->GetPixel(14, 15)->g, 1.0f, 0.01f) << "colour is the picture's";
    // Without a mask the sprite is drawn as it is.
    r_->material()->SetTexture(engine::kMaskTexture, nullptr);
    EXPECT_EQ(r_->maskedPicture(), nullptr);
    r_->sprite = solid(20, 20, {1, 0, 0, 1});
    engine::render::renderFrame();
    EXPECT_TRUE(near(shown(14, 15), kRed));
    // A gone mask is no mask.
    r_->material()->SetTexture(engine::kMaskTexture, mask_.get());
    clearCells(0, 0, 10, 10);
    engine::render::renderFrame();
    EXPECT_TRUE(near(shown(14, 15), kBlack));
    mask_.reset();
    engine::render::renderFrame();
    EXPECT_TRUE(near(shown(14, 15), kRed));
}

TEST_F(MaskComposite, PictureChangesReachTheCutPicture) {
    clearCells(0, 0, 5, 10);  // left half cut
    engine::render::renderFrame();
    Texture* pic = r_->sprite->texture();
    Color blue[4] = {{0, 0, 1, 1}, {0, 0, 1, 1}, {0, 0, 1, 1}, {0, 0, 1, 1}};
    ASSERT_TRUE(pic->SetPixels(2, 2, 2, 2, blue));    // under the cut
    ASSERT_TRUE(pic->SetPixels(14, 2, 2, 2, blue));   // shown
    pic->Apply();
    engine::render::renderFrame();
    EXPECT_TRUE(near(shown(2, 2), kBlack));
    EXPECT_TRUE(near(shown(14, 2), kBlue));
    EXPECT_TRUE(near(shown(16, 2), kRed));
}

}  // namespace
}  // namespace rendertest
