// Scratch-off surfaces on the real loop: the mask and its counts, the brush disc and its
// clipping at the mask's edges, the percentage win, reverse painting, a rotated surface,
// the error lines of unreadable and odd pictures (also from content), touches outside,
// the reactions, the cut picture on screen; MakeTexture's hole masks and its worker.
#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/asset.h"
#include "engine/input/input.h"
#include "engine/log.h"
#include "engine/physics/collider2d.h"
#include "engine/render/camera.h"
#include "engine/render/particles.h"
#include "engine/render/renderer.h"
#include "engine/render/sprite_renderer.h"
#include "engine/scene.h"
#include "engine/time.h"
#include "engine/ui/event_system.h"
#include "engine/ui/physics_raycaster.h"
#include "shell/messages.h"
#include "story/make_texture.h"
#include "story/touch_scratch.h"
#include "story/win_script.h"
#include "support/loop_fixture.h"

using namespace engine;
using engine::ui::PointerEventData;

namespace {

// Stands in for an act: records the reports of its win condition.
class ScratchAct : public Component, public IMessagesReceiver {
    WW_TYPE(ScratchAct)
public:
    bool wantsUpdate() const override { return false; }
    void ReceiveMessage(const Message& m) override { got.push_back(m.Type()); }
    std::vector<std::string> got;
};

}  // namespace

WW_REGISTER(ScratchAct, "Tests.Scratch.Act", Component)

namespace {

const Color kFull{0, 0, 0, 1}, kClear{0, 0, 0, 0}, kFullTransparent{1, 1, 1, 0};

class ScratchTest : public LoopFixture {
protected:
    std::string contentName() const override { return "scratch"; }

    void SetUp() override {
        LoopFixture::SetUp();
        scenes::createScene("Story");
        openScreen();  // 1280 x 800, 80 pixels a unit, the origin at (640, 400)
        auto* camGo = GameObject::create("Camera");
        camGo->transform()->localPosition = {0, 0, -10};
        cam = camGo->addComponent<Camera>();
        cam->backgroundColor = {0, 0, 0, 1};
        act = GameObject::create("Act")->addComponent<ScratchAct>();
    }

    // A w x h picture (opaque red where `visible` says so, else empty) at `at`, centred
    // pivot, 100 pixels a unit, with a surface set up by `setup` and a win condition over
    // it; one frame later it has its mask.
    TouchScratch* surface(int w, int h, std::function<bool(int, int)> visible = {}, std::function<void(TouchScratch&)> setup = {},
                          Vec3 at = {0, 0, 0}) {
        auto t = std::make_unique<Texture>(w, h);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) t->SetPixel(x, y, !visible || visible(x, y) ? Color{1, 0, 0, 1} : Color{1, 0, 0, 0});
        t->Apply();
        auto* tex = static_cast<Texture*>(resources::add(std::move(t)));
        auto* sp = static_cast<Sprite*>(resources::add(Sprite::create(tex, tex->bounds(), {w * 0.5f, h * 0.5f}, 100)));
        auto* go = GameObject::create("Surface");
        go->setActive(false);
        go->transform()->localPosition = at;
        go->addComponent<SpriteRenderer>()->sprite = sp;
        auto* s = go->addComponent<TouchScratch>();
        if (setup) setup(*s);
        auto* wgo = GameObject::create("W");
        wgo->setActive(false);
        win = wgo->addComponent<WinScript>();
        win->triggers.push_back({s, nullptr});
        win->target = act->gameObject();
        wgo->setActive(true);
        go->setActive(true);
        frames(1);
        return s;
    }

    // The scene point over the centre of mask cell (cx, cy) of an unturned surface.
    static Vec3 cellWorld(const TouchScratch* s, float cx, float cy) {
        const Sprite* sp = s->sr->sprite.get();
        const Vec3 p = s->transform()->position(), k = s->transform()->lossyScale();
        const float unitsX = float(sp->width()) / sp->pixelsPerUnit * k.x / float(s->textPrecisionX);
        const float unitsY = float(sp->height()) / sp->pixelsPerUnit * k.y / float(s->textPrecisionY);
        return {p.x - s->scaleImg.x + (cx + 0.5f) * unitsX, p.y - s->scaleImg.y + (cy + 0.5f) * unitsY, 0};
    }
    PointerEventData at(Vec3 world) {
        PointerEventData e;
        const Vec3 sc = Camera::main()->worldToScreenPoint(world);
        e.position = {sc.x, sc.y};
        return e;
    }
    void down(TouchScratch* s, Vec3 world) {
        PointerEventData e = at(world);
        s->OnPointerDown(e);
    }
    void touchCell(TouchScratch* s, int cx, int cy) { down(s, cellWorld(s, float(cx), float(cy))); }
    static Color cell(const TouchScratch* s, int x, int y) { return s->cache[std::size_t(x + s->textPrecisionX * y)]; }
    static int count(const TouchScratch* s, const Color& c) {
        int n = 0;
        for (const Color& v : s->cache) n += v == c;
        return n;
    }
    // Every mask texel equals its cache cell.
    static ::testing::AssertionResult maskMatchesCache(const TouchScratch* s) {
        for (int y = 0; y < s->textPrecisionY; ++y)
            for (int x = 0; x < s->textPrecisionX; ++x) {
                Color want = cell(s, x, y), got = *s->tex->GetPixel(x, y);
                if (std::abs(got.a - want.a) > 0.01f || std::abs(got.r - want.r) > 0.01f)
                    return ::testing::AssertionFailure() << "texel " << x << "," << y << " differs from its cell";
            }
        return ::testing::AssertionSuccess();
    }

    Camera* cam = nullptr;
    ScratchAct* act = nullptr;
    WinScript* win = nullptr;
};

// ------------------------------------------------------------------ the mask and the brush

TEST_F(ScratchTest, WidePictureGetsAHalfSizeMaskAndAClippedDiscBrush) {
    auto* s = surface(960, 640);
    ASSERT_TRUE(s->HasMask());
    EXPECT_EQ(s->textPrecisionX, 480);
    EXPECT_EQ(s->textPrecisionY, 320);
    EXPECT_EQ(s->total, 153600);
    EXPECT_EQ(s->uncovered, 0);
    EXPECT_EQ(s->radX, 13);
    EXPECT_EQ(s->radY, 20);
    EXPECT_EQ(s->tex->width(), 480);
    EXPECT_EQ(s->tex->height(), 320);
    EXPECT_EQ(count(s, kFull), 153600);
    EXPECT_EQ(s->mat.get(), s->sr->material());
    EXPECT_EQ(s->sr->material()->GetTexture("_Mask"), s->tex.get());

    // Away from the edges: block 27 x 41 cells, disc of radius 13 cells (529 cells).
    const std::uint64_t before = s->tex->version();
    touchCell(s, 240, 160);
    EXPECT_EQ(s->uncovered, 529);
    EXPECT_EQ(count(s, kClear), 529);
    std::vector<PixelRect> written;
    ASSERT_TRUE(s->tex->changesSince(before, written));
    EXPECT_EQ(written, (std::vector<PixelRect>{{227, 140, 27, 41}})) << "only the brush block is written";
    struct Probe {
        int dx, dy;
        bool cleared;
    } probes[] = {{0, 0, true}, {13, 0, true}, {14, 0, false}, {-13, 0, true}, {0, 13, true},
                  {0, 14, false}, {0, -20, false}, {9, 9, true}, {10, 10, false}};
    for (const auto& p : probes)
        EXPECT_EQ(cell(s, 240 + p.dx, 160 + p.dy), p.cleared ? kClear : kFull) << p.dx << "," << p.dy;
    EXPECT_TRUE(maskMatchesCache(s));
    // The same place again clears nothing more.
    touchCell(s, 240, 160);
    EXPECT_EQ(s->uncovered, 529);
}

TEST_F(ScratchTest, BrushAtTheEdgesIsClippedToTheMask) {
    auto* s = surface(960, 640);
    // Bottom-left corner: block 14 x 21 cells, the disc (radius 7) centred on it.
    touchCell(s, 0, 0);
    EXPECT_EQ(s->uncovered, 148);
    EXPECT_EQ(cell(s, 7, 10), kClear);
    EXPECT_EQ(cell(s, 7, 17), kClear);
    EXPECT_EQ(cell(s, 7, 18), kFull);
    EXPECT_EQ(cell(s, 0, 0), kFull) << "the corner lies outside the shrunk disc";
    // Top-right corner: the block stops at the mask's last cell instead of running past it.
    const int before = s->uncovered;
    const std::uint64_t version = s->tex->version();
    touchCell(s, 479, 319);
    EXPECT_EQ(s->uncovered - before, 148);
    std::vector<PixelRect> written;
    ASSERT_TRUE(s->tex->changesSince(version, written));
    EXPECT_EQ(written, (std::vector<PixelRect>{{466, 299, 14, 21}}));
    EXPECT_TRUE(maskMatchesCache(s));
}

TEST_F(ScratchTest, OnlyVisibleCellsCountAndTheWinComesAtTheThresholdCell) {
    // 120 x 40 picture: 60 x 20 cells, the right 10 columns empty, so 1,000 visible cells.
    // Brush of radius 0: one cell a touch.
    auto* s = surface(120, 40, [](int x, int) { return x < 100; }, [](TouchScratch& t) { t.radius = 0; });
    EXPECT_EQ(s->total, 1000);
    EXPECT_EQ(s->threshold, 95);
    EXPECT_EQ(cell(s, 55, 5), kClear) << "empty part of the picture";
    EXPECT_EQ(cell(s, 49, 5), kFull);
    touchCell(s, 55, 5);
    EXPECT_EQ(s->uncovered, 0) << "empty cells never count";
    int done = 0;
    for (int y = 0; y < 20 && done < 949; ++y)
        for (int x = 0; x < 50 && done < 949; ++x, ++done) touchCell(s, x, y);
    EXPECT_EQ(s->uncovered, 949);
    EXPECT_FALSE(s->win);
    EXPECT_TRUE(act->got.empty());
    touchCell(s, 0, 0);  // already cleared
    EXPECT_FALSE(s->win);
    touchCell(s, 49, 19);  // the 950th
    EXPECT_EQ(s->uncovered, 950);
    EXPECT_TRUE(s->win);
    EXPECT_FALSE(s->interractable);
    EXPECT_EQ(act->got, std::vector<std::string>{"Win"});
    // Won: it stops reacting.
    touchCell(s, 48, 19);
    EXPECT_EQ(s->uncovered, 950);
    EXPECT_EQ(act->got.size(), 1u);
}

TEST_F(ScratchTest, ReverseModePaintsVisibleCellsOnly) {
    // 40 x 40 picture, left half visible: 20 x 20 cells, 200 visible.
    auto* s = surface(40, 40, [](int x, int) { return x < 20; }, [](TouchScratch& t) {
        t.reverse = true;
        t.radius = 4;
    });
    EXPECT_EQ(s->total, 200);
    EXPECT_EQ(count(s, kFullTransparent), 200);
    EXPECT_EQ(count(s, kClear), 200);
    // A disc of radius 4 across the border at column 10: cells 6..14 of row 10.
    touchCell(s, 10, 10);
    int paintedVisible = 0, paintedEmpty = 0;
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 20; ++x)
            if (cell(s, x, y) == kFull) (x < 10 ? paintedVisible : paintedEmpty)++;
    // Disc of radius 4 about column 10; its visible part is columns 6..9: 1 + 5 + 7 + 7 cells.
    const int want = 20;
    EXPECT_EQ(paintedVisible, want);
    EXPECT_EQ(paintedEmpty, 0) << "cells where the picture is empty are never painted";
    EXPECT_EQ(s->uncovered, want);
    EXPECT_EQ(cell(s, 12, 10), kClear);
    EXPECT_EQ(cell(s, 9, 10), kFull);
    EXPECT_TRUE(maskMatchesCache(s));
}

TEST_F(ScratchTest, TurnedSurfaceClearsTheCellsUnderTheFinger) {
    // 200 x 100 picture (100 x 50 cells, 50 cells a unit), its centre at the origin.
    auto* flat = surface(200, 100, {}, [](TouchScratch& t) { t.radius = 0; });
    auto* turned = surface(200, 100, {}, [](TouchScratch& t) {
        t.radius = 0;
        t.transform()->setLocalEulerAngles({0, 0, 90});
    });
    // 0.31 units above the centre: on the flat surface 15.5 cells up, on the turned one
    // 15.5 cells along its own x axis.
    down(flat, {-0.01f, 0.31f, 0});
    down(turned, {-0.01f, 0.31f, 0});
    EXPECT_EQ(cell(flat, 49, 40), kClear);
    EXPECT_EQ(cell(turned, 65, 25), kClear);
    EXPECT_EQ(cell(turned, 49, 40), kFull);
    EXPECT_EQ(turned->uncovered, 1);
    // A quarter turn maps the picture's long side upwards: a point 0.9 units up is still
    // on it, one 0.9 units to the right is beyond its short side.
    down(turned, {0.9f, 0.01f, 0});
    EXPECT_EQ(turned->uncovered, 1);
    down(turned, {-0.01f, 0.9f, 0});
    EXPECT_EQ(turned->uncovered, 2);
    EXPECT_EQ(cell(turned, 95, 25), kClear);
}

// ------------------------------------------------------------------ failures

TEST_F(ScratchTest, TouchesOutsideBrushNothingButTheWinTestRuns) {
    auto* s = surface(40, 40, {}, [](TouchScratch& t) { t.threshold = 0; });
    EXPECT_EQ(s->total, 400);
    const std::uint64_t v = s->tex->version();
    down(s, {3, 3, 0});  // far outside the 0.4-unit picture
    EXPECT_EQ(s->uncovered, 0);
    EXPECT_EQ(s->tex->version(), v);
    EXPECT_TRUE(s->win) << "0 % reaches a threshold of 0";
}

TEST_F(ScratchTest, PictureWithNothingVisibleNeverWins) {
    auto* s = surface(40, 40, [](int, int) { return false; }, [](TouchScratch& t) { t.threshold = 0; });
    EXPECT_EQ(s->total, 0);
    touchCell(s, 10, 10);
    PointerEventData e = at(cellWorld(s, 5, 5));
    s->OnDrag(e);
    EXPECT_FALSE(s->win);
    EXPECT_TRUE(act->got.empty());
}

TEST_F(ScratchTest, OddAndTooSmallPicturesAreReported) {
    struct Case {
        const char* name;
        int w, h;
        bool odd, hasMask;
        int cellsX, cellsY;
    } cases[] = {
        {"odd width", 41, 40, true, true, 20, 20},
        {"odd height", 40, 7, true, true, 20, 3},
        {"one pixel wide", 1, 40, true, false, 0, 20},
        {"even", 40, 40, false, true, 20, 20},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        log::clear();
        auto* s = surface(c.w, c.h);
        EXPECT_EQ(log::contains("Texture not multiple of 2", LogLevel::Error), c.odd);
        EXPECT_EQ(s->HasMask(), c.hasMask);
        EXPECT_EQ(s->textPrecisionX, c.cellsX);
        EXPECT_EQ(s->textPrecisionY, c.cellsY);
        // No mask: touches and drags do nothing rather than reading a mask that is not there.
        touchCell(s, 0, 0);
        PointerEventData e = at(s->transform()->position());
        s->OnDrag(e);
        s->OnPointerUp(e);
        if (c.hasMask) EXPECT_GT(s->uncovered, 0);
        else EXPECT_EQ(s->uncovered, 0);
        destroyImmediate(s->gameObject());
    }
}

TEST_F(ScratchTest, UnreadableAndOddPicturesFromContent) {
    scenes::loadSceneNow("Scratch");
    frames(1);
    auto* locked = world::findObject("Locked")->getComponent<TouchScratch>();
    auto* odd = world::findObject("Odd")->getComponent<TouchScratch>();
    auto* card = world::findObject("Card")->getComponent<TouchScratch>();
    ASSERT_TRUE(locked && odd && card);
    EXPECT_TRUE(log::contains("ERROR : Texture for TouchScratch must be Read/Write ! ", LogLevel::Error));
    EXPECT_TRUE(log::contains("Texture not multiple of 2", LogLevel::Error));
    EXPECT_FALSE(locked->HasMask());
    EXPECT_EQ(locked->sr->material()->GetTexture("_Mask"), nullptr);
    PointerEventData e = at(locked->transform()->position());
    locked->OnPointerDown(e);
    EXPECT_EQ(locked->uncovered, 0);
    EXPECT_TRUE(odd->HasMask());
    EXPECT_EQ(odd->textPrecisionX, 2);
    EXPECT_EQ(odd->textPrecisionY, 2);
    // The card: 16 x 8 pixels, its left half drawn, pivot at the bottom-left, 8 a unit.
    ASSERT_TRUE(card->HasMask());
    EXPECT_TRUE(card->reverse);
    EXPECT_EQ(card->total, 16);
    EXPECT_EQ(card->scaleImg, Vec2(0, 0));
    EXPECT_EQ(count(card, kFullTransparent), 16);
}

// ------------------------------------------------------------------ reactions and screen

TEST_F(ScratchTest, ReactionsOnPressDragAndEveryLift) {
    GameObject* begun = GameObject::create("Begun");
    GameObject* failed = GameObject::create("Failed");
    begun->setActive(false);
    failed->setActive(false);
    auto* fxGo = GameObject::create("Dust");
    fxGo->transform()->localPosition = {0, 0, 4};
    auto* fx = fxGo->addComponent<ParticleSystem>();
    fx->playOnAwake = false;
    auto* s = surface(40, 40, {}, [&](TouchScratch& t) {
        t.threshold = 100;
        t.dragBegin.push_back({});
        t.dragBegin.back().item = begun;
        t.dragBegin.back().trigger = "Enable";
        t.dragFail.push_back({});
        t.dragFail.back().item = failed;
        t.dragFail.back().trigger = "Enable";
        t.particles.push_back({});
        t.particles.back().item = fx;
        t.particles.back().type = Interractable::TypeEvent::Draging;
    });
    EXPECT_FALSE(fx->isPlaying());
    PointerEventData e = at({0.05f, 0.05f, 0});
    s->OnDrag(e);
    EXPECT_TRUE(fx->isPlaying());
    EXPECT_NEAR(fx->transform()->position().x, 0.05f, 0.01f) << "dust at the finger";
    EXPECT_NEAR(fx->transform()->position().z, 4, 1e-5f) << "keeping its own depth";
    EXPECT_FALSE(begun->activeSelf()) << "a drag is no press";
    EXPECT_GT(s->uncovered, 0);
    EXPECT_FALSE(s->win);
    s->OnPointerUp(e);
    EXPECT_FALSE(fx->isPlaying());
    EXPECT_TRUE(failed->activeSelf()) << "every lift plays dragFail";
    // The press's win test wins with what is already cleared; the lift after it still
    // plays dragFail.
    failed->setActive(false);
    s->threshold = 50;
    s->OnPointerDown(e);
    EXPECT_TRUE(begun->activeSelf());
    EXPECT_TRUE(s->win);
    s->OnPointerUp(e);
    EXPECT_TRUE(failed->activeSelf()) << "also after the win";
    // Not reacting any more: a press plays nothing.
    begun->setActive(false);
    s->OnPointerDown(e);
    EXPECT_FALSE(begun->activeSelf());
}

TEST_F(ScratchTest, ClearedCellsShowTheBackgroundOnScreen) {
    // 200 x 200 picture, 2 units wide: 160 screen pixels, centred on (640, 400).
    auto* s = surface(200, 200, {}, [](TouchScratch& t) { t.radius = 10; });
    render::renderFrame();
    EXPECT_EQ(render::readPixel(640, 400), (render::Pixel{255, 0, 0, 255}));
    down(s, {0, 0, 0});
    render::renderFrame();
    EXPECT_EQ(render::readPixel(640, 400), (render::Pixel{0, 0, 0, 255})) << "cut where rubbed";
    EXPECT_EQ(render::readPixel(640 + 60, 400), (render::Pixel{255, 0, 0, 255})) << "kept elsewhere";
    EXPECT_EQ(render::readPixel(640, 400 + 60), (render::Pixel{255, 0, 0, 255}));
}

TEST_F(ScratchTest, RubbingThroughTheEventSystemClearsAlongTheStroke) {
    cam->gameObject()->addComponent<ui::Physics2DRaycaster>();
    GameObject::create("Events")->addComponent<ui::EventSystem>();
    GameObject* failed = GameObject::create("Failed");
    failed->setActive(false);
    // 200 x 100 picture, 2 x 1 units, with a collider over it for the raycaster.
    auto* s = surface(200, 100, {}, [&](TouchScratch& t) {
        t.radius = 4;
        t.gameObject()->addComponent<BoxCollider2D>()->size = {2, 1};
        t.dragFail.push_back({});
        t.dragFail.back().item = failed;
        t.dragFail.back().trigger = "Enable";
    });
    // Press at the left, rub to the right over 10 frames, lift.
    nlohmann::json list = nlohmann::json::array();
    auto add = [&](int frame, const char* kind, float x) {
        const Vec3 sc = cam->worldToScreenPoint({x, 0, 0});
        list.push_back({{"t", Time::time + (frame - 0.5) / 60.0}, {kind, true}, {"x", sc.x}, {"y", 800 - sc.y}, {"finger", 0}});
    };
    add(1, "down", -0.8f);
    for (int k = 1; k <= 10; ++k) add(1 + k, "move", -0.8f + 0.16f * float(k));
    add(13, "up", 0.8f);
    auto file = dataDir_ / "input.json";
    std::ofstream(file) << list.dump();
    ASSERT_TRUE(input::loadScript(file));
    frames(2);
    const int afterPress = s->uncovered;
    EXPECT_GT(afterPress, 0) << "the press rubs";
    EXPECT_EQ(cell(s, 10, 25), kClear);
    EXPECT_EQ(cell(s, 90, 25), kFull);
    EXPECT_EQ(s->transform()->position(), (Vec3{0, 0, 0}));
    frames(14);
    EXPECT_GT(s->uncovered, afterPress) << "the drag rubs along";
    EXPECT_EQ(cell(s, 90, 25), kClear);
    EXPECT_EQ(cell(s, 50, 45), kFull) << "only along the stroke";
    EXPECT_EQ(s->transform()->position(), (Vec3{0, 0, 0})) << "the picture never moves";
    EXPECT_EQ(s->transform()->localScale, (Vec3{1, 1, 1}));
    EXPECT_TRUE(failed->activeSelf()) << "the lift";
}

// ------------------------------------------------------------------ MakeTexture

class MakeTextureTest : public LoopFixture {
protected:
    std::string contentName() const override { return "scratch"; }
    void SetUp() override {
        LoopFixture::SetUp();
        scenes::createScene("Story");
        openScreen(400, 240);  // half the screen: 200 x 120 pixels
    }
};

TEST_F(MakeTextureTest, BuildsTheCircleAndOvalHolesOffTheMainThread) {
    auto* go = GameObject::create("Masks");
    go->setActive(false);
    auto* m = go->addComponent<MakeTexture>();
    EXPECT_EQ(m->GetSprite(true), nullptr) << "nothing before the pixels are ready";
    go->setActive(true);
    bool waited = false;
    auto wait = [&]() -> Routine {
        Routine w = m->WaitUntilLoaded();
        co_await std::move(w);
        waited = true;
    };
    routines::start(wait(), m);
    ASSERT_TRUE(untilWall([&] { return waited; }));
    EXPECT_TRUE(m->init);
    EXPECT_FALSE(m->loading);
    EXPECT_EQ(go->scene(), scenes::dontDestroyScene());
    EXPECT_EQ(m->screen, Vec2(200, 120));

    Sprite* c = m->GetSprite(true);
    Sprite* e = m->GetSprite(false);
    ASSERT_TRUE(c && e);
    EXPECT_NE(c, e);
    EXPECT_EQ(m->GetSprite(true), c) << "made once";
    EXPECT_TRUE(m->circle.empty() && m->ellipse.empty()) << "pixel arrays let go";
    EXPECT_EQ(c->width(), 200);
    EXPECT_EQ(c->height(), 120);
    EXPECT_EQ(c->pivotPixels(), Vec2(100, 60));
    auto alpha = [](Sprite* s, int x, int y) { return s->texture()->GetPixel(x, y)->a; };
    // Circle: radius min(200, 120) / 2 = 60 about (100, 60).
    EXPECT_EQ(alpha(c, 100, 60), 0);
    EXPECT_EQ(alpha(c, 159, 60), 0);
    EXPECT_EQ(alpha(c, 160, 60), 1) << "distance 60 is not inside";
    EXPECT_EQ(alpha(c, 100, 119), 0);
    EXPECT_EQ(alpha(c, 30, 60), 1);
    EXPECT_EQ(alpha(c, 0, 0), 1);
    // Oval: half-axes 100 and 60, the boundary inside.
    EXPECT_EQ(alpha(e, 100, 60), 0);
    EXPECT_EQ(alpha(e, 30, 60), 0);
    EXPECT_EQ(alpha(e, 0, 60), 0);
    EXPECT_EQ(alpha(e, 100, 0), 0);
    EXPECT_EQ(alpha(e, 0, 0), 1);
    EXPECT_EQ(alpha(e, 190, 110), 1);
    EXPECT_EQ(*e->texture()->GetPixel(0, 0), (Color{1, 1, 1, 1}));
    EXPECT_EQ(*e->texture()->GetPixel(100, 60), (Color{1, 1, 1, 0}));
}

TEST_F(MakeTextureTest, DestroyedWhileBuildingJoinsItsWorker) {
    render::shutdown();
    EngineOptions o;
    o.headless = true;
    o.width = 4000;
    o.height = 4000;  // 2000 x 2000 pixels: long enough to be cut short
    ASSERT_TRUE(render::init(o));
    for (int i = 0; i < 3; ++i) {
        auto* m = GameObject::create("Masks")->addComponent<MakeTexture>();
        frames(1);  // started
        EXPECT_TRUE(m->loading || m->init);
        destroyImmediate(m->gameObject());  // a worker left running would end the process
    }
    // Asked to stop at quit: the worker is gone and nothing half-made is published.
    auto* m = GameObject::create("Masks")->addComponent<MakeTexture>();
    frames(1);
    m->onApplicationQuit();
    EXPECT_FALSE(m->thr.joinable());
    EXPECT_FALSE(m->loading);
    if (!m->init) {
        EXPECT_EQ(m->GetSprite(true), nullptr);
    }
}

}  // namespace
