// The min-max range record and the box that widens with the rectangle it follows.
#include "engine/engine.h"
#include "services/random.h"
#include "engine/render/renderer.h"
#include "toolkit/layout/min_max_slider.h"
#include "toolkit/layout/ui_sizer.h"
#include "support/render_fixture.h"

namespace {

using Moonfern::Tools::MinMaxSlider;
using rendertest::GameObject;
using rendertest::Vec2;

// The result runs from the chosen minimum 18 to the maximum 100, not over the limits 0 and 120:
// 0.5 gives 18 + 0.5 * 82 = 59. Arguments below 0 or above 1 give the nearer end.
TEST(MinMaxSliderTest, EvaluateClampsItsArgument) {
    MinMaxSlider s(0, 120, 18, 100);
    struct Case {
        float t, want;
    } cases[] = {{0.5f, 59}, {2, 100}, {0, 18}, {1, 100}, {-1, 18}, {0.25f, 38.5f}};
    for (const auto& c : cases) EXPECT_FLOAT_EQ(s.Evaluate(c.t), c.want) << c.t;
}

// The value is placed between the limits 18 and 100; the chosen range 20 to 30 plays no part.
// Reversing takes the result from 1: 79.5 is 61.5 / 82 = 0.75 along, which becomes 0.25.
TEST(MinMaxSliderTest, NormalizedValueBetweenTheLimits) {
    struct Case {
        bool reverse;
        float t, want;
    } cases[] = {{false, 18, 0}, {false, 100, 1}, {false, 59, 0.5f}, {true, 18, 1}, {true, 100, 0}, {true, 79.5f, 0.25f}};
    for (const auto& c : cases) {
        MinMaxSlider s(18, 100, 20, 30);
        s.reverseSlider = c.reverse;
        EXPECT_FLOAT_EQ(s.NormalizedValue(c.t), c.want) << (c.reverse ? "reversed " : "") << c.t;
    }
}

TEST(MinMaxSliderTest, RandomStaysInTheRange) {
    Moonfern::Tools::Random::Shared().Seed(7);
    MinMaxSlider s(0, 2, 0.9f, 1.1f);
    // Both start outside the range on the far side, so the first draw replaces them.
    float lo = 2, hi = 0;
    for (int i = 0; i < 2000; ++i) {
        float v = s.Random();
        lo = std::min(lo, v);
        hi = std::max(hi, v);
    }
    EXPECT_GE(lo, 0.9f);
    EXPECT_LE(hi, 1.1f);
    EXPECT_LT(lo, 0.92f);  // the whole range is used
    EXPECT_GT(hi, 1.08f);
    // A range of zero width must return its single value.
    s.min = s.max = 1.5f;
    EXPECT_FLOAT_EQ(s.Random(), 1.5f);
}

class UISizerTest : public rendertest::RenderFixture {
protected:
    // Shared by both sizer classes, which must behave alike. The ratio is height over width, 100 /
    // 200 = 0.5. A parent 400 wide gives 400 x 200 and one 250 wide gives 250 x 125, but at 150
    // the box stops at its original 200 x 100.
    template <class Sizer>
    void check() {
        auto* parent = GameObject::create("Parent", canvas());
        auto* prt = parent->addComponent<engine::RectTransform>();
        prt->sizeDelta = {400, 300};
        auto* box = GameObject::create("Box", parent);
        box->addComponent<engine::RectTransform>()->sizeDelta = {200, 100};
        auto* sizer = box->addComponent<Sizer>();
        sizer->parentToFit = prt;
        engine::app::step();
        EXPECT_EQ(sizer->originalSize, (Vec2{200, 100}));
        EXPECT_FLOAT_EQ(sizer->ratio, 0.5f);
        EXPECT_EQ(box->rectTransform()->sizeDelta, (Vec2{400, 200}));
        prt->sizeDelta.x = 150;
        engine::app::step();
        EXPECT_EQ(box->rectTransform()->sizeDelta, (Vec2{200, 100}));
        prt->sizeDelta.x = 250;
        engine::app::step();
        EXPECT_EQ(box->rectTransform()->sizeDelta, (Vec2{250, 125}));
    }
};

TEST_F(UISizerTest, WidensWithItsParentAndKeepsItsProportions) { check<Moonfern::Tools::UISizer>(); }

// Two classes share the short name, so each needs its own type object, and the lookup by full
// dotted name must return the launcher's one.
TEST_F(UISizerTest, TheLauncherMenuCopyBehavesTheSame) {
    check<Moonfern::TulioLauncher::Menu::UISizer>();
    EXPECT_NE(&Moonfern::TulioLauncher::Menu::UISizer::staticType(), &Moonfern::Tools::UISizer::staticType());
    EXPECT_EQ(engine::types::find("Moonfern.TulioLauncher.Menu.UISizer"), &Moonfern::TulioLauncher::Menu::UISizer::staticType());
}

}  // namespace
