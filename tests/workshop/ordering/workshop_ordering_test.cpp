// The ordering workshop set up by the workshop player from a record: which pictures the
// cards show, the row or column they are laid in, a deal that never reads in order, both
// winning orders, swaps by dragging up to the win, the celebration and move-out in slot
// order, and records that ask for more than they can show.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "engine/asset.h"
#include "engine/physics/collider2d.h"
#include "engine/render/camera.h"
#include "engine/render/sprite.h"
#include "engine/render/sprite_renderer.h"
#include "engine/render/texture.h"
#include "services/random.h"
#include "support/case_name.h"
#include "support/loop_fixture.h"
#include "support/workshop_fixture.h"
#include "toolkit/actions/interaction.h"
#include "toolkit/touch/touch_event_manager.h"
#include "workshop/ordering/workshop_ordonner_items_game_manager.h"
#include "workshop/workshop_asset.h"
#include "workshop/workshop_player.h"

namespace workshoporderingtest {

using namespace Moonfern::Wispwood::Workshop;
using engine::Time;
using engine::Vec3;
using Moonfern::Tools::InteractionController;
using Moonfern::Tools::PointerData;
using Moonfern::Tools::Selector;
using Data = WorkshopOrdonnerItems_GameManager_Data;
using Manager = WorkshopOrdonnerItems_GameManager;

// One controller entry seen firing. The id is the card's own id and not its slot, and the time is
// Time::time at the moment it fired, so entries can be compared with a start time noted by the
// test.
struct Fired {
    std::string what;
    int id;
    double at;
};

using ww::test::LogText;

// Reads the board in slot order as card ids. A slot without a card gives -99, which no expected
// order contains, so a hole shows up as a failed comparison.
std::vector<int> IdsBySlot(const Manager* m) {
    std::vector<int> ids;
    for (int k = 0; k < m->cardCount(); ++k) ids.push_back(m->CardAt(k) ? m->CardAt(k)->id : -99);
    return ids;
}

// Builds one card template and ten pictures per test; each record points at them. A test may set
// up several boards in turn, and the noted animations pile up across them until the test clears
// the list.
class OrderingTest : public ww::test::WorkshopBoardFixture {
protected:
    void SetUp() override {
        SetUpScene({.seed = 1, .touchBeforePlayer = true});
        // A fatal assertion inside SetUpScene leaves only that function, so it has to be asked for
        // here. Without this the template would be built on a scene that is not ready.
        if (HasFatalFailure()) return;
        cardTemplate = MakeCardTemplate();
        // Ten stages, 100 x 100 pixels at 100 a unit, but the fourth is taller (160 high).
        for (int k = 0; k < 10; ++k) pictures.push_back(MakePicture("stage " + std::to_string(k), 100, k == 3 ? 160 : 100));
    }

    // A 1 x 1 card: a background, a picture and a shadow under a visual root, a controller
    // whose entries stand for the swap and win animations.
    engine::Prefab* MakeCardTemplate() {
        // The card's fields are wired by hand, to objects inside the same template. The cards on
        // the board are copies, so these references have to end up on each copy's own objects;
        // SetUpBoard checks this for the swap controller.
        auto p = std::make_unique<engine::Prefab>();
        p->root = std::make_unique<engine::GameObject>("Card");
        engine::GameObject* root = p->root.get();
        root->addComponent<engine::BoxCollider2D>()->size = {1, 1};
        auto* controller = root->addComponent<InteractionController>();
        auto* card = root->addComponent<Workshop_Card>();
        auto* visual = new engine::GameObject("Visual");
        // The parent takes ownership through the unique_ptr. The raw pointer stays valid for the
        // wiring below as long as the root lives.
        root->attachChild(std::unique_ptr<engine::GameObject>(visual));
        auto* picture = new engine::GameObject("Picture");
        visual->attachChild(std::unique_ptr<engine::GameObject>(picture));
        auto* shadow = new engine::GameObject("Shadow");
        visual->attachChild(std::unique_ptr<engine::GameObject>(shadow));
        shadow->setActive(false);
        card->_rendererRoot = visual->transform();
        card->_recto = visual;
        // The background renderer sits on the visual root and the picture on a child of it, so the
        // picture can be scaled without the background.
        card->_backgroundRenderer = {visual->addComponent<engine::SpriteRenderer>()};
        card->_objectRenderer = picture->addComponent<engine::SpriteRenderer>();
        card->_shadowRenderer = shadow->addComponent<engine::SpriteRenderer>();
        // The names given here come back as Fired::what, so Count("win") and the search for "swap"
        // depend on these exact strings.
        ww::test::AddEntries(controller, {{&card->selector_CardSwap, "swap"}, {&card->selector_CardActivityWin, "win"}});
        // The resource store takes the prefab over and hands back a more general pointer, hence
        // the cast. The fixture keeps the raw pointer and does not own the template.
        return static_cast<engine::Prefab*>(engine::resources::add(std::move(p)));
    }
    engine::Sprite* MakePicture(const std::string& name, int width, int height) {
        return ww::test::SizedSprite(name, width, height);
    }

    // A record that can be played as it stands; tests then change single fields. The picture count
    // must not exceed ten, since the loop indexes the fixture's ten pictures without a check.
    std::shared_ptr<Data> Record(int cards, int pictureCount = 10) {
        auto r = std::make_shared<Data>();
        r->card = cardTemplate;
        r->cardsQuantity = cards;
        r->cardMaxOrientedSize = 2;
        r->padding = 0.2f;
        r->margin = 0.5f;
        r->moveInSpeed = 40;
        r->moveOutSpeed = 40;
        // The position in this list is the right order of the sequence: card ids count upwards
        // through the pictures chosen from it.
        for (int k = 0; k < pictureCount; ++k) r->objectToArrange.emplace_back(pictures[std::size_t(k)]);
        return r;
    }
    // The name matters to the tests on odd records: the logged errors quote it, as in Ordering
    // workshop "Ordering Odd".
    Workshop_Asset* Asset(std::shared_ptr<Workshop_Data> record, const std::string& name = "Ordering Test") {
        return ww::test::MakeWorkshopAsset(std::move(record), name);
    }
    // Set up (and dealt) by the player as the last of its playlist; each card's
    // animations noted.
    Manager* SetUpBoard(Workshop_Asset* asset) {
        player->SetupGameManager(asset, true, false, true);
        // The cast gives null when the player has made no manager or one of another kind. Callers
        // therefore assert on the result before they use it.
        auto* m = dynamic_cast<Manager*>(player->gameManager.get());
        if (!m) return nullptr;
        for (int k = 0; k < m->cardCount(); ++k) {
            Workshop_Card* c = m->CardAt(k);
            auto* controller = dynamic_cast<InteractionController*>(c->selector_CardSwap.controller.get());
            // The selector copied with the card must lead to the controller on that same card. If
            // it led elsewhere, the listener below would note the animation under the wrong id.
            EXPECT_EQ(controller ? controller->gameObject() : nullptr, c->gameObject()) << "a copy fires another card";
            if (!controller) continue;
            for (auto& r : controller->resources) {
                // The name is copied because the listener outlives this loop pass. The card is
                // captured as a pointer, so its id is read when the entry fires.
                const std::string what = r.name.value;
                r.events.AddListener([this, c, what] { fired.push_back({what, c->id, Time::time}); });
            }
        }
        return m;
    }
    // Plays until input opens after the move-in and every card has landed.
    void PlayToTheGame(Manager* m) {
        m->Play();
        // A failed assertion here returns from this helper only; the calling test carries on, with
        // the failure recorded.
        ASSERT_TRUE(until([&] { return !m->IsInputLocked(); }, 5));
        seconds(0.5);
    }
    // Puts the cards in the order given (card ids by slot) without any move.
    void Arrange(Manager* m, const std::vector<int>& ids) {
        // Settles the slots from the first to the last by walking the wanted card down through
        // neighbour swaps. From 1 0 2 3 to 0 1 3 2: slot 0 finds id 0 at slot 1 and swaps once,
        // slot 1 is then right, and slot 2 fetches id 3 from slot 3. The ids must be exactly those
        // on the board, because the search has no end check.
        for (int slot = 0; slot < int(ids.size()); ++slot) {
            // The search starts at the slot itself, since the slots before it are settled and must
            // not be disturbed.
            int at = slot;
            while (m->CardAt(at)->id != ids[std::size_t(slot)]) ++at;
            while (at > slot) m->Swap(at, at - 1), --at;
        }
    }

    // The child drags the card of `slot` onto the neighbouring slot and lets go.
    void DragOnto(Manager* m, int slot, int toSlot) {
        // The card is looked up once, before the drag. After the swap the same slot holds another
        // card, while this pointer still names the one being held.
        Workshop_Card* c = m->CardAt(slot);
        PointerData press = At(c->transform()->position(), PointerData::TypeEvent::Press);
        // Press and release are handed straight to the card, whereas the drags between them go out
        // through the touch manager's OnDrag event.
        c->OnPress(press);
        for (int i = 0; i < 40; ++i) {
            PointerData d = At(m->GetPosition(toSlot), PointerData::TypeEvent::Drag);
            touch->OnDrag.Dispatch(d);
        }
        // The release is placed where the card has got to, which need not be the exact middle of
        // the target slot.
        PointerData release = At(c->transform()->position(), PointerData::TypeEvent::Release);
        c->OnRelease(release);
    }
    // Counts over everything noted since the list was last cleared, whichever card or board it
    // came from.
    int Count(const std::string& what) const {
        return int(std::count_if(fired.begin(), fired.end(), [&](const Fired& f) { return f.what == what; }));
    }

    engine::Prefab* cardTemplate = nullptr;
    // The index is the stage number, so expected pictures can be written as plain indices.
    std::vector<engine::Sprite*> pictures;
    // Kept in firing order; the win test reads the slot order of the celebration from it.
    std::vector<Fired> fired;
};

// ---------------------------------------------------------------- the board

struct PictureCase {
    // Also serves as the suffix of the test's name, so it must be unique within its list and hold
    // nothing but letters, digits or underscores.
    const char* name;
    int cards, pictures;
    std::vector<int> shown;  // picture of card id 0, 1, ...
};

// GoogleTest finds this by argument lookup and prints the name; otherwise a failure would show the
// struct as raw bytes.
void PrintTo(const PictureCase& c, std::ostream* os) { *os << c.name; }

// WithParamInterface adds the parameter alone. TestWithParam would bring in a second testing::Test
// base beside the fixture's.
class PictureTest : public OrderingTest, public ::testing::WithParamInterface<PictureCase> {};

// The expected lists fit a whole-number step of pictures / (cards - 1). Ten pictures on four cards
// step by 10 / 3 = 3, giving 0, 3, 6 and 9. On three cards the step is 10 / 2 = 5, giving 0 and 5,
// and the last card takes 9 because 10 would be past the end. One card has no step and takes the
// last picture.
const PictureCase kPictureCases[] = {
    {"TenPicturesFourCardsStepThree", 4, 10, {0, 3, 6, 9}},
    {"TenPicturesThreeCardsLastAlwaysLast", 3, 10, {0, 5, 9}},
    {"AsManyCardsAsPictures", 5, 5, {0, 1, 2, 3, 4}},
    {"OneCardShowsTheLastPicture", 1, 10, {9}},
};

TEST_P(PictureTest, CardsShowEveryStepthPictureAndTheLastShowsTheLast) {
    const PictureCase& c = GetParam();
    Manager* m = SetUpBoard(Asset(Record(c.cards, c.pictures)));
    ASSERT_TRUE(m);
    ASSERT_EQ(m->cardCount(), c.cards);
    // The deal is shuffled, so pictures are gathered by card id and not by slot. An id missing
    // from the board yields a null picture below and fails the comparison.
    std::map<int, engine::Sprite*> byId;
    for (int k = 0; k < m->cardCount(); ++k) byId[m->CardAt(k)->id] = m->CardAt(k)->_objectRenderer->sprite.get();
    for (int id = 0; id < c.cards; ++id) {
        EXPECT_EQ(byId[id], pictures[std::size_t(c.shown[std::size_t(id)])]) << "card " << id;
        // The same expectation is put to the static index function, which separates a wrong index
        // from a picture wrongly put on its card.
        EXPECT_EQ(Manager::PictureIndex(id, c.cards, c.pictures), c.shown[std::size_t(id)]);
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, PictureTest, ::testing::ValuesIn(kPictureCases), ww::test::CaseName);

struct LayoutCase {
    const char* name;
    Data::EOrientation orientation;
    float cardMax;
    Workshop_Card::EOrientationLock lock;
    engine::Vec2 cardSize;
    // The card's length along the layout plus the padding: 2 + 0.2 = 2.2 for the first row, 1.6 +
    // 0.2 = 1.8 for the column. In a column y is positive, so slot 0 is the lowest.
    Vec3 step;  // from one slot to the next
};

void PrintTo(const LayoutCase& c, std::ostream* os) { *os << c.name; }

class LayoutTest : public OrderingTest, public ::testing::WithParamInterface<LayoutCase> {};

// View 8 high and 10.667 wide; margin 0.5 and padding 0.2; four of the ten stages (0, 3,
// 6, 9), the tallest (stage 3) 1.6 high and 1 wide. Across: 1.6 x 1.2 in a row, 1 x 1.2
// in a column.
const LayoutCase kLayoutCases[] = {
    {"RowOfLargestAllowedCards", Data::EOrientation::Horizontal, 2, Workshop_Card::EOrientationLock::lockHorizontal,
     {2, 1.92f}, {2.2f, 0, 0}},
    // (10.667 - 1 - 0.6) / 4 = 2.2667
    {"RowCutToTheView", Data::EOrientation::Horizontal, 5, Workshop_Card::EOrientationLock::lockHorizontal,
     {2.2666667f, 1.92f}, {2.4666667f, 0, 0}},
    // (8 - 1 - 0.6) / 4 = 1.6
    {"ColumnCutToTheView", Data::EOrientation::Vertical, 5, Workshop_Card::EOrientationLock::lockVerical,
     {1.2f, 1.6f}, {0, 1.8f, 0}},
};

TEST_P(LayoutTest, CardsFillTheViewWithinItsMarginCentredOnTheCamera) {
    const LayoutCase& c = GetParam();
    // The camera is moved off the origin, so a board centred on the world origin would fail. It
    // has to happen before SetUpBoard, which lays the cards out.
    engine::Camera::main()->transform()->localPosition = {1, -0.5f, -10};
    auto record = Record(4);
    record->orientation = c.orientation;
    record->cardMaxOrientedSize = c.cardMax;
    Manager* m = SetUpBoard(Asset(record));
    ASSERT_TRUE(m);
    EXPECT_NEAR(m->_cardSize.x, c.cardSize.x, 1e-4);
    EXPECT_NEAR(m->_cardSize.y, c.cardSize.y, 1e-4);
    // The size across is computed from the tallest or widest shown picture and stored in the
    // record itself, so a record that has been set up is no longer the one that was written.
    EXPECT_NEAR(record->cardNoOrientedSideSize, c.orientation == Data::EOrientation::Horizontal ? 1.92f : 1.2f, 1e-4)
        << "written into the record";
    // Half the view height, half a card and one unit to spare: 4 + 0.96 + 1 = 5.96 for the rows
    // and 4 + 0.8 + 1 = 5.8 for the column.
    EXPECT_NEAR(m->_positionAboveScreenForCardToStay, 4 + c.cardSize.y / 2 + 1, 1e-4);
    ASSERT_EQ(m->elementsCount(), 4);
    for (int k = 0; k < 4; ++k) {
        // Four slots lie evenly about the middle at -1.5, -0.5, 0.5 and 1.5 steps. With a step of
        // 2.2 and the camera at x = 1, slot 0 is at -2.3 and slot 3 at 4.3.
        const Vec3 expected = Vec3{1, -0.5f, 0} + c.step * (float(k) - 1.5f);
        EXPECT_NEAR(m->GetPosition(k).x, expected.x, 1e-4) << "slot " << k;
        EXPECT_NEAR(m->GetPosition(k).y, expected.y, 1e-4) << "slot " << k;
        const Workshop_Card* card = m->CardAt(k);
        EXPECT_EQ(card->lockOnAxies, c.lock);
        // The card's single size is its length along the layout: the width in a row and the height
        // in a column.
        EXPECT_NEAR(card->_size, c.orientation == Data::EOrientation::Horizontal ? c.cardSize.x : c.cardSize.y, 1e-4);
        // Dealt: waiting above its slot, off the view.
        EXPECT_NEAR(card->transform()->position().x, m->GetPosition(k).x, 1e-4);
        EXPECT_NEAR(card->transform()->position().y, m->GetPosition(k).y + m->_positionAboveScreenForCardToStay, 1e-4);
    }
    EXPECT_FALSE(engine::log::contains("Ordering workshop", engine::LogLevel::Error)) << LogText();
}

INSTANTIATE_TEST_SUITE_P(Cases, LayoutTest, ::testing::ValuesIn(kLayoutCases), ww::test::CaseName);

TEST_F(OrderingTest, APictureLargerThanItsCardIsShrunkIntoIt) {
    auto record = Record(3);
    // Picture 0 belongs to card 0 whenever more than one card is dealt. Three cards of 2 with gaps
    // and margins need 7.4 of the 10.667 wide view, so the cards keep their full width.
    record->objectToArrange[0] = MakePicture("huge", 400, 100);  // 4 wide on a 2-wide card
    Manager* m = SetUpBoard(Asset(record));
    ASSERT_TRUE(m);
    for (int k = 0; k < 3; ++k) {
        const Workshop_Card* c = m->CardAt(k);
        const float scale = c->_objectRenderer->transform()->localScale.x;
        // The picture may fill nine tenths of the card: 2 * 0.9 = 1.8 for a width of 4 gives a
        // scale of 0.45. The 1 x 1 pictures already fit and must not be enlarged.
        if (c->id == 0) EXPECT_NEAR(scale, 2 * 0.9f / 4, 1e-4);
        else EXPECT_EQ(scale, 1) << "card " << c->id << " fits";
    }
}

// Every deal of three or more cards reads out of order both ways, and a seed repeats it.
TEST_F(OrderingTest, TheDealNeverReadsInOrderEitherWay) {
    // Three is the smallest count that can be out of order both ways; two cards read 0 1 or 1 0,
    // and both win.
    for (int cards : {3, 4, 6}) {
        // A plain shuffle of three cards gives a winning order in 2 of 6 cases, so forty seeds
        // would very likely expose a deal that lets one through.
        for (std::uint64_t seed = 1; seed <= 40; ++seed) {
            SCOPED_TRACE(std::to_string(cards) + " cards, seed " + std::to_string(seed));
            // The seed must be set before SetUpBoard, because the cards are shuffled during the
            // set-up.
            Moonfern::Tools::Random::Shared().Seed(seed);
            Manager* m = SetUpBoard(Asset(Record(cards)));
            ASSERT_TRUE(m);
            const std::vector<int> ids = IdsBySlot(m);
            // As many different ids as cards, the smallest 0 and the largest one less than the
            // count: together these show that each id is dealt exactly once.
            std::set<int> distinct(ids.begin(), ids.end());
            ASSERT_EQ(int(distinct.size()), cards);
            EXPECT_EQ(*distinct.begin(), 0);
            EXPECT_EQ(*distinct.rbegin(), cards - 1);
            for (int k = 0; k < cards; ++k) EXPECT_EQ(m->CardAt(k)->positionIndex, k);
            EXPECT_FALSE(m->IsWorkshopWin());
            Moonfern::Tools::Random::Shared().Seed(seed);
            // This replaces the player's board, so the ids of the first deal were copied out
            // beforehand and the old manager is not used again.
            EXPECT_EQ(IdsBySlot(SetUpBoard(Asset(Record(cards)))), ids) << "the same seed deals the same board";
        }
    }
}

// ---------------------------------------------------------------- the win

TEST_F(OrderingTest, TheSequenceWinsForwardsAndBackwardsOnly) {
    struct Case {
        std::vector<int> ids;
        bool win;
    };
    // The losing orders are near misses: one swapped pair at the start or at the end, a row that
    // begins backwards and ends forwards, and two ordered halves the wrong way round.
    const Case cases[] = {
        {{0, 1, 2, 3}, true},  {{3, 2, 1, 0}, true},  {{1, 0, 2, 3}, false},
        {{0, 1, 3, 2}, false}, {{3, 2, 0, 1}, false}, {{2, 3, 0, 1}, false},
    };
    Manager* m = SetUpBoard(Asset(Record(4)));
    ASSERT_TRUE(m);
    for (const Case& c : cases) {
        // Works from whatever order the previous case left behind; the assertion after it checks
        // the arrangement itself before the win is judged.
        Arrange(m, c.ids);
        ASSERT_EQ(IdsBySlot(m), c.ids);
        EXPECT_EQ(m->IsWorkshopWin(), c.win) << ::testing::PrintToString(c.ids);
    }
}

// Swaps by dragging until the row reads in order, right-way round or reversed: each swap
// sends the card pushed aside to its new slot; the release that completes the order wins.
TEST_F(OrderingTest, DraggingCardsIntoOrderWinsOnTheLastRelease) {
    for (bool reversed : {false, true}) {
        SCOPED_TRACE(reversed ? "backwards" : "forwards");
        // Swaps noted in the first pass must go, or they could satisfy the search for the pushed
        // card's animation in the second.
        fired.clear();
        Moonfern::Tools::Random::Shared().Seed(reversed ? 5 : 3);
        Manager* m = SetUpBoard(Asset(Record(4)));
        ASSERT_TRUE(m);
        PlayToTheGame(m);
        const int n = m->cardCount();
        // Gives the slot an id should end in. With four cards played backwards, id 3 belongs in
        // slot 0 and id 0 in slot 3.
        auto want = [&](int id) { return reversed ? n - 1 - id : id; };
        int swaps = 0;
        // Bubble the cards into place, one neighbour at a time, as a child would.
        for (bool moved = true; moved;) {
            moved = false;
            for (int k = 0; k + 1 < n; ++k) {
                if (want(m->CardAt(k)->id) < want(m->CardAt(k + 1)->id)) continue;
                // Each swap puts one wrong pair right, so the number of wrong pairs only falls.
                // The opposite winning order has the most wrong pairs, six for four cards, and the
                // deal never starts there, so neither winning order can turn up before the last
                // swap.
                ASSERT_FALSE(m->_isAlreadyWin) << "won before the row reads in order";
                // The ids are noted before the drag, since afterwards the two slots have changed
                // cards.
                const int dragged = m->CardAt(k)->id, pushed = m->CardAt(k + 1)->id;
                DragOnto(m, k, k + 1);
                ++swaps;
                ASSERT_EQ(m->CardAt(k)->id, pushed);
                ASSERT_EQ(m->CardAt(k + 1)->id, dragged);
                EXPECT_EQ(m->CardAt(k)->positionIndex, k);
                EXPECT_EQ(m->CardAt(k + 1)->positionIndex, k + 1);
                // The swap animation belongs to the card that is pushed aside, not to the one in
                // the child's hand.
                EXPECT_TRUE(std::any_of(fired.begin(), fired.end(), [&](const Fired& f) { return f.what == "swap" && f.id == pushed; }));
                // Gives both cards time to settle. The next drag presses at the card's current
                // position, so it should start from a resting board.
                seconds(0.4);
                EXPECT_NEAR((m->CardAt(k)->transform()->position() - m->GetPosition(k)).length(), 0, 1e-3) << "pushed aside";
                EXPECT_NEAR((m->CardAt(k + 1)->transform()->position() - m->GetPosition(k + 1)).length(), 0, 1e-3) << "let go";
                // A swap can leave a new wrong pair further back, so another pass is needed; the
                // loop ends after a pass without swaps.
                moved = true;
            }
        }
        // The deal is never in order either way, so at least one swap must have been made.
        EXPECT_GT(swaps, 0);
        EXPECT_TRUE(m->IsWorkshopWin());
        EXPECT_TRUE(m->_isAlreadyWin);
        EXPECT_TRUE(m->IsInputLocked());
    }
}

// Each card celebrates in slot order at win / (n + 1); then (not the last of its playlist)
// the cards leave downwards from the last slot to the first at outro / (n + 1).
TEST_F(OrderingTest, TheWinCelebratesInSlotOrderAndTheCardsLeaveLastFirst) {
    Manager* m = SetUpBoard(Asset(Record(4)));
    ASSERT_TRUE(m);
    // Set before the win is checked, because the cards of a playlist's last workshop do not leave.
    m->isLastWorkshopOfPlaylist = false;
    PlayToTheGame(m);
    Arrange(m, {0, 1, 2, 3});
    // The start time is taken directly before Check_Win, so the celebration and the move-out are
    // both measured from it.
    const double won = Time::time;
    m->Check_Win();
    ASSERT_TRUE(m->_isAlreadyWin);
    // The last celebration comes at 1.75 / 5 * 3 = 1.05 s and the wait ends at 1.75 s. The first
    // card leaves 0.2 s after that, so at 1.8 s the celebrations are over and no card has moved.
    seconds(1.8);
    ASSERT_EQ(Count("win"), 4);
    int k = 0;
    for (const Fired& f : fired) {
        // The list may also hold swap entries from arranging the cards, so other names are passed
        // over.
        if (f.what != "win") continue;
        EXPECT_EQ(f.id, k) << "slot order";
        // Expected at 0, 0.35, 0.7 and 1.05 s, within two frames at 60 a second.
        EXPECT_NEAR(f.at - won, 1.75 / 5 * k, 2.0 / 60) << "card " << k;
        ++k;
    }
    // The move-out starts after the win wait: the last slot goes first.
    std::vector<double> left(4, -1);
    // Worked out from the win wait of 1.75 s and not observed, so a wait of another length shows
    // up as shifted leaving times.
    const double outro = won + 1.75;
    ASSERT_TRUE(until(
        [&] {
            // A negative time marks a card not yet seen to leave. The first frame with the card
            // more than 0.01 below its slot is noted, and later frames do not overwrite it.
            for (int s = 0; s < 4; ++s)
                if (left[std::size_t(s)] < 0 && m->CardAt(s)->transform()->position().y < m->GetPosition(s).y - 0.01f)
                    left[std::size_t(s)] = Time::time - outro;
            return std::all_of(left.begin(), left.end(), [](double t) { return t >= 0; });
        },
        3));
    // Slot 3 leaves at 0.2 s and slot 0 at 0.8 s. A card is noticed only after its first 0.01 of
    // fall, so the reading can come slightly late.
    for (int s = 0; s < 4; ++s) EXPECT_NEAR(left[std::size_t(s)], 0.2 * (4 - s), 3.0 / 60) << "slot " << s;
    seconds(1);
    for (int s = 0; s < 4; ++s)
        EXPECT_NEAR(m->CardAt(s)->transform()->position().y, m->GetPosition(s).y - m->_positionAboveScreenForCardToStay, 1e-3);
}

// ---------------------------------------------------------------- content out of range

TEST_F(OrderingTest, ARecordAskingForMoreThanItCanShowIsCutDownAndSaysWhy) {
    struct Case {
        const char* label;
        // Changes the fresh four-card record of its case, so one case cannot affect the next.
        std::function<void(Data&)> spoil;
        int cards;  // laid out
        const char* logged;
    };
    // Twelve cards asked for ten pictures are cut to ten, which still fit: (10.667 - 1 - 9 * 0.2)
    // / 10 is about 0.79 for each card. In the other cases the record keeps its four cards and the
    // faulty value is replaced.
    const Case cases[] = {
        {"more cards than pictures", [](Data& r) { r.cardsQuantity = 12; }, 10,
         "data.cardsQuantity is 12 for 10 pictures; only 10 cards are played"},
        {"a missing picture", [](Data& r) { r.objectToArrange[4].reset(); }, 4, "data.objectToArrange[4] is no picture; it is left out"},
        {"no largest card length", [](Data& r) { r.cardMaxOrientedSize = 0; }, 4,
         "data.cardMaxOrientedSize is 0.000000; the cards take the whole length"},
        {"no size across and none computed",
         [](Data& r) {
             // Both fields are needed for this case: with automatic sizing on, the size given by
             // hand would not be the one in question.
             r.autoComputeCardNoOrientedSideSize = false;
             r.cardNoOrientedSideSize = -1;
         },
         4, "data.cardNoOrientedSideSize is -1.000000; it is computed from the pictures"},
        {"a negative gap", [](Data& r) { r.padding = -3; }, 4, "data.padding is -3.000000; the cards are laid with no gap"},
        {"an unknown orientation", [](Data& r) { r.orientation = Data::EOrientation(7); }, 4, "data.orientation is 7; a row is laid out"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // Clearing for each case keeps a message logged by an earlier one from passing for this
        // one's.
        engine::log::clear();
        auto record = Record(4);
        c.spoil(*record);
        Manager* m = SetUpBoard(Asset(record, "Ordering Odd"));
        ASSERT_TRUE(m);
        EXPECT_TRUE(engine::log::contains(std::string("Ordering workshop \"Ordering Odd\": ") + c.logged, engine::LogLevel::Error))
            << LogText();
        ASSERT_EQ(m->cardCount(), c.cards);
        for (int k = 0; k < c.cards; ++k) {
            ASSERT_TRUE(m->CardAt(k));
            // With a picture missing from the list, the cards must still share out the remaining
            // ones, so no card may be blank.
            EXPECT_TRUE(m->CardAt(k)->_objectRenderer->sprite) << "card " << k;
            EXPECT_GT(m->CardAt(k)->_size, 0);
        }
        EXPECT_GT(m->_cardSize.y, 0);
        EXPECT_FALSE(m->IsWorkshopWin()) << "still a game to play";
    }
}

// Nothing to order, or nothing that can be out of order: won once the board has moved in,
// so the child goes on.
TEST_F(OrderingTest, ARecordWithNothingToOrderIsWonAfterItsMoveIn) {
    struct Case {
        const char* label;
        std::function<void(Data&)> spoil;
        int cards;
        const char* logged;
    };
    // In the case without room, a margin of 6 on both sides takes 12 of a view 10.667 wide,
    // leaving nothing for cards. Two cards win in both possible orders and one card in its single
    // order, so these boards are laid out but need no move.
    const Case cases[] = {
        {"no card template", [](Data& r) { r.card.reset(); }, 0, "data.card names no card template; nothing to play"},
        {"no card", [](Data& r) { r.cardsQuantity = 0; }, 0, "data.cardsQuantity is 0; nothing to play"},
        {"no picture", [](Data& r) { r.objectToArrange.clear(); }, 0, "data.objectToArrange holds no picture; nothing to play"},
        {"no room", [](Data& r) { r.margin = 6; }, 0, "no room for 4 cards"},
        {"two cards", [](Data& r) { r.cardsQuantity = 2; }, 2,
         "2 cards read in order whichever way they lie; the board is won once it has moved in"},
        {"one card", [](Data& r) { r.cardsQuantity = 1; }, 1, "1 card reads in order"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        engine::log::clear();
        auto record = Record(4);
        c.spoil(*record);
        Manager* m = SetUpBoard(Asset(record, "Ordering Broken"));
        ASSERT_TRUE(m);
        EXPECT_TRUE(engine::log::contains(std::string("Ordering workshop \"Ordering Broken\": ") + c.logged, engine::LogLevel::Error))
            << LogText();
        EXPECT_EQ(m->cardCount(), c.cards);
        m->Play();
        frames(3);
        // After three frames the two ways part: a board without cards is already won, while one or
        // two cards are still moving in and must not be won yet.
        EXPECT_EQ(m->_isAlreadyWin, c.cards == 0) << "an empty board is won at once";
        seconds(1.1);
        EXPECT_TRUE(m->_isAlreadyWin);
    }
}

}  // namespace workshoporderingtest
