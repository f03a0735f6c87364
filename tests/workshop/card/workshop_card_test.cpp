// A card's press, drag and release on a line of three slots: the snap threshold on release,
// swaps with the neighbouring slot (never past either end), cards that cannot move, presses
// while input is locked, and a held card left alone by a swap.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "engine/physics/collider2d.h"
#include "engine/render/camera.h"
#include "engine/render/sprite_renderer.h"
#include "support/case_name.h"
#include "support/loop_fixture.h"
#include "support/workshop_fixture.h"
#include "toolkit/actions/interaction.h"
#include "toolkit/touch/touch_event_manager.h"
#include "workshop/card/workshop_card_game_manager.h"

namespace workshopcardtest {

using namespace Moonfern::Wispwood::Workshop;
using Moonfern::Tools::InteractionController;
using Moonfern::Tools::PointerData;
using Moonfern::Tools::Selector;
using engine::Vec3;

// Cards in a line at x = 0, 1, 2; notes the swaps it is told of and the win checks.
class LineManager : public WorkshopCard_GameManager {
    WW_TYPE(LineManager)
public:
    // Ids of the dragged cards, in the order the swaps were reported.
    std::vector<int> swapped;
    int presses = 0;
    int releases = 0;
    int winChecks = 0;
    void OnCardPress(Workshop_Card*) override { ++presses; }
    void OnCardRelease(Workshop_Card*) override { ++releases; }
    // Records the swap and moves nothing, so the pushed-out card stays where it is until a test
    // calls Animation_CardSwaped itself.
    void CardSwaped(int id) override { swapped.push_back(id); }
    // A body of just co_return finishes at once, so the intro and outros add no delay or movement.
    engine::Routine Outro_Win() override { co_return; }
    engine::Routine Outro_MoveOut() override { co_return; }
    engine::Routine Intro_MoveIn() override { co_return; }
    void Pre_Intro() override {}
    // Counts the checks and always answers no, so a release cannot win the board in the middle of
    // a test.
    bool IsWorkshopWin() override {
        ++winChecks;
        return false;
    }
};
WW_REGISTER(LineManager, "Test.LineManager", WorkshopCard_GameManager)

class WorkshopCardTest : public ww::test::WorkshopBoardFixture {
protected:
    void SetUp() override {
        SetUpScene({.seed = std::nullopt, .player = false});
        if (HasFatalFailure()) return;
        auto* host = engine::GameObject::create("Board");
        manager = host->addComponent<LineManager>();
        auto record = std::make_shared<WorkshopCard_Data>();
        record->moveInSpeed = 5;
        manager->InitializeWorkshop(record);
        for (int k = 0; k < 3; ++k) {
            // Slot k lies at x = k, and the card with id k is appended at the same index. CardAt,
            // GetPosition and positionIndex all depend on these two lists staying in step.
            manager->_elementsPosition.push_back({float(k), 0, 0});
            manager->_cards.emplace_back(MakeCard(k));
        }
    }

    // Builds a card with a Visual child and a Shadow below that, then wires its callbacks to the
    // manager's counters and its selectors to the fired map.
    Workshop_Card* MakeCard(int slot) {
        auto* go = engine::GameObject::create("Card_" + std::to_string(slot), manager->gameObject());
        go->transform()->setPosition({float(slot), 0, 0});
        go->addComponent<engine::BoxCollider2D>()->size = {0.8f, 0.8f};
        auto* visual = engine::GameObject::create("Visual", go);
        auto* shadow = engine::GameObject::create("Shadow", visual);
        // Starts hidden, so that the release test can see the press turn it on.
        shadow->setActive(false);
        auto* controller = go->addComponent<InteractionController>();
        auto* card = go->addComponent<Workshop_Card>();
        card->_rendererRoot = visual->transform();
        card->_shadowRenderer = shadow->addComponent<engine::SpriteRenderer>();
        card->manager = manager;
        card->positionIndex = slot;
        card->id = slot;
        card->SetSize({0.8f, 0.8f}, 1);
        // The card reports through callbacks, so without these two lines presses and releases
        // would stay at 0.
        card->callBackOnTouch.Add([this](Workshop_Card* c) { manager->OnCardPress(c); });
        card->callBackOnRelease.Add([this](Workshop_Card* c) { manager->OnCardRelease(c); });
        // Gives each selector a named entry on the controller; the names become the second half of
        // the keys in fired.
        ww::test::AddEntries(controller, {{&card->selector_CardRelease, "release"},
                                          {&card->selector_CardGo2Snap, "snap"},
                                          {&card->selector_CardSwap, "swap"},
                                          {&card->selector_CardIdle, "idle"}});
        for (auto& r : controller->resources) {
            const std::string what = r.name.value;
            // Slot and name are copied into the listener because the loop variable is gone when it
            // fires. The slot is the one the card started in, so its keys, such as "1 snap", stay
            // the same after a swap.
            r.events.AddListener([this, slot, what] { ++fired[std::to_string(slot) + " " + what]; });
        }
        return card;
    }
    // Returns whichever card is in the slot now, so after a swap the same number gives a different
    // card. Tests keep the pointer they took at the start.
    Workshop_Card* Card(int slot) { return manager->CardAt(slot); }

    // Calls the card's handler directly, skipping the touch manager's search for what lies under
    // the pointer. Drags do go through the manager's event, so they test whether the card has
    // subscribed.
    void Press(Workshop_Card* c) {
        PointerData d = At(c->transform()->position(), PointerData::TypeEvent::Press);
        c->OnPress(d);
    }
    // The finger held at `world` for a number of drag events, as the touch manager sends them.
    void DragTo(Vec3 world, int events = 40) {
        for (int i = 0; i < events; ++i) {
            PointerData d = At(world, PointerData::TypeEvent::Drag);
            touch->OnDrag.Dispatch(d);
        }
    }
    // The pointer is placed at the card's current position, so the distance to the slot depends on
    // where the card was left.
    void Release(Workshop_Card* c) {
        PointerData d = At(c->transform()->position(), PointerData::TypeEvent::Release);
        c->OnRelease(d);
    }
    // Indexing the map adds a 0 for a missing key, so an event that did not fire reads as 0.
    int Fired(const std::string& what) { return fired[what]; }

    LineManager* manager = nullptr;
    std::map<std::string, int> fired;
};

// ---------------------------------------------------------------- release

struct ReleaseCase {
    const char* name;
    float offset;  // from the slot when let go
    // The two cases put the snap limit somewhere between 0.1 and 0.2 units from the slot.
    bool snaps;
};

class ReleaseTest : public WorkshopCardTest, public ::testing::WithParamInterface<ReleaseCase> {};

const ReleaseCase kReleaseCases[] = {
    {"CloseToItsSlotSnaps", 0.1f, true},
    {"FartherDoesNotSnap", 0.2f, false},
};

TEST_P(ReleaseTest, TheCardGlidesBackToItsSlotAndChecksTheWin) {
    const ReleaseCase& c = GetParam();
    Workshop_Card* card = Card(1);
    Press(card);
    ASSERT_TRUE(card->IsPressed());
    EXPECT_EQ(manager->presses, 1);
    EXPECT_TRUE(card->_shadowRenderer->gameObject()->activeSelf()) << "the shadow shows while held";
    // Sets the position directly to get an exact offset, which following a finger would not
    // promise.
    card->transform()->setPosition({1 + c.offset, 0, 0});
    Release(card);
    EXPECT_FALSE(card->IsPressed());
    EXPECT_EQ(manager->releases, 1);
    EXPECT_EQ(manager->winChecks, 1);
    EXPECT_EQ(Fired("1 release"), 1);
    // Both cards glide home; what the distance decides is whether the snap event is fired as well.
    EXPECT_EQ(Fired("1 snap"), c.snaps ? 1 : 0);
    EXPECT_FALSE(card->_shadowRenderer->gameObject()->activeSelf());
    seconds(0.3);  // at most a quarter of a second back
    EXPECT_NEAR(card->transform()->position().x, 1, 1e-4);
    // Idle is fired once the card has arrived, so it is checked after the glide and not straight
    // after the release.
    EXPECT_EQ(Fired("1 idle"), 1);
    // The drag subscription is held under the card as its owner and must be gone, or later drags
    // would still reach a card that was let go.
    EXPECT_EQ(touch->OnDrag.Count(card), 0u) << "still listening for drags after the release";
}

INSTANTIATE_TEST_SUITE_P(Cases, ReleaseTest, ::testing::ValuesIn(kReleaseCases), ww::test::CaseName);

// ---------------------------------------------------------------- drag and swap

struct SwapCase {
    const char* name;
    int slot;
    Workshop_Card::EOrientationLock lock;
    Vec3 dragTo;
    std::vector<int> order;    // card ids by slot afterwards
    // Holds the dragged card's id and not the neighbour's: both middle cases expect 1, whichever
    // way the card goes.
    std::vector<int> swapped;  // what the manager was told
};

class SwapTest : public WorkshopCardTest, public ::testing::WithParamInterface<SwapCase> {};

using L = Workshop_Card::EOrientationLock;
// Each lock drops one axis of the drag. Under lockHorizontal the target (0, 3) becomes (0, 0), so
// the middle card still reaches slot 0 and swaps; under lockVerical x stays at 1 and no neighbour
// comes near. The target (1.5, 2) is level with the gap between two slots but too far above them.
const SwapCase kSwapCases[] = {
    {"MiddleTakesThePreviousSlot", 1, L::free, {0, 0, 0}, {1, 0, 2}, {1}},
    {"MiddleTakesTheNextSlot", 1, L::free, {2, 0, 0}, {0, 2, 1}, {1}},
    {"FirstNeverSwapsBackward", 0, L::free, {-1, 0, 0}, {0, 1, 2}, {}},
    {"LastNeverSwapsForward", 2, L::free, {3, 0, 0}, {0, 1, 2}, {}},
    {"FarFromEveryNeighbourStays", 1, L::free, {1.5f, 2, 0}, {0, 1, 2}, {}},
    {"LockedHorizontallyKeepsItsRow", 1, L::lockHorizontal, {0, 3, 0}, {1, 0, 2}, {1}},
    {"LockedVerticallyNeverReachesItsNeighbours", 1, L::lockVerical, {0, 0, 0}, {0, 1, 2}, {}},
    {"NonMoveableNeverFollows", 1, L::nonMoveable, {0, 0, 0}, {0, 1, 2}, {}},
};

TEST_P(SwapTest, DraggingSwapsOnlyWithAnExistingNeighbour) {
    const SwapCase& c = GetParam();
    Workshop_Card* card = Card(c.slot);
    // Set before the press, since the lock decides whether the press takes hold of the card at
    // all.
    card->SetLock(c.lock);
    const Vec3 start = card->transform()->position();
    Press(card);
    EXPECT_EQ(manager->presses, 1) << "the touch handler runs for every kind of card";
    DragTo(c.dragTo);
    std::vector<int> order;
    for (int k = 0; k < 3; ++k) {
        order.push_back(Card(k)->id);
        // A swap has to change the card list and both cards' positionIndex together, so each slot
        // is checked for agreement.
        EXPECT_EQ(Card(k)->positionIndex, k);
    }
    EXPECT_EQ(order, c.order);
    EXPECT_EQ(manager->swapped, c.swapped);
    const Vec3 now = card->transform()->position();
    // The press is counted but the card is not held, so the drags have no effect and the release
    // is not reported.
    if (c.lock == L::nonMoveable) {
        EXPECT_FALSE(card->IsPressed());
        // Exact comparison is meant: the position must be untouched, not merely close.
        EXPECT_EQ(now.x, start.x);
        EXPECT_EQ(now.y, start.y);
        Release(card);
        EXPECT_EQ(manager->releases, 0) << "a card that cannot move has no release";
        EXPECT_EQ(Fired(std::to_string(c.slot) + " release"), 0);
    } else {
        EXPECT_TRUE(card->IsPressed());
        if (c.lock == L::lockHorizontal) {
            // The locked axis must keep its exact starting value while the card follows on the
            // other one.
            EXPECT_EQ(now.y, start.y);
        }
        if (c.lock == L::lockVerical) {
            EXPECT_EQ(now.x, start.x);
        }
        Release(card);
        EXPECT_EQ(manager->releases, 1);
        seconds(1);
        // positionIndex already names the new slot after a swap, so this checks that the card
        // settles there and not where it was picked up.
        EXPECT_NEAR((card->transform()->position() - manager->GetPosition(card->positionIndex)).length(), 0, 1e-4);
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, SwapTest, ::testing::ValuesIn(kSwapCases), ww::test::CaseName);

// The card pushed out of its slot by a swap glides into the dragged card's old slot.
TEST_F(WorkshopCardTest, TheNeighbourOfASwapGoesToItsNewSlot) {
    Workshop_Card* dragged = Card(1);
    Workshop_Card* other = Card(0);
    Press(dragged);
    DragTo({0, 0, 0});
    // The index changes during the drag, while the card itself moves only when
    // Animation_CardSwaped is called below.
    ASSERT_EQ(other->positionIndex, 1);
    other->Animation_CardSwaped();
    // The key keeps the card's starting slot 0, although it now belongs to slot 1.
    EXPECT_EQ(Fired("0 swap"), 1);
    seconds(1);
    EXPECT_NEAR(other->transform()->position().x, 1, 1e-4);
}

// ---------------------------------------------------------------- locked input and held cards

TEST_F(WorkshopCardTest, PressesWhileInputIsLockedAreIgnored) {
    Workshop_Card* card = Card(1);
    manager->LockInput();
    // The card takes its enabled state from the manager's lock, so nothing has to be set on the
    // card itself.
    EXPECT_FALSE(card->Enabled());
    Press(card);
    EXPECT_FALSE(card->IsPressed());
    EXPECT_EQ(manager->presses, 0);
    DragTo({0, 0, 0});
    EXPECT_EQ(card->transform()->position().x, 1);
    // The ignored press must not leave a drag subscription behind, or the card would start
    // following later.
    EXPECT_EQ(touch->OnDrag.Count(card), 0u);

    // Repeats the press on the same card, to show that the refusal came from the lock and left
    // nothing blocked.
    manager->UnLockInput();
    EXPECT_TRUE(card->Enabled());
    Press(card);
    EXPECT_TRUE(card->IsPressed());
    EXPECT_EQ(manager->presses, 1);
}

TEST_F(WorkshopCardTest, AHeldCardIsNotMovedByASwap) {
    Workshop_Card* card = Card(1);
    Press(card);
    // Half a unit off its slot, so a glide started by the swap would show as a change in y.
    card->transform()->setPosition({1, 0.5f, 0});
    card->Animation_CardSwaped();
    EXPECT_FALSE(card->IsMoving());
    EXPECT_EQ(Fired("1 swap"), 0);
    seconds(0.5);
    EXPECT_EQ(card->transform()->position().y, 0.5f);

    Release(card);
    // Lets the glide from the release finish first, so that IsMoving below can come only from the
    // swap.
    seconds(1);
    card->transform()->setPosition({1, 0.5f, 0});
    card->Animation_CardSwaped();  // not held any more
    EXPECT_TRUE(card->IsMoving());
    EXPECT_EQ(Fired("1 swap"), 1);
    seconds(1);
    EXPECT_NEAR(card->transform()->position().y, 0, 1e-4);
}

TEST_F(WorkshopCardTest, APressOnAnotherFingerOrAReleaseCancelIsNotFollowed) {
    Workshop_Card* card = Card(1);
    Press(card);
    PointerData other = At({0, 0, 0}, PointerData::TypeEvent::Drag);
    // Differs from the pointer that pressed the card. Forty drags towards x = 0 would have moved
    // it and swapped it if the id were not compared.
    other.idPointer = 3;
    for (int i = 0; i < 40; ++i) touch->OnDrag.Dispatch(other);
    EXPECT_EQ(card->transform()->position().x, 1);
    PointerData cancel = At({1, 0, 0}, PointerData::TypeEvent::Cancel);
    // OnRelease looks at the event type: a Cancel leaves the card held and is not reported to the
    // manager.
    card->OnRelease(cancel);
    EXPECT_TRUE(card->IsPressed());
    EXPECT_EQ(manager->releases, 0);
}

TEST_F(WorkshopCardTest, SidesAndSizeSetTheGroupsAndTheCollider) {
    Workshop_Card* card = Card(0);
    auto* recto = engine::GameObject::create("Recto", card->gameObject());
    auto* verso = engine::GameObject::create("Verso", card->gameObject());
    // MakeCard does not set the two sides, so this test supplies them before turning the card.
    card->_recto = recto;
    card->_verso = verso;
    card->ForceVersoSide();
    EXPECT_FALSE(card->IsFrontSide());
    EXPECT_FALSE(recto->activeSelf());
    EXPECT_TRUE(verso->activeSelf());
    // The back is shown by a half turn about y in addition to switching the two groups.
    EXPECT_NEAR(card->transform()->localEulerAngles().y, 180, 1e-3);
    card->ForceRectoSide();
    EXPECT_TRUE(card->IsFrontSide());
    EXPECT_TRUE(recto->activeSelf());
    EXPECT_FALSE(verso->activeSelf());
    // The first argument resizes the collider, and the second is kept as _size without scaling it:
    // the box stays 2 by 3.
    card->SetSize({2, 3}, 2);
    EXPECT_EQ(card->getComponent<engine::BoxCollider2D>()->size.x, 2);
    EXPECT_EQ(card->getComponent<engine::BoxCollider2D>()->size.y, 3);
    EXPECT_EQ(card->_size, 2);
}

}  // namespace workshopcardtest
