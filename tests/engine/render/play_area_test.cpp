// The play area keeps the content's shape in any target: bars on the short side, and world,
// UI, input and screenshots all agree on where things are.

#include <ostream>

#include "engine/render/media_libraries.h"
#include "engine/render/batch.h"
#include "engine/ui/event_system.h"
#include "support/render_fixture.h"

namespace engine::render {
void PrintTo(const PlayArea& a, std::ostream* os) { *os << "{x " << a.x << ", y " << a.y << ", " << a.w << " x " << a.h << "}"; }
}  // namespace engine::render

namespace {

using engine::GameObject;
using engine::Vec2;
using engine::Vec3;
using engine::render::fitPlayArea;
using engine::render::PlayArea;
using rendertest::near;

TEST(FitPlayArea, TheShapeFitsCentredWithBarsOnTheShortSide) {
    struct Case {
        int w, h, shapeW, shapeH;
        PlayArea want;
    } cases[] = {
        {1280, 800, 1280, 800, {0, 0, 1280, 800}},       // the reference itself
        {600, 800, 1280, 800, {0, 213, 600, 375}},       // tall: bars above and below, odd spare below
        {2560, 1080, 1280, 800, {416, 0, 1728, 1080}},   // wide: bars left and right
        {1281, 800, 1280, 800, {1, 0, 1280, 800}},       // one spare pixel goes left
        {1920, 1200, 1280, 800, {0, 0, 1920, 1200}},     // the same shape, larger
        {1366, 768, 1280, 800, {69, 0, 1229, 768}},      // 1228.8 rounds to 1229
        {1, 1, 1280, 800, {0, 0, 1, 1}},                 // never below one pixel
        {600, 800, 0, 0, {0, 0, 600, 800}},              // no shape: the whole target
        {0, 800, 1280, 800, {}},                         // no target
    };
    for (const Case& c : cases)
        EXPECT_EQ(fitPlayArea(c.w, c.h, c.shapeW, c.shapeH), c.want) << c.w << " x " << c.h << " for " << c.shapeW << " x " << c.shapeH;
}

struct WindowCase {
    const char* name;
    int startW, startH;  // the target opens at this size...
    int w, h;            // ...and is resized to this one before the checks (when different)
    PlayArea area;
};

std::ostream& operator<<(std::ostream& os, const WindowCase& c) { return os << c.name; }

const WindowCase kWindows[] = {
    {"Tall600x800", 600, 800, 600, 800, {0, 213, 600, 375}},
    {"Reference1280x800", 1280, 800, 1280, 800, {0, 0, 1280, 800}},
    {"Wide2560x1080", 2560, 1080, 2560, 1080, {416, 0, 1728, 1080}},
    {"ResizedFrom1280x800To600x800", 1280, 800, 600, 800, {0, 213, 600, 375}},
    {"ResizedFrom600x800To2560x1080", 600, 800, 2560, 1080, {416, 0, 1728, 1080}},
};

class PlayAreaWindows : public rendertest::RenderFixture, public ::testing::WithParamInterface<WindowCase> {
protected:
    void SetUp() override {
        RenderFixture::SetUp();
        engine::settings::set("playArea", nlohmann::json::array({1280, 800}));
        const WindowCase& c = GetParam();
        engine::EngineOptions o;
        o.headless = true;
        o.width = c.startW;
        o.height = c.startH;
        ASSERT_TRUE(engine::render::init(o));
        engine::scenes::createScene("T");
    }
    void TearDown() override {
        engine::settings::set("playArea", nullptr);
        RenderFixture::TearDown();
    }
    // Output pixel from the bottom-left of a window point (headless: one pixel per point).
    static Vec2 outputOf(Vec2 window) { return {window.x, float(engine::render::outputHeight()) - window.y}; }
    static engine::render::Pixel bar() {
        SDL_Color b = engine::render::toSdl(engine::render::barColor);
        return {b.r, b.g, b.b, 255};
    }
};

// A world sprite near the bottom-left corner (off-screen at 600 x 800 if the play area
// followed the window) and a UI box near the top-right corner of a 1280 x 800 canvas.
TEST_P(PlayAreaWindows, WorldAndUiPointsMeetOnTheSameWindowPixelBothWays) {
    const WindowCase& c = GetParam();
    auto* cam = camera({0, 0, 1, 1});
    cam->orthographicSize = 4;  // 8 units high, so 12.8 wide in the play area
    const Vec3 worldAt{-5.2f, -2.5f, 0};
    spriteAt("Red", solid(20, 20, {1, 0, 0, 1}), worldAt);
    GameObject* cv = canvas();
    auto* scaler = cv->addComponent<engine::ui::CanvasScaler>();
    scaler->referenceResolution = {1280, 800};
    box(cv, 1100, 650, 100, 100, {0, 1, 0, 1}, "Green");
    engine::render::renderFrame();
    if (c.w != c.startW || c.h != c.startH) {
        ASSERT_TRUE(engine::render::resize(c.w, c.h));
        engine::render::renderFrame();
    }
    ASSERT_EQ(engine::render::outputWidth(), c.w);
    ASSERT_EQ(engine::render::outputHeight(), c.h);
    ASSERT_EQ(engine::render::playArea(), c.area);
    EXPECT_EQ(engine::render::screenWidth(), c.area.w);
    EXPECT_EQ(engine::render::screenHeight(), c.area.h);
    EXPECT_FLOAT_EQ(cv->getComponent<engine::ui::Canvas>()->scaleFactor(), float(c.area.w) / 1280.f);

    // World: the sprite's screen point, as a window point, is a red pixel of the target, and a
    // press there comes back as the same world point.
    const Vec3 s = cam->worldToScreenPoint(worldAt);
    EXPECT_TRUE(s.x > 0 && s.x < float(c.area.w) && s.y > 0 && s.y < float(c.area.h)) << "the sprite is on the play area";
    const Vec2 win = engine::render::screenToWindow({s.x, s.y});
    const Vec2 out = outputOf(win);
    EXPECT_TRUE(near(engine::render::readOutputPixel(int(out.x), int(out.y)), rendertest::kRed));
    SDL_Event press{};
    press.type = SDL_MOUSEBUTTONDOWN;
    press.button.button = SDL_BUTTON_LEFT;
    press.button.x = int(std::lround(win.x));
    press.button.y = int(std::lround(win.y));
    engine::input::handleEvent(press);
    const Vec3 back = cam->screenToWorldPoint({engine::input::mousePosition().x, engine::input::mousePosition().y, 10});
    EXPECT_NEAR(back.x, worldAt.x, 0.05f);
    EXPECT_NEAR(back.y, worldAt.y, 0.05f);
    // A touch there (0..1 across the window) lands on the same screen point.
    SDL_Event finger{};
    finger.type = SDL_FINGERDOWN;
    finger.tfinger.fingerId = 3;
    finger.tfinger.x = win.x / float(c.w);
    finger.tfinger.y = win.y / float(c.h);
    engine::input::handleEvent(finger);
    ASSERT_EQ(engine::input::touchCount(), 1);
    EXPECT_NEAR(engine::input::getTouch(0).position.x, s.x, 0.5f);
    EXPECT_NEAR(engine::input::getTouch(0).position.y, s.y, 0.5f);

    // UI: the box's centre in canvas units, scaled to the screen, is green in the target, and a
    // press there hits the box.
    const float k = float(c.area.w) / 1280.f;
    const Vec2 uiWin = engine::render::screenToWindow({1150 * k, 700 * k});
    const Vec2 uiOut = outputOf(uiWin);
    EXPECT_TRUE(near(engine::render::readOutputPixel(int(uiOut.x), int(uiOut.y)), rendertest::kGreen));
    const Vec2 uiScreen = engine::render::windowToScreen(uiWin);
    auto hits = engine::ui::raycastAll(uiScreen);
    ASSERT_EQ(hits.size(), 1u);
    EXPECT_EQ(hits[0].graphic->gameObject()->name(), "Green");

    // Bars: just outside the play area on the short side; none when the shape matches.
    const PlayArea a = c.area;
    struct Probe {
        int x, y;
        bool inBar;
    } probes[] = {
        {a.x + a.w / 2, a.y + 1, false},
        {a.x + a.w / 2, a.y - 1, a.y > 0},
        {a.x + a.w / 2, a.y + a.h, a.y + a.h < c.h},
        {a.x - 1, a.y + 1, a.x > 0},
        {a.x + a.w, a.y + 1, a.x + a.w < c.w},
    };
    for (const Probe& p : probes) {
        if (p.x < 0 || p.y < 0 || p.x >= c.w || p.y >= c.h) continue;
        const engine::render::Pixel got = engine::render::readOutputPixel(p.x, p.y);
        const engine::render::Pixel want = p.inBar ? bar() : rendertest::kBlue;
        EXPECT_TRUE(near(got, want)) << p.x << "," << p.y << (p.inBar ? " is a bar" : " shows the camera's background");
    }
    // A point on a bar is off the play area, so nothing there can be hit.
    if (a.y > 0) {
        const Vec2 onBar = engine::render::windowToScreen({float(a.x + 2), float(c.h - 1)});
        EXPECT_LT(onBar.y, 0.f);
    }

    // The screenshot is the whole target, bars included.
    const auto file = tempDir() / "shot.png";
    ASSERT_TRUE(engine::render::screenshot(file));
    SDL_Surface* shot = ::engine::media::images()->Load(file.string().c_str());
    ASSERT_NE(shot, nullptr) << SDL_GetError();
    SDL_Surface* argb = SDL_ConvertSurfaceFormat(shot, SDL_PIXELFORMAT_ARGB8888, 0);
    SDL_FreeSurface(shot);
    ASSERT_NE(argb, nullptr);
    EXPECT_EQ(argb->w, c.w);
    EXPECT_EQ(argb->h, c.h);
    auto at = [&](int x, int yFromBottom) {
        Uint32 v = static_cast<const Uint32*>(argb->pixels)[(c.h - 1 - yFromBottom) * (argb->pitch / 4) + x];
        return engine::render::Pixel{Uint8(v >> 16), Uint8(v >> 8), Uint8(v), 255};
    };
    EXPECT_TRUE(near(at(int(out.x), int(out.y)), rendertest::kRed));
    if (a.y > 0) {
        EXPECT_TRUE(near(at(c.w / 2, 0), bar()));
    }
    if (a.x > 0) {
        EXPECT_TRUE(near(at(c.w - 1, c.h / 2), bar()));
    }
    SDL_FreeSurface(argb);
    std::filesystem::remove_all(file.parent_path());
}

INSTANTIATE_TEST_SUITE_P(Sizes, PlayAreaWindows, ::testing::ValuesIn(kWindows),
                         [](const ::testing::TestParamInfo<WindowCase>& i) { return std::string(i.param.name); });

using PlayAreaSetting = rendertest::RenderFixture;

TEST_F(PlayAreaSetting, ABadOneIsSaidAndTheWholeTargetPlays) {
    for (const nlohmann::json& bad : {nlohmann::json("16:10"), nlohmann::json::array({1280}), nlohmann::json::array({0, 800}),
                                      nlohmann::json::array({1280.5, 800})}) {
        engine::settings::set("playArea", bad);
        engine::log::clear();
        engine::EngineOptions o;
        o.headless = true;
        o.width = 600;
        o.height = 800;
        ASSERT_TRUE(engine::render::init(o));
        EXPECT_EQ(engine::render::playArea(), (PlayArea{0, 0, 600, 800})) << bad.dump();
        EXPECT_TRUE(engine::log::contains("settings.json: \"playArea\" must be", engine::LogLevel::Error)) << bad.dump();
    }
    engine::settings::set("playArea", nullptr);
}

}  // namespace
