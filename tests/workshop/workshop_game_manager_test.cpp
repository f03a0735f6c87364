// The workshop manager's life cycle, driven directly as the player would: the intro with
// and without the logo, the win sequence with and without the move-out, the music duck at
// the win, input locking seen through the touch event manager, and managers destroyed in
// the middle of a sequence.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "engine/asset.h"
#include "engine/audio/audio_clip.h"
#include "engine/audio/audio_source.h"
#include "engine/input/input.h"
#include "engine/physics/collider2d.h"
#include "engine/render/camera.h"
#include "support/case_name.h"
#include "support/loop_fixture.h"
#include "toolkit/touch/touch_event_manager.h"
#include "workshop/audio_manager.h"
#include "workshop/callback_touchable.h"
#include "workshop/workshop_game_manager.h"

namespace workshopgamemanagertest {

using namespace Moonfern::Wispwood::Workshop;
using engine::Time;
using Moonfern::Tools::InteractionContainer;
using Moonfern::Tools::InteractionController;

struct Note {
    std::string what;
    double at;  // seconds after the fixture's mark
};

// Notes every slot the life cycle calls, with the time, into the fixture's list (which
// outlives the manager, so a destroyed manager's notes can still be read).
class SpyManager : public Workshop_GameManager {
    WW_TYPE(SpyManager)
public:
    // Both pointers lead into the fixture. `mark` is read when a note is made, so moving the mark
    // changes the time base of later notes and leaves the earlier ones as they are.
    std::vector<Note>* notes = nullptr;
    const double* mark = nullptr;
    float moveInTime = 0.5f;
    float moveOutTime = 0.5f;
    float celebrationTime = 1;
    // The answer that IsWorkshopWin gives; a test sets it to turn the next Check_Win into a
    // winning one.
    bool solved = false;

    void note(std::string what) {
        // Without a list the call does nothing, so a manager can run before it is hooked up. Once
        // `notes` is set, `mark` must be set too, since it is not checked.
        if (notes) notes->push_back({std::move(what), Time::time - *mark});
    }
    void InitializeWorkshop(std::shared_ptr<Workshop_Data> d) override {
        // The base goes first so that the record is in place by the time the note is written. The
        // slots that follow note their call without calling the base.
        Workshop_GameManager::InitializeWorkshop(std::move(d));
        note("initialize");
    }
    void UnLoad() override { note("unload"); }
    // The first note is written when the routine starts, the second only if it is resumed after
    // the wait. A missing "end" note therefore shows that the routine was stopped in between. The
    // other two routines follow the same pattern.
    engine::Routine Outro_Win() override {
        note("win celebration");
        co_await engine::WaitSeconds(celebrationTime);
        note("win celebration end");
    }
    engine::Routine Outro_MoveOut() override {
        note("move out");
        co_await engine::WaitSeconds(moveOutTime);
        note("move out end");
    }
    engine::Routine Intro_MoveIn() override {
        note("move in");
        co_await engine::WaitSeconds(moveInTime);
        note("move in end");
    }
    void Pre_Intro() override { note("pre intro"); }
    bool IsWorkshopWin() override { return solved; }
};
WW_REGISTER(SpyManager, "Test.SpyManager", Workshop_GameManager)

class SpyRecord : public Workshop_Data {
    WW_WORKSHOP_RECORD(SpyRecord)
};
// This registration ties SpyRecord to SpyManager, and AddGameManager uses that tie to choose which
// component to create.
WW_REGISTER_WORKSHOP_RECORD(SpyRecord, Workshop_Data, SpyManager, (Workshop_Data_Attribute{"Spy Workshop", true}))

class SpyPlayer : public engine::Component, public IWorkshopPlayer {
    WW_TYPE(SpyPlayer)
public:
    std::vector<Note>* notes = nullptr;
    const double* mark = nullptr;
    // The list is not checked for null here, because the fixture fills in both pointers directly
    // after adding the component.
    void GameOver() override { notes->push_back({"game over", Time::time - *mark}); }
};
WW_REGISTER(SpyPlayer, "Test.SpyPlayer", engine::Component)

constexpr double kFrame = 1.0 / 60.0;

class WorkshopGameManagerTest : public LoopFixture {
protected:
    void SetUp() override {
        LoopFixture::SetUp();
        if (HasFatalFailure()) return;
        ww::test::ResetServices();
        engine::scenes::createScene("Board");
        auto* p = engine::GameObject::create("Player");
        player = p->addComponent<SpyPlayer>();
        player->notes = &notes;
        player->mark = &mark;
    }
    void TearDown() override {
        LoopFixture::TearDown();
        ww::test::ResetServices();
    }

    // A manager with its record and an interaction controller that notes each interaction
    // it is asked to play, set up as the player does it.
    SpyManager* Make(bool newType, bool last, bool withController = true) {
        auto record = std::make_shared<SpyRecord>();
        // Each interaction gets its own id, so a note shows which field of the record the manager
        // used. In particular "win" and "playlist win" tell the two kinds of victory apart.
        record->interactionTypeOnIntroWorkshop.value = "logo";
        record->interactionTypeOnIntroWorkshopEnd.value = "logo end";
        record->interactionTypeOnGameStart.value = "start";
        record->interactionTypeOnWin.value = "win";
        record->interractionWinPlaylist.value = "playlist win";
        auto* host = engine::GameObject::create("Game Manager", player->gameObject());
        InteractionController* c = nullptr;
        if (withController) {
            c = host->addComponent<InteractionController>();
            for (const char* id : {"logo", "logo end", "start", "win", "playlist win"}) {
                c->resources.emplace_back();
                c->resources.back().name.value = id;
            }
            // Listeners are added in a second pass, once the list has stopped growing, because
            // emplace_back can move the elements. The lambda takes its own copy of the id, as the
            // loop variable is gone by the time the event fires.
            for (InteractionContainer& r : c->resources) {
                std::string id = r.name.value;
                r.events.AddListener([this, id] { notes.push_back({"play " + id, Time::time - mark}); });
            }
        }
        Workshop_GameManager* made = AddGameManager(*host, *record);
        auto* m = dynamic_cast<SpyManager*>(made);
        // ASSERT macros work only in functions returning void, so a failed cast is recorded here
        // and null is returned. The tests check the pointer before using it.
        EXPECT_TRUE(m);
        if (!m) return nullptr;
        // The hooks go in before InitializeWorkshop is called; otherwise its note would be lost.
        m->notes = &notes;
        m->mark = &mark;
        m->player = player;
        m->controller = c;
        m->isNewWorkshopType = newType;
        m->isLastWorkshopOfPlaylist = last;
        m->InitializeWorkshop(record);
        m->Pre_Intro();
        return m;
    }
    void Mark() { mark = Time::time; }
    // Runs to `t` seconds after the mark.
    void RunTo(double t) {
        while (Time::time - mark < t - 1e-9) engine::app::step();
    }
    // The notes from `from` on, compared with `expected` to within two frames.
    void ExpectNotes(const std::vector<Note>& expected, std::size_t from = 0) {
        // Fatal, since the loop indexes the notes by the length of `expected`. The subtraction is
        // unsigned, so `from` must not exceed the number of notes.
        ASSERT_EQ(notes.size() - from, expected.size()) << Dump();
        for (std::size_t i = 0; i < expected.size(); ++i) {
            EXPECT_EQ(notes[from + i].what, expected[i].what) << Dump();
            // A wait ends on the first frame at or after its due time, so a sequence of waits can
            // drift late by a little. Two frames, about 0.033 s, allow for that and still tell the
            // steps apart.
            EXPECT_NEAR(notes[from + i].at, expected[i].at, 2 * kFrame) << notes[from + i].what;
        }
    }
    std::string Dump() const {
        std::string s;
        for (const Note& n : notes) s += "\n  " + std::to_string(n.at) + " " + n.what;
        return s;
    }
    std::size_t Count(const std::string& what) const {
        std::size_t n = 0;
        // The comparison adds 1 for a match and 0 otherwise.
        for (const Note& x : notes) n += x.what == what;
        return n;
    }

    std::vector<Note> notes;
    double mark = 0;
    SpyPlayer* player = nullptr;
};

// ---------------------------------------------------------------- intro

struct IntroCase {
    const char* name;
    bool newType;
    std::vector<Note> expected;  // after Play
    // Seconds after Play at which input must open, which is also when the start interaction is
    // due.
    double unlockedAt;
};

class IntroTest : public WorkshopGameManagerTest, public ::testing::WithParamInterface<IntroCase> {};

// Default timings: 0.5 + 1 s of logo, then 0.5 s of logo outro; the spy moves in for 0.5 s.
const IntroCase kIntroCases[] = {
    {"NewTypePlaysTheLogoFirst", true,
     {{"play logo", 0}, {"play logo end", 1.5}, {"move in", 2}, {"move in end", 2.5}, {"play start", 2.5}}, 2.5},
    {"SameTypeGoesStraightToTheMoveIn", false, {{"move in", 0}, {"move in end", 0.5}, {"play start", 0.5}}, 0.5},
};

TEST_P(IntroTest, CallsInOrderAndUnlocksInputAtTheEnd) {
    const IntroCase& c = GetParam();
    Mark();
    SpyManager* m = Make(c.newType, false);
    ASSERT_TRUE(m);
    ExpectNotes({{"initialize", 0}, {"pre intro", 0}});
    EXPECT_FALSE(m->IsInputLocked());  // placed, not yet playing
    // The notes from the set-up have been checked and are dropped, and the mark is moved, so the
    // expected times count from Play.
    notes.clear();
    frames(1);
    Mark();
    m->Play();
    EXPECT_TRUE(m->IsInputLocked());
    EXPECT_NEAR(m->_stopWatchStart, Time::time, 1e-3);
    // The unlock is bracketed by looking three frames before and three frames after its due time,
    // one frame wider than the tolerance for notes.
    RunTo(c.unlockedAt - 3 * kFrame);
    EXPECT_TRUE(m->IsInputLocked()) << "unlocked before the intro ended";
    RunTo(c.unlockedAt + 3 * kFrame);
    EXPECT_FALSE(m->IsInputLocked());
    // Two further seconds give a late or repeated call the chance to show up in the list before it
    // is compared.
    RunTo(c.unlockedAt + 2);
    ExpectNotes(c.expected);
    EXPECT_EQ(Count("game over"), 0u);
}

INSTANTIATE_TEST_SUITE_P(Cases, IntroTest, ::testing::ValuesIn(kIntroCases), ww::test::CaseName);

// ---------------------------------------------------------------- win sequence

struct WinCase {
    const char* name;
    // Selects the playlist ending: its own interaction and a longer wait, with no move-out before
    // the player is told.
    bool last;
    std::vector<Note> expected;  // after the winning move
};

class WinTest : public WorkshopGameManagerTest, public ::testing::WithParamInterface<WinCase> {};

// Default timings: 1.75 s before the move-out (0.5 s in the spy), 3 s after a playlist's
// last win; the celebration (1 s) runs beside the sequence.
const WinCase kWinCases[] = {
    {"OrdinaryWinMovesOutThenEnds", false,
     {{"play win", 0}, {"win celebration", 0}, {"win celebration end", 1}, {"move out", 1.75},
      {"move out end", 2.25}, {"game over", 2.25}}},
    {"LastOfPlaylistEndsWithoutMovingOut", true,
     {{"play playlist win", 0}, {"win celebration", 0}, {"win celebration end", 1}, {"game over", 3}}},
};

TEST_P(WinTest, ACheckedWinRunsTheSequenceOnce) {
    const WinCase& c = GetParam();
    SpyManager* m = Make(false, c.last);
    ASSERT_TRUE(m);
    m->Play();
    // With an unchanged workshop type the intro is just the half-second move-in, so after one
    // second input is open and play has begun.
    seconds(1);
    ASSERT_FALSE(m->IsInputLocked());
    notes.clear();

    m->Check_Win();  // not solved: nothing
    frames(2);
    EXPECT_TRUE(notes.empty()) << Dump();
    EXPECT_FALSE(m->_isAlreadyWin);

    Mark();
    m->solved = true;
    m->Check_Win();
    // Check_Win must stay harmless when repeated, because the win flag is set by the first call
    // and not at the end of the sequence. Without it the list would hold each win note twice.
    m->Check_Win();  // the same winning move reported twice
    EXPECT_TRUE(m->_isAlreadyWin);
    EXPECT_TRUE(m->IsInputLocked());
    // Once the game is won, an unlock request has no effect; otherwise pieces could be moved while
    // the celebration runs.
    m->UnLockInput();  // a mini-game's own animation ending after the win
    EXPECT_TRUE(m->IsInputLocked());
    // The last expected note comes at 2.25 s or at 3 s, so running to 6 leaves room for an
    // unwanted second sequence to appear.
    RunTo(6);
    ExpectNotes(c.expected);
    EXPECT_TRUE(m->IsInputLocked());
}

INSTANTIATE_TEST_SUITE_P(Cases, WinTest, ::testing::ValuesIn(kWinCases), ww::test::CaseName);

TEST_F(WorkshopGameManagerTest, WinForcesTheSequenceOnceEvenWhenUnsolved) {
    SpyManager* m = Make(false, true);
    ASSERT_TRUE(m);
    m->Play();
    seconds(1);
    notes.clear();
    Mark();
    // Win does not ask whether the board is solved: `solved` is still false here. The sequence of
    // a playlist's last workshop tells the player at 3 s, so a second one started at 1 s would do
    // so at 4 s, well inside the 8 s that are run.
    m->Win();
    RunTo(1);
    m->Win();  // a second forced win would tell the player twice
    m->Check_Win();
    RunTo(8);
    EXPECT_EQ(Count("win celebration"), 1u) << Dump();
    EXPECT_EQ(Count("game over"), 1u) << Dump();
}

// The move-in lasts from 2 to 2.5 s, so the win at 2.2 s arrives while the intro routine is still
// running. The routine goes on to the end of the move-in, then must neither open input nor play
// the start interaction. The win sequence takes 2.25 s from there and ends at about 4.45 s, before
// the check at 5 s.
TEST_F(WorkshopGameManagerTest, AWinDuringTheIntroKeepsInputLockedAndSkipsTheStart) {
    SpyManager* m = Make(true, false);
    ASSERT_TRUE(m);
    Mark();
    m->Play();
    RunTo(2.2);  // in the move-in
    m->Win();
    RunTo(5);
    EXPECT_TRUE(m->IsInputLocked());
    EXPECT_EQ(Count("move in end"), 1u);
    EXPECT_EQ(Count("play start"), 0u) << Dump();
    EXPECT_EQ(Count("game over"), 1u) << Dump();
}

// ---------------------------------------------------------------- music at the win

class WinMusicTest : public WorkshopGameManagerTest {
protected:
    engine::AudioSource* PlaceMusic() {
        // Twenty seconds of a quiet tone at 8000 samples per second, made in memory so that the
        // test needs no sound file. It is longer than the time the test runs.
        std::vector<float> d(8000 * 20);
        for (std::size_t i = 0; i < d.size(); ++i) d[i] = 0.2f * float(std::sin(double(i) * 0.3));
        auto clip = engine::AudioClip::fromSamples("main", std::move(d), 1, 8000);
        // The path is set before the clip is handed over, because `clip` is empty after the move.
        // From then on the pointer returned by add is the one to use.
        clip->resourcePath = "test/main";
        auto* c = static_cast<engine::AudioClip*>(engine::resources::add(std::move(clip)));
        auto* go = engine::GameObject::create("Music");
        auto* s = engine::GameObject::create("Main", go)->addComponent<engine::AudioSource>();
        s->playOnAwake = false;
        s->clip = c;
        auto* a = go->addComponent<AudioManager>();
        a->mainClip = s;
        a->manualTimeJingle = 0;
        return s;
    }
};

// The duck (0.5 s down to silence, 1 s silent, 0.5 s up to half) starts with the win, and
// nothing ducks again when the sequence ends.
TEST_F(WinMusicTest, TheWinDucksTheMusicOnceFromItsStart) {
    engine::AudioSource* music = PlaceMusic();
    SpyManager* m = Make(false, false);
    ASSERT_TRUE(m);
    m->Play();
    seconds(1);
    ASSERT_FLOAT_EQ(music->volume, 1);
    Mark();
    m->solved = true;
    m->Check_Win();
    m->Check_Win();
    // Halfway through the fall the volume must lie between the two ends, which shows a fade and
    // not a jump. At 0.6 s it is within the silence that lasts from 0.5 to 1.5 s.
    RunTo(0.25);
    EXPECT_GT(music->volume, 0.1f);
    EXPECT_LT(music->volume, 0.9f);
    RunTo(0.6);
    EXPECT_FLOAT_EQ(music->volume, 0);
    // The rise ends at 2 s and the player is told at 2.25 s. In this gap the volume has settled at
    // half while the game over is still to come, so the duck must belong to the start of the win.
    RunTo(2.2);
    EXPECT_NEAR(music->volume, 0.5f, 0.01f);
    ASSERT_EQ(Count("game over"), 0u);
    RunTo(4.5);  // well past the game over at 2.25
    ASSERT_EQ(Count("game over"), 1u);
    EXPECT_NEAR(music->volume, 0.5f, 0.01f) << "ducked again after the win";
}

// ---------------------------------------------------------------- input

class InputLockTest : public WorkshopGameManagerTest {
protected:
    void SetUp() override {
        WorkshopGameManagerTest::SetUp();
        // The parent's early return on a fatal failure does not stop this function, so the same
        // check is needed again before the scene is used.
        if (HasFatalFailure()) return;
        // The taps below are given in screen pixels, so they need an open screen and a camera that
        // maps them onto the board. Size 4 shows 8 units of height, and the 1 by 1 piece at the
        // origin lies under the screen centre (640, 400).
        openScreen();
        auto* cam = engine::GameObject::create("Main Camera");
        cam->transform()->localPosition = {0, 0, -10};
        cam->addComponent<engine::Camera>()->orthographicSize = 4;
        ASSERT_TRUE(Moonfern::Tools::TouchEventManager::Instance());
    }
    // A piece at the screen centre under `m`'s object.
    CallbackTouchable* Piece(SpyManager* m) {
        auto* go = engine::GameObject::create("Piece", m->gameObject());
        go->addComponent<engine::BoxCollider2D>()->size = {1, 1};
        auto* piece = go->addComponent<CallbackTouchable>();
        piece->callback.Add([this] { ++presses; });
        return piece;
    }
    // Scripts a press and a release at the screen centre, 0.05 and 0.1 s from now. Script times
    // are on the game clock, so they are built from Time::time. Running 0.2 s lets both events
    // take effect before the caller looks at `presses`.
    void Tap() {
        const double t = Time::time + 0.05;
        nlohmann::json events = nlohmann::json::array(
            {nlohmann::json{{"t", t}, {"down", true}, {"x", 640}, {"y", 400}, {"finger", 0}},
             nlohmann::json{{"t", t + 0.05}, {"up", true}, {"x", 640}, {"y", 400}, {"finger", 0}}});
        auto file = dataDir_ / "input.json";
        // The stream is a temporary and closes at the end of the statement, so the text is
        // completely written when the script is loaded on the next line.
        std::ofstream(file) << events.dump();
        ASSERT_TRUE(engine::input::loadScript(file));
        seconds(0.2);
    }
    int presses = 0;
};

TEST_F(InputLockTest, PiecesTakeTapsOnlyBetweenTheIntroAndTheWin) {
    SpyManager* m = Make(false, false);
    ASSERT_TRUE(m);
    CallbackTouchable* piece = Piece(m);
    // The move-in is lengthened to 1 s so that the whole 0.2 s of the first tap falls inside the
    // locked intro. The second that follows then takes the clock to 1.2 s, past the unlock.
    m->moveInTime = 1;
    m->Play();
    EXPECT_FALSE(piece->Enabled());
    Tap();  // during the move-in
    EXPECT_EQ(presses, 0);
    seconds(1);
    EXPECT_TRUE(piece->Enabled());
    Tap();
    EXPECT_EQ(presses, 1);

    // Lock and unlock work as a pair during play: the tap between them is dropped, not kept, so
    // `presses` goes from 1 to 2 with the tap after the unlock and does not jump to 3.
    m->LockInput();  // around a mini-game's own animation
    Tap();
    EXPECT_EQ(presses, 1);
    m->UnLockInput();
    Tap();
    EXPECT_EQ(presses, 2);

    m->solved = true;
    m->Check_Win();
    // One tap is tried with the lock set by the win and another after an unlock request. Neither
    // may count, so `presses` stays at 2.
    Tap();
    m->UnLockInput();
    Tap();
    EXPECT_EQ(presses, 2);
    EXPECT_FALSE(piece->Enabled());
}

// ---------------------------------------------------------------- destruction

struct DestroyCase {
    const char* name;
    bool win;        // destroyed during the win sequence, else during the intro
    double at;       // seconds after Play or the win
    // The last thing noted before the destruction. Any later note would mean that a routine went
    // on without its manager.
    const char* lastNote;
};

TEST_F(WorkshopGameManagerTest, AManagerDestroyedMidSequenceStopsCleanly) {
    const DestroyCase cases[] = {
        {"in the logo wait", false, 1.0, "play logo"},
        {"in the move-in", false, 2.2, "move in"},
        {"in the wait before the move-out", true, 1.5, "win celebration end"},
        {"in the move-out", true, 2.0, "move out"},
    };
    for (const DestroyCase& c : cases) {
        SCOPED_TRACE(c.name);
        notes.clear();
        SpyManager* m = Make(true, false);
        ASSERT_TRUE(m);
        m->Play();
        if (c.win) {
            // The full intro with the logo takes 2.5 s, so three seconds bring the manager into
            // normal play before the win is forced.
            seconds(3);
            m->Win();
        }
        Mark();
        RunTo(c.at);
        engine::destroy(m->gameObject());
        // Five more seconds cover everything that was still due, so a routine that survived its
        // manager would have added a note or told the player.
        RunTo(c.at + 5);
        ASSERT_FALSE(notes.empty());
        EXPECT_EQ(notes.back().what, c.lastNote) << Dump();
        EXPECT_EQ(Count("game over"), 0u);
    }
}

// ---------------------------------------------------------------- set-up and odd cases

TEST_F(WorkshopGameManagerTest, RecordTypesNameTheirManager) {
    SpyRecord spy;
    // The types are compared by address: a record object, the registry and the class itself must
    // all lead to the same type descriptions.
    EXPECT_EQ(spy.GameManager(), &SpyManager::staticType());
    EXPECT_EQ(WorkshopRecords::Find("SpyRecord"), &SpyRecord::staticRecordType());
    EXPECT_EQ(WorkshopRecords::Find("SpyRecord")->gameManager, &SpyManager::staticType());

    Workshop_Data base;
    auto* host = engine::GameObject::create("Host");
    // The base record is registered without a manager. Adding one then returns null, logs the
    // record's name and leaves the host without a manager component, so callers have to check the
    // result.
    EXPECT_EQ(AddGameManager(*host, base), nullptr);
    EXPECT_TRUE(engine::log::contains("Workshop record Workshop_Data names no game manager", engine::LogLevel::Error));
    EXPECT_EQ(host->getComponent<Workshop_GameManager>(), nullptr);
}

TEST_F(WorkshopGameManagerTest, RestartUnloadsThenRebuildsFromTheSameRecord) {
    SpyManager* m = Make(false, false);
    ASSERT_TRUE(m);
    const Workshop_Data* record = m->RawData().get();
    notes.clear();
    // No frame is run before the notes are counted, so Restart does its work inside the call: it
    // unloads first, so that old pieces are gone before new ones are built. There is no second
    // "pre intro" note.
    m->Restart();
    ASSERT_EQ(notes.size(), 2u);
    EXPECT_EQ(notes[0].what, "unload");
    EXPECT_EQ(notes[1].what, "initialize");
    // The manager goes on with the very same record object, not a copy, so values kept in it carry
    // over a restart.
    EXPECT_EQ(m->RawData().get(), record);
    EXPECT_EQ(m->DatasAs<SpyRecord>(), record);
    // A type derived from Workshop_Data that is not the type of this record. DatasAs checks the
    // real type and returns null instead of a wrongly typed pointer.
    struct Other : Workshop_Data {};
    EXPECT_EQ(m->DatasAs<Other>(), nullptr);
}

// Without a controller the interactions are skipped but their waits still pass, so the intro ends
// after 2.5 s and input opens. Without a player the win sequence still reaches the end of its
// move-out, and a warning takes the place of the game over call.
TEST_F(WorkshopGameManagerTest, WithoutControllerOrPlayerTheCycleStillRunsAndSaysWhatIsMissing) {
    SpyManager* m = Make(true, false, /*withController=*/false);
    ASSERT_TRUE(m);
    m->player = nullptr;
    m->Play();
    seconds(3);
    EXPECT_FALSE(m->IsInputLocked());
    m->Win();
    seconds(4);
    EXPECT_EQ(Count("move out end"), 1u) << Dump();
    EXPECT_TRUE(engine::log::contains("no interaction controller to play interactionTypeOnIntroWorkshop",
                                      engine::LogLevel::Warning));
    EXPECT_TRUE(engine::log::contains("no player is there to be told", engine::LogLevel::Warning));
}

TEST_F(WorkshopGameManagerTest, PlayWithoutRecordAndBadPositionsAreLogged) {
    auto* m = engine::GameObject::create("Bare")->addComponent<SpyManager>();
    m->notes = &notes;
    m->mark = &mark;
    m->Play();
    seconds(1);
    // Play stops at the missing record and input stays locked, so nobody can play a board that was
    // never set up. No slot of the life cycle is called, which is why the list stays empty.
    EXPECT_TRUE(m->IsInputLocked());
    EXPECT_TRUE(notes.empty()) << Dump();
    EXPECT_TRUE(engine::log::contains("Play without a record", engine::LogLevel::Error));

    // Two positions make 0 and 1 the valid indices. An index equal to the count or below zero
    // returns a zero vector, and the log names the index and the count.
    m->_elementsPosition = {{1, 2, 3}, {4, 5, 6}};
    EXPECT_EQ(m->elementsCount(), 2);
    EXPECT_FLOAT_EQ(m->GetPosition(1).y, 5);
    EXPECT_FLOAT_EQ(m->GetPosition(2).x, 0);
    EXPECT_FLOAT_EQ(m->GetPosition(-1).x, 0);
    EXPECT_TRUE(engine::log::contains("no element position 2 (there are 2)", engine::LogLevel::Error));
}

}  // namespace workshopgamemanagertest
