// The workshop player driving real managers through a playlist: the order of set-ups and
// plays, the flags each manager gets, the played marks, the finished-game count, the
// return to the menu one frame after the last game over, the background fade, and items
// whose asset is missing or repeated.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "engine/asset.h"
#include "engine/log.h"
#include "engine/render/camera.h"
#include "persistence/save.h"
#include "persistence/save_store.h"
#include "shell/hooks.h"
#include "shell/transition.h"
#include "support/case_name.h"
#include "support/loop_fixture.h"
#include "workshop/playlist.h"
#include "workshop/playlist_tags.h"
#include "workshop/workshop_asset.h"
#include "workshop/workshop_player.h"

namespace workshopplayertest {

using namespace Moonfern::Wispwood::Workshop;

// Set to the running fixture's notes in SetUp and back to null in TearDown; while it is null, Note
// drops what it is given, so a manager alive outside a test body writes nowhere.
std::vector<std::string>* gNotes = nullptr;

void Note(std::string what) {
    if (gNotes) gNotes->push_back(std::move(what));
}

// Notes its set-up with the flags the player gave it and whether its played mark was already
// written; its intro and move-out take no time, so only the record's waits pace a game.
class PlayerSpyManager : public Workshop_GameManager {
    WW_TYPE(PlayerSpyManager)
public:
    // The played mark of the fixtures' assets: "Pair One" is marked "PairOne_PLAYED".
    void Pre_Intro() override {
        // The parts follow in a fixed order: new, last, then marked or unmarked; a flag that is
        // off adds nothing. The second of two items with differing types gives "setup Dots new
        // last marked", and the expected lists must match that text exactly.
        const std::string name = toLoadName();
        Note("setup " + name + (isNewWorkshopType ? " new" : "") + (isLastWorkshopOfPlaylist ? " last" : "") +
             (Save::GetEntryBool(name + "_PLAYED") ? " marked" : " unmarked"));
    }
    engine::Routine Intro_MoveIn() override {
        Note("move in " + toLoadName());
        co_return;
    }
    engine::Routine Outro_MoveOut() override { co_return; }
    engine::Routine Outro_Win() override { co_return; }
    // Reports no win of its own, so the tests end a game by calling the player's Win or GameOver.
    bool IsWorkshopWin() override { return false; }

    // The asset's name without spaces.
    std::string toLoadName() const {
        // The unchecked cast relies on these managers being run by a Workshop_Player only. With no
        // player or no asset the name becomes "?", which shows up in the notes instead of
        // crashing.
        auto* p = static_cast<Workshop_Player*>(player.get());
        std::string name = p && p->toLoad ? p->toLoad->name() : "?";
        std::erase(name, ' ');
        return name;
    }
};
WW_REGISTER(PlayerSpyManager, "Test.PlayerSpyManager", Workshop_GameManager)

class PlayerSpyRecord : public Workshop_Data {
    WW_WORKSHOP_RECORD(PlayerSpyRecord)
};
WW_REGISTER_WORKSHOP_RECORD(PlayerSpyRecord, Workshop_Data, PlayerSpyManager, std::nullopt)

WorkshopItem Item(const std::string& asset, const std::string& type) {
    WorkshopItem item;
    item.name = asset;
    item.workshopType = type;
    // The path is built from the name, so Item("Nope", ...) points at "PlayerAssets/Nope", which
    // the content does not have; the missing-asset tests depend on that.
    item.assetPath = "PlayerAssets/" + asset;
    return item;
}

// Holds one player in scene A and gathers a single ordered list from three sources: the spy
// manager's notes, the finished-game hook and the transition's PreClosing event. Comparing that
// list checks the order across all three.
class WorkshopPlayerTest : public LoopFixture {
protected:
    std::string contentName() const override { return "workshop"; }
    void SetUp() override {
        LoopFixture::SetUp();
        // A fatal assertion in the base SetUp returns only from that function, so the failure has
        // to be checked here before its services are used.
        if (HasFatalFailure()) return;
        ww::test::ResetServices();
        engine::log::clear();
        persistence::SaveStore::ResetForTests();  // no played marks from earlier tests
        gNotes = &notes;
        // The hook is shared by the whole process and its replacement captures this fixture, so
        // the old one is kept here and put back in TearDown.
        savedCount = ShellHooks::CountFinishedGame();
        ShellHooks::CountFinishedGame() = [this] { notes.push_back("count finished game"); };
        engine::scenes::loadSceneNow("A");
        auto* cam = engine::GameObject::create("Main Camera");
        // White differs from the first asset's red, so a test can tell that the player set the
        // colour.
        cam->addComponent<engine::Camera>()->backgroundColor = engine::Color::white();
        auto* host = engine::GameObject::create("Player");
        player = host->addComponent<Workshop_Player>();
        // Must be off before a frame runs: the player has no toLoad yet, and launching by itself
        // would log an error and disturb the notes.
        player->autoLaunch = false;
        player->sceneMenu = "A";
        transition = Moonfern::Tools::Transition::Instance();
        ASSERT_TRUE(transition);
        // The player leaves through the transition, so its PreClosing is what the notes record as
        // "menu".
        transition->AddListener([this](Moonfern::Tools::Transition*, Moonfern::Tools::TransitionEvent& e) {
            if (e.state == Moonfern::Tools::TransitionState::PreClosing) notes.push_back("menu");
        });
    }
    void TearDown() override {
        persistence::SaveStore::ResetForTests();
        ShellHooks::CountFinishedGame() = savedCount;
        // Cut off before the base tears the loop down, so managers destroyed there can no longer
        // add notes.
        gNotes = nullptr;
        LoopFixture::TearDown();
        ww::test::ResetServices();
    }
    // As the menu does it: the playlist on Loading, Play on Open.
    void Start(std::vector<WorkshopItem> playlist) {
        player->SetupGameManagerWithPlayList(std::move(playlist));
        frames(1);
        player->Play();
    }
    // Wins the current workshop and runs until the player has moved on (or left).
    void WinCurrent() {
        ASSERT_TRUE(player->gameManager) << Dump();
        // Kept only to compare addresses; the manager may be gone once the player moves on, so it
        // must not be dereferenced after Win.
        Workshop_GameManager* current = player->gameManager.get();
        frames(2);
        player->Win();
        // Moving on shows as a different manager or as a transition under way. The limit of 10
        // turns a player that stays put into a failure that prints the notes. The assertion leaves
        // only this helper, not the calling test.
        ASSERT_TRUE(until([&] { return !player || player->gameManager.get() != current || IsLoading(); }, 10)) << Dump();
    }
    bool IsLoading() const { return transition && transition->IsLoading(); }
    std::string Dump() const {
        std::string s;
        for (const std::string& n : notes) s += "\n  " + n;
        return s;
    }

    std::vector<std::string> notes;
    std::function<void()> savedCount;
    Workshop_Player* player = nullptr;
    Moonfern::Tools::Transition* transition = nullptr;
};

// ---------------------------------------------------------------- the playlist's course

struct CourseCase {
    const char* name;
    std::vector<WorkshopItem> playlist;
    std::vector<std::string> expected;
};

// GoogleTest finds this by its name and the argument's namespace; without it a failing case would
// be printed as raw bytes.
void PrintTo(const CourseCase& c, std::ostream* os) { *os << c.name; }

class CourseTest : public WorkshopPlayerTest, public ::testing::WithParamInterface<CourseCase> {};

// The count follows the playlist index, not the number of games played. With Nope, Pair Two, Dots
// only one game has been played when index 2 is reached, yet the count comes there. "new" compares
// with the last workshop actually played, so Pair Two after a skipped Nope is not new, while Dots
// after Pair Two is.
const CourseCase kCourseCases[] = {
    {"OneWorkshopIsFirstAndLast",
     {Item("Pair One", "Memory")},
     {"setup PairOne last marked", "move in PairOne", "menu"}},
    {"TypesAABStartTheLogoOnlyOnTheChangeAndCountOnceAtTheThird",
     {Item("Pair One", "Memory"), Item("Pair Two", "Memory"), Item("Dots", "Relier")},
     {"setup PairOne marked", "move in PairOne", "setup PairTwo marked", "move in PairTwo", "count finished game",
      "setup Dots new last marked", "move in Dots", "menu"}},
    {"AMissingAssetIsSkippedAndTheNextItemIsFirst",
     {Item("Nope", "Memory"), Item("Pair Two", "Memory"), Item("Dots", "Relier")},
     {"setup PairTwo marked", "move in PairTwo", "count finished game", "setup Dots new last marked", "move in Dots",
      "menu"}},
    // Index 2 is reached on the way out: the count still comes once.
    {"AMissingLastAssetLeavesForTheMenu",
     {Item("Pair One", "Memory"), Item("Nope", "Memory")},
     {"setup PairOne marked", "move in PairOne", "count finished game", "menu"}},
    {"ASkippedItemDoesNotDecideTheLogoIntro",
     {Item("Pair One", "Memory"), Item("Nope", "Relier"), Item("Pair Two", "Memory")},
     {"setup PairOne marked", "move in PairOne", "count finished game", "setup PairTwo last marked",
      "move in PairTwo", "menu"}},
};

TEST_P(CourseTest, SetsUpPlaysAndLeavesInOrder) {
    const CourseCase& c = GetParam();
    Start(c.playlist);
    // The longest playlist has three items, so five wins are more than enough; the bound ends the
    // loop even when WinCurrent fails and the transition never starts.
    for (int guard = 0; guard < 5 && !IsLoading(); ++guard) WinCurrent();
    EXPECT_TRUE(IsLoading()) << Dump();
    EXPECT_EQ(notes, c.expected) << Dump();
}

INSTANTIATE_TEST_SUITE_P(Cases, CourseTest, ::testing::ValuesIn(kCourseCases), ww::test::CaseName);

TEST_F(WorkshopPlayerTest, AMissingAssetIsLoggedWithItsItemAndPath) {
    Start({Item("Nope", "Memory"), Item("Pair One", "Memory")});
    EXPECT_TRUE(engine::log::contains("\"Nope\": no workshop asset at \"PlayerAssets/Nope\"; skipped", engine::LogLevel::Error));
    // The skip happens within the same set-up, so the second item is ready without any further
    // call.
    ASSERT_TRUE(player->isSetup);
    EXPECT_EQ(player->toLoad->name(), "Pair One");
}

TEST_F(WorkshopPlayerTest, PlayedMarksAreWrittenToStorageAtSetUp) {
    Start({Item("Nope", "Memory"), Item("Pair One", "Memory"), Item("Dots", "Relier")});
    // Without dropping the state in memory, the checks would pass on a mark that never reached
    // storage.
    persistence::SaveStore::ResetForTests();  // read back from the file
    EXPECT_TRUE(Save::GetEntryBool("PairOne_PLAYED"));
    EXPECT_FALSE(Save::GetEntryBool("Dots_PLAYED")) << "marked before its turn";
    EXPECT_FALSE(Save::GetEntryBool("Nope_PLAYED"));
}

// ---------------------------------------------------------------- timing of the end

TEST_F(WorkshopPlayerTest, TheMenuIsLoadedOneFrameAfterGameOverThroughItsTransition) {
    Start({Item("Pair One", "Memory")});
    frames(3);
    // The end is taken up on the next frame: nothing loads right after the call, and one frame
    // later the transition runs and isGameOver is down again.
    player->GameOver();
    EXPECT_FALSE(IsLoading()) << "left within the frame of GameOver";
    frames(1);
    EXPECT_TRUE(IsLoading());
    EXPECT_FALSE(player->isGameOver);
}

TEST_F(WorkshopPlayerTest, NoPlaylistGoesStraightToTheMenu) {
    // With no playlist there is no next item, so leaving starts within the call and no frame is
    // needed.
    player->SetupNextGameOrLeave();
    EXPECT_TRUE(IsLoading());
}

TEST_F(WorkshopPlayerTest, PlayRestartAndWinDoNothingBeforeASetUp) {
    player->Play();
    player->Restart();
    player->Win();
    // The frames give a delayed effect the chance to show; empty notes also rule out a trip to the
    // menu.
    frames(2);
    EXPECT_TRUE(notes.empty()) << Dump();
    EXPECT_FALSE(player->gameManager);
}

// ---------------------------------------------------------------- assets held by the items

TEST_F(WorkshopPlayerTest, TheSameAssetTwiceInARowStaysLoadedWhilePlayed) {
    // Items 0 and 1 share one path and so one asset object. Releasing item 0's hold when item 1
    // starts must not unload what item 1 is playing.
    Start({Item("Pair One", "Memory"), Item("Pair One", "Memory"), Item("Dots", "Relier")});
    Workshop_Asset* first = player->toLoad.get();
    ASSERT_TRUE(first);
    WinCurrent();
    ASSERT_TRUE(player->toLoad) << "the asset being played was unloaded";
    EXPECT_EQ(player->toLoad.get(), first);
    EXPECT_FALSE(player->_playlist[0]._cached) << "the earlier item still holds it";
    WinCurrent();
    EXPECT_FALSE(player->_playlist[1]._cached);
    ASSERT_TRUE(player->toLoad);
    EXPECT_EQ(player->toLoad->name(), "Dots");
}

TEST_F(WorkshopPlayerTest, ThePreviousItemsAssetIsUnloadedWhenTheNextStarts) {
    Start({Item("Pair One", "Memory"), Item("Dots", "Relier")});
    // This reference does not keep the asset loaded; it turns null once the asset is unloaded,
    // which is what the test looks for.
    engine::Ref<Workshop_Asset> first = player->toLoad;
    ASSERT_TRUE(first);
    WinCurrent();
    EXPECT_FALSE(first) << "still loaded";
    EXPECT_FALSE(player->_playlist[0]._cached);
}

// ---------------------------------------------------------------- background colour

TEST_F(WorkshopPlayerTest, TheFirstColourIsShownAtOnceLaterOnesFade) {
    Start({Item("Pair One", "Memory"), Item("Dots", "Relier")});
    engine::Camera* cam = engine::Camera::main();
    ASSERT_TRUE(cam);
    EXPECT_EQ(cam->backgroundColor, (engine::Color{1, 0, 0, 1}));
    WinCurrent();
    // The fade from red to blue lasts 1 s, so halfway red has dropped from 1 to 0.5 and blue has
    // risen to 0.5. The tolerance absorbs the frames around the win.
    seconds(0.5);
    EXPECT_NEAR(cam->backgroundColor.r, 0.5f, 0.05f);
    EXPECT_NEAR(cam->backgroundColor.b, 0.5f, 0.05f);
    // 0.5 s plus 0.6 s is past the end of the fade, so the colour can be compared exactly.
    seconds(0.6);
    EXPECT_EQ(cam->backgroundColor, (engine::Color{0, 0, 1, 1}));
}

}  // namespace workshopplayertest

namespace workshopplayertest {

// ---------------------------------------------------------------- playlists in content

TEST_F(WorkshopPlayerTest, APlaylistReadsItsEntriesByKindAndLeavesUnknownOnesOut) {
    auto* orderer = engine::resources::load<PlaylistOrderer>("PlaylistOrderer");
    ASSERT_TRUE(orderer);
    ASSERT_EQ(orderer->playlists.size(), 1u);
    Playlist* forest = orderer->playlists[0].get();
    ASSERT_TRUE(forest);
    EXPECT_TRUE(forest->globalTags.IsSet(PlaylistTags::Renard));
    EXPECT_TRUE(engine::log::contains("item 2 has unknown kind \"Puzzle\"; left out", engine::LogLevel::Error));
    ASSERT_EQ(forest->items.size(), 3u);
    auto* story = dynamic_cast<StoryItem*>(forest->items[0].get());
    ASSERT_TRUE(story);
    EXPECT_EQ(story->scene, "ForestStory");
    EXPECT_TRUE(story->tags.IsSet(PlaylistTags::Story));

    // Only the workshop entries come back: three items with one story among them give two.
    std::vector<WorkshopItem> workshops = forest->Workshops();
    ASSERT_EQ(workshops.size(), 2u);
    EXPECT_EQ(workshops[1].workshopType, "Relier");
    EXPECT_TRUE(workshops[1].tags.IsSet(PlaylistTags::Loup));
    EXPECT_FALSE(workshops[1].tags.IsSet(PlaylistTags::Renard)) << "the playlist's tags are not copied into items";

    // What the menu hands the player.
    Start(forest->Workshops());
    EXPECT_EQ(notes, (std::vector<std::string>{"setup PairOne marked", "move in PairOne"}));
}

}  // namespace workshopplayertest

namespace workshopplayertest {

// ---------------------------------------------------------------- opened directly

TEST_F(WorkshopPlayerTest, AutoLaunchPlaysItsOwnWorkshopOnTheFirstFrameAsTheLast) {
    auto* host = engine::GameObject::create("Direct Player");
    auto* direct = host->addComponent<Workshop_Player>();
    // Assigned before the first frame, when the launch reads it. autoLaunch is left at its
    // default, unlike on the fixture's player, which stays quiet here.
    direct->toLoad = engine::resources::load<Workshop_Asset>("PlayerAssets/Dots");
    ASSERT_TRUE(direct->toLoad);
    frames(1);
    // Only a playlist marks what it plays.
    EXPECT_EQ(notes, (std::vector<std::string>{"setup Dots last unmarked", "move in Dots"}));
    ASSERT_TRUE(direct->isSetup);
    EXPECT_TRUE(direct->gameManager->isLastWorkshopOfPlaylist);
}

TEST_F(WorkshopPlayerTest, AutoLaunchWithoutAWorkshopSaysSo) {
    engine::GameObject::create("Empty Player")->addComponent<Workshop_Player>();
    frames(1);
    EXPECT_TRUE(engine::log::contains("Empty Player: autoLaunch is set but toLoad names no workshop", engine::LogLevel::Error));
}

}  // namespace workshopplayertest

namespace workshopplayertest {

TEST_F(WorkshopPlayerTest, RestartRebuildsTheCurrentWorkshopAsTheLastAndPlaysIt) {
    Start({Item("Pair One", "Memory"), Item("Dots", "Relier")});
    WinCurrent();
    Workshop_GameManager* before = player->gameManager.get();
    // Drops the first set-up of Dots, which was "new"; the rebuilt one follows no other type and
    // lacks that flag.
    notes.clear();
    player->Restart();
    ASSERT_TRUE(player->gameManager);
    EXPECT_NE(player->gameManager.get(), before);
    EXPECT_EQ(notes, (std::vector<std::string>{"setup Dots last marked", "move in Dots"}));
}

// A set-up while a fade runs turns that fade towards the new colour from where it stands.
TEST_F(WorkshopPlayerTest, ASetUpDuringAFadeRetargetsIt) {
    Start({Item("Pair One", "Memory"), Item("Pair Two", "Memory"), Item("Dots", "Relier")});
    engine::Camera* cam = engine::Camera::main();
    ASSERT_TRUE(cam);
    WinCurrent();  // red towards green over 1 s
    WinCurrent();  // well within that second
    // The fade now runs from this mixed colour to blue over a fresh second. If green stood at 0.4,
    // half a second later it is 0.2 and blue is 0.5.
    const engine::Color at = cam->backgroundColor;
    ASSERT_GT(at.g, 0.f) << "the first fade had not started";
    ASSERT_LT(at.g, 1.f) << "the first fade was over";
    seconds(0.5);
    EXPECT_NEAR(cam->backgroundColor.b, 0.5f, 0.05f) << "restarted over a full fade time";
    EXPECT_NEAR(cam->backgroundColor.g, at.g * 0.5f, 0.05f);
    seconds(0.6);
    EXPECT_EQ(cam->backgroundColor, (engine::Color{0, 0, 1, 1}));
}

}  // namespace workshopplayertest
