// Unchanged frames skipped (in a window-like target and headless), texture contents changing
// under the same SDL texture, screenshots after skipped frames, and the batch's fast paths
// giving the geometry path's pixels.
#include <SDL.h>

#include <cmath>
#include <functional>
#include <memory>
#include <vector>

#include "engine/render/media_libraries.h"
#include "engine/audio/backend.h"
#include "engine/platform/platform.h"
#include "engine/render/batch.h"
#include "engine/render/texture.h"
#include "support/render_fixture.h"

namespace rendertest {
namespace {

namespace render = engine::render;
using engine::Rect;

// A window-like target over an off-screen picture: it counts presents, and like a window's
// back buffer the picture is not kept after a present (it is scribbled over).
class WindowLikePlatform final : public engine::platform::Platform {
public:
    int presents = 0;
    const char* name() const override { return "window-like"; }
    void configure(const engine::EngineOptions&) override {}
    void resetClock() override {}
    // A fixed step keeps frame time independent of the machine.
    double frameDelta() override { return 1.0 / 60; }
    double now() const override { return 0; }
    void waitForNextFrame() override {}
    bool waitForEvent(double) override { return false; }
    void pollEvents(const std::function<void(const SDL_Event&)>&) override {}
    bool openTarget(int w, int h, const std::string& t) override { return inner_.openTarget(w, h, t); }
    void closeTarget() override { inner_.closeTarget(); }
    bool resizeTarget(int w, int h) override { return inner_.resizeTarget(w, h); }
    SDL_Renderer* renderer() const override { return inner_.renderer(); }
    std::optional<engine::platform::Size> outputSize() const override { return inner_.outputSize(); }
    std::optional<engine::platform::Size> windowSize() const override { return inner_.windowSize(); }
    void present() override {
        ++presents;
        SDL_Renderer* r = renderer();
        // Magenta is drawn by none of the tests here, so a picture wrongly taken from the target
        // after a present fails the colour checks.
        SDL_SetRenderDrawColor(r, 255, 0, 255, 255);
        SDL_RenderClear(r);
        // SDL may queue the clear; flushing carries it out before present() returns.
        SDL_RenderFlush(r);
    }
    bool keepsPresentedFrame() const override { return false; }
    std::unique_ptr<engine::audio::Backend> openAudio() override { return nullptr; }

private:
    // Owns the real off-screen target. Target calls are passed on to it, while present() is not,
    // so the scribble replaces whatever it would do.
    engine::platform::HeadlessPlatform inner_;
};

// Adds to the render fixture a way to swap the platform in the middle of a test, and puts a
// headless one back afterwards, since the installed platform is global.
class FrameSkip : public RenderFixture {
protected:
    // Restarts the renderer on a new window-like platform. The old renderer is shut down first,
    // while the platform that holds its target is still installed. The returned pointer does not
    // own: it is valid only until another platform is installed, which TearDown does.
    WindowLikePlatform* windowLike() {
        render::shutdown();
        auto owned = std::make_unique<WindowLikePlatform>();
        // Taken before the move below, which leaves the unique_ptr empty.
        WindowLikePlatform* p = owned.get();
        engine::platform::install(std::move(owned));
        engine::EngineOptions o;
        o.headless = true;
        o.width = kWidth;
        o.height = kHeight;
        EXPECT_TRUE(render::init(o));
        return p;
    }
    void TearDown() override {
        // The base teardown comes first, so it still runs with the platform the test was using.
        RenderFixture::TearDown();
        engine::platform::install(std::make_unique<engine::platform::HeadlessPlatform>());
    }
};

TEST_F(FrameSkip, AnUnchangedFrameIsNeitherDrawnNorPresented) {
    WindowLikePlatform* p = windowLike();
    camera({0, 0, 1, 1});
    auto* s = spriteAt("S", solid(10, 10, {1, 0, 0, 1}), {0, 0, 0});
    render::renderFrame();
    EXPECT_TRUE(render::lastFrameDrawn());
    EXPECT_EQ(p->presents, 1);
    for (int i = 0; i < 3; ++i) {
        render::renderFrame();
        EXPECT_FALSE(render::lastFrameDrawn());
    }
    EXPECT_EQ(p->presents, 1);

    // Any change of what the frame draws draws it again.
    struct Change {
        const char* name;
        std::function<void()> apply;
    } changes[] = {
        {"moved", [&] { s->transform()->localPosition.x = 1; }},
        {"tinted", [&] { s->color = {1, 1, 1, 0.5f}; }},
        {"background", [&] { engine::Camera::main()->backgroundColor = {0, 1, 0, 1}; }},
        {"hidden", [&] { s->setEnabled(false); }},
        {"a canvas box", [&] { box(canvas(), 0, 0, 5, 5, {1, 1, 0, 1}); }},
        {"window resized", [&] { render::resize(kWidth + 2, kHeight); }},
    };
    // Running total of the presents expected. It starts at 1 and each of the six changes adds
    // exactly one, ending at 7.
    int presents = p->presents;
    for (const auto& c : changes) {
        SCOPED_TRACE(c.name);
        // Changes are not undone, so their order matters: the sprite has to be moved and tinted
        // before "hidden" disables it, and the last two cases must cause a redraw without it.
        c.apply();
        render::renderFrame();
        EXPECT_TRUE(render::lastFrameDrawn());
        EXPECT_EQ(p->presents, ++presents);
        // Nothing changed since the frame just drawn, so this one has to be skipped; a change that
        // kept forcing redraws would fail here.
        render::renderFrame();
        EXPECT_FALSE(render::lastFrameDrawn());
        EXPECT_EQ(p->presents, presents);
    }
    // A window shown again after being covered draws the same frame once more.
    render::detail::invalidateFrame();
    render::renderFrame();
    EXPECT_TRUE(render::lastFrameDrawn());
}

TEST_F(FrameSkip, TextureContentChangedUnderTheSamePointerRedraws) {
    WindowLikePlatform* p = windowLike();
    camera();
    auto tex = std::make_unique<engine::Texture>(10, 10);
    std::vector<Color> red(100, Color{1, 0, 0, 1});
    tex->SetPixels(red);
    tex->Apply();
    auto sprite = engine::Sprite::create(tex.get(), {0, 0, 10, 10}, {5, 5}, 10);
    spriteAt("S", sprite.get(), {0, 0, 0});
    render::renderFrame();
    // Remembered to show below that the pointer stays the same after the edit, so comparing
    // texture pointers alone could not reveal the change.
    SDL_Texture* gpu = tex->gpuTexture(render::sdlRenderer());
    render::renderFrame();
    EXPECT_FALSE(render::lastFrameDrawn());

    tex->SetPixel(5, 5, {0, 0, 1, 1});
    tex->Apply();
    EXPECT_EQ(tex->gpuTexture(render::sdlRenderer()), gpu) << "the same SDL texture, new contents";
    render::renderFrame();
    EXPECT_TRUE(render::lastFrameDrawn());
    // Three frames were asked for so far: the first and the edited one were presented, the middle
    // one was skipped.
    EXPECT_EQ(p->presents, 2);
    // The screenshot draws the frame again: the window's back buffer was not kept.
    auto dir = tempDir();
    ASSERT_TRUE(render::screenshot(dir / "shot.png"));
    // The 10 x 10 sprite sits at the screen centre, one texture pixel per screen pixel, from (35,
    // 25). Texture pixel (5, 5), the blue one, therefore lands on (40, 30), and (36, 26) shows
    // texture pixel (1, 1), still red.
    EXPECT_TRUE(near(px(40, 30), kBlue));
    EXPECT_TRUE(near(px(36, 26), kRed));
}

TEST_F(FrameSkip, AScreenshotAfterSkippedFramesShowsTheCurrentFrame) {
    struct Case {
        const char* name;
        bool windowLike;
    } cases[] = {{"headless", false}, {"window-like", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Both cases run in one test, so the camera and sprite of the previous case must go before
        // new ones are made.
        engine::world::reset();
        engine::scenes::createScene("T");
        if (c.windowLike) windowLike();
        camera({0, 0, 1, 1});
        spriteAt("S", solid(10, 10, {1, 0, 0, 1}), {0, 0, 0});
        // The first frame is drawn and the other three are skipped. In the window-like case the
        // target holds only the magenta scribble by then, so the screenshot cannot simply copy it.
        for (int i = 0; i < 4; ++i) render::renderFrame();
        EXPECT_FALSE(render::lastFrameDrawn());
        auto dir = tempDir();
        ASSERT_TRUE(render::screenshot(dir / "shot.png"));
        SDL_Surface* loaded = ::engine::media::images()->Load((dir / "shot.png").c_str());
        ASSERT_NE(loaded, nullptr);
        // A known 32-bit layout lets the lambda below read a pixel as one integer, whatever format
        // the loader chose.
        SDL_Surface* shot = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_ARGB8888, 0);
        SDL_FreeSurface(loaded);
        ASSERT_NE(shot, nullptr);
        auto at = [&](int x, int y) {  // from the bottom-left
            // Surface rows run from the top, so y = 0 is row kHeight - 1. The pitch is in bytes
            // and may include padding, hence pitch / 4 pixels per row rather than the width.
            Uint32 v = static_cast<Uint32*>(shot->pixels)[(kHeight - 1 - y) * (shot->pitch / 4) + x];
            return Pixel{Uint8(v >> 16), Uint8(v >> 8), Uint8(v), Uint8(v >> 24)};
        };
        EXPECT_TRUE(near(at(40, 30), kRed));
        EXPECT_TRUE(near(at(5, 5), kBlue));
        SDL_FreeSurface(shot);
    }
}

// Each quad through the fast paths and through SDL_RenderGeometry alone must give the same
// pixels; the kind of call it became is checked too.
TEST_F(FrameSkip, FastPathsGiveTheGeometryPathsPixels) {
    using K = render::DrawCommand::Kind;
    SDL_Renderer* r = render::sdlRenderer();
    // A 16 x 12 picture, opaque or with every alpha, made the way the engine makes them.
    auto picture = [&](bool opaque) {
        std::vector<Uint32> px(16 * 12);
        for (int i = 0; i < 16 * 12; ++i) {
            // 37 is odd, so the 192 pixels get 192 different alphas: 0 for i = 0, 37 for i = 1,
            // and 3 for i = 7 (259 % 256).
            Uint32 a = opaque ? 255 : Uint32(i * 37 % 256);
            px[std::size_t(i)] = a << 24 | Uint32(i * 13 % 256) << 16 | Uint32(i * 7 % 256) << 8 | Uint32(i * 29 % 256);
        }
        SDL_Texture* t = render::detail::createTexture(r, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STATIC, 16, 12);
        render::detail::updateTexture(t, nullptr, px.data(), 16 * 4);
        SDL_SetTextureBlendMode(t, SDL_BLENDMODE_BLEND);
        // With linear filtering a half-pixel offset blends neighbouring texture pixels, which a
        // plain copy would not reproduce.
        SDL_SetTextureScaleMode(t, SDL_ScaleModeLinear);
        return t;
    };
    SDL_Texture* opaque = picture(true);
    SDL_Texture* seeThrough = picture(false);
    // Both pictures are created by the same calls and differ only in their pixels, so the answer
    // has to come from the contents handed to updateTexture().
    EXPECT_TRUE(render::detail::textureOpaque(opaque));
    EXPECT_FALSE(render::detail::textureOpaque(seeThrough));

    struct Case {
        const char* name;
        SDL_Texture* texture;
        Rect rect;  // from the bottom-left
        Color color;
        bool flipX, flipY;
        float turn;  // degrees about the rectangle's centre
        // Kind expected of the last recorded command while fast paths are on.
        K becomes;
    } cases[] = {
        {"rectangle fill, opaque", nullptr, {5, 6, 20, 10}, {0.8f, 0.1f, 0.1f, 1}, false, false, 0, K::Fills},
        {"rectangle fill, see-through", nullptr, {5.5f, 6.3f, 20.4f, 10.7f}, {0.8f, 0.1f, 0.1f, 0.5f}, false, false, 0, K::Fills},
        {"1:1 copy", opaque, {5, 6, 16, 12}, Color::white(), false, false, 0, K::Copy},
        {"stretched copy", opaque, {3, 4, 40, 30}, Color::white(), false, false, 0, K::Copy},
        {"flipped copy", opaque, {5, 6, 16, 12}, Color::white(), true, false, 0, K::Copy},
        {"flipped both ways, stretched", opaque, {2, 3, 33, 25}, Color::white(), true, true, 0, K::Copy},
        {"tinted stays geometry", opaque, {5, 6, 16, 12}, {1, 0.5f, 0.25f, 1}, false, false, 0, K::Geometry},
        {"see-through picture stays geometry", seeThrough, {5, 6, 16, 12}, Color::white(), false, false, 0, K::Geometry},
        {"half a pixel off stays geometry", opaque, {5.5f, 6, 16, 12}, Color::white(), false, false, 0, K::Geometry},
        {"rotated stays geometry", opaque, {20, 20, 16, 12}, Color::white(), false, false, 30, K::Geometry},
        {"rotated fill stays geometry", nullptr, {20, 20, 16, 12}, {0, 1, 0, 1}, false, false, 30, K::Geometry},
    };
    // Draws one case alone over a fixed background and returns the whole target's pixels. Clearing
    // first makes the two runs of a case comparable, and the mid-tone background makes a
    // difference in blending visible.
    auto frame = [&](const Case& c) {
        SDL_SetRenderDrawColor(r, 40, 90, 160, 255);
        SDL_RenderClear(r);
        render::Batch batch(r, kHeight);
        const Rect& q = c.rect;
        // Corners go bottom-left, bottom-right, top-right, top-left; the uv array must keep the
        // same order.
        Vec2 pos[4] = {{q.x, q.y}, {q.x + q.w, q.y}, {q.x + q.w, q.y + q.h}, {q.x, q.y + q.h}};
        const float a = c.turn * 3.14159265f / 180, cx = q.x + q.w / 2, cy = q.y + q.h / 2;
        // Both new coordinates are computed from the old p before it is assigned, so x is not
        // overwritten while y still needs it.
        for (Vec2& p : pos)
            p = {cx + (p.x - cx) * std::cos(a) - (p.y - cy) * std::sin(a), cy + (p.x - cx) * std::sin(a) + (p.y - cy) * std::cos(a)};
        // v = 0 is the top of the picture, so the bottom corners normally take vb = 1. With flipX,
        // u0 = 1 and u1 = 0, which mirrors left and right.
        float u0 = c.flipX ? 1.f : 0.f, u1 = 1 - u0, vt = c.flipY ? 1.f : 0.f, vb = 1 - vt;
        Vec2 uv[4] = {{u0, vb}, {u1, vb}, {u1, vt}, {u0, vt}};
        batch.quad(c.texture, pos, uv, c.color);
        batch.flush();
        std::vector<Uint32> px(std::size_t(kWidth * kHeight));
        SDL_RenderReadPixels(r, nullptr, SDL_PIXELFORMAT_ARGB8888, px.data(), kWidth * 4);
        return px;
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        render::detail::setFastPaths(false);
        const auto geometry = frame(c);
        // The fast run comes second so that the switch stays on for the recording below, which
        // checks the kind of command chosen.
        render::detail::setFastPaths(true);
        const auto fast = frame(c);
        int differ = 0;
        for (std::size_t i = 0; i < fast.size(); ++i) differ += fast[i] != geometry[i];
        EXPECT_EQ(differ, 0) << "pixels differ from the geometry path's";
        // Two blank frames would also be equal, so a frame of one single colour is rejected.
        EXPECT_NE(fast, std::vector<Uint32>(fast.size(), fast[0])) << "the quad drew nothing";

        render::FrameRecord rec;
        {
            // This batch records commands into rec instead of drawing. There is no flush() here:
            // the block ends the batch's life before rec.commands is read.
            render::Batch batch(rec, kHeight);
            if (!c.turn) {
                batch.rect(c.texture, c.rect, c.color, c.flipX, c.flipY);
            } else {  // rect() is upright only: a turned quad by its corners
                // Here turn only selects the branch; the corners are a slight lean, not a 30
                // degree rotation. For {20, 20, 16, 12} they are (20, 20), (36, 21), (35, 32) and
                // (19, 31), with no edge upright or level.
                Vec2 pos[4] = {{c.rect.x, c.rect.y}, {c.rect.x + c.rect.w, c.rect.y + 1}, {c.rect.x + c.rect.w - 1, c.rect.y + c.rect.h},
                               {c.rect.x - 1, c.rect.y + c.rect.h - 1}};
                Vec2 uv[4] = {{0, 1}, {1, 1}, {1, 0}, {0, 0}};
                batch.quad(c.texture, pos, uv, c.color);
            }
        }
        // Must stop the test on failure, as back() on an empty vector is undefined.
        ASSERT_FALSE(rec.commands.empty());
        EXPECT_EQ(int(rec.commands.back().kind), int(c.becomes));
    }
    render::detail::destroyTexture(opaque);
    render::detail::destroyTexture(seeThrough);
}

// A whole frame with bars and an opaque picture over the play area: the bars filled alone
// and no background under the picture give the plain path's pixels.
TEST_F(FrameSkip, BarsAndACoveringPictureGiveThePlainPathsPixels) {
    // Set ahead of render::init(), and the same size as the 40 x 60 "Back" picture, so that the
    // picture can cover the play area exactly.
    engine::settings::set("playArea", nlohmann::json::array({40, 60}));
    engine::EngineOptions o;
    o.headless = true;
    o.width = kWidth;
    o.height = kHeight;
    ASSERT_TRUE(render::init(o));
    // Green appears in no bar or "Back" pixel, so background left out where the picture does not
    // reach changes the comparison.
    camera({0, 1, 0, 1});
    auto* bg = spriteAt("Back", solid(40, 60, {0.2f, 0.3f, 0.9f, 1}), {0, 0, 1});
    spriteAt("Front", pattern(10, 6), {0, 0, 0});
    auto whole = [] {
        std::vector<Uint32> px(std::size_t(kWidth * kHeight));
        SDL_RenderReadPixels(render::sdlRenderer(), nullptr, SDL_PIXELFORMAT_ARGB8888, px.data(), kWidth * 4);
        return px;
    };
    struct Case {
        const char* name;
        std::function<void()> set;
    } cases[] = {
        {"covering picture", [] {}},
        {"picture moved off a corner", [&] { bg->transform()->localPosition.x = 0.5f; }},
        {"no picture", [&] { bg->setEnabled(false); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Cases build on one another: the first needs the picture still in place, and the third
        // disables it after the second has moved it.
        c.set();
        render::detail::setFastPaths(false);
        render::renderFrame();
        const auto plain = whole();
        render::detail::setFastPaths(true);
        render::renderFrame();
        // Nothing in the scene changed since the plain frame. Had this one been skipped, the
        // comparison below would read the same pixels twice and prove nothing.
        EXPECT_TRUE(render::lastFrameDrawn());
        EXPECT_EQ(whole(), plain);
    }
    // Settings are global, so the play area is cleared to keep bars out of later tests.
    engine::settings::set("playArea", nullptr);
}

}  // namespace
}  // namespace rendertest
