// World sprites: placement by transform, tint, draw order, batching, pictures from files,
// camera conversions and screenshots.

#include <fstream>
#include <nlohmann/json.hpp>

#include "engine/render/media_libraries.h"
#include "engine/render/sorting.h"
#include "support/render_fixture.h"

namespace rendertest {
namespace {

using engine::Quat;

// These tests share one pattern: build a small world with helper calls, run renderFrame() once per
// state, then read pixels back. The default camera sees 6 world units over 60 screen pixels, so
// one unit is 10 pixels and world (0, 0) lands on pixel (40, 30). Screen y counts upwards from the
// bottom, and the expected numbers below follow from that mapping.
class SpriteRender : public RenderFixture {};

// The clear colour follows the main camera, which is the enabled one with the greater depth. Green
// wins at depth 3, and blue takes over as soon as that camera is disabled.
TEST_F(SpriteRender, ClearsToTheMainCameraColourOrBlackWithoutOne) {
    engine::render::renderFrame();
    EXPECT_TRUE(near(px(5, 5), kBlack));
    auto* low = camera({0, 0, 1, 1});
    auto* high = camera({0, 1, 0, 1});
    high->depth = 3;
    engine::render::renderFrame();
    EXPECT_TRUE(near(px(5, 5), kGreen));
    high->setEnabled(false);
    // main() is asked before the next frame is drawn, so the choice follows the enabled flag
    // directly and does not wait for rendering.
    EXPECT_EQ(engine::Camera::main(), low);
    engine::render::renderFrame();
    EXPECT_TRUE(near(px(5, 5), kBlue));
}

// The sprite would cover the middle of the screen, so black at (40, 30) proves it was left out.
// The UI box sits in the bottom-left corner, where the sprite cannot reach.
TEST_F(SpriteRender, NoCameraDrawsNoSpriteButStillTheUI) {
    spriteAt("S", solid(10, 10, {1, 0, 0, 1}), {0, 0, 0});
    box(canvas(), 0, 0, 10, 10, {0, 1, 0, 1});
    engine::render::renderFrame();
    EXPECT_TRUE(near(px(40, 30), kBlack));
    EXPECT_TRUE(near(px(5, 5), kGreen));
}

// Sprite pixels / pixelsPerUnit give the size; the transform places, turns and scales it.
TEST_F(SpriteRender, TransformPlacesTheSprite) {
    // Each row holds a sprite set-up and the screen rectangle it must fill. "moved" puts the
    // centre at (40 + 10, 30 - 10) = (50, 20), so a 10 x 10 sprite fills 45..55 by 15..25.
    // "scaled" grows to 20 x 30 pixels around (40, 30). "turned a quarter" swaps the sides of a 20
    // x 10 sprite, giving 10 x 20.
    struct Case {
        const char* name;
        int w, h;
        Vec2 pivot;
        Vec3 position, euler, scale;
        // The upper edges are exclusive: 35 to 45 is ten pixels, 35 up to 44.
        int x0, y0, x1, y1;  // expected screen pixels
    } cases[] = {
        {"at origin", 10, 10, {0.5f, 0.5f}, {0, 0, 0}, {0, 0, 0}, {1, 1, 1}, 35, 25, 45, 35},
        {"moved", 10, 10, {0.5f, 0.5f}, {1, -1, 0}, {0, 0, 0}, {1, 1, 1}, 45, 15, 55, 25},
        {"scaled", 10, 10, {0.5f, 0.5f}, {0, 0, 0}, {0, 0, 0}, {2, 3, 1}, 30, 15, 50, 45},
        {"pivot bottom-left", 10, 10, {0, 0}, {0, 0, 0}, {0, 0, 0}, {1, 1, 1}, 40, 30, 50, 40},
        {"turned a quarter", 20, 10, {0.5f, 0.5f}, {0, 0, 0}, {0, 0, 90}, {1, 1, 1}, 35, 20, 45, 40},
    };
    camera();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Every case starts from an empty world, because a sprite left over from the case before
        // would add red outside the expected rectangle. The reset also means that the scene and
        // camera have to be made again.
        engine::world::reset();
        engine::scenes::createScene("T");
        camera();
        auto* sp = solid(c.w, c.h, {1, 0, 0, 1});
        sp->pivot = c.pivot;
        auto* r = spriteAt("S", sp, c.position);
        // The turn and scale are set on the transform after the sprite is placed, so the frame has
        // to pick up the current transform rather than the one at creation.
        r->transform()->setLocalEulerAngles(c.euler);
        r->transform()->localScale = c.scale;
        engine::render::renderFrame();
        EXPECT_TRUE(coversExactly(c.x0, c.y0, c.x1, c.y1, kRed));
        // The bounds must agree with the pixels. The screen mapping is run backwards here: for the
        // first case the left edge is (35 - 40) / 10 = -0.5. The turned case shows that the bounds
        // follow the rotation too.
        engine::Bounds b = r->bounds();
        EXPECT_NEAR(b.min().x, (c.x0 - 40) / 10.0f, 1e-4);
        EXPECT_NEAR(b.max().y, (c.y1 - 30) / 10.0f, 1e-4);
    }
}

// At one picture pixel per screen pixel a 20 x 12 picture centred on (40, 30) starts at 40 - 10 =
// 30 and 30 - 6 = 24, so it can be compared without scaling.
TEST_F(SpriteRender, PictureIsCopiedPixelForPixelAtItsOwnSize) {
    camera();
    spriteAt("S", pattern(20, 12), {0, 0, 0});
    engine::render::renderFrame();
    EXPECT_TRUE(showsPattern(30, 24, 20, 12));
}

// The child's local position is scaled by the parent before the parent's own position is added: x
// = -2 + 2 * 1 = 0 and y = 0 + 2 * 0.5 = 1. Its 10-pixel sprite also doubles to 20 pixels.
TEST_F(SpriteRender, ParentTransformCarriesTheChild) {
    camera();
    auto* parent = GameObject::create("P");
    parent->transform()->localPosition = {-2, 0, 0};
    parent->transform()->localScale = {2, 2, 1};
    auto* child = GameObject::create("C", parent);
    child->transform()->localPosition = {1, 0.5f, 0};
    child->addComponent<engine::SpriteRenderer>()->sprite = solid(10, 10, {1, 0, 0, 1});
    engine::render::renderFrame();
    // World centre (0, 1), two units wide.
    EXPECT_TRUE(coversExactly(30, 30, 50, 50, kRed));
}

// A white sprite is used so that the result shows the tint alone. The blue background makes the
// blending visible in a channel the red tint does not touch.
TEST_F(SpriteRender, TintMultipliesColourAndBlendsByAlpha) {
    camera({0, 0, 1, 1});
    auto* r = spriteAt("S", solid(10, 10), {0, 0, 0});
    r->color = {1, 1, 0, 1};
    engine::render::renderFrame();
    EXPECT_TRUE(near(px(40, 30), {255, 255, 0, 255}));
    r->color = {1, 0, 0, 0.5f};
    engine::render::renderFrame();
    // Half red over blue gives about 255 * 0.5 in both channels. The tolerance of 3 allows for
    // rounding differences in the blend.
    EXPECT_TRUE(near(px(40, 30), {128, 0, 127, 255}, 3));
    // With alpha 0 the white tint must leave the background exactly as it was cleared.
    r->color = {1, 1, 1, 0};
    engine::render::renderFrame();
    EXPECT_TRUE(near(px(40, 30), kBlue));
}

// The picture is deliberately uneven from left to right, since a plain one would look the same
// after mirroring. It covers x 35..45, so pixel 36 lies in its left half and pixel 43 in its right
// half.
TEST_F(SpriteRender, FlipMirrorsThePicture) {
    camera();
    // Left half red, right half green.
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, 10, 10, 32, SDL_PIXELFORMAT_ARGB8888);
    SDL_Rect left{0, 0, 5, 10}, right{5, 0, 5, 10};
    SDL_FillRect(s, &left, SDL_MapRGBA(s->format, 255, 0, 0, 255));
    SDL_FillRect(s, &right, SDL_MapRGBA(s->format, 0, 255, 0, 255));
    auto sp = engine::Sprite::fromSurface(s);
    // Ten pixels per unit matches the camera, so the picture is drawn at its own size.
    sp->pixelsPerUnit = 10;
    // The sprite is moved into the resources, which hold it from here on; the test keeps just the
    // raw pointer that add() returns.
    auto* r = spriteAt("S", static_cast<engine::Sprite*>(engine::resources::add(std::move(sp))), {0, 0, 0});
    engine::render::renderFrame();
    EXPECT_TRUE(near(px(36, 30), kRed));
    EXPECT_TRUE(near(px(43, 30), kGreen));
    r->flipX = true;
    engine::render::renderFrame();
    EXPECT_TRUE(near(px(36, 30), kGreen));
    EXPECT_TRUE(near(px(43, 30), kRed));
}

// The renderer's own switch and the activity of its object are two separate reasons not to draw.
TEST_F(SpriteRender, InactiveOrDisabledRenderersAreNotDrawn) {
    camera();
    auto* r = spriteAt("S", solid(10, 10, {1, 0, 0, 1}), {0, 0, 0});
    r->setEnabled(false);
    engine::render::renderFrame();
    EXPECT_TRUE(near(px(40, 30), kBlack));
    // The renderer is switched on again before the object is turned off, so that the second black
    // pixel can come from the inactive object alone.
    r->setEnabled(true);
    r->gameObject()->setActive(false);
    engine::render::renderFrame();
    EXPECT_TRUE(near(px(40, 30), kBlack));
    r->gameObject()->setActive(true);
    engine::render::renderFrame();
    EXPECT_TRUE(near(px(40, 30), kRed));
}

// Two overlapping sprites: red made first, green second; which one is on top.
TEST_F(SpriteRender, OrderIsLayerThenOrderThenFartherZThenCreation) {
    // Each case sets the sort keys of both sprites and names the colour expected where they
    // overlap. Several give green a better lower-ranking key to show that it is not consulted: in
    // "later layer on top" green has order 9 against 0 and a nearer z, yet red wins by its layer.
    struct Case {
        const char* name;
        const char *redLayer, *greenLayer;
        int redOrder, greenOrder;
        float redZ, greenZ;
        Pixel top;
    } cases[] = {
        {"creation order breaks ties", "Default", "Default", 0, 0, 0, 0, kGreen},
        {"higher order on top", "Default", "Default", 5, 0, 0, 0, kRed},
        {"nearer z on top", "Default", "Default", 0, 0, -1, 0, kRed},
        {"order beats z", "Default", "Default", 0, 1, -1, 0, kGreen},
        {"later layer on top", "Characters", "Background", 0, 9, 0, -5, kRed},
        {"setting decides layer order", "Background", "Default", 0, 0, 0, 0, kRed},
        {"unknown layer counts as Default", "Nowhere", "Default", 0, 1, 0, 0, kGreen},
    };
    // Here Background comes after Default, which "setting decides layer order" relies on: red is
    // created first and has equal order and z, so just its layer can put it on top.
    engine::settings::set("sortingLayers", {"Default", "Background", "Characters", "Drag", "UI"});
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        engine::world::reset();
        engine::scenes::createScene("T");
        camera();
        auto* red = spriteAt("Red", solid(10, 10, {1, 0, 0, 1}), {0, 0, c.redZ});
        // Moving green by 0.2 units makes it cover x 37..47 against red's 35..45. The two differ
        // in place but both still cover the tested pixel (40, 30).
        auto* green = spriteAt("Green", solid(10, 10, {0, 1, 0, 1}), {0.2f, 0, c.greenZ});
        red->sortingLayerName = c.redLayer;
        green->sortingLayerName = c.greenLayer;
        red->sortingOrder = c.redOrder;
        green->sortingOrder = c.greenOrder;
        engine::render::renderFrame();
        EXPECT_TRUE(near(px(40, 30), c.top));
    }
}

// A layer has two numbers. The index is its place in the setting and decides drawing order; the id
// stays with the name, and for Default it is 0 even when Default stands second.
TEST_F(SpriteRender, SortingLayerTable) {
    engine::settings::set("sortingLayers", {"Background", "Default", "UI"});
    EXPECT_EQ(engine::render::sortingLayerIndex("Background"), 0);
    EXPECT_EQ(engine::render::sortingLayerIndex("UI"), 2);
    EXPECT_EQ(engine::render::sortingLayerIndex("Missing"), 1);  // as Default
    EXPECT_EQ(engine::render::sortingLayerId("Default"), 0);
    // An unknown name has no id and gives -1, whereas its index falls back to that of Default.
    // Code that needs to tell a missing layer from Default must therefore ask for the id.
    EXPECT_EQ(engine::render::sortingLayerId("Missing"), -1);
    // The id is kept in a variable to be compared after the table is reordered below.
    int ui = engine::render::sortingLayerId("UI");
    EXPECT_NE(ui, engine::render::sortingLayerId("Background"));
    EXPECT_EQ(engine::render::sortingLayerName(ui), "UI");
    EXPECT_EQ(engine::render::sortingLayerName(12345), "");
    // Reordering keeps ids; a table without Default gets it first.
    engine::settings::set("sortingLayers", {"UI", "Background"});
    EXPECT_EQ(engine::render::sortingLayerId("UI"), ui);
    EXPECT_EQ(engine::render::sortingLayerIndex("Default"), 0);
    // With Default put in front, the table is Default, UI, Background, so UI moves from index 2 to
    // 1 while its id stays.
    EXPECT_EQ(engine::render::sortingLayerIndex("UI"), 1);
}

// Batching joins neighbours in drawing order that use the same picture. It must not pull a later
// sprite forward to join an earlier batch, as that would change what lies on top.
TEST_F(SpriteRender, SpritesInARowSharingAPictureGoInOneCall) {
    camera();
    auto* a = solid(4, 4, {1, 0, 0, 1});
    auto* b = solid(4, 4, {0, 1, 0, 1});
    // Turned, so that they go through the geometry path (upright ones are plain copies).
    auto turned = [](engine::SpriteRenderer* r) { r->transform()->setLocalEulerAngles({0, 0, 45}); };
    // The three sprites stand at x -2, -1 and 0. They share order and z, so they are drawn in the
    // order they were made, one after another.
    for (int i = 0; i < 3; ++i) turned(spriteAt("A", a, {float(i) - 2, 0, 0}));
    engine::render::renderFrame();
    EXPECT_EQ(engine::render::lastFrameStats().sprites, 3);
    EXPECT_EQ(engine::render::lastFrameStats().drawCalls, 1);
    turned(spriteAt("B", b, {2, 0, 0}));
    // This last sprite uses picture a again but is created after b, so it cannot join the first
    // batch.
    turned(spriteAt("A", a, {1, 1, 0}));
    engine::render::renderFrame();
    EXPECT_EQ(engine::render::lastFrameStats().drawCalls, 3);  // a, b, a again: order is kept
    // World (1, 1) is screen (50, 40), the centre of that last sprite, which confirms that the
    // third call did draw it.
    EXPECT_TRUE(near(px(50, 40), kRed));
}

// At x 100 the sprite lies 1000 pixels right of the centre of an 80-pixel screen. The sprite count
// is taken after such sprites are dropped, hence 0.
TEST_F(SpriteRender, SpritesOffScreenAreSkipped) {
    camera();
    spriteAt("Far", solid(10, 10), {100, 0, 0});
    engine::render::renderFrame();
    EXPECT_EQ(engine::render::lastFrameStats().sprites, 0);
}

// Screen x and y are pixels from the bottom-left and z is the distance in front of the camera:
// world z 5 seen from z -10 gives 15. Size is half the visible height, so size 6 halves the scale
// to 5 pixels per unit and (4, -3) lands on (40 + 20, 30 - 15) = (60, 15).
TEST_F(SpriteRender, CameraConversionsRoundTrip) {
    struct Case {
        Vec3 cameraAt;
        float size;
        Vec3 world;
        Vec3 screen;
    } cases[] = {
        {{0, 0, -10}, 3, {0, 0, 0}, {40, 30, 10}},
        {{0, 0, -10}, 3, {-4, 3, 0}, {0, 60, 10}},
        {{2, 1, -10}, 3, {2, 1, 5}, {40, 30, 15}},
        {{0, 0, -10}, 6, {4, -3, 0}, {60, 15, 10}},
    };
    auto* cam = camera();
    for (const auto& c : cases) {
        cam->transform()->localPosition = c.cameraAt;
        cam->orthographicSize = c.size;
        Vec3 s = cam->worldToScreenPoint(c.world);
        EXPECT_NEAR(s.x, c.screen.x, 1e-4);
        EXPECT_NEAR(s.y, c.screen.y, 1e-4);
        EXPECT_NEAR(s.z, c.screen.z, 1e-4);
        // The whole point is passed back, including z, because the distance is needed to recover
        // the world z.
        Vec3 back = cam->screenToWorldPoint(s);
        EXPECT_NEAR(back.x, c.world.x, 1e-4);
        EXPECT_NEAR(back.y, c.world.y, 1e-4);
        EXPECT_NEAR(back.z, c.world.z, 1e-4);
    }
}

TEST_F(SpriteRender, ScreenshotWritesTheFrameAsPng) {
    camera({0, 0, 1, 1});
    spriteAt("S", solid(10, 10, {1, 0, 0, 1}), {0, 0, 0});
    engine::render::renderFrame();
    // The test does not create the "shots" folder itself; screenshot() is expected to cope with
    // that.
    auto file = tempDir() / "shots" / "frame.png";
    ASSERT_TRUE(engine::render::screenshot(file));
    SDL_Surface* s = ::engine::media::images()->Load(file.string().c_str());
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->w, kWidth);
    EXPECT_EQ(s->h, kHeight);
    // Reads one pixel of the saved picture with y counted from the top, the opposite of px(). The
    // surface is converted first, because the shifts below are right for ARGB8888 and the loader
    // may return another format.
    auto at = [&](int x, int yFromTop) {
        SDL_Surface* c = SDL_ConvertSurfaceFormat(s, SDL_PIXELFORMAT_ARGB8888, 0);
        // Rows are stepped by pitch, not width, since a surface row may carry padding. The pitch
        // is in bytes, so dividing by 4 gives whole pixels.
        Uint32 v = static_cast<Uint32*>(c->pixels)[yFromTop * (c->pitch / 4) + x];
        SDL_FreeSurface(c);
        return Pixel{Uint8(v >> 16), Uint8(v >> 8), Uint8(v), Uint8(v >> 24)};
    };
    // Row 29 from the top is row 60 - 1 - 29 = 30 from the bottom, inside the sprite's 25..35.
    EXPECT_TRUE(near(at(40, 29), kRed));
    EXPECT_TRUE(near(at(2, 2), kBlue));
    SDL_FreeSurface(s);
    // Two steps up from the file is the temporary folder itself, so this removes "shots" together
    // with it.
    std::filesystem::remove_all(file.parent_path().parent_path());
}

// A failed screenshot must return false and name the file in an error, so the caller can report it
// without crashing.
TEST_F(SpriteRender, ScreenshotFailsWithoutARenderer) {
    engine::render::shutdown();
    EXPECT_FALSE(engine::render::screenshot(tempDir() / "x.png"));
    EXPECT_TRUE(engine::log::contains("x.png", engine::LogLevel::Error));
}

// --- pictures from files ---

class SpriteFiles : public RenderFixture {
protected:
    // The base fixture comes first, then the resources are pointed at a temporary folder so each
    // test can write the pictures it needs.
    void SetUp() override {
        RenderFixture::SetUp();
        dir_ = tempDir();
        std::filesystem::create_directories(dir_ / "pics");
        engine::resources::setFolder(dir_);
    }
    // The resources folder is shared state that outlives the test. It is put back before the
    // temporary folder is deleted, so later tests do not look in a place that is gone.
    void TearDown() override {
        engine::resources::setFolder("content/resources");
        std::filesystem::remove_all(dir_);
        RenderFixture::TearDown();
    }
    // The stream is a temporary, so the file is closed and complete by the end of the statement
    // and can be loaded on the next line. Binary mode keeps line ends as given. The folder in the
    // path must already exist.
    void write(const std::string& rel, const std::string& text) { std::ofstream(dir_ / rel, std::ios::binary) << text; }
    std::filesystem::path dir_;
};

TEST_F(SpriteFiles, LoadsPngWithItsPixels) {
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, 6, 3, 32, SDL_PIXELFORMAT_ARGB8888);
    SDL_FillRect(s, nullptr, SDL_MapRGBA(s->format, 0, 255, 0, 255));
    ASSERT_EQ(::engine::media::images()->SavePNG(s, (dir_ / "pics" / "dot.png").string().c_str()), 0);
    SDL_FreeSurface(s);
    // Pictures are asked for by their path below the resources folder, without the extension.
    auto* sp = engine::resources::load<engine::Sprite>("pics/dot");
    ASSERT_NE(sp, nullptr);
    EXPECT_EQ(sp->width(), 6);
    EXPECT_EQ(sp->height(), 3);
    EXPECT_EQ(sp->pivot, Vec2(0.5f, 0.5f));
    EXPECT_FLOAT_EQ(sp->pixelsPerUnit, 100);
    // 6 pixels / 100 pixels per unit = 0.06 units. At the camera's 10 pixels per unit that would
    // be less than one screen pixel, which is why the sprite is changed before it is drawn.
    EXPECT_FLOAT_EQ(sp->worldSize().x, 0.06f);
    sp->pixelsPerUnit = 1;
    // With the pivot in the bottom-left corner the sprite grows right and up from (40, 30), giving
    // 40..46 by 30..33.
    sp->pivot = {0, 0};
    camera();
    spriteAt("S", sp, {0, 0, 0})->transform()->localScale = {1.0f / 10, 1.0f / 10, 1};  // 6 x 3 screen pixels
    engine::render::renderFrame();
    EXPECT_TRUE(coversExactly(40, 30, 46, 33, kGreen));
}

// The size in pixels comes from the width and height written in the SVG, one pixel per unit.
TEST_F(SpriteFiles, LoadsSvgAtItsNaturalSize) {
    write("pics/shape.svg",
          "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"8\" height=\"4\" viewBox=\"0 0 8 4\">"
          "<rect x=\"0\" y=\"0\" width=\"8\" height=\"4\" fill=\"#ff0000\"/></svg>");
    auto* sp = engine::resources::load<engine::Sprite>("pics/shape");
    ASSERT_NE(sp, nullptr);
    EXPECT_EQ(sp->width(), 8);
    EXPECT_EQ(sp->height(), 4);
    // Picks column 3 of row 1, well inside the filled rectangle. The expected value is opaque red
    // with alpha in the top byte.
    Uint32 v = static_cast<Uint32*>(sp->surface()->pixels)[1 * (sp->surface()->pitch / 4) + 3];
    EXPECT_EQ(v, 0xffff0000u);
}

// A damaged file and a missing one both give null, so callers need a single check. For the damaged
// one the log must also name the file.
TEST_F(SpriteFiles, BadPictureLogsTheFileAndGivesNull) {
    write("pics/broken.png", "this is not a picture");
    EXPECT_EQ(engine::resources::load<engine::Sprite>("pics/broken"), nullptr);
    EXPECT_TRUE(engine::log::contains("broken.png", engine::LogLevel::Error));
    EXPECT_EQ(engine::resources::load<engine::Sprite>("pics/absent"), nullptr);
}

TEST_F(SpriteFiles, ContentPackPicturesLoad) {
    // Replaces the temporary folder of the fixture with the real content in the source tree.
    // TearDown() puts the usual folder back afterwards.
    engine::resources::setFolder(std::string(WISPWOOD_SOURCE_DIR) + "/content/resources");
    auto* hole = engine::resources::load<engine::Sprite>("sprites/ui/hole");
    ASSERT_NE(hole, nullptr);
    EXPECT_EQ(hole->width(), 1024);
    EXPECT_EQ(hole->height(), 1024);
}

}  // namespace
}  // namespace rendertest
