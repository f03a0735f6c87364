// Text: it rasterises with the font, sits where its alignment says, takes its colour and
// group alpha, wraps, and reuses rendered text between frames.
#include <vector>
#include <nlohmann/json.hpp>

#include <filesystem>
#include <unistd.h>

#include "engine/asset.h"
#include "engine/content.h"
#include "engine/ui/canvas.h"
#include "engine/ui/font.h"
#include "engine/ui/text.h"
#include "support/render_fixture.h"

namespace rendertest {
namespace {

using engine::ui::Text;
using engine::ui::TextAnchor;

// Filled by `UiText::ink()`. The box starts inside out, so the first lit pixel sets all four
// sides, and both ends are inclusive. With `count` 0 it stays inside out, so its sides mean
// nothing until some ink has been found.
struct Ink {
    int count = 0;
    int x0 = 1 << 20, y0 = 1 << 20, x1 = -1, y1 = -1;  // box of the lit pixels
    bool otherHue = false;                             // a lit pixel not of the expected hue
};

class UiText : public RenderFixture {
protected:
    // A text in a rectangle [x, x + w) x [y, y + h) of a fresh canvas.
    Text* label(const std::string& s, float x, float y, float w, float h, int size = 16) {
        auto* go = GameObject::create("Label", canvas());
        auto* rt = go->addComponent<engine::RectTransform>();
        // Zero anchors and pivot make `anchoredPosition` the rectangle's lower left corner
        // measured from the canvas's own, so `x` and `y` can be used as they come.
        rt->anchorMin = rt->anchorMax = {0, 0};
        rt->pivot = {0, 0};
        rt->anchoredPosition = {x, y};
        rt->sizeDelta = {w, h};
        auto* t = go->addComponent<Text>();
        t->text = s;
        t->fontSize = size;
        return t;
    }
    // Lit pixels after a frame on black; `hue` says which channels may be lit.
    Ink ink(bool r = true, bool g = true, bool b = true) {
        engine::render::renderFrame();
        Ink k;
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x) {
                Pixel p = px(x, y);
                // Faint edge pixels are left out of both the box and the hue check: channels 30,
                // 20 and 9 add up to 59 and are skipped, while a pure red of 60 counts.
                if (p.r + p.g + p.b < 60) continue;
                ++k.count;
                k.x0 = std::min(k.x0, x), k.x1 = std::max(k.x1, x);
                k.y0 = std::min(k.y0, y), k.y1 = std::max(k.y1, y);
                // A channel that should be dark may still reach 10 before the pixel counts as
                // another hue.
                if ((!r && p.r > 10) || (!g && p.g > 10) || (!b && p.b > 10)) k.otherHue = true;
            }
        return k;
    }
};

TEST_F(UiText, RendersGlyphsInItsColour) {
    auto* t = label("Wisp", 0, 0, 80, 60);
    t->color = {1, 0, 0, 1};
    Ink k = ink(true, false, false);
    EXPECT_GT(k.count, 30);
    EXPECT_FALSE(k.otherHue);
}

TEST_F(UiText, AlignmentPlacesTheTextInItsRectangle) {
    struct Case {
        TextAnchor a;
        bool left, right, low, high;  // which side the ink must stay on
    } cases[] = {
        {TextAnchor::UpperLeft, true, false, false, true},
        {TextAnchor::LowerRight, false, true, true, false},
        {TextAnchor::MiddleCenter, false, false, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(int(c.a));
        // The world is emptied for each case; otherwise the labels of earlier cases would still be
        // drawn and widen the box.
        engine::world::reset();
        engine::scenes::createScene("T");
        label("ab", 0, 0, 80, 60, 12)->alignment = c.a;
        Ink k = ink();
        // Without this an empty picture would pass most side checks, since its `x1` of -1 is below
        // 30 and its `x0` of 1 << 20 is above 50.
        ASSERT_GT(k.count, 0);
        if (c.left) {
            EXPECT_LT(k.x1, 30);
        }
        if (c.right) {
            EXPECT_GT(k.x0, 50);
        }
        if (c.low) {
            EXPECT_LT(k.y1, 25);
        }
        if (c.high) {
            EXPECT_GT(k.y0, 35);
        }
        // No side flag on an axis means centred there: the middle of the ink must lie near 40 of
        // 80 across and 30 of 60 up. The ink of "ab" has no descenders, so it need not be exactly
        // central in its line.
        if (!c.left && !c.right) {
            EXPECT_NEAR((k.x0 + k.x1) / 2.0, 40, 4);
        }
        if (!c.low && !c.high) {
            EXPECT_NEAR((k.y0 + k.y1) / 2.0, 30, 5);
        }
    }
}

TEST_F(UiText, GroupAlphaAndColourAlphaFadeIt) {
    auto* t = label("Wisp", 0, 0, 80, 60);
    // The group sits on the label's parent, the canvas object, so this also shows that alpha is
    // inherited.
    auto* group = t->gameObject()->parent()->addComponent<engine::ui::CanvasGroup>();
    group->alpha = 0;
    EXPECT_EQ(ink().count, 0);
    // Back to 1, so that the second empty picture can only come from the colour's alpha.
    group->alpha = 1;
    t->color.a = 0;
    EXPECT_EQ(ink().count, 0);
}

TEST_F(UiText, WrapBreaksLinesAtTheRectangleWidth) {
    auto* t = label("one two three four", 10, 0, 40, 60, 12);
    Ink single = ink();
    t->wrap = true;
    Ink wrapped = ink();
    EXPECT_GT(single.x1 - single.x0, 40);  // wider than its rectangle without wrap
    // The ends are inclusive, so ink filling all 40 pixels gives 39 here.
    EXPECT_LE(wrapped.x1 - wrapped.x0, 40);
    EXPECT_GT(wrapped.y1 - wrapped.y0, 2 * (single.y1 - single.y0));
}

TEST_F(UiText, RenderedTextIsReusedAcrossFramesAndColours) {
    auto* t = label("Reuse", 0, 0, 80, 60);
    engine::render::renderFrame();
    // Counted after the first frame, so entries already in the cache do not matter; only growth
    // from here on is tested.
    std::size_t n = engine::ui::detail::textCacheSize();
    t->color = {0, 1, 0, 1};
    engine::render::renderFrame();
    engine::render::renderFrame();
    EXPECT_EQ(engine::ui::detail::textCacheSize(), n);
    t->text = "Other";
    engine::render::renderFrame();
    // A new string adds one entry, and the one for "Reuse" is still held after this frame.
    EXPECT_EQ(engine::ui::detail::textCacheSize(), n + 1);
}

TEST_F(UiText, MissingFontIsLoggedAndDrawsNothing) {
    engine::settings::set("font", "/nowhere/font.ttf");
    label("Wisp", 0, 0, 80, 60);
    EXPECT_EQ(ink().count, 0);
    EXPECT_TRUE(engine::log::contains("/nowhere/font.ttf", engine::LogLevel::Error));
}

// A font file of the resources folder, named in content like a picture, is the one drawn.
TEST_F(UiText, AFontAssetByReferenceDrawsInThatFont) {
    namespace fs = std::filesystem;
    const fs::path bold = "/usr/share/fonts/truetype/andika/Andika-Bold.ttf";
    // Skips before any folder is created or switched, so there is nothing to put back.
    if (!fs::exists(bold)) GTEST_SKIP() << "no " << bold;
    const fs::path oldFolder = engine::resources::folder();
    // The process id keeps test programs running at the same time out of each other's folder.
    const fs::path dir = fs::temp_directory_path() / ("wispwood-font-" + std::to_string(::getpid()));
    fs::create_directories(dir / "fonts");
    fs::copy_file(bold, dir / "fonts" / "Bold.ttf", fs::copy_options::overwrite_existing);
    engine::resources::setFolder(dir);

    Text* regular = label("Wisp", 0, 0, 80, 60);
    // Measured in the default font first, as the baseline for both later comparisons.
    const int regularInk = ink().count;
    engine::content::readFields(*regular, nlohmann::json{{"font", "fonts/Bold"}}, "test.json", "/fields");
    ASSERT_TRUE(regular->font);
    EXPECT_EQ(regular->fontFile(), (dir / "fonts" / "Bold.ttf").string());
    const int boldInk = ink().count;
    // Integer arithmetic: a regular count of 200 asks for at least 221 bold pixels.
    EXPECT_GT(boldInk, regularInk * 11 / 10) << "bold strokes light more pixels";
    regular->font.reset();
    EXPECT_EQ(ink().count, regularInk) << "no font of its own: the default again";

    engine::resources::clear();
    // The resources folder outlives this test, so it is pointed back before the temporary one is
    // deleted.
    engine::resources::setFolder(oldFolder);
    fs::remove_all(dir);
}

}  // namespace
}  // namespace rendertest
