/*
 * Opens a small headless renderer for each test, builds sprites, a camera and canvas boxes in
 * code, and checks the drawn result pixel by pixel. Screen positions in px, showsPattern and
 * coversExactly count y up from the bottom row. Sprites made here are handed to the engine's
 * resources, so the returned pointers are good only until those are cleared. SetUp and TearDown
 * both clear the world, resources, input and two settings, so one test's scene doesn't reach the
 * next.
 */
#pragma once
// A small headless screen (80 x 60) and helpers that build test scenes from components.
// With the helper camera one world unit is 10 screen pixels and the world origin is the
// screen centre (40, 30).
#include <gtest/gtest.h>

#include <SDL.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>
#include <nlohmann/json.hpp>

#include "engine/asset.h"
#include "engine/engine.h"
#include "engine/gameobject.h"
#include "engine/input/input.h"
#include "engine/log.h"
#include "engine/render/camera.h"
#include "engine/render/renderer.h"
#include "engine/render/sprite.h"
#include "engine/render/sprite_renderer.h"
#include "engine/scene.h"
#include "engine/settings.h"
#include "engine/time.h"
#include "engine/ui/canvas.h"
#include "engine/ui/image.h"
#include "engine/world.h"
#include "support/fresh_state.h"

namespace rendertest {

using engine::Color;
using engine::GameObject;
using engine::Vec2;
using engine::Vec3;
using engine::render::Pixel;

// coversExactly takes its buffer size and row length from these, so SetUp has to open the screen
// at just this size.
constexpr int kWidth = 80;
constexpr int kHeight = 60;

inline const Pixel kRed{255, 0, 0, 255}, kGreen{0, 255, 0, 255}, kBlue{0, 0, 255, 255};
inline const Pixel kBlack{0, 0, 0, 255}, kWhite{255, 255, 255, 255};

// Channels equal within `tol` (blending rounds differently from one path to another).
inline bool close(const Pixel& got, const Pixel& want, int tol = 2) {
    auto d = [](int a, int b) { return std::abs(a - b); };
    return d(got.r, want.r) <= tol && d(got.g, want.g) <= tol && d(got.b, want.b) <= tol && d(got.a, want.a) <= tol;
}

// Same test as close, but a failure prints both pixels. The int casts matter: an 8-bit channel
// would be streamed as a character.
inline ::testing::AssertionResult near(const Pixel& got, const Pixel& want, int tol = 2) {
    if (close(got, want, tol)) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "pixel (" << int(got.r) << "," << int(got.g) << "," << int(got.b) << "," << int(got.a)
                                         << ") want (" << int(want.r) << "," << int(want.g) << "," << int(want.b) << ","
                                         << int(want.a) << ")";
}

class RenderFixture : public ::testing::Test {
protected:
    void SetUp() override {
        ww::test::QuietEmptyWorld();
        engine::resources::clear();
        engine::settings::set("sortingLayers", nullptr);
        engine::settings::set("font", nullptr);
        engine::Time::reset();
        engine::input::reset();
        engine::EngineOptions o;
        o.headless = true;
        o.width = kWidth;
        o.height = kHeight;
        // A failure here leaves SetUp at once, with no scene made; gtest then skips the test body
        // but still runs TearDown.
        ASSERT_TRUE(engine::render::init(o));
        engine::scenes::createScene("T");
    }
    void TearDown() override {
        // The world goes before resources, since its sprite renderers refer to sprites that
        // resources holds.
        engine::world::reset();
        engine::resources::clear();
        engine::input::reset();
        engine::render::shutdown();
        engine::settings::set("sortingLayers", nullptr);
        engine::settings::set("font", nullptr);
    }

    // Orthographic size 3: 60 pixels show 6 units.
    engine::Camera* camera(Color background = {0, 0, 0, 1}) {
        auto* go = GameObject::create("Camera");
        go->transform()->localPosition = {0, 0, -10};
        auto* c = go->addComponent<engine::Camera>();
        c->orthographicSize = 3;
        c->backgroundColor = background;
        return c;
    }

    // A w x h picture of one colour at 10 pixels per unit (one unit per 10 pixels).
    engine::Sprite* solid(int w, int h, Color c = Color::white()) {
        SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_ARGB8888);
        // Float channels are cut, not rounded, to bytes: 0.5 becomes 127, which the tolerance of
        // close absorbs when 128 is expected.
        SDL_FillRect(s, nullptr, SDL_MapRGBA(s->format, Uint8(c.r * 255), Uint8(c.g * 255), Uint8(c.b * 255), Uint8(c.a * 255)));
        auto sp = engine::Sprite::fromSurface(s);
        sp->pixelsPerUnit = 10;
        return static_cast<engine::Sprite*>(engine::resources::add(std::move(sp)));
    }

    // A picture whose every pixel differs from its neighbours (x, y from its top-left).
    static Pixel patternPixel(int x, int y) { return {Uint8(x * 12), Uint8(y * 20), Uint8(40 + x * 3 + y * 5), 255}; }
    engine::Sprite* pattern(int w, int h) {
        SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_ARGB8888);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                // Channels are cut to a byte, so red starts over at x = 22 (264 becomes 8) and
                // green at y = 13 (260 becomes 4). Pixel (2, 1) is 24, 20, 51.
                Pixel p = patternPixel(x, y);
                // Pitch is the row length in bytes and may include padding, so the index steps by
                // pitch / 4 rather than w.
                static_cast<Uint32*>(s->pixels)[y * (s->pitch / 4) + x] = SDL_MapRGBA(s->format, p.r, p.g, p.b, p.a);
            }
        auto sp = engine::Sprite::fromSurface(s);
        sp->pixelsPerUnit = 10;
        return static_cast<engine::Sprite*>(engine::resources::add(std::move(sp)));
    }
    // True when the screen at [x0, x0 + w) x [y0, y0 + h) shows the pattern unscaled.
    ::testing::AssertionResult showsPattern(int x0, int y0, int w, int h) {
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                // The pattern counts y down from its top and the screen counts up, so rows are
                // flipped: with y0 = 10 and h = 6, picture row 0 is read at 15 and row 5 at 10.
                Pixel got = px(x0 + x, y0 + h - 1 - y), want = patternPixel(x, y);
                if (!(got == want))
                    return ::testing::AssertionFailure() << "picture pixel " << x << "," << y << ": " << near(got, want).message();
            }
        return ::testing::AssertionSuccess();
    }

    engine::SpriteRenderer* spriteAt(const std::string& name, engine::Sprite* sprite, Vec3 position) {
        auto* go = GameObject::create(name);
        go->transform()->localPosition = position;
        auto* r = go->addComponent<engine::SpriteRenderer>();
        r->sprite = sprite;
        return r;
    }

    GameObject* canvas(int sortingOrder = 0) {
        auto* go = GameObject::create("Canvas");
        go->addComponent<engine::RectTransform>();
        go->addComponent<engine::ui::Canvas>()->sortingOrder = sortingOrder;
        return go;
    }

    // A coloured rectangle with its bottom-left corner at (x, y) of its parent, pivot centred.
    engine::ui::Image* box(GameObject* parent, float x, float y, float w, float h, Color c, const std::string& name = "Box") {
        auto* go = GameObject::create(name, parent);
        auto* rt = go->addComponent<engine::RectTransform>();
        rt->anchorMin = rt->anchorMax = {0, 0};
        rt->pivot = {0.5f, 0.5f};
        rt->sizeDelta = {w, h};
        // With the anchors in the parent's corner and the pivot in the middle, this is the box's
        // centre: x = 10 and w = 20 give 20, so it spans 10 to 30.
        rt->anchoredPosition = {x + w * 0.5f, y + h * 0.5f};
        auto* im = go->addComponent<engine::ui::Image>();
        im->color = c;
        return im;
    }

    Pixel px(int x, int y) { return engine::render::readPixel(x, y); }

    // True when the pixels of [x0, x1) x [y0, y1) are `want` and no other pixel is.
    ::testing::AssertionResult coversExactly(int x0, int y0, int x1, int y1, const Pixel& want) {
        std::vector<Uint32> all(std::size_t(kWidth * kHeight));
        if (SDL_RenderReadPixels(engine::render::sdlRenderer(), nullptr, SDL_PIXELFORMAT_ARGB8888, all.data(), kWidth * 4) != 0)
            return ::testing::AssertionFailure() << "cannot read the frame";
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x) {
                // SDL returns the top row first, while y here counts up: y = 0 reads row 59.
                Uint32 v = all[std::size_t((kHeight - 1 - y) * kWidth + x)];
                Pixel p{Uint8(v >> 16), Uint8(v >> 8), Uint8(v), Uint8(v >> 24)};
                bool inside = x >= x0 && x < x1 && y >= y0 && y < y1;
                // One comparison catches both cases: a pixel inside that isn't want, and one
                // outside that is. The background must therefore differ from want by more than the
                // tolerance of close.
                if (inside != close(p, want))
                    return ::testing::AssertionFailure() << "pixel " << x << "," << y << (inside ? " not drawn" : " drawn outside");
            }
        return ::testing::AssertionSuccess();
    }

    std::filesystem::path tempDir() {
        auto d = std::filesystem::temp_directory_path() /
                 ("wispwood-render-" + std::to_string(::getpid()) + "-" + ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // Emptied on every call, so a second call in the same test deletes what the first one's
        // folder held. The process id keeps test processes running side by side apart.
        std::filesystem::remove_all(d);
        std::filesystem::create_directories(d);
        return d;
    }
};

}  // namespace rendertest
