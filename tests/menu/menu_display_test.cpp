// The menu row: which buttons a filter shows and in what order, where they are placed and
// how wide the row is, presence of categories and types, the playlist a press starts, the
// played flags and the "new" mark, the workshop press through a real screen transition,
// returning to the menu, and buttons switching their contents off while off screen.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/anim/animator.h"
#include "engine/content_call.h"
#include "engine/scene.h"
#include "engine/ui/selectable.h"
#include "menu_fixture.h"
#include "persistence/save.h"
#include "support/case_name.h"
#include "toolkit/controllers/controller.h"
#include "workshop/workshop_player.h"

namespace menutest {

// One bit per category. kStory is kept apart from the workshop bits, so a story can carry a
// category that none of its workshops has.
constexpr std::uint64_t kT = 1, kR = 2, kStory = 1 << 6;

// ---------------------------------------------------------------- the row for a filter

struct RowCase {
    const char* name;
    std::vector<PlaylistSpec> playlists;
    // 0 selects every category, as in the first case of the table.
    std::uint64_t tags;
    const char* type;  // "Dots", or none
    bool showHidden;
    // Labels from left to right. A grid is one label in brackets that lists its workshops in
    // order.
    std::vector<std::string> row;
    float width;
};
void PrintTo(const RowCase& c, std::ostream* os) { *os << c.name; }

// Group("A", kStory, kT) gives story A with workshops A1 and A2, both tagged kT.
PlaylistSpec Group(const std::string& s, std::uint64_t storyTags, std::uint64_t workshopTags) {
    return {s, storyTags, {{s + "1", workshopTags}, {s + "2", workshopTags}}};
}

// Each width is a 40 margin at both ends, the widths of the objects shown and 20 between
// neighbours. The first case has three stories, three grids and two separators: eight objects, so
// seven gaps. A grid has two rows, so one or two workshops take one button width and three take
// two. In the case with stories X and Y, Y has no workshop tagged kT and gets no grid, which
// leaves four objects and three gaps.
const RowCase kRowCases[] = {
    {"AllCategoriesShowEachStoryWithItsGridLastPlaylistFirst",
     {Group("A", kStory, kT), Group("B", kStory, kT), Group("C", kStory, kT)}, 0, nullptr, false,
     {"C", "[C1 C2]", "[SEPARATOR]", "B", "[B1 B2]", "[SEPARATOR]", "A", "[A1 A2]"},
     40 + 3 * kStoryWidth + 3 * kButtonSize + 2 * kSeparatorWidth + 7 * 20 + 40},
    {"AWorkshopTypeShowsOneGridOfItsWorkshopsOnly",
     {{"A", kStory, {{"A1", kT, "Spy"}, {"A2", kT, "Dots"}}}, {"B", kStory, {{"B1", kT, "Dots"}}}}, 0, "Dots", false,
     {"[B1 A2]"}, 40 + kButtonSize + 40},
    {"AStoryWithoutMatchingWorkshopsLeavesItsGridToTheNextStory",
     {Group("X", kT, kT), Group("Y", kT, kR)}, kT, nullptr, false,
     {"Y", "[SEPARATOR]", "X", "[X1 X2]"}, 40 + 2 * kStoryWidth + kSeparatorWidth + kButtonSize + 3 * 20 + 40},
    {"WorkshopsOfAnUnshownStoryShareTheLastGrid",
     {Group("A", kT, kT), Group("B", kR, kT), Group("C", kT, kR)}, kT, nullptr, false,
     {"C", "[SEPARATOR]", "A", "[A1 A2]", "[B1 B2]"},
     40 + 2 * kStoryWidth + kSeparatorWidth + 2 * kButtonSize + 4 * 20 + 40},
    {"HiddenItemsAreLeftOut",
     {{"A", kT, {{"A1", kT}, {"A2", kT, "Spy", true}}}, {"B", kT, {{"B1", kT}}, true}}, 0, nullptr, false,
     {"A", "[A1]", "[B1]"}, 40 + kStoryWidth + 2 * kButtonSize + 2 * 20 + 40},
    {"ShowHiddenContentListsThemToo",
     {{"A", kT, {{"A1", kT}, {"A2", kT, "Spy", true}}}, {"B", kT, {{"B1", kT}}, true}}, 0, nullptr, true,
     {"B", "[B1]", "[SEPARATOR]", "A", "[A1 A2]"}, 40 + 2 * kStoryWidth + kSeparatorWidth + 2 * kButtonSize + 4 * 20 + 40},
    {"ThreeWorkshopsMakeATwoColumnGrid",
     {{"A", kT, {{"A1", kT}, {"A2", kT}, {"A3", kT}}}}, kT, nullptr, false,
     {"A", "[A1 A2 A3]"}, 40 + kStoryWidth + 2 * kButtonSize + 20 + 40},
};

class RowTest : public MenuFixture, public ::testing::WithParamInterface<RowCase> {};

TEST_P(RowTest, ShowsTheMatchingButtonsLeftToRightAndSizesTheRow) {
    const RowCase& c = GetParam();
    BuildMenu(c.playlists, c.showHidden);
    // The text in type is not compared: anything but null selects the Dots record type. A case for
    // another type needs a lookup here.
    const engine::TypeInfo* type = c.type ? &MenuDotsRecord::staticRecordType().Type() : nullptr;
    menu->TagChanged(c.tags, type);
    EXPECT_EQ(Row(), c.row);
    EXPECT_FLOAT_EQ(menu->width, c.width);
    EXPECT_FLOAT_EQ(content->rectTransform()->sizeDelta.x, c.width);
    EXPECT_FLOAT_EQ(content->rectTransform()->sizeDelta.y, 0);

    // Each object half its width past the running edge, 20 apart, from 40; grids two rows.
    float edge = 40;
    for (const auto& r : menu->_displayedInstances) {
        auto* rt = r->rectTransform();
        SCOPED_TRACE(Label(r.get()));
        if (r->name() == MenuDisplay::CONTAINER_NAME) {
            // Columns are the child count halved and rounded up, each half the grid height wide.
            // Three children give two columns, one child gives one. Dividing by 2.f matters, as
            // whole-number division would turn 3 / 2 into 1 before the rounding.
            EXPECT_FLOAT_EQ(rt->sizeDelta.x, kGridHeight * 0.5f * std::ceil(r->childCount() / 2.f));
            EXPECT_FLOAT_EQ(rt->sizeDelta.y, kGridHeight);
        }
        EXPECT_EQ(rt->anchorMin, (engine::Vec2{0, 0.5f}));
        EXPECT_EQ(rt->anchorMax, (engine::Vec2{0, 0.5f}));
        // The position is the object's centre. With a width of 100 at edge 40 it is 90, and the
        // next object starts at 160.
        EXPECT_FLOAT_EQ(rt->anchoredPosition.x, edge + rt->sizeDelta.x / 2);
        EXPECT_FLOAT_EQ(rt->anchoredPosition.y, 0);
        EXPECT_EQ(r->parent(), content);
        edge += rt->sizeDelta.x + 20;
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, RowTest, ::testing::ValuesIn(kRowCases), ww::test::CaseName);

TEST_F(MenuFixture, TheFreeGridIsTakenByTheNextStory) {
    BuildMenu({Group("X", kT, kT), Group("Y", kT, kR)});
    menu->TagChanged(kT, nullptr);
    ASSERT_EQ(Row().back(), "[X1 X2]");
    // Stories are laid out last first, so Y comes before X but has no workshop for kT. The grid it
    // leaves empty must go to X, which is why the first container of the pool is expected here and
    // not the second.
    EXPECT_EQ(menu->_displayedInstances.back().get(), MenuDisplay::_containerPool[0]._container->gameObject());
}

TEST_F(MenuFixture, ARedisplayEmptiesTheGridsAndHidesWhatIsNoLongerShown) {
    BuildMenu({Group("A", kT, kT), Group("B", kR, kR)});
    menu->TagChanged(0, nullptr);
    // Looked up while every category is shown. The pointer is kept so that the button can still be
    // examined after it drops out of the row.
    GameObject* b1 = Workshop("B1");
    ASSERT_TRUE(b1);
    menu->TagChanged(kT, nullptr);
    EXPECT_EQ(Row(), (std::vector<std::string>{"A", "[A1 A2]"}));
    EXPECT_FALSE(b1->activeSelf());
    EXPECT_EQ(b1->parent(), content) << "an unused button goes back under the menu";
}

// ---------------------------------------------------------------- presence

TEST_F(MenuFixture, HiddenItemsAddNoCategoryOrTypeUnlessHiddenContentIsShown) {
    // kR and Dots occur only on hidden items, namely workshop A2 and playlist B. Their presence
    // therefore depends on showHidden alone, while kStory and kT come from visible items and must
    // be there in both passes.
    const std::vector<PlaylistSpec> lists = {
        {"A", kStory, {{"A1", kT, "Spy"}, {"A2", kR, "Dots", true}}}, {"B", kR, {}, true}};
    for (bool showHidden : {false, true}) {
        SCOPED_TRACE(showHidden ? "shown" : "hidden");
        // The menu keeps state in statics that outlives its objects. Without the reset the second
        // pass would start with what the first one left.
        MenuDisplay::ResetStatics();
        BuildMenu(lists, showHidden);
        const bool hasDots = std::find(menu->_existingTypes.begin(), menu->_existingTypes.end(),
                                       &MenuDotsRecord::staticRecordType().Type()) != menu->_existingTypes.end();
        EXPECT_EQ((menu->_existingTags & kR) != 0, showHidden);
        EXPECT_EQ(hasDots, showHidden);
        EXPECT_EQ(menu->_existingTags & (kStory | kT), kStory | kT);
        // Takes this pass's menu out of the scene at once, so the next BuildMenu does not meet it.
        engine::destroyImmediate(content->parent());
        frames(1);
    }
}

// ---------------------------------------------------------------- the playlist of a press

struct RotationCase {
    const char* name;
    int count;
    int pressed;  // 1-based
    std::vector<std::string> order;
};
void PrintTo(const RotationCase& c, std::ostream* os) { *os << c.name; }

// The list begins at the pressed workshop, runs to the end and continues from the first: pressing
// 3 of 5 gives 3, 4, 5, then 1, 2. Each workshop appears once.
const RotationCase kRotationCases[] = {
    {"ThirdOfFive", 5, 3, {"W3", "W4", "W5", "W1", "W2"}},
    {"LastOfThree", 3, 3, {"W3", "W1", "W2"}},
    {"FirstOfTwo", 2, 1, {"W1", "W2"}},
};

class RotationTest : public MenuFixture, public ::testing::WithParamInterface<RotationCase> {};

TEST_P(RotationTest, StartsAtThePressedButtonAndWrapsAround) {
    const RotationCase& c = GetParam();
    PlaylistSpec p{"S", kT, {}};
    for (int i = 1; i <= c.count; ++i) p.workshops.push_back({"W" + std::to_string(i), kT});
    BuildMenu({p});
    menu->TagChanged(kT, nullptr);
    auto* pressed = Workshop("W" + std::to_string(c.pressed))->getComponent<WorkshopButtonSetup>();
    std::vector<std::string> names;
    // GetPlayListFrom takes only the button, so the order has to come from what the menu already
    // knows about its story.
    for (const WorkshopItem& w : MenuDisplay::GetPlayListFrom(pressed)) names.push_back(w.name);
    EXPECT_EQ(names, c.order);
}

INSTANTIATE_TEST_SUITE_P(Cases, RotationTest, ::testing::ValuesIn(kRotationCases), ww::test::CaseName);

// ---------------------------------------------------------------- played flags and the new mark

// Notes "<object> <id>" for every entry it is asked to play.
class NoteController : public Moonfern::Tools::Controller<> {
    WW_TYPE(NoteController)
public:
    void Play() override {}
    void Play(int) override {}
    // Only a play by name is noted; the other overloads stay silent. The object's name is part of
    // the note, so a test can tell which button's controller was called.
    void Play(const std::string& id) override { Notes().push_back(gameObject()->name() + " " + id); }
    void Pause() override {}
    void Pause(const std::string&) override {}
    void Resume() override {}
    void Resume(const std::string&) override {}
    void Abort() override {}
    void Abort(const std::string&) override {}
    float GetLifetime(const std::string&) override { return 0; }
    int NumResources() const override { return 0; }
};
WW_REGISTER(NoteController, "Test.NoteController", Moonfern::Tools::Selector::ControllerBase)

TEST_F(MenuFixture, PlayedFlagsAreTheNameWithoutSpaces) {
    struct {
        const char* given;
        const char* entry;
    } const cases[] = {{"Colour Train", "ColourTrain_PLAYED"}, {"Story 01", "Story01_PLAYED"}, {" a b ", "ab_PLAYED"}};
    for (const auto& c : cases) EXPECT_EQ(PlayedEntry(c.given), c.entry) << c.given;

    // The buttons must arrive at the same entry names as PlayedEntry. A press writes the flag
    // under that name and the new mark depends on it, so a difference would leave played items
    // marked as new.
    BuildMenu({{"Story 01", kT, {{"Colour Train", kT}}}});
    menu->TagChanged(0, nullptr);
    auto* story = Story("Story 01");
    EXPECT_EQ(story->_nameSave, "Story01_PLAYED");
    EXPECT_EQ(Workshop("Colour Train")->getComponent<WorkshopButtonSetup>()->_nameSave, "ColourTrain_PLAYED");
}

TEST_F(MenuFixture, TheNewMarkFiresOnceWhenTheButtonIsMadeForANeverPlayedItem) {
    // The controller is added to the templates before BuildMenu, so the buttons made from them
    // carry it too. The notes expected below name the built buttons, which means that a copied
    // mark has to call the controller of its own copy.
    for (GameObject* t : {storyTemplate, workshopTemplate}) {
        auto* c = t->addComponent<NoteController>();
        auto& mark = t->getComponent<ButtonSetup>()->onStateNew;
        mark.controller = c;
        mark.selectedValues = {{"new", Moonfern::Tools::Selector::PlayType::Play}};
    }
    // Must come before BuildMenu, because the mark is decided when the button is made. It is also
    // why "Played" is missing from the expected notes.
    Save::SetEntryBool("Played_PLAYED", true);
    BuildMenu({{"Story", kT, {{"Fresh", kT}, {"Played", kT}}}});
    EXPECT_EQ(Notes(), (std::vector<std::string>{"Story new", "BT_Workshop Fresh new"}));

    // Pressed in this run: the mark stays until the next start, redisplays fire nothing.
    Workshop("Fresh")->getComponent<WorkshopButtonSetup>()->OnClick();
    // Nothing carries kR, so this empties the row, and the next call shows the same buttons again.
    // The count stays at two because they are reused, not made anew.
    menu->TagChanged(kR, nullptr);
    menu->TagChanged(kT, nullptr);
    EXPECT_EQ(Notes().size(), 2u);
    persistence::SaveStore::ResetForTests();  // read back from the file
    EXPECT_TRUE(Save::GetEntryBool("Fresh_PLAYED"));
}

TEST_F(MenuFixture, ColoursAndTransitionsComeFromTheConfiguration) {
    // "Unknown" has no entry in the configuration. Building must carry on with a warning, which is
    // checked further down.
    BuildMenu({{"S", kT, {{"W", kT, "Dots"}, {"Nobody", kT, "Unknown"}}}});
    auto* w = Workshop("W")->getComponent<WorkshopButtonSetup>();
    EXPECT_EQ(w->background->color, (engine::Color{0, 1, 0, 1}));
    EXPECT_EQ(w->recordType, &MenuDotsRecord::staticRecordType().Type());
    // The transition number is filled in by this call, so transitionSelect is read only after it.
    w->TransitionNumber();
    ASSERT_TRUE(w->_loader);
    EXPECT_EQ(w->_loader->transitionSelect, 5);
    auto* s = Story("S");
    EXPECT_EQ(s->background->color, (engine::Color{0, 1, 1, 1}));
    EXPECT_EQ(s->_loader->sceneToLoad, "S");
    s->TransitionNumber();
    EXPECT_EQ(s->_loader->transitionSelect, 2);
    EXPECT_TRUE(engine::log::contains("no entry for workshop type \"Unknown\"", engine::LogLevel::Warning));
    // Info accepts the bare type name as well as the full dotted one and returns a pointer into
    // the workshops list, or null when nothing matches.
    EXPECT_EQ(config->Info("MenuDotsRecord"), &config->workshops[1]);
    EXPECT_EQ(config->Info("Moonfern.Wispwood.Workshop.MenuSpyRecord"), &config->workshops[0]);
    EXPECT_EQ(config->Info("Unknown"), nullptr);
}

// ---------------------------------------------------------------- the press through a transition

Workshop_Player* player() { return engine::world::findObjectOfType<Workshop_Player>(true); }

TEST_F(MenuFixture, AWorkshopPressHandsThePlaylistOverOnLoadingAndPlaysOnOpen) {
    BuildMenu({{"S", kT, {{"Colour Train", kT}, {"Dots", kT}, {"Pairs", kT}}}});
    // The press waits until _toPlay has drained, for at most 5 seconds.
    ASSERT_TRUE(until([&] { return menu->_toPlay.empty(); }, 5));
    GameObject* pressed = Workshop("Dots");
    // The click by itself only has to record the played flag. The scene change starts with the
    // "Load" call sent further down.
    ASSERT_TRUE(pressed->getComponent<engine::ui::Button>()->invokeClick());
    EXPECT_TRUE(Save::GetEntryBool("Dots_PLAYED"));

    auto* transition = Moonfern::Tools::Transition::Instance();
    std::vector<std::string> seen;
    transition->AddListener([&](Moonfern::Tools::Transition*, Moonfern::Tools::TransitionEvent& e) {
        // Looked up again at each event, because the player belongs to the scene being loaded. As
        // long as there is none, the playlist part is left out of the line.
        auto* p = engine::world::findObjectOfType<Workshop_Player>(true);
        std::string what = e.state == Moonfern::Tools::TransitionState::Loading ? "Loading" :
                           e.state == Moonfern::Tools::TransitionState::Open    ? "Open" : "";
        // Other states are skipped, so seen holds just the two moments that matter.
        if (what.empty()) return;
        // Adds all notes made so far, which turns each line into a record of order. "setup"
        // without "play" at Loading shows that the playlist was handed over before anything was
        // played.
        for (const std::string& n : Notes()) what += " " + n;
        if (p) {
            what += " |";
            for (const WorkshopItem& w : p->_playlist) what += " " + w.name;
            what += " | " + p->sceneMenu;
        }
        seen.push_back(what);
    });
    // The press interaction of the content: a call of "Load" on the button.
    engine::AnimationEventArg arg;
    ASSERT_TRUE(engine::animation_events::send(*pressed, "Load", arg));
    // IsLoading alone could be false before the transition has begun, so an Open line is required
    // too. rfind with position 0 tests whether the text starts with "Open", and the check for an
    // empty list must come before back().
    ASSERT_TRUE(until([&] { return !transition->IsLoading() && !seen.empty() && seen.back().rfind("Open", 0) == 0; }, 20));
    frames(2);
    // Dots is the second of three workshops, so the playlist runs Dots, Pairs and then wraps to
    // Colour Train.
    EXPECT_EQ(seen, (std::vector<std::string>{"Loading setup | Dots Pairs Colour Train | Menu",
                                               "Open setup play | Dots Pairs Colour Train | Menu"}));
    // Checked again after two more frames: the player must not have been set up or started a
    // second time.
    EXPECT_EQ(Notes(), (std::vector<std::string>{"setup", "play"}));
    EXPECT_FALSE(player()->autoLaunch);
}

// ---------------------------------------------------------------- returning to the menu

TEST_F(MenuFixture, ReturningReusesTheButtonsAndRestoresFilterAndScroll) {
    const std::vector<PlaylistSpec> lists = {Group("A", kT, kT), Group("B", kT, kT), Group("C", kT, kT)};
    BuildMenu(lists);
    ASSERT_TRUE(until([&] { return menu->_toPlay.empty(); }, 5));
    // Held in a Ref rather than a plain pointer, so that the check after the scene change can tell
    // whether the button is still alive.
    engine::Ref<GameObject> a1 = Workshop("A1");
    // An offset that a fresh menu would not have, so finding it again later proves that it was
    // restored.
    content->rectTransform()->anchoredPosition.x = -120;

    auto* transition = Moonfern::Tools::Transition::Instance();
    transition->LoadSceneByName_Transition("Workshop");
    ASSERT_TRUE(until([&] { return !transition->IsLoading(); }, 20));
    ASSERT_TRUE(a1) << "kept through the scene change";
    // While another scene is loaded the buttons wait under the stash, which is not part of the
    // menu scene and so is not destroyed with it.
    EXPECT_EQ(a1->parent(), MenuObject::_stash.get());
    transition->LoadSceneByName_Transition("Menu");
    ASSERT_TRUE(until([&] { return !transition->IsLoading(); }, 20));

    // The objects of the first menu scene are gone, so the camera, canvas and templates are made
    // again before BuildMenu can run.
    camera = GameObject::create("Main Camera")->addComponent<engine::Camera>();
    canvas = GameObject::create("Canvas");
    canvas->addComponent<engine::RectTransform>();
    canvas->addComponent<engine::ui::Canvas>();
    BuildTemplates();
    BuildMenu(lists);
    // TagChanged is not called after the return, so this row has to come from the filter the menu
    // remembered.
    EXPECT_EQ(Row(), (std::vector<std::string>{"C", "[C1 C2]", "[SEPARATOR]", "B", "[B1 B2]", "[SEPARATOR]", "A", "[A1 A2]"}));
    EXPECT_EQ(Workshop("A1"), a1.get()) << "the same button";
    EXPECT_EQ(CountNamed("BT_Workshop A1"), 1);
    EXPECT_EQ(CountNamed("C"), 1);
    // One grid per story and an empty stash show that everything kept was taken back into the row
    // and nothing was made twice.
    EXPECT_EQ(CountNamed(MenuDisplay::CONTAINER_NAME), 3);
    EXPECT_EQ(MenuObject::_stash->childCount(), 0u);
    EXPECT_FLOAT_EQ(content->rectTransform()->anchoredPosition.x, -120) << "scrolled where it was left";

    menu->TagChanged(kT, nullptr);  // a filter click starts from the left again
    EXPECT_FLOAT_EQ(content->rectTransform()->anchoredPosition.x, 0);
}

// ---------------------------------------------------------------- off-screen buttons

TEST_F(MenuFixture, OffScreenButtonsSwitchTheirContentsOffAndBackOnWhenScrolledIn) {
    std::vector<PlaylistSpec> lists;
    // The last playlist is shown first, so P7 stands at the left end in view and P0 at the far
    // right, beyond the screen.
    for (int i = 0; i < 8; ++i) lists.push_back(Group("P" + std::to_string(i), kT, kT));
    BuildMenu(lists);
    ASSERT_TRUE(until([&] { return menu->_toPlay.empty(); }, 5));
    frames(1);
    auto* near = Story("P7");
    auto* far = Story("P0");
    // The button object itself stays active while it is off screen. Only its contents and its
    // animator are switched off, so the two states must be checked separately.
    ASSERT_TRUE(far->gameObject()->activeInHierarchy());
    EXPECT_TRUE(near->gameObject()->child(0)->activeSelf());
    EXPECT_TRUE(near->_an->enabled());
    EXPECT_FALSE(far->gameObject()->child(0)->activeSelf());
    EXPECT_FALSE(far->_an->enabled());

    // Moves the row left by all but 1280 of its width, which brings its right end with P0 into
    // view and pushes P7 out.
    content->rectTransform()->anchoredPosition.x = -(menu->width - 1280);
    // Visibility is worked out during a frame, so one has to pass before the contents change.
    frames(1);
    EXPECT_TRUE(far->gameObject()->child(0)->activeSelf());
    EXPECT_TRUE(far->_an->enabled());
    EXPECT_FALSE(near->gameObject()->child(0)->activeSelf());
}

}  // namespace menutest
