// The puzzle set up by the workshop player from a record and played through the touch
// manager: the column of waiting pieces and its refills, drops on the right place, another
// place or nothing, the sorting bands of placed pieces, the win picture, records that
// cannot be played as they stand, and the sounds of the deal.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "engine/asset.h"
#include "engine/audio/audio.h"
#include "engine/log.h"
#include "engine/physics/collider2d.h"
#include "engine/render/camera.h"
#include "engine/render/sprite.h"
#include "engine/render/sprite_mask.h"
#include "engine/render/sprite_renderer.h"
#include "services/random.h"
#include "support/audio_log.h"
#include "support/case_name.h"
#include "support/loop_fixture.h"
#include "support/workshop_fixture.h"
#include "toolkit/actions/interaction.h"
#include "toolkit/audio/pooled_audio_manager.h"
#include "toolkit/touch/touch_event_manager.h"
#include "workshop/puzzle/waiting_column.h"
#include "workshop/puzzle/workshop_puzzle_game_manager.h"
#include "workshop/workshop_asset.h"
#include "workshop/workshop_player.h"

namespace workshoppuzzletest {

using namespace Moonfern::Wispwood::Workshop;
using engine::Vec3;
using Moonfern::Tools::PointerData;

using ww::test::LogText;
using ww::test::Logged;

// Each test builds a board template and a record, lets the player set them up through Start, and
// plays by dragging waiting pieces. Places and pieces are matched by id.
class PuzzleTest : public ww::test::WorkshopBoardFixture {
protected:
    void SetUp() override {
        SetUpScene({.seed = 7});
        if (HasFatalFailure()) return;
        image = Picture("whole picture");
        // Starts each test with an empty log, so messages from building the scene are not taken
        // for messages about the record.
        engine::log::clear();
    }

    engine::Sprite* Picture(const std::string& name) { return ww::test::NamedSprite(name); }

    // A board with `places` places (ids 0, 1, ...) in rows of four, 1.5 apart, and `pieces`
    // masked pieces (piece k carries id k), a back, a hidden completion frame and an
    // interaction controller whose default entry notes the win.
    engine::Prefab* Board(int places, int pieces) {
        // The child names matter: the record reaches the pieces and places by path, and the tests
        // look up Back and COL/CompleteFrame by name after the win.
        auto p = std::make_unique<engine::Prefab>();
        p->root = std::make_unique<engine::GameObject>("Board");
        engine::GameObject* root = p->root.get();
        auto* controller = root->addComponent<Moonfern::Tools::InteractionController>();
        controller->resources.emplace_back();
        controller->resources.back().name.value = "win";
        Child(root, "Back")->addComponent<engine::SpriteRenderer>();
        // Child returns the object it makes, so the inner call makes COL and the outer one hangs
        // the frame beneath it. The frame starts hidden, so finding it active later shows that the
        // win turned it on.
        Child(Child(root, "COL"), "CompleteFrame")->setActive(false);
        engine::GameObject* placesRoot = Child(root, "Places");
        for (int k = 0; k < places; ++k) {
            engine::GameObject* place = Child(placesRoot, "Place_" + std::to_string(k));
            place->transform()->localPosition = PlaceAt(k);
            place->addComponent<engine::BoxCollider2D>()->size = {1, 1};
            Child(place, "Sprite")->addComponent<engine::SpriteRenderer>()->sortingOrder = 3;
            // The id pairs a place with its piece. With unequal counts the surplus ids have no
            // partner, which the tests on faulty records use.
            place->addComponent<Workshop_ItemCollector>()->id = k;
        }
        engine::GameObject* piecesRoot = Child(root, "Pieces");
        for (int k = 0; k < pieces; ++k) {
            engine::GameObject* piece = Child(piecesRoot, "Piece_" + std::to_string(k));
            // Each piece starts on its own place in the template; it is the deal that moves it to
            // the column or above the view.
            piece->transform()->localPosition = PlaceAt(k);
            piece->addComponent<engine::BoxCollider2D>()->size = {0.8f, 0.8f};
            engine::GameObject* mask = Child(piece, "Mask");
            // With a custom range the mask acts only between its back and front sorting orders.
            // Pieces overlap the same picture, so this keeps one piece's mask from uncovering
            // another's sprite.
            mask->addComponent<engine::SpriteMask>()->isCustomRangeActive = true;
            Child(mask, "Sprite")->addComponent<engine::SpriteRenderer>()->maskInteraction =
                engine::SpriteMaskInteraction::VisibleInsideMask;
            Child(piece, "Shadow")->addComponent<engine::SpriteRenderer>();
            Child(piece, "Frame")->addComponent<engine::SpriteRenderer>();
            piece->addComponent<Workshop_ItemToCollect>()->id = k;
        }
        return static_cast<engine::Prefab*>(engine::resources::add(std::move(p)));
    }
    // Board-local place positions; the board sits at (-1, 0) (camera middle + puzzleAlignX).
    static Vec3 PlaceAt(int k) { return {-2.25f + 1.5f * float(k % 4), 1.5f - 1.5f * float(k / 4), 0}; }

    // A record that can be played as it stands. The number of waiting places is not set here, so
    // the column of three that the tests expect comes from the record's default.
    std::shared_ptr<WorkshopPuzzle_GameManager_Data> Record(int places, int pieces) {
        auto r = std::make_shared<WorkshopPuzzle_GameManager_Data>();
        r->puzzle = Board(places, pieces);
        r->image = image;
        // These two paths must match the child names made by Board; a path that leads nowhere
        // leaves an empty board.
        r->puzzlePiecePath = "Pieces";
        r->puzzleColliderPath = "Places";
        // The negative distance makes the column run downwards from its first place.
        r->paddingBetweenItems = -1.5f;
        r->puzzleAlignX = -1;
        r->piecesAlignX = 4.5f;
        r->layerAboveImage.id = 1;
        r->moveInSpeed = 20;
        r->moveOutSpeed = 10;
        return r;
    }
    // Registers the record under the given name, which the logged errors quote, and has the player
    // set it up. The result is null when the player makes no puzzle manager, so tests assert on it
    // first.
    WorkshopPuzzle_GameManager* Start(std::shared_ptr<Workshop_Data> record, const std::string& name = "Puzzle_Test") {
        auto a = std::make_unique<Workshop_Asset>();
        a->setName(name);
        a->data = std::move(record);
        auto* asset = static_cast<Workshop_Asset*>(engine::resources::add(std::move(a)));
        player->SetupGameManager(asset, true, false, true);
        auto* m = dynamic_cast<WorkshopPuzzle_GameManager*>(player->gameManager.get());
        // The copy's controller notes the win interaction.
        if (auto* c = m && m->Board() ? m->Board()->getComponent<Moonfern::Tools::InteractionController>() : nullptr)
            c->resources.back().events.AddListener([this] { ++boardWins; });
        return m;
    }
    // The player has lifted the board (Pre_Intro) at set-up.
    void PlayToTheGame(WorkshopPuzzle_GameManager* m) {
        m->Play();
        ASSERT_TRUE(until([&] { return !m->IsInputLocked(); }, 5));
        seconds(0.5);  // the last piece dealt lands
    }

    // Where piece k's own place is in the scene.
    Vec3 PlaceOf(WorkshopPuzzle_GameManager* m, Workshop_ItemToCollect* piece) {
        // Looks among the places on the board in play, not those of the template, so the position
        // includes the board's own shift.
        for (auto& c : m->_receptions)
            if (c->id == piece->id) return c->transform()->position();
        // Records the failure but does not stop the test, which goes on with a zero position.
        ADD_FAILURE() << "no place of id " << piece->id;
        return {};
    }
    // Lists the pieces holding a waiting place, in the order of the item list and not from the top
    // of the column down. The front one may therefore wait in any slot, and tests read its
    // positionIndex.
    std::vector<Workshop_ItemToCollect*> Waiting(WorkshopPuzzle_GameManager* m) {
        std::vector<Workshop_ItemToCollect*> out;
        for (auto& p : m->_items)
            if (WaitingColumn::HasPlace(m->_piecesLocation, p.get())) out.push_back(p.get());
        return out;
    }
    // Meant for pieces that hold a waiting place; a parked piece's negative index names no
    // position.
    static bool AtItsPlace(WorkshopPuzzle_GameManager* m, Workshop_ItemToCollect* p) {
        return (p->transform()->position() - m->GetPosition(p->positionIndex)).length() < 1e-3f;
    }

    engine::Sprite* image = nullptr;
    // Counts firings of the win entry on the board copy, so a win that ran twice would show as 2.
    int boardWins = 0;
};

// ---------------------------------------------------------------- the deal

TEST_F(PuzzleTest, TwelvePiecesDealThreeIntoTheColumnAndParkTheRestAboveTheView) {
    WorkshopPuzzle_GameManager* m = Start(Record(12, 12));
    ASSERT_TRUE(m) << LogText();
    ASSERT_EQ(m->_receptions.size(), 12u);
    ASSERT_EQ(m->_items.size(), 12u);
    ASSERT_EQ(m->elementsCount(), 3);
    // A column 1.5 apart going down, centred on the camera middle moved by piecesAlignX.
    for (int k = 0; k < 3; ++k) {
        EXPECT_NEAR(m->GetPosition(k).x, 4.5f, 1e-5);
        // Three places 1.5 apart, centred on the camera's middle: 1.5, 0 and -1.5.
        EXPECT_NEAR(m->GetPosition(k).y, 1.5f - 1.5f * float(k), 1e-5);
    }
    EXPECT_NEAR(m->Board()->transform()->position().x, -1, 1e-5);
    EXPECT_NEAR(m->_boardOldTransform.y, 0, 1e-5) << "the board's place on the camera middle";
    // Twice the half height of 4 times the aspect of 4 / 3, about 10.667: the lift is as long as
    // the view is wide, well beyond its height of 8.
    const float above = 2 * 4 * 1.3333334f;
    EXPECT_NEAR(m->_positionAboveScreenToStay, above, 1e-4);

    std::set<int> slots;
    for (auto& ref : m->_items) {
        Workshop_ItemToCollect* p = ref.get();
        EXPECT_EQ(p->_objRenderer()->sprite.get(), image) << "every piece shows the whole picture";
        EXPECT_EQ(p->_mask.get(), p->gameObject()->find("Mask")->getComponent<engine::SpriteMask>());
        EXPECT_EQ(p->sortingLayerOnDrag.id, 1);
        EXPECT_EQ(p->manager.get(), m);
        EXPECT_NEAR(p->transform()->position().x, 4.5f, 1e-5) << "parked above the first waiting place";
        EXPECT_GE(p->transform()->position().y, above - 1e-4f) << "out of the view, lifted with the board";
        // Parked pieces carry a negative index. Collecting the others in a set shows that three
        // different slots are taken and none is shared.
        if (p->positionIndex >= 0) slots.insert(p->positionIndex);
    }
    EXPECT_EQ(slots, (std::set<int>{0, 1, 2}));
    EXPECT_EQ(Waiting(m).size(), 3u);

    PlayToTheGame(m);
    EXPECT_NEAR(m->Board()->transform()->position().y, 0, 1e-3) << "the board is back after the move-in";
    for (Workshop_ItemToCollect* p : Waiting(m)) EXPECT_TRUE(AtItsPlace(m, p)) << p->gameObject()->name();
    EXPECT_FALSE(m->_isAlreadyWin);
}

TEST_F(PuzzleTest, TheSameSeedDealsTheSameColumn) {
    // Two deals are compared by piece names, since each set-up makes new objects and pointers
    // could not match.
    std::vector<std::string> deals[2];
    for (auto& deal : deals) {
        // Seeded before Start, because the shuffle happens while the board is set up.
        Moonfern::Tools::Random::Shared().Seed(42);
        WorkshopPuzzle_GameManager* m = Start(Record(12, 12));
        ASSERT_TRUE(m);
        for (auto& p : m->_items) deal.push_back(p->gameObject()->name());
    }
    EXPECT_EQ(deals[0], deals[1]);
    std::vector<std::string> inBoardOrder;
    for (int k = 0; k < 12; ++k) inBoardOrder.push_back("Piece_" + std::to_string(k));
    // Without this, a deal that never shuffled would also pass the comparison above.
    EXPECT_NE(deals[0], inBoardOrder) << "the pieces are dealt shuffled";
}

// ---------------------------------------------------------------- playing it through

// Each placed piece frees its waiting place for the next one, which flies in 0.1 s later;
// placed pieces stay visible in bands 0, 10, 20 ...; the last one wins and the whole
// picture replaces the pieces.
TEST_F(PuzzleTest, PlacingEveryPieceRefillsTheColumnBandsTheOrdersAndWins) {
    WorkshopPuzzle_GameManager* m = Start(Record(12, 12));
    ASSERT_TRUE(m);
    PlayToTheGame(m);

    for (int placed = 0; placed < 12; ++placed) {
        std::vector<Workshop_ItemToCollect*> waiting = Waiting(m);
        // The column stays at three while pieces remain to refill it, then shrinks: 3 waiting
        // after nine placed, 2 after ten and 1 after eleven.
        ASSERT_EQ(int(waiting.size()), std::min(3, 12 - placed)) << "after " << placed << " placed";
        Workshop_ItemToCollect* piece = waiting.front();
        // Noted before the drop, since placing the piece takes it out of its waiting place.
        const int freed = piece->positionIndex;
        const std::vector<Workshop_ItemToCollect*> before(waiting.begin(), waiting.end());
        DragAndDrop(piece, PlaceOf(m, piece));

        ASSERT_TRUE(piece->IsMatch()) << "placed " << placed << LogText();
        EXPECT_FALSE(piece->Enabled()) << "a placed piece can no longer be moved";
        // The twelfth piece starts the win, which hides the pieces, so it is left out of this
        // check.
        if (placed < 11) {
            EXPECT_TRUE(piece->gameObject()->activeInHierarchy()) << "a placed piece stays in sight";
        }
        EXPECT_FALSE(piece->Collector()->_renderer->enabled()) << "its place's outline goes off";
        // Each piece gets ten orders to itself. The third one placed has its picture and mask at
        // 20, its shadow and the mask's back at 19, and its frame and the mask's front at 21,
        // clear of the neighbouring bands at 10 and 30.
        const int band = 10 * placed;
        EXPECT_EQ(piece->_objRenderer()->sortingOrder, band);
        EXPECT_EQ(piece->_mask->sortingOrder, band);
        EXPECT_EQ(piece->_mask->frontSortingOrder, band + 1) << "the mask acts on its own piece's band only";
        EXPECT_EQ(piece->_mask->backSortingOrder, band - 1);
        EXPECT_EQ(piece->_objShadow()->sortingOrder, band - 1);
        EXPECT_EQ(piece->spriteRendererFrame()->sortingOrder, band + 1);
        // Despite its name, this holds the next free band and not a count: it is 30 after three
        // pieces.
        EXPECT_EQ(m->_piecesPlaced, band + 10);
        if (placed == 11) break;

        // The refill: at once a new piece holds the freed place; it leaves 0.1 s later.
        Workshop_ItemToCollect* next = nullptr;
        // The refill is the piece that waits now but did not before the drop.
        for (Workshop_ItemToCollect* w : Waiting(m))
            if (std::find(before.begin(), before.end(), w) == before.end()) next = w;
        // Counts the pieces still unplaced after this drop. After the ninth there are three, so
        // the last refill arrives; from the tenth on, the rest already wait in the column.
        if (12 - placed - 1 >= 3) {
            ASSERT_TRUE(next) << "placed " << placed;
            EXPECT_EQ(next->positionIndex, freed);
            // The new piece owns the freed place from the start but has not moved yet, so its
            // position is noted to see when it leaves.
            const Vec3 parked = next->transform()->position();
            seconds(0.05);
            // At 0.05 s the delay is still running; the next check, at 0.15 s in all, falls after
            // it.
            EXPECT_EQ(next->transform()->position(), parked) << "not before 0.1 s";
            seconds(0.1);
            EXPECT_NE(next->transform()->position(), parked) << "flying in after 0.1 s";
            seconds(1);
            EXPECT_TRUE(AtItsPlace(m, next));
        } else {
            EXPECT_FALSE(next) << "no piece is left to wait";
            seconds(0.6);
        }
        EXPECT_FALSE(m->_isAlreadyWin);
    }
    EXPECT_TRUE(m->_isAlreadyWin) << "the last piece placed starts the win";
    frames(2);
    EXPECT_TRUE(m->Board()->find("COL/CompleteFrame")->activeSelf());
    EXPECT_FALSE(m->Board()->find("Back")->activeSelf());
    for (auto& p : m->_items) EXPECT_FALSE(p->gameObject()->activeSelf());
    // The template has no such child, so finding it shows that the win made it under the places.
    engine::GameObject* whole = m->Board()->find("Places/CompletePicture");
    ASSERT_TRUE(whole);
    EXPECT_EQ(whole->getComponent<engine::SpriteRenderer>()->sprite.get(), image);
    EXPECT_EQ(boardWins, 1);
    EXPECT_TRUE(until([&] { return player->isGameOver; }, 10));
}

// ---------------------------------------------------------------- where a drop lands

struct DropCase {
    const char* name;
    // The two flags choose the target together: the piece's own place, some other place, or, with
    // both false, an empty spot.
    bool ownPlace;
    bool onAnotherPlace;
};
void PrintTo(const DropCase& c, std::ostream* os) { *os << c.name; }
class PuzzleDropTest : public PuzzleTest, public ::testing::WithParamInterface<DropCase> {};

const DropCase kDrops[] = {
    {"OnItsOwnPlaceStays", true, false},
    {"OnAnotherPiecesPlaceFliesBack", false, true},
    {"OnNothingFliesBack", false, false},
};

TEST_P(PuzzleDropTest, ThePieceIsPlacedOrFliesBack) {
    const DropCase& c = GetParam();
    WorkshopPuzzle_GameManager* m = Start(Record(12, 12));
    ASSERT_TRUE(m);
    PlayToTheGame(m);
    Workshop_ItemToCollect* piece = Waiting(m).front();
    // Read before the drop, so that the flight back is compared with the place the piece left.
    const Vec3 home = m->GetPosition(piece->positionIndex);
    // The point for a drop on nothing lies below the board: the lowest row's colliders end at y =
    // -2, and a piece centred at -3.5 reaches up only to -3.1.
    Vec3 to = c.ownPlace ? PlaceOf(m, piece) : Vec3{-1, -3.5f, 0};
    // Takes the last place whose id differs; any place but the piece's own will do.
    if (c.onAnotherPlace)
        for (auto& r : m->_receptions)
            if (r->id != piece->id) to = r->transform()->position();
    DragAndDrop(piece, to);
    if (c.ownPlace) {
        EXPECT_TRUE(piece->IsMatch());
        // Compared exactly, since a placed piece must sit right on its place and not merely close
        // to it.
        EXPECT_EQ(piece->transform()->position(), to);
        EXPECT_FALSE(WaitingColumn::HasPlace(m->_piecesLocation, piece));
        return;
    }
    EXPECT_FALSE(piece->IsMatch());
    // Checked straight after the release, before time passes, to show that the piece is already on
    // its way back.
    EXPECT_TRUE(piece->IsInTransition());
    seconds(1.5);
    EXPECT_NEAR((piece->transform()->position() - home).length(), 0, 1e-3);
    EXPECT_TRUE(WaitingColumn::HasPlace(m->_piecesLocation, piece)) << "keeps its waiting place";
    // The band counter must not move for a failed drop, or the next placed piece would skip a
    // band.
    EXPECT_EQ(m->_piecesPlaced, 0);
}

INSTANTIATE_TEST_SUITE_P(Cases, PuzzleDropTest, ::testing::ValuesIn(kDrops), ww::test::CaseName);

// ---------------------------------------------------------------- records that cannot be played as they stand

struct BadCase {
    const char* name;
    int places, pieces;
    int piecesToDisplay;
    const char* piecePath;
    bool noBoard;
    bool noImage;
    int playable;        // pieces left to place
    int column;          // waiting places made
    // Null when the record is no error and nothing needs to be logged.
    const char* logged;  // part of the error, after the record's name
};
void PrintTo(const BadCase& c, std::ostream* os) { *os << c.name; }
class PuzzleBadRecordTest : public PuzzleTest, public ::testing::WithParamInterface<BadCase> {};

// In the first case places 0 to 7 meet pieces 0 to 9, so pieces 8 and 9 are left out and eight
// remain. Asking for no waiting place gives one, so that the game can go on, and asking for five
// with two pieces gives two.
const BadCase kBad[] = {
    {"FewerPlacesThanPiecesLeavesTheExtraPiecesOut", 8, 10, 3, "Pieces", false, false, 8, 3, "has no place of its id left"},
    {"NoPlaceAtAllLeavesAnEmptyBoard", 0, 4, 3, "Pieces", false, false, 0, 0, "no piece can be placed"},
    {"NoBoardTemplateLeavesAnEmptyBoard", 4, 4, 3, "Pieces", true, false, 0, 0, "data.puzzle names no board template"},
    {"APiecePathToNothingLeavesAnEmptyBoard", 4, 4, 3, "Nowhere", false, false, 0, 0, "data.puzzlePiecePath \"Nowhere\""},
    {"NoWaitingPlaceShowsOneAtATime", 4, 4, 0, "Pieces", false, false, 4, 1, "data.piecesToDisplay is 0"},
    {"NoPictureStillPlays", 3, 3, 3, "Pieces", false, true, 3, 3, "data.image names no picture"},
    {"MoreWaitingPlacesThanPiecesMakesOnePerPiece", 2, 2, 5, "Pieces", false, false, 2, 2, nullptr},
};

TEST_P(PuzzleBadRecordTest, ItLogsNamingTheRecordAndPlaysWhatItCan) {
    const BadCase& c = GetParam();
    auto record = Record(c.places, c.pieces);
    record->piecesToDisplay = c.piecesToDisplay;
    record->puzzlePiecePath = c.piecePath;
    // The fields are cleared after Record has filled them, so the rest of the record stays
    // playable.
    if (c.noBoard) record->puzzle = nullptr;
    if (c.noImage) record->image = nullptr;
    WorkshopPuzzle_GameManager* m = Start(record, "Puzzle_Broken");
    ASSERT_TRUE(m);
    if (c.logged) {
        // The record's name and the reason are looked for separately, which leaves room for other
        // words between them.
        EXPECT_TRUE(Logged("Puzzle workshop \"Puzzle_Broken\": ") && Logged(c.logged)) << LogText();
    }
    EXPECT_EQ(int(m->_items.size()), c.playable);
    EXPECT_EQ(m->elementsCount(), c.column);
    EXPECT_FALSE(m->_isAlreadyWin) << "not won before it has moved in";
    m->Play();
    // With nothing to place no drag can bring the win, so it has to come by itself; otherwise the
    // child would be stuck on an empty board.
    if (c.playable == 0) {
        EXPECT_TRUE(until([&] { return m->_isAlreadyWin; }, 3)) << "an empty board is won after the move-in";
        EXPECT_TRUE(until([&] { return player->isGameOver; }, 10));
        return;
    }
    ASSERT_TRUE(until([&] { return !m->IsInputLocked(); }, 5));
    seconds(0.5);
    for (int placed = 0; placed < c.playable; ++placed) {
        std::vector<Workshop_ItemToCollect*> waiting = Waiting(m);
        ASSERT_FALSE(waiting.empty()) << "placed " << placed;
        DragAndDrop(waiting.front(), PlaceOf(m, waiting.front()));
        // Long enough for a refill to land before the next drag. This matters most with a single
        // waiting place, where the next piece is always a fresh arrival.
        seconds(1.5);
    }
    EXPECT_TRUE(m->_isAlreadyWin) << "every piece that can be placed wins" << LogText();
}

INSTANTIATE_TEST_SUITE_P(Cases, PuzzleBadRecordTest, ::testing::ValuesIn(kBad), ww::test::CaseName);

// ---------------------------------------------------------------- sounds

class PuzzleSoundTest : public PuzzleTest {
protected:
    // Chooses the content that the bank banks/Plain is loaded from.
    std::string contentName() const override { return "pool"; }
    void SetUp() override {
        // The default source is static and would carry over from an earlier test, so it is dropped
        // before the scene is built.
        Moonfern::Tools::PooledAudioManager::defaultSource.reset();
        PuzzleTest::SetUp();
        engine::audio::clearPlayLog();
    }
};

// The dealt pieces rise in pitch after the pieces still waiting off screen; a refill and the
// board leaving play at pitch 1.
TEST_F(PuzzleSoundTest, TheDealRisesInPitchRefillsAndTheMoveOutPlayAtOne) {
    auto record = Record(8, 8);
    auto* bank = engine::resources::load<Moonfern::Tools::AudioClipBank>("banks/Plain");
    ASSERT_TRUE(bank);
    record->audioItemIn = Moonfern::Tools::DataEnum_AudioClipBank(bank, "one");
    record->pitchAudioItemInMin = 1;
    record->pitchAudioItemInMax = 2;
    record->audioCollectorOut = Moonfern::Tools::DataEnum_AudioClipBank(bank, "two");
    WorkshopPuzzle_GameManager* m = Start(record);
    ASSERT_TRUE(m);
    m->isLastWorkshopOfPlaylist = false;  // so the board moves out after the win
    PlayToTheGame(m);
    // The pitch runs from 1 to 2 over the eight pieces. Three are dealt and five stay parked, so
    // the first plays at 1 + 5 / 8 = 1.625, then 1 + 6 / 8 and 1 + 7 / 8.
    EXPECT_EQ(ww::test::PlayedPitches("one"), (std::vector<float>{1.625f, 1.75f, 1.875f}));

    // Forgets the sounds of the deal, so the list below holds the refill alone.
    engine::audio::clearPlayLog();
    Workshop_ItemToCollect* piece = Waiting(m).front();
    DragAndDrop(piece, PlaceOf(m, piece));
    // Past the refill's delay of 0.1 s, so its sound has been played.
    seconds(0.3);
    EXPECT_EQ(ww::test::PlayedPitches("one"), (std::vector<float>{1.f}));

    while (!m->_isAlreadyWin) {
        std::vector<Workshop_ItemToCollect*> waiting = Waiting(m);
        // Also ends the loop if the column runs dry without a win, which would otherwise repeat
        // forever.
        ASSERT_FALSE(waiting.empty());
        DragAndDrop(waiting.front(), PlaceOf(m, waiting.front()));
        seconds(1.5);
    }
    // Taken before the board leaves, so the distance can be measured once the game is over.
    const float top = m->Board()->transform()->position().y;
    ASSERT_TRUE(until([&] { return player->isGameOver; }, 10));
    EXPECT_EQ(ww::test::PlayedPitches("two"), (std::vector<float>{1.f}));
    EXPECT_NEAR(m->Board()->transform()->position().y, top - m->_positionAboveScreenToStay, 1e-3) << "the board went down";
}

}  // namespace workshoppuzzletest
