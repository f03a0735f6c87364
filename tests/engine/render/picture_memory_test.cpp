// Pictures read from a file hold no CPU copy once loaded or uploaded and read the file again
// when a renderer or code needs the pixels; pixels read or written by code stay.
#include <SDL.h>

#include <fstream>

#include "engine/render/media_libraries.h"
#include "engine/render/sprite_mask.h"
#include "engine/render/texture.h"
#include "support/render_fixture.h"

namespace rendertest {
namespace {

using engine::Texture;

// Draws real PNG files off screen and compares the rendered pixels with what each texture still
// holds in CPU memory. Every test renders at least one frame, since the upload during a frame is
// what lets a copy go, and many then swap in a new renderer to force another upload. What shows
// after the swap tells where the pixels came from: the file for an untouched picture, the kept
// copy for one that code made, read or wrote. The fixture points the resource folder at a
// temporary directory, so tests may rewrite or delete the picture files.
constexpr Color kRedC{1, 0, 0, 1}, kGreenC{0, 1, 0, 1};

// pics/red.png: 20 x 20 red at 10 pixels per unit, so at the origin it covers screen
// 30..50 x 20..40; pics/hole.png: 10 x 10 white, a mask over screen 35..45 x 25..35.
class PictureMemory : public RenderFixture {
protected:
    void SetUp() override {
        RenderFixture::SetUp();
        camera();
        dir_ = tempDir();
        std::filesystem::create_directories(dir_ / "pics");
        // Has to come before the first load, because picture() looks up "pics/..." under this
        // folder.
        engine::resources::setFolder(dir_);
        writePng("red", 20, 20, 255, 0, 0);
        writePng("hole", 10, 10, 255, 255, 255);
        // 10 pixels per unit makes one picture pixel cover one screen pixel: 20 pixels are 2
        // units, or 20 pixels on screen.
        for (const char* name : {"red", "hole"})
            std::ofstream(dir_ / "pics" / (std::string(name) + ".picture.json"))
                << R"({"type": "Engine.PictureSettings", "fields": {"pixelsPerUnit": 10}})";
    }
    void TearDown() override {
        // The resource folder is shared by the whole test program, so it is put back before the
        // temporary one goes.
        engine::resources::setFolder("content/resources");
        std::filesystem::remove_all(dir_);
        RenderFixture::TearDown();
    }
    void writePng(const std::string& name, int w, int h, Uint8 r, Uint8 g, Uint8 b) {
        SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_ARGB8888);
        // Alpha 255 everywhere lets "hole" count as solid over its full square when it serves as a
        // mask.
        SDL_FillRect(s, nullptr, SDL_MapRGBA(s->format, r, g, b, 255));
        ::engine::media::images()->SavePNG(s, (dir_ / "pics" / (name + ".png")).string().c_str());
        SDL_FreeSurface(s);
    }
    engine::Sprite* picture(const std::string& name) {
        auto* s = engine::resources::load<engine::Sprite>("pics/" + name);
        EXPECT_TRUE(s && s->texture()) << name;
        return s;
    }
    // The same size again: a new off-screen picture with a new renderer.
    void newRenderer() {
        // The generation must change, or the old GPU copy could still be drawing and the later
        // checks would prove nothing about a second upload.
        const std::uint64_t before = engine::render::detail::generation();
        ASSERT_TRUE(engine::render::resize(kWidth, kHeight));
        ASSERT_NE(engine::render::detail::generation(), before);
    }
    bool red(int x, int y) { return close(px(x, y), kRed); }
    bool black(int x, int y) { return close(px(x, y), kBlack); }
    std::filesystem::path dir_;
};

TEST_F(PictureMemory, UploadedPictureDropsItsCopyAndDrawsAgainForANewRenderer) {
    engine::Sprite* s = picture("red");
    Texture* t = s->texture();
    // Loaded: decoded, its pixels wait for the first draw's upload.
    EXPECT_EQ(t->width(), 20);
    EXPECT_EQ(t->height(), 20);
    EXPECT_TRUE(t->hasPixels());
    spriteAt("Red", s, {0, 0, 0});
    engine::render::renderFrame();
    EXPECT_FALSE(t->hasPixels());
    EXPECT_EQ(t->cpuBytes(), 0u);
    // (31, 21) lies just inside the lower left corner of 30..50 x 20..40, and (29, 30) just left
    // of the picture.
    EXPECT_TRUE(red(40, 30) && red(31, 21) && black(29, 30));
    // Drawn again from the same GPU copy: nothing read back.
    engine::render::renderFrame();
    EXPECT_FALSE(t->hasPixels());

    // The CPU copy is gone by now and the GPU copy belonged to the old renderer, so red after this
    // can come only from the file.
    newRenderer();
    engine::render::renderFrame();
    EXPECT_TRUE(red(40, 30) && red(49, 39)) << "read from the file again for the new renderer";
    EXPECT_FALSE(t->hasPixels()) << "and dropped again once uploaded";
    EXPECT_FALSE(engine::log::contains("Texture", engine::LogLevel::Error));
}

// solid() builds its texture in code, with no file to go back to. If the upload dropped these
// pixels, the second renderer would have nothing to draw.
TEST_F(PictureMemory, TexturesWithNothingToReadFromKeepTheirCopy) {
    // Made by code: the CPU copy is the only one there is.
    engine::Sprite* made = solid(20, 20, kRedC);
    spriteAt("Made", made, {0, 0, 0});
    engine::render::renderFrame();
    EXPECT_TRUE(made->texture()->hasPixels());
    newRenderer();
    engine::render::renderFrame();
    EXPECT_TRUE(red(40, 30));
}

// Ways code asks for a picture's pixels; each keeps them from then on.
struct ReadCase {
    const char* name;
    // True reads while the loaded pixels still wait for upload; false reads after the upload has
    // dropped them, so they must come back from the file.
    bool beforeDrawing;
    // Returns whether the pixels were right. A plain function pointer is enough because the
    // lambdas below capture nothing.
    bool (*read)(Texture&);
};

// GoogleTest finds this by argument type and prints the case's name instead of its raw bytes.
void PrintTo(const ReadCase& c, std::ostream* os) { *os << c.name; }

class PictureReaders : public PictureMemory, public ::testing::WithParamInterface<ReadCase> {};

TEST_P(PictureReaders, ReadPixelsAreRightAndStay) {
    engine::Sprite* s = picture("red");
    Texture* t = s->texture();
    spriteAt("Red", s, {0, 0, 0});
    if (GetParam().beforeDrawing) {
        // An early read has to mark the texture as kept, or the frame below would drop the copy.
        EXPECT_TRUE(GetParam().read(*t));
    }
    engine::render::renderFrame();
    if (!GetParam().beforeDrawing) {
        EXPECT_TRUE(GetParam().read(*t)) << "read from the file again after drawing";
    }
    EXPECT_TRUE(t->hasPixels());
    EXPECT_TRUE(t->keepsPixels());
    newRenderer();
    engine::render::renderFrame();
    EXPECT_TRUE(t->hasPixels()) << "a picture code reads is not dropped by the next upload";
    // The second read shows that the kept copy still has the right content, not just that it
    // exists.
    EXPECT_TRUE(GetParam().read(*t));
    EXPECT_TRUE(red(40, 30));
}

INSTANTIATE_TEST_SUITE_P(
    Readers, PictureReaders,
    ::testing::Values(
        ReadCase{"GetPixelBeforeDrawing", true, [](Texture& t) { return t.GetPixel(19, 19) == kRedC; }},
        ReadCase{"GetPixelAfterDrawing", false, [](Texture& t) { return t.GetPixel(0, 0) == kRedC; }},
        ReadCase{"GetPixelsAfterDrawing", false,
                 [](Texture& t) { return t.GetPixels() == std::vector<Color>(400, kRedC); }},
        ReadCase{"SurfaceAfterDrawing", false,
                 [](Texture& t) {
                     SDL_Surface* s = t.surface();
                     // ARGB8888 puts alpha in the top byte and red next, so opaque red is
                     // 0xffff0000. The picture is one colour, so it doesn't matter which corner
                     // comes first.
                     return s && s->w == 20 && static_cast<const Uint32*>(s->pixels)[0] == 0xffff0000u;
                 }}),
    [](const ::testing::TestParamInfo<ReadCase>& i) { return std::string(i.param.name); });

TEST_F(PictureMemory, WrittenPixelsSurviveANewRenderer) {
    engine::Sprite* s = picture("red");
    Texture* t = s->texture();
    spriteAt("Red", s, {0, 0, 0});
    engine::render::renderFrame();
    // Without a dropped copy the write below would not exercise reading the file back.
    ASSERT_FALSE(t->hasPixels());
    // Written after the copy was dropped: the file's pixels come back under the write.
    std::vector<Color> green(4 * 4, kGreenC);
    // Pixels 8..11 each way land on screen 38..42 x 28..32. (40, 30) is inside the block, while
    // (33, 23) is outside and can be red only if the file's pixels were restored around it.
    ASSERT_TRUE(t->SetPixels(8, 8, 4, 4, green.data()));
    t->Apply();
    engine::render::renderFrame();
    EXPECT_TRUE(close(px(40, 30), kGreen));
    EXPECT_TRUE(red(33, 23));
    newRenderer();
    engine::render::renderFrame();
    EXPECT_TRUE(close(px(40, 30), kGreen)) << "the written pixels, not the file's";
    EXPECT_TRUE(red(33, 23));
}

TEST_F(PictureMemory, UnreadablePictureDropsItsCopyToo) {
    // Replaces the settings from SetUp before the first load, so the picture is unreadable from
    // the start.
    std::ofstream(dir_ / "pics" / "red.picture.json")
        << R"({"type": "Engine.PictureSettings", "fields": {"readable": false, "pixelsPerUnit": 10}})";
    engine::Sprite* s = picture("red");
    spriteAt("Red", s, {0, 0, 0});
    engine::render::renderFrame();
    EXPECT_FALSE(s->texture()->hasPixels());
    EXPECT_FALSE(s->texture()->GetPixel(0, 0));
    EXPECT_FALSE(s->texture()->hasPixels()) << "a refused read fetches nothing";
    EXPECT_TRUE(red(40, 30));
}

TEST_F(PictureMemory, MaskOverDroppedPicturesStillCuts) {
    engine::Sprite* pic = picture("red");
    engine::Sprite* hole = picture("hole");
    auto* r = spriteAt("Picture", pic, {0, 0, 0});
    auto* shown = spriteAt("Hole", hole, {0, 0, 1});
    // Puts the white hole above the red picture, so the white centre checked below proves that it
    // was drawn and uploaded too.
    shown->sortingOrder = 1;
    engine::render::renderFrame();
    ASSERT_FALSE(pic->texture()->hasPixels());
    ASSERT_FALSE(hole->texture()->hasPixels());
    ASSERT_TRUE(close(px(40, 30), kWhite));
    // Now the hole is a mask: the cut reads both pictures' pixels back.
    shown->setEnabled(false);
    auto* m = GameObject::create("Mask")->addComponent<engine::SpriteMask>();
    // The mask shares the sprite drawn above, whose texture has already dropped its copy.
    m->sprite = hole;
    r->maskInteraction = engine::SpriteMaskInteraction::VisibleInsideMask;
    engine::render::renderFrame();
    EXPECT_TRUE(red(40, 30) && red(36, 26) && red(44, 34));
    // All three points lie on the red picture, so black here means cut away, not empty background.
    EXPECT_TRUE(black(33, 30) && black(40, 22) && black(47, 37)) << "outside the mask";
    r->maskInteraction = engine::SpriteMaskInteraction::VisibleOutsideMask;
    engine::render::renderFrame();
    EXPECT_TRUE(black(40, 30) && red(32, 22) && red(48, 38));
    // A dropped copy must not be mistaken for a picture set unreadable.
    EXPECT_FALSE(engine::log::contains("not readable", engine::LogLevel::Error));
}

TEST_F(PictureMemory, PictureGoneFromDiskIsNamedAndDrawsNothing) {
    engine::Sprite* s = picture("red");
    spriteAt("Red", s, {0, 0, 0});
    engine::render::renderFrame();
    ASSERT_FALSE(s->texture()->hasPixels());
    std::filesystem::remove(dir_ / "pics" / "red.png");
    engine::log::clear();
    // With the old renderer the GPU copy would go on drawing and the missing file would go
    // unnoticed.
    newRenderer();
    engine::render::renderFrame();
    EXPECT_TRUE(engine::log::contains("red.png", engine::LogLevel::Error));
    EXPECT_TRUE(engine::log::contains("Texture red: cannot read its pixels again", engine::LogLevel::Error));
    EXPECT_TRUE(black(40, 30));
    std::size_t lines = engine::log::lines().size();
    engine::render::renderFrame();
    EXPECT_EQ(engine::log::lines().size(), lines) << "said once, not every frame";
    EXPECT_FALSE(s->texture()->GetPixel(0, 0));
}

}  // namespace
}  // namespace rendertest
