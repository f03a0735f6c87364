// The memory workshop set up by the workshop player from a record: the board it deals
// (pairs, positions, repeatable shuffles, records cut down to what they can play, records
// that play nothing), its pair state machine with the default timings, and the pitches of
// the card-in and "right" sounds.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "engine/asset.h"
#include "engine/audio/audio.h"
#include "engine/physics/collider2d.h"
#include "engine/render/camera.h"
#include "engine/render/sprite.h"
#include "engine/render/sprite_renderer.h"
#include "services/random.h"
#include "support/audio_log.h"
#include "support/case_name.h"
#include "support/loop_fixture.h"
#include "support/workshop_fixture.h"
#include "toolkit/actions/interaction.h"
#include "toolkit/audio/pooled_audio_manager.h"
#include "workshop/memory/workshop_memory_game_manager.h"
#include "workshop/workshop_asset.h"
#include "workshop/workshop_player.h"

namespace workshopmemorytest {

using namespace Moonfern::Wispwood::Workshop;
using engine::Time;
using engine::Vec3;
using Moonfern::Tools::InteractionController;
using Moonfern::Tools::PointerData;
using Moonfern::Tools::Selector;

// One animation of one card, noted by the listeners of SetUpBoard.
struct Fired {
    std::string what;
    // The card's positionIndex at the moment of firing.
    int slot;
    // Game time in seconds, compared with the time of a tap to check the delays.
    double at;
};

using ww::test::LogText;

// The order matters: MakeCardTemplate ties each name to a selector by its index here, and Count
// and First search by these names.
const char* const kAnimations[] = {"up", "down", "right", "wrong", "win"};

// Fixture for the tests below. SetUp makes the card template and the pictures, Record combines
// them into playable data, and SetUpBoard has the player deal the cards and notes their animations
// in "fired". Tap and PairSlots then play the board whatever the shuffle was.
class MemoryTest : public ww::test::WorkshopBoardFixture {
protected:
    void SetUp() override {
        // An off-centre camera makes the position checks tell a grid centred on the view from one
        // centred on the origin.
        SetUpScene({.seed = 1, .screen = false, .camera = {0.5f, -0.25f, -10}, .touch = false});
        if (HasFatalFailure()) return;
        cardTemplate = MakeCardTemplate();
        // Eight pictures set the limit for Record's pictureCount. A picture's index here is also
        // the id of the pair showing it.
        for (int k = 0; k < 8; ++k) pictures.push_back(MakePicture("picture " + std::to_string(k)));
    }

    // A card of 1 x 1.5 (its collider) at scale 2, with face-up and face-down groups and a
    // controller whose entries stand for the card's animations.
    engine::Prefab* MakeCardTemplate() {
        auto p = std::make_unique<engine::Prefab>();
        p->root = std::make_unique<engine::GameObject>("Card");
        engine::GameObject* root = p->root.get();
        // The scale counts towards the laid-out size: a collider of 1 x 1.5 at scale 2 makes a
        // card of 2 x 3.
        root->transform()->localScale = {2, 2, 1};
        root->addComponent<engine::BoxCollider2D>()->size = {1, 1.5f};
        auto* controller = root->addComponent<InteractionController>();
        auto* card = root->addComponent<Workshop_Card>();
        auto* recto = new engine::GameObject("Recto");
        auto* verso = new engine::GameObject("Verso");
        root->attachChild(std::unique_ptr<engine::GameObject>(recto));
        root->attachChild(std::unique_ptr<engine::GameObject>(verso));
        // These point at children of the template itself. Each dealt card is a copy and needs its
        // own, which SetUpBoard checks through the selectors.
        card->_recto = recto;
        card->_verso = verso;
        card->_objectRenderer = recto->addComponent<engine::SpriteRenderer>();
        // The face-up group has two renderers, one for the picture and one for the background, so
        // setting a picture leaves the background alone.
        card->_backgroundRenderer = {recto->addComponent<engine::SpriteRenderer>(), verso->addComponent<engine::SpriteRenderer>()};
        // Adds an entry for each name and points the matching selector at it. A swapped pair would
        // make the tests count the wrong animation.
        ww::test::AddEntries(controller, {{&card->selector_Verso2Recto, kAnimations[0]},
                                          {&card->selector_Recto2Verso, kAnimations[1]},
                                          {&card->selector_CardRight, kAnimations[2]},
                                          {&card->selector_CardWrong, kAnimations[3]},
                                          {&card->selector_CardActivityWin, kAnimations[4]}});
        return static_cast<engine::Prefab*>(engine::resources::add(std::move(p)));
    }
    engine::Sprite* MakePicture(const std::string& name) { return ww::test::NamedSprite(name); }

    // The pictures are taken from the front of the list, so the k-th entry of "pairs" is picture
    // k. Record does not check that the count suits the grid; the cut-down tests rely on that.
    std::shared_ptr<WorkshopMemory_GameManager_Data> Record(int columns, int rows, int pictureCount) {
        auto r = std::make_shared<WorkshopMemory_GameManager_Data>();
        r->card = cardTemplate;
        r->cardsQuantity = {columns, rows};
        r->padding = 0.5f;
        r->moveInSpeed = 20;
        for (int k = 0; k < pictureCount; ++k) r->pairs.emplace_back(pictures[std::size_t(k)]);
        return r;
    }
    Workshop_Asset* Asset(std::shared_ptr<Workshop_Data> record, const std::string& name = "Memory Test") {
        return ww::test::MakeWorkshopAsset(std::move(record), name);
    }
    // Set up by the player as the last of its playlist; each card's animations noted.
    WorkshopMemory_GameManager* SetUpBoard(Workshop_Asset* asset) {
        player->SetupGameManager(asset, true, false, true);
        // Null for another kind of manager or none at all; the tests assert the result.
        auto* m = dynamic_cast<WorkshopMemory_GameManager*>(player->gameManager.get());
        if (!m) return nullptr;
        for (int k = 0; k < m->cardCount(); ++k) {
            Workshop_Card* c = m->CardAt(k);
            // Reached through the selector and not by searching the card, because the selector is
            // what the card fires.
            auto* controller = dynamic_cast<InteractionController*>(c->selector_Verso2Recto.controller.get());
            // A copy whose selector still led to the template or a neighbour would animate the
            // wrong card.
            EXPECT_EQ(controller ? controller->gameObject() : nullptr, c->gameObject()) << "a copy fires another card";
            // The expectation above does not stop the function, so a card without a controller is
            // skipped here.
            if (!controller) continue;
            for (auto& r : controller->resources) {
                // The listener keeps its own copy of the name, while the slot and the time are
                // read when the entry fires.
                const std::string what = r.name.value;
                r.events.AddListener([this, c, what] { fired.push_back({what, c->positionIndex, Time::time}); });
            }
        }
        return m;
    }
    // Plays until input opens after the move-in.
    void PlayToTheGame(WorkshopMemory_GameManager* m) {
        m->Play();
        ASSERT_TRUE(until([&] { return !m->IsInputLocked(); }, 5));
    }
    // A tap as the touch manager hands it over: only to an enabled card.
    void Tap(Workshop_Card* c) {
        // OnPress is called directly, so the filter that normally stands before it is repeated
        // here. Both the component's own flag and the card's Enabled state must allow the press.
        if (!c->enabled() || !c->Enabled()) return;
        PointerData d({0, 0}, PointerData::TypeEvent::Press, 0);
        c->OnPress(d);
    }
    // The slots of the two cards of pair `id`.
    std::pair<int, int> PairSlots(WorkshopMemory_GameManager* m, int id) {
        // Filled in slot order, so the first of the two is the lower one. Found cards lose their
        // id, so ask for the slots before the pair is completed.
        std::vector<int> slots;
        for (int k = 0; k < m->cardCount(); ++k)
            if (m->CardAt(k)->id == id) slots.push_back(k);
        // Not fatal, since fatal assertions need a function returning void. On a wrong count the
        // caller gets slots 0 and 0 and the failure stays on record.
        EXPECT_EQ(slots.size(), 2u);
        return slots.size() == 2 ? std::pair{slots[0], slots[1]} : std::pair{0, 0};
    }
    int Count(const std::string& what, int slot = -1) const {
        // A negative slot counts the animation on every card.
        return int(std::count_if(fired.begin(), fired.end(),
                                 [&](const Fired& f) { return f.what == what && (slot < 0 || f.slot == slot); }));
    }
    // Entries are added as they fire, so the first match is the earliest. The pointer goes stale
    // when another animation is added, so use it before running more frames.
    const Fired* First(const std::string& what) const {
        for (const Fired& f : fired)
            if (f.what == what) return &f;
        return nullptr;
    }

    engine::Prefab* cardTemplate = nullptr;
    std::vector<engine::Sprite*> pictures;
    std::vector<Fired> fired;
};

// ---------------------------------------------------------------- the board

TEST_F(MemoryTest, ATwoByTwoBoardHoldsPairsZeroAndOneTwiceCentredOnTheCamera) {
    // Four pictures for two pairs: the two surplus ones must stay unused, which the ids 0 and 1
    // show.
    WorkshopMemory_GameManager* m = SetUpBoard(Asset(Record(2, 2, 4)));
    ASSERT_TRUE(m);
    ASSERT_EQ(m->cardCount(), 4);
    ASSERT_EQ(m->elementsCount(), 4);
    std::map<int, int> perPair;
    for (int k = 0; k < 4; ++k) {
        Workshop_Card* c = m->CardAt(k);
        ASSERT_TRUE(c);
        ++perPair[c->id];
        // The index stored in the card agrees with the slot it is fetched by, although the ids are
        // shuffled.
        EXPECT_EQ(c->positionIndex, k);
        // The id is the link between a card and its picture, so two cards of one id show the same
        // sprite.
        EXPECT_EQ(c->_objectRenderer->sprite.get(), pictures[std::size_t(c->id)]) << "slot " << k;
        EXPECT_EQ(c->lockOnAxies, Workshop_Card::EOrientationLock::nonMoveable);
        EXPECT_TRUE(c->noRelease);
        // Cards start face down, with the face-up group switched off.
        EXPECT_FALSE(c->IsFrontSide());
        EXPECT_FALSE(c->_recto->activeSelf());
    }
    EXPECT_EQ(perPair, (std::map<int, int>{{0, 2}, {1, 2}}));

    // Cards 2 x 3 (collider x scale), 0.5 apart: slots 2.5 and 3.5 apart, rows going up,
    // the whole grid centred on the camera at (0.5, -0.25).
    EXPECT_EQ(m->_cardSize.x, 2);
    EXPECT_EQ(m->_cardSize.y, 3);
    // Half a step either side of the camera: 0.5 - 1.25 = -0.75 and 0.5 + 1.25 = 1.75 across,
    // -0.25 - 1.75 = -2 and -0.25 + 1.75 = 1.5 up. Slot 0 is at the bottom left.
    const Vec3 expected[] = {{-0.75f, -2, 0}, {1.75f, -2, 0}, {-0.75f, 1.5f, 0}, {1.75f, 1.5f, 0}};
    for (int k = 0; k < 4; ++k) {
        EXPECT_NEAR(m->GetPosition(k).x, expected[k].x, 1e-5) << "slot " << k;
        EXPECT_NEAR(m->GetPosition(k).y, expected[k].y, 1e-5) << "slot " << k;
    }
    // 2 x 4 x 4/3 + 3 / 2 + 1
    EXPECT_NEAR(m->_positionAboveScreenForCardToStay, 13.1666667f, 1e-4);
    // Waiting above the view (top edge 3.75, plus 2) until dealt.
    for (int k = 0; k < 4; ++k) {
        // The same height for both rows, while x is already the final one, so dealing a card only
        // brings it straight down.
        EXPECT_NEAR(m->CardAt(k)->transform()->position().y, 5.75f, 1e-5);
        EXPECT_NEAR(m->CardAt(k)->transform()->position().x, expected[k].x, 1e-5);
    }
}

TEST_F(MemoryTest, TheSameSeedDealsTheSameBoard) {
    // Seeds just before the set-up, as the shuffle draws from the shared generator and any draw in
    // between would change the board.
    auto dealt = [&](std::uint64_t seed) {
        Moonfern::Tools::Random::Shared().Seed(seed);
        WorkshopMemory_GameManager* m = SetUpBoard(Asset(Record(4, 3, 6)));
        std::vector<int> ids;
        // Without a manager the list stays empty, and the size check below reports it.
        for (int k = 0; m && k < m->cardCount(); ++k) ids.push_back(m->CardAt(k)->id);
        return ids;
    };
    const std::vector<int> first = dealt(7);
    ASSERT_EQ(first.size(), 12u);
    // Compared unsorted, so the order of the cards has to match and not just the set of ids.
    EXPECT_EQ(dealt(7), first);
    // Sorted on a copy, which shows that the shuffle neither lost nor doubled a card: 4 x 3 = 12
    // cards, ids 0 to 5 twice each.
    std::vector<int> sorted = first;
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(sorted, (std::vector<int>{0, 0, 1, 1, 2, 2, 3, 3, 4, 4, 5, 5}));
}

// A grid and a number of pictures, with the board that should come out of them.
struct ClampCase {
    const char* name;
    int columns, rows, pictures;
    int cards;                // laid out
    Vector2Int grid;          // columns and rows laid out
    const char* logged;       // part of the error, "" for none
};

// Lets GoogleTest print the case's name in its messages instead of the raw bytes.
void PrintTo(const ClampCase& c, std::ostream* os) { *os << c.name; }

class ClampTest : public MemoryTest, public ::testing::WithParamInterface<ClampCase> {};

// 3 x 3 makes 9 cards, so 8 are dealt and the grid keeps its three rows. 4 x 3 needs 6 pairs; with
// 4 pictures 8 cards remain, which fill two rows of four. 6 x 2 with 2 pictures leaves 4 cards,
// fewer than the six columns, so the grid becomes 4 x 1.
const ClampCase kClampCases[] = {
    {"EnoughPicturesPlaysTheWholeGrid", 4, 3, 8, 12, {4, 3}, ""},
    {"OddGridLeavesTheLastCardOut", 3, 3, 8, 8, {3, 3}, "makes an odd number of cards (9); the last card is left out"},
    {"TooFewPicturesPlaysOnlyTheirPairs", 4, 3, 4, 8, {4, 2}, "data.pairs holds 4 pictures for 6 pairs; only 4 pairs are played"},
    {"FewerCardsThanColumnsNarrowsTheGrid", 6, 2, 2, 4, {4, 1}, "data.pairs holds 2 pictures for 6 pairs"},
};

TEST_P(ClampTest, ARecordThatCannotFillItsGridIsCutDownAndSaysWhy) {
    const ClampCase& c = GetParam();
    auto record = Record(c.columns, c.rows, c.pictures);
    // A copy made before the set-up, to be compared with the record afterwards.
    const auto picturesBefore = record->pairs;
    WorkshopMemory_GameManager* m = SetUpBoard(Asset(record, "Memory Odd"));
    ASSERT_TRUE(m);
    EXPECT_EQ(m->cardCount(), c.cards);
    EXPECT_EQ(m->elementsCount(), c.cards);
    EXPECT_EQ(m->PlayedGrid().x, c.grid.x);
    EXPECT_EQ(m->PlayedGrid().y, c.grid.y);
    std::map<int, int> perPair;
    for (int k = 0; k < m->cardCount(); ++k) {
        ASSERT_TRUE(m->CardAt(k));
        ++perPair[m->CardAt(k)->id];
    }
    // Together with the count of 2 per id below, this rules out single cards and a picture used
    // for two pairs.
    EXPECT_EQ(int(perPair.size()), c.cards / 2);
    for (auto& [id, count] : perPair) {
        EXPECT_EQ(count, 2) << "pair " << id;
        // The id indexes the record's pictures, so it has to stay below their number.
        EXPECT_LT(id, c.pictures);
    }
    if (*c.logged) {
        // Name and reason are searched separately, since the listed reason need not follow the
        // name directly.
        EXPECT_TRUE(engine::log::contains(std::string("Memory workshop \"Memory Odd\": "), engine::LogLevel::Error));
        EXPECT_TRUE(engine::log::contains(c.logged, engine::LogLevel::Error)) << LogText();
    } else {
        // A record that fills its grid must not log an error of this workshop.
        EXPECT_FALSE(engine::log::contains("Memory workshop", engine::LogLevel::Error)) << LogText();
    }
    // The record, which the asset shares with every player of it, is left as it was.
    EXPECT_EQ(record->cardsQuantity.x, c.columns);
    EXPECT_EQ(record->cardsQuantity.y, c.rows);
    EXPECT_EQ(record->pairs, picturesBefore);
}

INSTANTIATE_TEST_SUITE_P(Cases, ClampTest, ::testing::ValuesIn(kClampCases), ww::test::CaseName);

// Nothing to find: the board counts as won once it has moved in, so the child goes on.
TEST_F(MemoryTest, ARecordThatCanPlayNothingIsWonAtOnce) {
    struct Case {
        const char* label;
        std::function<void(WorkshopMemory_GameManager_Data&)> spoil;
        const char* logged;
    };
    // Each case breaks one thing in an otherwise playable 2 x 2 record: the template, the grid or
    // the pictures.
    const Case cases[] = {
        {"no card template", [](WorkshopMemory_GameManager_Data& r) { r.card.reset(); }, "data.card names no card template"},
        {"an empty grid", [](WorkshopMemory_GameManager_Data& r) { r.cardsQuantity = {0, 0}; }, "data.cardsQuantity is 0 x 0"},
        {"no picture", [](WorkshopMemory_GameManager_Data& r) { r.pairs.clear(); }, "no pair of cards can be made"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // Keeps a message from an earlier case from satisfying this one.
        engine::log::clear();
        auto record = Record(2, 2, 2);
        c.spoil(*record);
        WorkshopMemory_GameManager* m = SetUpBoard(Asset(record, "Memory Broken"));
        ASSERT_TRUE(m);
        EXPECT_TRUE(engine::log::contains(std::string("Memory workshop \"Memory Broken\": ") + c.logged, engine::LogLevel::Error))
            << LogText();
        EXPECT_EQ(m->cardCount(), 0);
        m->Play();
        // Three frames are enough here, because there are no cards to deal and so no travel to
        // wait for.
        frames(3);
        EXPECT_TRUE(m->_isAlreadyWin);
    }
}

// ---------------------------------------------------------------- the pairs

TEST_F(MemoryTest, AFoundPairStaysUpAndTheLastOneWins) {
    WorkshopMemory_GameManager* m = SetUpBoard(Asset(Record(2, 2, 2)));
    ASSERT_TRUE(m);
    PlayToTheGame(m);
    // The shuffle decides where the cards lie, so the slots are looked up by pair id.
    auto [a, b] = PairSlots(m, 0);
    Tap(m->CardAt(a));
    EXPECT_EQ(m->indexCardUp, a);
    EXPECT_EQ(Count("up", a), 1);
    Tap(m->CardAt(a));  // the card already up
    EXPECT_EQ(Count("up", a), 1);
    EXPECT_EQ(m->indexCardUp, a);
    EXPECT_FALSE(m->IsInputLocked());

    Tap(m->CardAt(b));
    EXPECT_TRUE(m->IsInputLocked()) << "locked from the second card on";
    // The first card's slot is released at once, before the result has been shown.
    EXPECT_EQ(m->indexCardUp, -1);
    // An id of -1 marks a found card. It is set with the second tap, ahead of the "right"
    // animation.
    EXPECT_EQ(m->CardAt(a)->id, -1);
    EXPECT_EQ(m->CardAt(b)->id, -1);
    // Covers the flip and the result, after which input is open again.
    seconds(0.5);
    EXPECT_EQ(Count("right", a), 1);
    EXPECT_EQ(Count("right", b), 1);
    EXPECT_EQ(Count("down"), 0);
    EXPECT_FALSE(m->IsInputLocked());
    EXPECT_FALSE(m->_isAlreadyWin);

    // A found card does nothing any more, even handed a press.
    m->OnCardPress(m->CardAt(a));
    // The press above goes straight to the manager, past the checks in Tap, so the manager itself
    // has to ignore the found card.
    EXPECT_EQ(m->indexCardUp, -1);
    EXPECT_EQ(Count("up", a), 1);

    auto [c, e] = PairSlots(m, 1);
    Tap(m->CardAt(c));
    Tap(m->CardAt(e));
    seconds(0.5);
    EXPECT_TRUE(m->IsWorkshopWin());
    EXPECT_TRUE(m->_isAlreadyWin);
    frames(1);
    // Four, so the pair found earlier takes part as well as the last one.
    EXPECT_EQ(Count("win"), 4) << "every card celebrates";
}

TEST_F(MemoryTest, AWrongPairShowsForTheFlipAndTheResultThenTurnsBack) {
    WorkshopMemory_GameManager* m = SetUpBoard(Asset(Record(2, 2, 2)));
    ASSERT_TRUE(m);
    PlayToTheGame(m);
    auto [a, a2] = PairSlots(m, 0);
    // One card of each pair is turned up to make the mismatch; the partner in b2 serves as the
    // third card.
    auto [b, b2] = PairSlots(m, 1);
    (void)a2;
    Tap(m->CardAt(a));
    // Lets the first card finish its flip, so the times below depend on the second tap alone.
    seconds(0.5);
    const double second = Time::time;
    Tap(m->CardAt(b));
    EXPECT_TRUE(m->IsInputLocked());
    Tap(m->CardAt(b2));  // a third card while the pair resolves
    EXPECT_EQ(Count("up", b2), 0);

    ASSERT_TRUE(until([&] { return Count("down") == 2; }, 3));
    // Both pointers lead into "fired" and are used only before the next frames are run, as more
    // entries could move the list.
    const Fired* wrong = First("wrong");
    const Fired* down = First("down");
    ASSERT_TRUE(wrong && down);
    // The result shows 0.3 s after the second tap and the cards turn back at 0.6 s, another 0.3 s
    // on. The tolerance is two frames at 60 per second.
    EXPECT_NEAR(wrong->at - second, 0.3, 2.0 / 60);
    EXPECT_NEAR(down->at - second, 0.6, 2.0 / 60);
    EXPECT_EQ(Count("wrong", a) + Count("wrong", b), 2);
    EXPECT_EQ(Count("down", a) + Count("down", b), 2);
    EXPECT_FALSE(m->CardAt(a)->enabled()) << "turning back, not to be pressed";

    seconds(0.35);
    EXPECT_TRUE(m->CardAt(a)->enabled());
    EXPECT_TRUE(m->CardAt(b)->enabled());
    // Unlike a found pair, the two keep their ids and can still be matched later.
    EXPECT_EQ(m->CardAt(a)->id, 0);
    EXPECT_EQ(m->CardAt(b)->id, 1);
    EXPECT_EQ(m->indexCardUp, -1);
    // The card refused while the pair was resolving is accepted now, which shows the lock is gone.
    Tap(m->CardAt(b2));
    EXPECT_EQ(Count("up", b2), 1) << "the game goes on";
}

// ---------------------------------------------------------------- pitches

TEST_F(MemoryTest, TheRightSoundRisesToItsMaximumOnTheLastPair) {
    WorkshopMemory_GameManager* m = SetUpBoard(Asset(Record(2, 2, 2)));
    ASSERT_TRUE(m);
    Moonfern::Tools::AudioController* audio[4] = {};
    for (int k = 0; k < 4; ++k) {
        // Added after the set-up because the dealt cards exist only then. The template has no
        // sound for "right", so each card gets a controller of its own.
        auto* go = engine::GameObject::create("Right " + std::to_string(k), m->CardAt(k)->gameObject());
        audio[k] = go->addComponent<Moonfern::Tools::AudioController>();
        // A single entry; the manager sets its pitch, which the test reads back.
        audio[k]->resources.emplace_back();
        m->CardAt(k)->controller_CardRight = audio[k];
    }
    PlayToTheGame(m);
    auto [a, b] = PairSlots(m, 0);
    Tap(m->CardAt(a));
    Tap(m->CardAt(b));
    seconds(0.5);
    // 0.8 + 0.4 x (2 + 2) / 4: the pair just found counts already.
    EXPECT_FLOAT_EQ(audio[a]->resources[0].Pitch(), 1.2f);
    auto [c, e] = PairSlots(m, 1);
    Tap(m->CardAt(c));
    Tap(m->CardAt(e));
    seconds(0.5);
    // With four cards found the share would be (2 + 4) / 4 = 1.5. It is held at 1, so the pitch
    // stays at the maximum it reached with the first pair.
    EXPECT_FLOAT_EQ(audio[c]->resources[0].Pitch(), m->Datas()->cardMatchPitchMax);
    EXPECT_FLOAT_EQ(audio[e]->resources[0].Pitch(), m->Datas()->cardMatchPitchMax);
}

TEST_F(MemoryTest, SixPairsRiseTowardsTheMaximum) {
    WorkshopMemory_GameManager* m = SetUpBoard(Asset(Record(4, 3, 6)));
    ASSERT_TRUE(m);
    std::vector<float> pitches;
    for (int k = 0; k < m->cardCount(); ++k) {
        auto* go = engine::GameObject::create("Right", m->CardAt(k)->gameObject());
        auto* c = go->addComponent<Moonfern::Tools::AudioController>();
        c->resources.emplace_back();
        m->CardAt(k)->controller_CardRight = c;
    }
    PlayToTheGame(m);
    for (int id = 0; id < 6; ++id) {
        // Looked up before the taps, since both cards have the id -1 afterwards.
        auto [a, b] = PairSlots(m, id);
        Tap(m->CardAt(a));
        Tap(m->CardAt(b));
        seconds(0.5);
        // Each pair has its own two controllers, so this reads the pitch set for the pair just
        // found.
        pitches.push_back(m->CardAt(a)->controller_CardRight->resources[0].Pitch());
    }
    // The first pair gives (2 + 2) / 12, a pitch of about 0.933. The fifth already reaches 12 / 12
    // and 1.2, and the sixth, at 14 / 12, is held there.
    for (std::size_t i = 0; i < pitches.size(); ++i)
        EXPECT_NEAR(pitches[i], 0.8f + 0.4f * std::min(1.f, float(2 + 2 * (i + 1)) / 12), 1e-5) << "pair " << i;
    EXPECT_TRUE(m->_isAlreadyWin);
}

// The card sounds on the pooled sources of a content pack that has some.
class MemorySoundTest : public MemoryTest {
protected:
    std::string contentName() const override { return "pool"; }
    void SetUp() override {
        // Done before the base SetUp, which builds the scene, so that no source from an earlier
        // test is used in it.
        Moonfern::Tools::PooledAudioManager::defaultSource.reset();
        MemoryTest::SetUp();
        // Cleared last, so that sounds played during the set-up do not count.
        engine::audio::clearPlayLog();
    }
};

// Dealt in slot order, each card's sound a step higher: min + (max - min) x slot / cards.
TEST_F(MemorySoundTest, CardsDealtInSlotOrderRiseInPitchAndSoDoTheyLeaving) {
    auto record = Record(2, 2, 2);
    auto* bank = engine::resources::load<Moonfern::Tools::AudioClipBank>("banks/Plain");
    ASSERT_TRUE(bank);
    record->audioCarteIn = Moonfern::Tools::DataEnum_AudioClipBank(bank, "one");
    record->pitchAudioCarteInMin = 0.5f;
    record->pitchAudioCarteInMax = 1.5f;
    record->audioCarteOut = Moonfern::Tools::DataEnum_AudioClipBank(bank, "two");
    record->pitchAudioCarteOutMin = 1;
    record->pitchAudioCarteOutMax = 2;
    record->moveOutSpeed = 40;
    WorkshopMemory_GameManager* m = SetUpBoard(Asset(record));
    ASSERT_TRUE(m);
    m->isLastWorkshopOfPlaylist = false;  // so the board moves out after the win
    PlayToTheGame(m);
    // 0.5 + 1 x slot / 4 for slots 0 to 3. The last card stops at 1.25, short of the maximum 1.5,
    // because the slot is divided by the number of cards. Quarters are exact in a float, so the
    // lists can be compared directly.
    EXPECT_EQ(ww::test::PlayedPitches("one"), (std::vector<float>{0.5f, 0.75f, 1.f, 1.25f}));
    seconds(0.5);  // the move-in waits a view's height of travel; the last card may come from higher
    for (int k = 0; k < 4; ++k)
        EXPECT_NEAR((m->CardAt(k)->transform()->position() - m->GetPosition(k)).length(), 0, 1e-4) << "slot " << k;

    for (int id = 0; id < 2; ++id) {
        auto [a, b] = PairSlots(m, id);
        Tap(m->CardAt(a));
        Tap(m->CardAt(b));
        seconds(0.5);
    }
    // Fatal, because the cards leave only after a win and the checks below would mean nothing
    // without it.
    ASSERT_TRUE(m->_isAlreadyWin);
    seconds(1.75 + 1.2);
    // 1 + slot / 4, so the cards leave in slot order as they came.
    EXPECT_EQ(ww::test::PlayedPitches("two"), (std::vector<float>{1.f, 1.25f, 1.5f, 1.75f}));
    // Each card ends below its own slot by the waiting distance: slot 0 goes from -2 to about
    // -15.17.
    for (int k = 0; k < 4; ++k)
        EXPECT_NEAR(m->CardAt(k)->transform()->position().y, m->GetPosition(k).y - m->_positionAboveScreenForCardToStay, 1e-3)
            << "slot " << k;
}

}  // namespace workshopmemorytest
