// Readable textures: pixels from the bottom-left, blocks, the dirty rectangle and its
// record, the readable flag (also from a picture's settings file), uploads of only what
// was applied, and sprites cut from a rectangle of a texture.
#include <SDL.h>

#include <fstream>

#include "engine/render/media_libraries.h"
#include "engine/render/texture.h"
#include "support/render_fixture.h"

namespace rendertest {
namespace {

using engine::PixelRect;
using engine::Texture;

// Textures are written and read as float colours, while the screen is read back as byte pixels
// (kRed, kGreen). These three are the float forms, used for GetPixel and SetPixel.
constexpr Color kRedC{1, 0, 0, 1}, kGreenC{0, 1, 0, 1}, kBlueC{0, 0, 1, 1};

// The colour array holds width * height entries, 4 * 3 = 12 here, all fully transparent at the
// start.
TEST(TexturePixels, NewTextureIsReadableAndTransparent) {
    Texture t(4, 3);
    EXPECT_EQ(t.width(), 4);
    EXPECT_EQ(t.height(), 3);
    EXPECT_TRUE(t.isReadable());
    auto all = t.GetPixels();
    ASSERT_EQ(all.size(), 12u);
    for (const Color& c : all) EXPECT_EQ(c, Color::clear());
    // A negative size becomes 0 rather than an error. Such a texture has no pixels, so the array
    // is empty and a single read gives an empty result.
    Texture none(-3, 2);
    EXPECT_EQ(none.width(), 0);
    EXPECT_TRUE(none.GetPixels().empty());
    EXPECT_FALSE(none.GetPixel(0, 0));
}

// Marks two pixels that no flip could swap, then looks at them three ways: through GetPixel, in
// the SDL surface and in the whole array.
TEST(TexturePixels, PixelsCountFromTheBottomLeft) {
    Texture t(4, 3);
    ASSERT_TRUE(t.SetPixel(1, 0, kRedC));
    ASSERT_TRUE(t.SetPixel(3, 2, kBlueC));
    EXPECT_EQ(*t.GetPixel(1, 0), kRedC);
    EXPECT_EQ(*t.GetPixel(3, 2), kBlueC);
    EXPECT_EQ(*t.GetPixel(0, 0), Color::clear());
    // SDL keeps the top row first: y 0 is the surface's last row.
    const auto* bottom = static_cast<const Uint32*>(t.surface()->pixels) + 2 * (t.surface()->pitch / 4);
    EXPECT_EQ(bottom[1], 0xffff0000u);
    // Entry 3 of the first row in memory is x 3 of the top row, which is y 2 in texture
    // coordinates.
    EXPECT_EQ(static_cast<const Uint32*>(t.surface()->pixels)[3], 0xff0000ffu);
    // The whole array runs from the bottom row: (1, 0) is entry 1, (3, 2) entry 11.
    auto all = t.GetPixels();
    EXPECT_EQ(all[1], kRedC);
    EXPECT_EQ(all[11], kBlueC);
}

TEST(TexturePixels, OutsideReadsAndWritesFail) {
    Texture t(4, 3);
    // One step outside each edge. Coordinates run from 0, so in a 4 x 3 texture x 4 and y 3 are
    // the first that fail.
    for (auto [x, y] : {std::pair{-1, 0}, {0, -1}, {4, 0}, {0, 3}}) {
        SCOPED_TRACE(testing::Message() << x << "," << y);
        EXPECT_FALSE(t.GetPixel(x, y));
        EXPECT_FALSE(t.SetPixel(x, y, kRedC));
    }
    // A refused write must not mark anything as dirty, or the next Apply() would record a change
    // that never took place.
    EXPECT_TRUE(t.dirtyRect().empty());
}

TEST(TexturePixels, BlocksAreWrittenRowByRowFromTheirBottomRow) {
    Texture t(5, 4);
    // 2 x 2 block at (2, 1): bottom row red, green; top row blue, white.
    Color block[4] = {kRedC, kGreenC, kBlueC, Color::white()};
    // Entry i goes to (2 + i % 2, 1 + i / 2), so blue, entry 2, starts the upper row at (2, 2).
    ASSERT_TRUE(t.SetPixels(2, 1, 2, 2, block));
    EXPECT_EQ(*t.GetPixel(2, 1), kRedC);
    EXPECT_EQ(*t.GetPixel(3, 1), kGreenC);
    EXPECT_EQ(*t.GetPixel(2, 2), kBlueC);
    EXPECT_EQ(*t.GetPixel(3, 2), Color::white());
    // The neighbours on either side stay clear, which would catch a block written with the wrong
    // row length.
    EXPECT_EQ(*t.GetPixel(1, 1), Color::clear());
    EXPECT_EQ(*t.GetPixel(4, 2), Color::clear());
    EXPECT_EQ(t.dirtyRect(), (PixelRect{2, 1, 2, 2}));
    // A block reaching past an edge writes nothing.
    EXPECT_FALSE(t.SetPixels(4, 3, 2, 2, block));
    EXPECT_FALSE(t.SetPixels(-1, 0, 2, 2, block));
    EXPECT_EQ(*t.GetPixel(4, 3), Color::clear());
    // The whole texture needs one colour per pixel.
    EXPECT_FALSE(t.SetPixels(std::vector<Color>(19, kRedC)));
    ASSERT_TRUE(t.SetPixels(std::vector<Color>(20, kGreenC)));
    EXPECT_EQ(*t.GetPixel(0, 0), kGreenC);
    // The dirty rectangle grows to take in each write until Apply(), so after a full write it
    // equals the bounds.
    EXPECT_EQ(t.dirtyRect(), t.bounds());
}

// The version counts recorded changes. Each Apply() with something dirty adds one and stores its
// rectangle, so a reader that remembers the version it last saw can fetch just what came after.
TEST(TexturePixels, ApplyRecordsTheDirtyRectangleAsOneChange) {
    Texture t(16, 16);
    EXPECT_EQ(t.version(), 0u);
    t.Apply();  // nothing written
    EXPECT_EQ(t.version(), 0u);
    t.SetPixel(2, 3, kRedC);
    t.SetPixel(5, 1, kRedC);
    // One rectangle encloses both points: x 2..5 gives width 4 and y 1..3 gives height 3. Pixels
    // between them count as dirty although nobody wrote them.
    EXPECT_EQ(t.dirtyRect(), (PixelRect{2, 1, 4, 3}));
    t.Apply();
    EXPECT_TRUE(t.dirtyRect().empty());
    EXPECT_EQ(t.version(), 1u);
    Color c[4] = {kRedC, kRedC, kRedC, kRedC};
    t.SetPixels(10, 10, 2, 2, c);
    t.Apply();
    std::vector<PixelRect> since0, since1, since2;
    // The answer is true when the record reaches back far enough, and the list is then in order of
    // applying, oldest first.
    ASSERT_TRUE(t.changesSince(0, since0));
    EXPECT_EQ(since0, (std::vector<PixelRect>{{2, 1, 4, 3}, {10, 10, 2, 2}}));
    ASSERT_TRUE(t.changesSince(1, since1));
    EXPECT_EQ(since1, (std::vector<PixelRect>{{10, 10, 2, 2}}));
    // Version 2 is the current one. True with an empty list means "nothing new", which a reader
    // must keep apart from false.
    EXPECT_TRUE(t.changesSince(2, since2));
    EXPECT_TRUE(since2.empty());
    // A reader left far behind is told to take everything.
    for (int i = 0; i < 100; ++i) {
        t.SetPixel(0, 0, kRedC);
        // These calls raise the version to 102. The record keeps a limited number of rectangles,
        // so the step after version 1 has been dropped by then.
        t.Apply();
    }
    std::vector<PixelRect> old;
    EXPECT_FALSE(t.changesSince(1, old));
    std::vector<PixelRect> recent;
    // Asking from three versions back gives three entries although all are the same pixel:
    // rectangles of separate Apply() calls are not merged.
    EXPECT_TRUE(t.changesSince(t.version() - 3, recent));
    EXPECT_EQ(recent.size(), 3u);
}

// Switching the flag off blocks access but does not discard the pixels; they are there again when
// it is switched back on.
TEST(TexturePixels, UnreadableTextureRefusesEveryReadAndWrite) {
    Texture t(4, 4);
    t.SetPixel(1, 1, kRedC);
    t.Apply();
    t.setReadable(false);
    EXPECT_FALSE(t.GetPixel(1, 1));
    EXPECT_TRUE(t.GetPixels().empty());
    EXPECT_FALSE(t.SetPixel(1, 1, kBlueC));
    Color c[1] = {kBlueC};
    EXPECT_FALSE(t.SetPixels(0, 0, 1, 1, c));
    EXPECT_FALSE(t.SetPixels(std::vector<Color>(16, kBlueC)));
    // Refused writes leave nothing to apply either.
    EXPECT_TRUE(t.dirtyRect().empty());
    t.setReadable(true);
    // Red is the value from before the lock and (0, 0) is still clear, so neither the single write
    // nor the block writes got through.
    EXPECT_EQ(*t.GetPixel(1, 1), kRedC);
    EXPECT_EQ(*t.GetPixel(0, 0), Color::clear());
}

// --- on screen ---

class TextureRender : public RenderFixture {
protected:
    // A sprite over the whole of `t`, one texture pixel per screen pixel.
    engine::Sprite* spriteOf(Texture* t, PixelRect rect, Vec2 pivotPixels) {
        auto sp = engine::Sprite::create(t, rect, pivotPixels, 10);
        // Ownership passes to the resources, so the raw pointer stays usable by the renderer after
        // this call.
        return static_cast<engine::Sprite*>(engine::resources::add(std::move(sp)));
    }
    // Makes a texture of one colour whose pixels are already applied, so a test starts with an
    // empty dirty rectangle. The array must hold exactly w * h colours, as SetPixels refuses any
    // other count.
    Texture* texture(int w, int h, Color c) {
        auto t = std::make_unique<Texture>(w, h);
        t->SetPixels(std::vector<Color>(std::size_t(w * h), c));
        t->Apply();
        return static_cast<Texture*>(engine::resources::add(std::move(t)));
    }
};

TEST_F(TextureRender, ApplySendsOnlyTheDirtyRectangleToTheScreen) {
    camera();
    Texture* t = texture(10, 10, kRedC);
    spriteAt("S", spriteOf(t, t->bounds(), {5, 5}), {0, 0, 0});  // screen 35..45 x 25..35
    // The first frame brings the whole texture to the screen; the later frames in this test should
    // send changes only.
    engine::render::renderFrame();
    EXPECT_TRUE(near(px(36, 26), kRed));
    // Changed behind the texture's back: not part of any dirty rectangle.
    t->row(0)[1] = 0xff0000ffu;
    // Marks the single pixel (8, 8), which shows at screen (35 + 8, 25 + 8) = (43, 33).
    t->SetPixel(8, 8, kGreenC);
    engine::render::renderFrame();
    EXPECT_TRUE(near(px(43, 33), kRed)) << "written but not applied";
    t->Apply();
    engine::render::renderFrame();
    EXPECT_TRUE(near(px(43, 33), kGreen));
    // Screen (36, 25) is texture pixel (1, 0). It lies outside the 1 x 1 rectangle that was
    // applied, so the old red must remain.
    EXPECT_TRUE(near(px(36, 25), kRed)) << "only the applied rectangle is uploaded";
}

// Uses a picture in which position can be told from colour, so a sprite cut from the wrong part or
// drawn upside down fails the comparison.
TEST_F(TextureRender, SpriteFromARectangleShowsThatPartWithItsPivot) {
    camera();
    auto tex = std::make_unique<Texture>(20, 12);
    for (int y = 0; y < 12; ++y)
        for (int x = 0; x < 20; ++x) {
            Pixel p = patternPixel(x, 11 - y);  // pattern rows count from the top
            // The bytes are divided by 255 because the texture takes channels from 0 to 1.
            tex->SetPixel(x, y, {p.r / 255.f, p.g / 255.f, p.b / 255.f, 1});
        }
    tex->Apply();
    Texture* t = static_cast<Texture*>(engine::resources::add(std::move(tex)));
    // The right half, pivot at its bottom-left corner.
    auto* sp = spriteOf(t, {10, 0, 10, 12}, {0, 0});
    ASSERT_NE(sp, nullptr);
    EXPECT_EQ(sp->width(), 10);
    EXPECT_EQ(sp->height(), 12);
    EXPECT_EQ(sp->pivotPixels(), Vec2(0, 0));
    EXPECT_EQ(sp->pivot, Vec2(0, 0));
    EXPECT_FLOAT_EQ(sp->worldSize().x, 1.0f);
    EXPECT_EQ(sp->texture(), t);
    spriteAt("S", sp, {0, 0, 0});
    engine::render::renderFrame();
    // The sprite's bottom-left corner is at screen (40, 30). Column x shows pattern column 10 + x,
    // and row y from the bottom shows pattern row 11 - y. No tolerance is given because nothing is
    // scaled or blended here.
    for (int y = 0; y < 12; ++y)
        for (int x = 0; x < 10; ++x)
            ASSERT_TRUE(near(px(40 + x, 30 + y), patternPixel(10 + x, 11 - y), 0)) << x << "," << y;
    // The pixel just left of the sprite stays black, so the left half of the texture does not
    // show.
    EXPECT_TRUE(near(px(39, 35), kBlack));
    // A change inside the part reaches it; the sprite keeps its own copy up to date.
    t->SetPixel(12, 2, kGreenC);
    t->SetPixel(3, 2, kBlueC);  // outside the part
    t->Apply();
    engine::render::renderFrame();
    EXPECT_TRUE(near(px(42, 32), kGreen));
}

// A rectangle that reaches past the texture is cut down, unlike a block write, which is refused.
TEST_F(TextureRender, SpriteRectangleIsClippedToTheTexture) {
    Texture* t = texture(8, 8, kRedC);
    auto* sp = spriteOf(t, {4, 6, 10, 10}, {2, 1});
    ASSERT_NE(sp, nullptr);
    // From (4, 6) in an 8 x 8 texture there remain 8 - 4 = 4 columns and 8 - 6 = 2 rows. The pivot
    // stays as given, in pixels, and is not rescaled to the smaller part.
    EXPECT_EQ(sp->rect(), (PixelRect{4, 6, 4, 2}));
    EXPECT_EQ(sp->pivotPixels(), Vec2(2, 1));
    // Starting at x 8 leaves no columns at all after clipping, and an empty part gives null
    // instead of an empty sprite.
    EXPECT_EQ(engine::Sprite::create(t, {8, 0, 4, 4}, {0, 0}), nullptr);
    EXPECT_EQ(engine::Sprite::create(nullptr, {0, 0, 4, 4}, {0, 0}), nullptr);
}

TEST_F(TextureRender, SpriteOfAGoneTextureDrawsNothing) {
    camera();
    // The test keeps this texture itself instead of handing it to the resources, so that it can
    // destroy it while the sprite lives on.
    auto tex = std::make_unique<Texture>(10, 10);
    tex->SetPixels(std::vector<Color>(100, kRedC));
    auto sp = engine::Sprite::create(tex.get(), tex->bounds(), {5, 5}, 10);
    auto* s = static_cast<engine::Sprite*>(engine::resources::add(std::move(sp)));
    spriteAt("S", s, {0, 0, 0});
    engine::render::renderFrame();
    // The pixels show on the first draw although Apply() was never called.
    EXPECT_TRUE(near(px(40, 30), kRed));
    // The sprite does not keep the texture alive. After this its texture() is null, and code using
    // a sprite has to allow for that.
    tex.reset();
    EXPECT_EQ(s->texture(), nullptr);
    // The sprite was drawn in the frame before, so this also checks that a copy left from then is
    // not shown.
    engine::render::renderFrame();
    EXPECT_TRUE(near(px(40, 30), kBlack));
}

// --- pictures from the resources folder ---

class PictureSettingsFiles : public RenderFixture {
protected:
    // Writes two identical 6 x 4 pictures. A test can then give one of them a settings file and
    // use the other to see the defaults.
    void SetUp() override {
        RenderFixture::SetUp();
        dir_ = tempDir();
        std::filesystem::create_directories(dir_ / "pics");
        engine::resources::setFolder(dir_);
        SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, 6, 4, 32, SDL_PIXELFORMAT_ARGB8888);
        SDL_FillRect(s, nullptr, SDL_MapRGBA(s->format, 0, 255, 0, 255));
        ::engine::media::images()->SavePNG(s, (dir_ / "pics" / "locked.png").string().c_str());
        ::engine::media::images()->SavePNG(s, (dir_ / "pics" / "open.png").string().c_str());
        // The surface is freed after both saves, as both files are made from it.
        SDL_FreeSurface(s);
    }
    // The shared resources folder is restored before the temporary one is deleted.
    void TearDown() override {
        engine::resources::setFolder("content/resources");
        std::filesystem::remove_all(dir_);
        RenderFixture::TearDown();
    }
    std::filesystem::path dir_;
};

TEST_F(PictureSettingsFiles, SettingsFileBesideThePictureMakesItUnreadable) {
    // The settings file takes the picture's name without extension plus ".picture.json". It has to
    // be written before the first load, since the settings are applied while the picture is
    // loaded.
    std::ofstream(dir_ / "pics" / "locked.picture.json")
        << R"({"type": "Engine.PictureSettings", "fields": {"readable": false, "pivot": [0, 1], "pixelsPerUnit": 2}})";
    auto* locked = engine::resources::load<engine::Sprite>("pics/locked");
    auto* open = engine::resources::load<engine::Sprite>("pics/open");
    ASSERT_TRUE(locked && open);
    ASSERT_TRUE(locked->texture() && open->texture());
    EXPECT_FALSE(locked->texture()->isReadable());
    EXPECT_FALSE(locked->texture()->GetPixel(0, 0));
    EXPECT_EQ(locked->pivot, Vec2(0, 1));
    // The pivot in the file is a fraction of the size, so (0, 1) of a 6 x 4 picture is the
    // top-left corner, (0, 4) in pixels.
    EXPECT_EQ(locked->pivotPixels(), Vec2(0, 4));
    EXPECT_FLOAT_EQ(locked->pixelsPerUnit, 2);
    EXPECT_TRUE(open->texture()->isReadable());
    // (5, 3) is the last column and top row, the far corner of the picture.
    EXPECT_EQ(*open->texture()->GetPixel(5, 3), kGreenC);
    // Listing the folder takes the settings file for what it is, not a broken asset.
    EXPECT_EQ(engine::resources::loadAll<engine::Sprite>("pics").size(), 2u);
    EXPECT_FALSE(engine::log::contains("picture", engine::LogLevel::Error));
}

}  // namespace
}  // namespace rendertest
