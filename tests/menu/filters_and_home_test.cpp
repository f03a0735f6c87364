// The filter bar (which filters show, selection, the camera colour fade), the playable
// order of workshop types, and the back key on the home button.
#include <gtest/gtest.h>

#include <fstream>

#include "engine/input/input.h"
#include "engine/ui/selectable.h"
#include "menu/btn_home.h"
#include "menu_fixture.h"
#include "support/case_name.h"

namespace menutest {

// One bit per category, so that values can be combined. No workshop below carries kC, which is
// what leaves its filter without anything to show.
constexpr std::uint64_t kT = 1, kR = 2, kC = 4;

class FilterTest : public MenuFixture {
protected:
    // A filter bar under the canvas: "All" (no category), "Tulio", "Cochon" (absent from the
    // content), "Dots" (a type filter) and "Hidden" (a type nobody uses); then the menu.
    void Build(bool fade = true) {
        // The canvas stays off until the bar, its filters and the menu are all in place. The
        // components then first become active with their fields already set.
        canvas->setActive(false);
        bar = GameObject::create("Filters", canvas);
        bar->addComponent<engine::RectTransform>();
        bar->addComponent<engine::ui::ScrollRect>();
        categories = bar->addComponent<CategoryManager>();
        categories->transitionCameraColor = fade;
        Filter("All", 0, nullptr, {0.5f, 0.5f, 0.5f, 1});
        Filter("Tulio", kT, nullptr, {1, 0, 0, 1});
        Filter("Cochon", kC, nullptr, {0, 0, 1, 1});
        Filter("Dots", 0, &MenuDotsRecord::staticRecordType().Type(), {0, 1, 0, 1});
        Filter("Hidden", 0, &MenuHiddenRecord::staticRecordType().Type(), {1, 1, 0, 1});
        // A1 brings category kT and type Spy, A2 brings kR and Dots. These two workshops decide
        // which of the five filters have something to show.
        BuildMenu({{"A", kT, {{"A1", kT, "Spy"}, {"A2", kR, "Dots"}}}});
        canvas->setActive(true);
        frames(1);
    }
    void Filter(const std::string& name, std::uint64_t tags, const engine::TypeInfo* type, engine::Color colour) {
        auto* go = GameObject::create(name, bar);
        go->addComponent<engine::RectTransform>();
        go->addComponent<engine::ui::Image>()->color = colour;
        go->addComponent<Moonfern::Tools::ButtonRepeatable>();
        auto* f = go->addComponent<FilterButton>();
        f->tags = Moonfern::Tools::Property::EnumFlags(tags);
        // A null type makes a pure category filter. With a type given, tags is 0 in the calls
        // above, so the type alone narrows the row.
        f->filterWorkshop = type != nullptr;
        if (type) f->workshopType = Moonfern::Tools::SerializableType(*type);
    }
    // The pointer leads into the _buttons vector and holds only while that vector is not resized.
    // An unknown name gives null, which Shown does not check, so pass it only names made in Build.
    CategoryManager::Filters* Record(const std::string& name) {
        for (auto& r : categories->_buttons)
            if (r.filter->gameObject()->name() == name) return &r;
        return nullptr;
    }
    bool Shown(const std::string& name) { return Record(name)->filter->gameObject()->activeSelf(); }

    GameObject* bar = nullptr;
    CategoryManager* categories = nullptr;
};

TEST_F(FilterTest, ShowsTheFiltersOfWhatIsPresentAndSelectsTheFirst) {
    Build();
    // Objects with this prefix would mean that a second manager had been created instead of the
    // ones placed in the scene being used.
    EXPECT_EQ(CountNamed("[SINGLETON]CategoryManager") + CountNamed("[SINGLETON]MenuDisplay"), 0);
    ASSERT_EQ(categories->_buttons.size(), 5u);
    EXPECT_TRUE(Shown("All")) << "no category and no type: always shown";
    EXPECT_TRUE(Shown("Tulio"));
    EXPECT_FALSE(Shown("Cochon"));
    EXPECT_TRUE(Shown("Dots"));
    EXPECT_FALSE(Shown("Hidden"));
    EXPECT_EQ(categories->Selected(), Record("All"));
    // The "All" filter has tags 0, which arrives here as every bit set: no category means all of
    // them.
    EXPECT_EQ(menu->_lastTags, ~std::uint64_t(0));
    EXPECT_EQ(Record("Tulio")->button->delay, -1);
}

TEST_F(FilterTest, AClickRedisplaysForTheFilterAndTheSelectedOneAgainDoesNothing) {
    Build(false);
    ASSERT_TRUE(Record("Dots")->button->invokeClick());
    EXPECT_EQ(menu->_lastType, &MenuDotsRecord::staticRecordType().Type());
    // Only A2 is of type Dots. The story button A is left out as well, since a type filter shows
    // just the grid.
    EXPECT_EQ(Row(), (std::vector<std::string>{"[A2]"}));
    EXPECT_EQ(camera->backgroundColor, (engine::Color{0, 1, 0, 1})) << "no fade: at once";

    // Marker values that no filter here would produce. They survive only if clicking the selected
    // filter returns before it redisplays the row or touches the camera.
    menu->_lastTags = 12345;
    camera->backgroundColor = engine::Color::black();
    categories->OnButtonClick(Record("Dots"));
    EXPECT_EQ(menu->_lastTags, 12345u) << "no redisplay";
    EXPECT_EQ(camera->backgroundColor, engine::Color::black());
}

TEST_F(FilterTest, ASecondClickDuringTheFadeRestartsItTowardsTheNewColour) {
    Build();
    // A negative _timer means that no fade is running. Waiting for the first one to end gives the
    // next fade a known grey to start from.
    ASSERT_TRUE(until([&] { return categories->_timer < 0; }, 2));
    frames(2);
    EXPECT_EQ(camera->backgroundColor, (engine::Color{0.5f, 0.5f, 0.5f, 1}));

    categories->OnButtonClick(Record("Tulio"));
    // Short enough to stop inside the fade: red must have left 0.5 on its way to 1 without
    // reaching it.
    seconds(0.05);
    const engine::Color reached = camera->backgroundColor;
    EXPECT_GT(reached.r, 0.5f);
    EXPECT_LT(reached.r, 1.f);
    categories->OnButtonClick(Record("Dots"));
    // The new fade begins at the colour on screen, not at the grey or red of the interrupted one,
    // so the background does not jump.
    EXPECT_EQ(categories->_fromColor, reached);
    seconds(0.05);
    EXPECT_NE(camera->backgroundColor, (engine::Color{0, 1, 0, 1})) << "restarted: a whole fade time to go";
    ASSERT_TRUE(until([&] { return categories->_timer < 0; }, 2));
    frames(2);
    EXPECT_EQ(camera->backgroundColor, (engine::Color{0, 1, 0, 1}));
}

TEST_F(FilterTest, OnlyPlayableRecordTypesAreOfferedWithTheirDisplayNames) {
    SortWorkshopsPlayable sort;
    const engine::TypeInfo* spy = &MenuSpyRecord::staticRecordType().Type();
    const engine::TypeInfo* dots = &MenuDotsRecord::staticRecordType().Type();
    const engine::TypeInfo* hidden = &MenuHiddenRecord::staticRecordType().Type();
    const engine::TypeInfo* camera = &engine::Camera::staticType();
    // SortTypes drops hidden and camera and leaves dots ahead of spy. GetNames does no such
    // filtering, so the camera still gets a name.
    EXPECT_EQ(sort.SortTypes({dots, hidden, camera, spy}), (std::vector<const engine::TypeInfo*>{dots, spy}));
    EXPECT_EQ(sort.GetNames({spy, dots, camera}), (std::vector<std::string>{"Spy", "Dots", "Camera"}));
}

// ---------------------------------------------------------------- the back key

struct BackCase {
    const char* name;
    const char* key;
    bool returnShown;
    bool backShown;
    std::vector<std::string> clicked;
};
void PrintTo(const BackCase& c, std::ostream* os) { *os << c.name; }

// The first case fixes the precedence: when both buttons are shown, return wins and back stays
// untouched. The expected lists hold at most one name, so a press that fired both buttons would
// fail.
const BackCase kBackCases[] = {
    {"BackspaceWithBothShownReturns", "backspace", true, true, {"return"}},
    {"EscapeWithOnlyBackShownGoesBack", "escape", false, true, {"back"}},
    {"NeitherShownDoesNothing", "escape", false, false, {}},
    {"ReturnAloneReturns", "backspace", true, false, {"return"}},
    {"AnotherKeyDoesNothing", "space", true, true, {}},
};

class BackKeyTest : public MenuFixture, public ::testing::WithParamInterface<BackCase> {};

TEST_P(BackKeyTest, InvokesTheShownButton) {
    const BackCase& c = GetParam();
    auto* home = GameObject::create("Home", canvas);
    home->setActive(false);
    home->addComponent<engine::RectTransform>();
    auto* h = home->addComponent<BTN_Home>();
    std::vector<std::string> clicked;
    auto make = [&](const char* name, bool shown) {
        auto* go = GameObject::create(name, home);
        go->addComponent<engine::RectTransform>();
        auto* b = go->addComponent<engine::ui::Button>();
        // The list is captured by reference so that both buttons write to the same one in click
        // order. The name is copied because the parameter ends with the call; it points to a
        // literal, which stays valid.
        b->onClick.addListener([&clicked, name] { clicked.push_back(name); });
        go->setActive(shown);
        return b;
    };
    // Both buttons are assigned while home is still inactive, so the component finds them set when
    // it is switched on.
    h->onReturn = make("return", c.returnShown);
    h->onBack = make("back", c.backShown);
    home->setActive(true);
    const auto file = dataDir_ / "keys.json";
    // The temporary stream closes at the end of this statement, so the file is complete before
    // loadScript opens it. For escape the text is an array holding one object with "t" at 0.05 and
    // "key" set to "escape".
    std::ofstream(file) << nlohmann::json::array({{{"t", 0.05}, {"key", c.key}}}).dump();
    ASSERT_TRUE(engine::input::loadScript(file));
    // Runs well past 0.05, when the key event comes due.
    seconds(0.2);
    EXPECT_EQ(clicked, c.clicked);
}

INSTANTIATE_TEST_SUITE_P(Cases, BackKeyTest, ::testing::ValuesIn(kBackCases), ww::test::CaseName);

}  // namespace menutest
