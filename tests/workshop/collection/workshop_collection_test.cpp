// Items dragged onto collectors with several places through the touch manager: where a drop
// lands (nothing, the right collector, a wrong one, two overlapping, a full one), in-order
// stacking and take-back, places handed out again, sizes of collectors made at run time,
// and the board checks of the manager base (too many items expected, an empty board).
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "engine/asset.h"
#include "engine/log.h"
#include "engine/physics/collider2d.h"
#include "engine/render/camera.h"
#include "engine/render/sorting.h"
#include "engine/render/sprite.h"
#include "engine/render/sprite_mask.h"
#include "engine/render/sprite_renderer.h"
#include "engine/render/texture.h"
#include "engine/settings.h"
#include "support/case_name.h"
#include "support/loop_fixture.h"
#include "support/workshop_fixture.h"
#include "toolkit/actions/interaction.h"
#include "toolkit/touch/touch_event_manager.h"
#include "workshop/collection/workshop_collection_game_manager.h"

namespace workshopcollectiontest {

using ww::test::LogText;

using namespace Moonfern::Wispwood::Workshop;
using Moonfern::Tools::InteractionController;
using Moonfern::Tools::PointerData;
using Moonfern::Tools::Selector;
using engine::Vec3;
using Mode = Workshop_ItemCollectorMultiple::EHotspotMode;

// One collector the board is to build; its index in the vector becomes its index in _collectors.
// places counts the child objects made under "Places", while expects goes into the collector
// unchecked, so a test can ask for more items than fit.
struct CollectorSpec {
    int id;
    Vec3 at;
    int places;
    Mode mode;
    int expects;  // objectifQuantity
};
// One item to build. slot is both where the item starts and the position stored for its way back,
// and localIndex is the number of the place it asks a ById collector for, counted from 0.
struct ItemSpec {
    int id;
    Vec3 slot;
    int localIndex;
    bool reoderable;
};

// Builds the board it is given; notes every win check.
class BoardManager : public WorkshopCollectionMultiple_GameManager {
    WW_TYPE(BoardManager)
public:
    std::vector<CollectorSpec> collectorSpecs;
    std::vector<ItemSpec> itemSpecs;
    // Counts calls, not wins. DropTest reads it with a lower bound, so a further check made
    // elsewhere does not break that test.
    int winChecks = 0;
    // Points at the fixture's map, which the manager does not own. The listeners read this pointer
    // when an entry fires, so null means nothing is counted.
    std::map<std::string, int>* fired = nullptr;

    // Builds the collectors in the order of their specs, because Collector(k) and the index named
    // in the log message both rely on that order. The places are created before FindReceptions
    // looks them up, and SetSize comes last, once the picture child exists.
    void InitItemCollector() override {
        for (std::size_t k = 0; k < collectorSpecs.size(); ++k) {
            const CollectorSpec& s = collectorSpecs[k];
            auto* go = engine::GameObject::create("Collector_" + std::to_string(k), gameObject());
            go->transform()->setPosition(s.at);
            engine::GameObject::create("Sprite", go)->addComponent<engine::SpriteRenderer>();
            auto* places = engine::GameObject::create("Places", go);
            // Places stand 0.1 apart along x, so three of them sit at local x 0, 0.1 and 0.2. The
            // names are only labels here: the tests find a place by its child index.
            for (int p = 0; p < s.places; ++p)
                engine::GameObject::create("Place_" + std::to_string(p), places)->transform()->localPosition = {0.1f * float(p), 0, 0};
            auto* c = go->addComponent<Workshop_ItemCollectorMultiple>();
            c->id = s.id;
            c->findHotspot = s.mode;
            // Copied as given, even when it exceeds the number of places; the clamping test needs
            // the raw value to reach the checks of the manager base.
            c->objectifQuantity = s.expects;
            c->manager = this;
            c->FindReceptions("Places");
            // No collider is added by hand in this function, so a drop can overlap the collector
            // only through what SetSize sets up.
            c->SetSize();
            _collectors.emplace_back(c);
        }
    }
    // Builds the items in the order of their specs. Slot k, item k and positionIndex k have to
    // stay in step, because GetPosition(k) is what the tests compare an item's return with.
    void InitItems() override {
        for (std::size_t k = 0; k < itemSpecs.size(); ++k) {
            const ItemSpec& s = itemSpecs[k];
            _elementsPosition.push_back(s.slot);
            auto* go = engine::GameObject::create("Item_" + std::to_string(k), gameObject());
            go->transform()->setPosition(s.slot);
            // The box reaches 0.25 to each side of the item's centre, which decides which
            // collectors a drop overlaps.
            go->addComponent<engine::BoxCollider2D>()->size = {0.5f, 0.5f};
            // An order that differs from the stacking orders 0 to 2, so the stacking test can tell
            // the picture's own order coming back from an index left over.
            engine::GameObject::create("Sprite", go)->addComponent<engine::SpriteRenderer>()->sortingOrder = 7;
            engine::GameObject::create("Shadow", go)->addComponent<engine::SpriteRenderer>();
            auto* controller = go->addComponent<InteractionController>();
            auto* item = go->addComponent<Workshop_ItemToCollect>();
            item->id = s.id;
            item->positionIndex = int(k);
            item->localIndex = s.localIndex;
            item->reoderable = s.reoderable;
            item->manager = this;
            // Hands the item's release to OnItemRelease, where the manager decides where the drop
            // lands. The lambda captures the manager, which is also the parent of the item's
            // object.
            item->callBackOnRealase.Add([this](Workshop_ItemToCollect* i) { OnItemRelease(i); });
            // Ties the item's three selectors to named entries of its controller. The names
            // reappear in the keys of fired, so item 0 sent back as wrong is counted under "0
            // wrong".
            ww::test::AddEntries(controller, {{&item->selector_ObjectPress, "press"},
                                              {&item->selector_ObjectRelease, "drop"},
                                              {&item->selector_Wrong, "wrong"}});
            // Runs after AddEntries, since the listeners go on the entries it creates. The entry
            // is taken by reference so that the listener lands on the controller's own entry, and
            // the key is captured by value because it ends with the loop pass.
            for (auto& r : controller->resources) {
                const std::string key = std::to_string(k) + " " + r.name.value;
                r.events.AddListener([this, key] { if (fired) ++(*fired)[key]; });
            }
            _items.emplace_back(item);
        }
    }
    // With the camera alignment and the intro and outro steps emptied, the board stays at the
    // coordinates of its specs and no animation has to be waited for. The coroutines finish at
    // once through co_return.
    void AlignCamera() override {}
    engine::Routine Outro_Win() override { co_return; }
    engine::Routine Intro_MoveIn() override { co_return; }
    void Pre_Intro() override {}
    // Counts the call and then returns the base's own verdict, so the counting does not change how
    // a board is won.
    bool IsWorkshopWin() override {
        ++winChecks;
        return WorkshopCollectionMultiple_GameManager::IsWorkshopWin();
    }
};
WW_REGISTER(BoardManager, "Test.BoardManager", WorkshopCollectionMultiple_GameManager)

class CollectionTest : public ww::test::WorkshopBoardFixture {
protected:
    // A fatal assertion inside SetUpScene leaves that function only, so the failure is looked up
    // here before going on. Clearing the log afterwards keeps messages of the set-up out of the
    // log checks.
    void SetUp() override {
        SetUpScene({.seed = std::nullopt, .player = false});
        if (HasFatalFailure()) return;
        engine::log::clear();
    }

    // Builds the board and unlocks input as the end of the intro does.
    void Build(std::vector<CollectorSpec> collectors, std::vector<ItemSpec> items) {
        auto* host = engine::GameObject::create("Board");
        manager = host->addComponent<BoardManager>();
        // The specs and the counter have to be in place before InitializeWorkshop, because the
        // Init overrides read them while the board is being set up.
        manager->collectorSpecs = std::move(collectors);
        manager->itemSpecs = std::move(items);
        manager->fired = &fired;
        auto record = std::make_shared<WorkshopCollectionMultiple_Data>();
        record->moveInSpeed = 5;
        manager->InitializeWorkshop(record);
        manager->UnLockInput();
    }
    // k is the position in the item specs, counted from 0, and not the item's id: several items of
    // a board may share an id.
    Workshop_ItemToCollect* Item(int k) { return manager->_items[std::size_t(k)].get(); }
    Workshop_ItemCollectorMultiple* Collector(int k) { return manager->_collectors[std::size_t(k)].get(); }

    // A press handed to the item by the touch manager, which then follows its release.
    void Press(Workshop_ItemToCollect* item, int finger = 0) {
        // The press is placed at the item's own position, so it has no offset from the item's
        // centre.
        PointerData d = At(item->transform()->position(), PointerData::TypeEvent::Press, finger);
        touch->RegisterTouch(item, d);
    }
    // Dispatches the same point 40 times without running a frame. An item that closes just a part
    // of the distance with each event still gets close enough for the stacking test, which allows
    // 0.01.
    void DragTo(Vec3 world, int finger = 0) {
        for (int i = 0; i < 40; ++i) {
            PointerData d = At(world, PointerData::TypeEvent::Drag, finger);
            touch->OnDrag.Dispatch(d);
        }
    }
    // Dispatched to whoever listens to OnRelease, not to a chosen item, so the finger number is
    // what tells an item whether the release is its own.
    void Release(Vec3 world, int finger = 0) {
        PointerData d = At(world, PointerData::TypeEvent::Release, finger);
        touch->OnRelease.Dispatch(d);
    }

    BoardManager* manager = nullptr;
    std::map<std::string, int> fired;
};

// ---------------------------------------------------------------- where a drop lands

struct DropCase {
    // Also becomes the name of the generated test through CaseName.
    const char* name;
    int item;
    Vec3 to;
    bool prefillLeft;  // item 1 already fills the one place of collector 2
    int landsIn;       // collector index, or -1
    // Whether the "wrong" entry is expected. It is separate from landsIn, since a drop on nothing
    // also goes back but without that feedback.
    bool wrong;
};

class DropTest : public CollectionTest, public ::testing::WithParamInterface<DropCase> {};

// Collector 0 (id 1) and 1 (id 2) overlap around x = 2.2; collector 2 (id 1) has one place.
const DropCase kDropCases[] = {
    {"OnNothingGoesBackToItsSlot", 0, {0, 0, 0}, false, -1, false},
    {"OnTheRightCollectorIsPlaced", 0, {-2, 0, 0}, false, 2, false},
    {"OnAWrongCollectorGoesBackAsWrong", 2, {-2, 0, 0}, false, -1, true},
    {"OverTwoCollectorsTakesTheRightOneFirstInOrder", 0, {2.2f, 0, 0}, false, 0, false},
    {"OverTwoCollectorsTakesTheRightOneLastInOrder", 2, {2.2f, 0, 0}, false, 1, false},
    {"OnAFullRightCollectorGoesBackAsWrong", 0, {-2, 0, 0}, true, -1, true},
};

// Follows one drop from the press to its end. A placed item is checked at once; a refused one is
// checked twice, first while it is on its way and again after it has reached its slot.
TEST_P(DropTest, TheManagerPlacesOrSendsBack) {
    const DropCase& c = GetParam();
    // Items 0 and 1 have id 1, item 2 has id 2. At x 2.2 a drop is 0.2 from the centres of both
    // collectors 0 and 1, so the id decides: item 0 goes to index 0 and item 2 to index 1. At x -2
    // there is just collector 2 with id 1, which is wrong for item 2.
    Build({{1, {2, 0, 0}, 2, Mode::InOrder, 2}, {2, {2.4f, 0, 0}, 2, Mode::InOrder, 2}, {1, {-2, 0, 0}, 1, Mode::InOrder, 1}},
          {{1, {0, 2, 0}, 0, false}, {1, {1, 2, 0}, 0, false}, {2, {-1, 2, 0}, 0, false}});
    // Places item 1 without a drag. Collector 2 has a single place, so item 0 is then refused
    // there although the ids agree.
    if (c.prefillLeft) Item(1)->MatchWithCollector(Collector(2), false);
    Workshop_ItemToCollect* item = Item(c.item);
    // Read before the drag, so the comparison at the end does not depend on where the drag left
    // the item.
    const Vec3 slot = manager->GetPosition(c.item);

    DragAndDrop(item, c.to);
    EXPECT_FALSE(item->isPressed());
    EXPECT_EQ(touch->OnDrag.Count(item), 0u) << "still listening for drags after the release";
    if (c.landsIn >= 0) {
        EXPECT_TRUE(item->IsMatch());
        EXPECT_EQ(item->Collector(), Collector(c.landsIn));
        // For an item that already holds a place, FindFreeItemPosition gives back that same place,
        // so asking again after the drop does not use up another one.
        EXPECT_EQ(item->transform()->parent(), Collector(c.landsIn)->FindFreeItemPosition(item));
        EXPECT_FALSE(item->_objShadow()->gameObject()->activeSelf()) << "a placed item shows no shadow";
        EXPECT_EQ(fired[std::to_string(c.item) + " drop"], 1);
        EXPECT_GE(manager->winChecks, 2) << "a placed item checks the win";
        return;
    }
    EXPECT_FALSE(item->IsMatch());
    EXPECT_EQ(item->Collector(), nullptr);
    // Indexing the map creates a missing key with 0, so an entry that has not fired compares as 0.
    EXPECT_EQ(fired[std::to_string(c.item) + " wrong"], c.wrong ? 1 : 0);
    EXPECT_FALSE(item->Enabled()) << "an item on its way back cannot be picked up";
    // Time for the way back; the item is enabled again and its drop sound is counted only after it
    // has arrived.
    seconds(3);
    EXPECT_NEAR((item->transform()->position() - slot).length(), 0, 1e-3);
    EXPECT_EQ(fired[std::to_string(c.item) + " drop"], 1) << "the drop plays once, near the slot";
    EXPECT_TRUE(item->Enabled());
}

INSTANTIATE_TEST_SUITE_P(Cases, DropTest, ::testing::ValuesIn(kDropCases), ww::test::CaseName);

// ---------------------------------------------------------------- in order

TEST_F(CollectionTest, InOrderItemsStackAndOnlyTheLastPlacedComesOut) {
    // Three reorderable items share one collector with three places. Dropped in the order 0, 1, 2
    // they must get index, place and sorting order 0, 1, 2; the rest of the test then takes the
    // top one out and puts it back.
    Build({{1, {-2, 0, 0}, 3, Mode::InOrder, 3}},
          {{1, {0, 2, 0}, 0, true}, {1, {1, 2, 0}, 0, true}, {1, {2, 2, 0}, 0, true}});
    Workshop_ItemCollectorMultiple* c = Collector(0);
    for (int k = 0; k < 3; ++k) DragAndDrop(Item(k), {-2, 0, 0});
    ASSERT_EQ(c->itemCount(), 3);
    for (int k = 0; k < 3; ++k) {
        EXPECT_EQ(c->GetItemIndex(Item(k)), k) << "item " << k;
        EXPECT_EQ(Item(k)->transform()->parent(), c->gameObject()->find("Places")->child(std::size_t(k))->transform());
        EXPECT_EQ(Item(k)->_objRenderer()->sortingOrder, k) << "order in layer = collector's 0 + index";
        EXPECT_FALSE(Item(k)->IsMatch()) << "a reorderable item never counts as matched";
    }

    // Pressing the first placed picks up the last placed instead, which follows the finger.
    Press(Item(0));
    EXPECT_FALSE(Item(0)->isPressed());
    // The pressed item stays in the collector; just the press is passed on to the item at the top
    // of the stack.
    EXPECT_EQ(Item(0)->Collector(), c);
    ASSERT_TRUE(Item(2)->isPressed());
    EXPECT_EQ(Item(2)->Collector(), nullptr);
    EXPECT_EQ(Item(2)->_objRenderer()->sortingOrder, 7) << "the picture's own order comes back";
    EXPECT_TRUE(Item(2)->_objShadow()->gameObject()->activeSelf());
    EXPECT_EQ(c->itemCount(), 2);
    // The collector stands at (-2, 0), so this point is over nothing and the release sends the
    // item home instead of back to its place.
    DragTo({0, -2, 0});
    EXPECT_NEAR(Item(2)->transform()->position().y, -2, 1e-2);
    Release({0, -2, 0});
    EXPECT_FALSE(Item(2)->isPressed());
    seconds(3);
    EXPECT_NEAR((Item(2)->transform()->position() - manager->GetPosition(2)).length(), 0, 1e-3) << "back to its slot";

    // The freed place is the first handed out again.
    DragAndDrop(Item(2), {-2, 0, 0});
    // Items 0 and 1 kept places 0 and 1, so the item that returns gets place 2 and index 2 again.
    EXPECT_EQ(Item(2)->transform()->parent(), c->gameObject()->find("Places")->child(2)->transform());
    EXPECT_EQ(c->GetItemIndex(Item(2)), 2);
}

// Picks the item up with finger 3, then tries finger 4 and a cancel of finger 3 before the real
// release. A release must match in both finger and type to count.
TEST_F(CollectionTest, OnlyTheFingerThatPickedTheItemUpLetsItGo) {
    Build({{1, {-2, 0, 0}, 1, Mode::Random, 1}}, {{1, {0, 2, 0}, 0, false}});
    Press(Item(0), 3);
    // The item is moved over its collector first. Had one of the two false releases been accepted
    // here, the item would have matched, and the checks below would show it.
    DragTo({-2, 0, 0}, 3);
    Release({-2, 0, 0}, 4);
    // Built by hand because the Release helper sends the Release type.
    PointerData cancel = At({-2, 0, 0}, PointerData::TypeEvent::Cancel, 3);
    touch->OnRelease.Dispatch(cancel);
    EXPECT_TRUE(Item(0)->isPressed()) << "another finger or a cancel let the item go";
    EXPECT_FALSE(Item(0)->IsMatch());
    Release({-2, 0, 0}, 3);
    EXPECT_FALSE(Item(0)->isPressed());
    EXPECT_TRUE(Item(0)->IsMatch());
    EXPECT_FALSE(Item(0)->Enabled()) << "a matched item is locked";
}

// Calls OnPress directly instead of going through RegisterTouch, so the refusal checked is that of
// the item itself.
TEST_F(CollectionTest, LockedInputPressesNothing) {
    Build({{1, {-2, 0, 0}, 1, Mode::Random, 1}}, {{1, {0, 2, 0}, 0, false}});
    // Undoes the unlocking that Build does at its end.
    manager->LockInput();
    PointerData d = At(Item(0)->transform()->position(), PointerData::TypeEvent::Press);
    Item(0)->OnPress(d);
    EXPECT_FALSE(Item(0)->isPressed());
    // A refused press must not leave a drag listener behind either, or the item could still follow
    // the finger.
    EXPECT_EQ(touch->OnDrag.Count(Item(0)), 0u);
}

// ---------------------------------------------------------------- full collectors and places

TEST_F(CollectionTest, AFullCollectorTakesNoMoreUntilAPlaceIsFreed) {
    // Two places for three items of the right id. Places are taken through MatchWithCollector,
    // which leaves dragging out and tests the bookkeeping alone.
    Build({{1, {-2, 0, 0}, 2, Mode::Random, 2}},
          {{1, {0, 2, 0}, 0, true}, {1, {1, 2, 0}, 0, true}, {1, {2, 2, 0}, 0, true}});
    Workshop_ItemCollectorMultiple* c = Collector(0);
    EXPECT_TRUE(c->IsValidItem(Item(0)));
    Item(0)->MatchWithCollector(c, false);
    Item(1)->MatchWithCollector(c, false);
    EXPECT_EQ(c->itemCount(), 2);
    EXPECT_EQ(c->freeItemCount(), 0);
    EXPECT_FALSE(c->IsValidItem(Item(2))) << "full";
    // Asked before the release, while item 0 still holds its place.
    engine::Transform* freed = c->FindFreeItemPosition(Item(0));
    c->Release(Item(0));
    EXPECT_TRUE(c->IsValidItem(Item(2)));
    // No place was free before the release, so the list now holds the released one, and the next
    // item will get exactly that.
    EXPECT_EQ(c->_locationDistributor._freeLocations.front().location.get(), freed);
}

TEST_F(CollectionTest, ByIdTakesThePlaceNamedByTheItemAndRefusesATakenOne) {
    // The items ask for places 2, 0 and 2. The first two get places 2 and 0 whatever the order of
    // arrival, and the third finds its place occupied.
    Build({{1, {-2, 0, 0}, 3, Mode::ById, 3}}, {{1, {0, 2, 0}, 2, false}, {1, {1, 2, 0}, 0, false}, {1, {2, 2, 0}, 2, false}});
    Workshop_ItemCollectorMultiple* c = Collector(0);
    engine::GameObject* places = c->gameObject()->find("Places");
    Item(0)->MatchWithCollector(c, false);
    Item(1)->MatchWithCollector(c, false);
    EXPECT_EQ(c->FindFreeItemPosition(Item(0)), places->child(2)->transform());
    EXPECT_EQ(c->FindFreeItemPosition(Item(1)), places->child(0)->transform());
    // Goes straight to the distributor, past the collector's own validity check, to reach its two
    // refusals: a place already taken, and index 5 where 0 to 2 exist. Each returns null and logs
    // its own error.
    EXPECT_EQ(c->_locationDistributor.AssignLocationById(Item(2), 2), nullptr);
    EXPECT_TRUE(engine::log::contains("place 2 is taken", engine::LogLevel::Error)) << LogText();
    EXPECT_EQ(c->_locationDistributor.AssignLocationById(Item(2), 5), nullptr);
    EXPECT_TRUE(engine::log::contains("place 5 of 3 does not exist", engine::LogLevel::Error)) << LogText();
    // A refused request must not count as an item.
    EXPECT_EQ(c->itemCount(), 2);
}

// ---------------------------------------------------------------- sizes

TEST_F(CollectionTest, ACollectorMadeAtRunTimeUsesTheColliderSetSizeAdds) {
    // At 100 pixels per unit a 150 by 50 picture measures 1.5 by 0.5. The pivot (75, 25) is its
    // centre, so the box reaches 0.75 to the sides and 0.25 up and down.
    auto* tex = static_cast<engine::Texture*>(engine::resources::add(std::make_unique<engine::Texture>(150, 50)));
    auto sprite = engine::Sprite::create(tex, {0, 0, 150, 50}, {75, 25}, 100);
    auto* s = static_cast<engine::Sprite*>(engine::resources::add(std::move(sprite)));

    auto* go = engine::GameObject::create("Collector");
    engine::GameObject::create("Sprite", go)->addComponent<engine::SpriteRenderer>();
    auto* c = go->addComponent<Workshop_ItemCollector>();
    ASSERT_EQ(c->collider(), nullptr);
    // The second argument mirrors the picture through a negative x scale; the collider size
    // checked below must stay positive all the same.
    c->SetObject(s, true);
    EXPECT_LT(go->transform()->localScale.x, 0) << "mirrored";
    c->SetSize();
    ASSERT_NE(c->collider(), nullptr) << "the collider SetSize added is not the collector's";
    EXPECT_NEAR(c->collider()->size.x, 1.5f, 1e-5);
    EXPECT_NEAR(c->collider()->size.y, 0.5f, 1e-5);
    c->SetSize();
    EXPECT_EQ(go->getComponents<engine::BoxCollider2D>().size(), 1u) << "a second SetSize adds another collider";
    frames(1);
    // 0.7 is inside the half width of 0.75, and 0.3 is outside the half height of 0.25.
    EXPECT_TRUE(c->IsOverLapping({0.7f, 0}));
    EXPECT_FALSE(c->IsOverLapping({0, 0.3f}));
}

// ---------------------------------------------------------------- board checks

TEST_F(CollectionTest, ACollectorExpectingMoreThanItsPlacesIsClampedAndNamed) {
    // Expecting 5 items with 2 places could not be fulfilled, so the number is lowered to 2 and
    // the error names the manager's type and the collector's index.
    Build({{1, {-2, 0, 0}, 2, Mode::Random, 5}}, {{1, {0, 2, 0}, 0, false}});
    EXPECT_EQ(Collector(0)->objectifQuantity, 2);
    EXPECT_TRUE(engine::log::contains("BoardManager: collector 0 expects 5 items but has 2 places", engine::LogLevel::Error))
        << LogText();
}

TEST_F(CollectionTest, ABoardWithNothingToCollectIsWonAtOnce) {
    // Nothing is expected and no item exists, so no drop can ever trigger a win check; the win has
    // to come out of Build itself.
    Build({{1, {-2, 0, 0}, 2, Mode::Random, 0}}, {});
    EXPECT_TRUE(manager->_isAlreadyWin) << "it would wait for ever for a drop";
    // Build ends with UnLockInput, yet a board that is won must be found locked afterwards.
    EXPECT_TRUE(manager->IsInputLocked());
}

TEST_F(CollectionTest, MoveOutTakesEveryCollectorDownWithinTheOutroTime) {
    // Both collectors start at y 0 and must end 10 lower, while the coroutine as a whole takes the
    // outro time of 0.6 seconds.
    Build({{1, {-2, 0, 0}, 1, Mode::Random, 1}, {2, {2, 0, 0}, 1, Mode::Random, 1}}, {{1, {0, 2, 0}, 0, false}});
    manager->_positionAboveScreenToStay = 10;
    manager->rawData->transition_workshop_outro = 0.6f;
    manager->rawData->moveOutSpeed = 100;
    bool done = false;
    // Wraps the routine so that its end can be seen from outside. The lambda stays in a named
    // variable because the coroutine goes on using its captures after it is suspended; a temporary
    // lambda would be gone by then.
    auto run = [&]() -> engine::Routine {
        co_await manager->Outro_MoveOut();
        done = true;
    };
    manager->startCoroutine(run());
    // After 0.5 seconds the 0.6 are not over; the next wait brings the total to 0.8.
    seconds(0.5);
    EXPECT_FALSE(done) << "the move-out lasts the outro time";
    seconds(0.3);
    EXPECT_TRUE(done);
    EXPECT_NEAR(Collector(0)->transform()->position().y, -10, 1e-3);
    EXPECT_NEAR(Collector(1)->transform()->position().y, -10, 1e-3);
}

// One collector per item: the search ignores overlapping collectors of another id.
class PairManager : public WorkshopCollection_GameManager {
    WW_TYPE(PairManager)
public:
    // Left empty because the test fills _receptions and _items itself.
    void InitItemCollector() override {}
    void InitItems() override {}
    void AlignCamera() override {}
    engine::Routine Outro_Win() override { co_return; }
    engine::Routine Intro_MoveIn() override { co_return; }
    void Pre_Intro() override {}
};
WW_REGISTER(PairManager, "Test.PairManager", WorkshopCollection_GameManager)

TEST_F(CollectionTest, TheSinglePlaceSearchIgnoresCollectorsOfAnotherId) {
    auto* host = engine::GameObject::create("Board");
    auto* m = host->addComponent<PairManager>();
    // Adds a collector and its entry in _receptions. The order of the calls gives the index that
    // FindCollectorAbove returns: id 2 at x 0 is 0, id 1 at 0.3 is 1 and id 1 at 5 is 2.
    auto collectorAt = [&](int id, Vec3 at) {
        auto* go = engine::GameObject::create("Collector", host);
        go->transform()->setPosition(at);
        go->addComponent<engine::BoxCollider2D>();
        auto* c = go->addComponent<Workshop_ItemCollector>();
        c->id = id;
        m->_receptions.emplace_back(c);
    };
    collectorAt(2, {0, 0, 0});
    collectorAt(1, {0.3f, 0, 0});
    collectorAt(1, {5, 0, 0});
    auto* go = engine::GameObject::create("Item", host);
    go->addComponent<engine::BoxCollider2D>()->size = {0.5f, 0.5f};
    auto* item = go->addComponent<Workshop_ItemToCollect>();
    item->manager = m;
    m->_items.emplace_back(item);
    // At x 0.1 the item is over collectors 0 and 1, and its id picks one of them. At x -0.55 its
    // box ends at -0.3, short of the id 1 collector at 0.3, so the result is -1; id 3 has no
    // collector and gives -1 as well.
    const struct {
        int id;
        Vec3 at;
        int expected;
    } cases[] = {{1, {0.1f, 0, 0}, 1}, {2, {0.1f, 0, 0}, 0}, {1, {-0.55f, 0, 0}, -1}, {3, {0.1f, 0, 0}, -1}};
    for (const auto& c : cases) {
        item->id = c.id;
        go->transform()->setPosition(c.at);
        EXPECT_EQ(m->FindCollectorAbove(item), c.expected) << "id " << c.id << " at x " << c.at.x;
    }
    EXPECT_FALSE(m->IsWorkshopWin());
    // Matching the one item is enough for the win, although two of the three receptions stay
    // empty.
    item->MatchWithCollector(m->_receptions[1].get(), false);
    EXPECT_TRUE(m->IsWorkshopWin());
    EXPECT_FALSE(m->_receptions[1]->_renderer) << "no picture in this fixture";
}

struct PitchCase {
    const char* name;
    // index counts from 0 and is divided by count, not by count - 1, so with 4 items the last one,
    // index 3, gets 1.75 and the maximum is reached at index 4.
    int index, count;
    float expected;  // for min 1, max 2
};
class PitchTest : public ::testing::TestWithParam<PitchCase> {};
const PitchCase kPitchCases[] = {
    {"FirstIsMin", 0, 4, 1},
    {"HalfWay", 2, 4, 1.5f},
    {"PastTheEndIsClamped", 9, 4, 2},
    {"NothingToCountIsMin", 3, 0, 1},
};
TEST_P(PitchTest, RisesWithTheIndex) {
    // The pitch rises linearly from min to max: index 2 of 4 gives 1 + 2/4 = 1.5. Index 9 of 4 is
    // held at the maximum 2, and a count of 0 gives the minimum instead of a division by zero.
    const PitchCase& c = GetParam();
    EXPECT_FLOAT_EQ(WorkshopCollection_GameManager::ProgressPitch(c.index, c.count, 1, 2), c.expected);
}
INSTANTIATE_TEST_SUITE_P(Cases, PitchTest, ::testing::ValuesIn(kPitchCases), ww::test::CaseName);

// Checks that the record is untouched and that the copy has the same elements. It does not ask for
// a different order, since a shuffle may well give back the order it started from.
TEST(CollectionShuffle, AShuffledCopyLeavesTheRecordsArrayAlone) {
    const std::vector<int> record{0, 1, 2, 3, 4, 5, 6, 7, 8, 9};
    std::vector<int> copy = WorkshopCollection_GameManager::ShuffledCopy(record);
    EXPECT_EQ(record, (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9}));
    std::sort(copy.begin(), copy.end());
    EXPECT_EQ(copy, record) << "the copy holds the same elements";
}


// ---------------------------------------------------------------- masked pieces

TEST_F(CollectionTest, AMaskedPieceMovesItsMaskLayersOnDragAndBandsItsOrders) {
    // Resets the layer setting when the test ends, also when an ASSERT leaves it early, so later
    // tests do not see the "Drag" layer.
    struct LayersBack {
        ~LayersBack() { engine::settings::set("sortingLayers", nullptr); }
    } layersBack;
    engine::settings::set("sortingLayers", {"Default", "Drag"});
    Build({{1, {2, 0, 0}, 1, Mode::InOrder, 1}}, {{1, {0, 2, 0}, 0, false}});  // a board still being played
    auto* go = engine::GameObject::create("Piece", manager->gameObject());
    // The picture hangs under the mask while shadow and frame hang next to it. The item is added
    // after these children, and the two assertions below confirm which of them it took as mask and
    // picture.
    auto* maskObject = engine::GameObject::create("Mask", go);
    auto* mask = maskObject->addComponent<engine::SpriteMask>();
    auto* picture = engine::GameObject::create("Sprite", maskObject)->addComponent<engine::SpriteRenderer>();
    auto* shadow = engine::GameObject::create("Shadow", go)->addComponent<engine::SpriteRenderer>();
    auto* frame = engine::GameObject::create("Frame", go)->addComponent<engine::SpriteRenderer>();
    auto* item = go->addComponent<Workshop_ItemToCollect>();
    item->manager = manager;
    // Looked up by name, so it has to follow the settings call that defines the "Drag" layer.
    item->sortingLayerOnDrag.id = engine::render::sortingLayerId("Drag");
    ASSERT_EQ(item->_mask.get(), mask);
    ASSERT_EQ(item->_objRenderer(), picture);

    PointerData press = At(go->transform()->position(), PointerData::TypeEvent::Press);
    // This item is not among the manager's items and is pressed directly. It still asks its
    // manager whether input is allowed, which is why a board with something left to do was built
    // first.
    item->OnPress(press);
    ASSERT_TRUE(item->isPressed());
    // The mask carries three layer names, its own and the two ends of its range. If one stayed
    // behind, the mask and its picture would be on different layers during the drag.
    for (const std::string* layer : std::initializer_list<const std::string*>{&mask->sortingLayerName, &mask->frontSortingLayerName, &mask->backSortingLayerName,
                                     &picture->sortingLayerName, &shadow->sortingLayerName, &frame->sortingLayerName})
        EXPECT_EQ(*layer, "Drag");
    PointerData release = At(go->transform()->position(), PointerData::TypeEvent::Release);
    item->OnRelease(release);
    EXPECT_EQ(mask->sortingLayerName, "Default");
    EXPECT_EQ(mask->frontSortingLayerName, "Default");
    EXPECT_EQ(mask->backSortingLayerName, "Default");

    // From order 10 the piece spreads over three orders: shadow and back end at 9, mask and
    // picture at 10, frame and front end at 11.
    item->ForceSortingOrder(10);
    EXPECT_EQ(mask->sortingOrder, 10);
    EXPECT_EQ(mask->frontSortingOrder, 11);
    EXPECT_EQ(mask->backSortingOrder, 9);
    EXPECT_EQ(picture->sortingOrder, 10);
    EXPECT_EQ(shadow->sortingOrder, 9);
    EXPECT_EQ(frame->sortingOrder, 11);
    // The band holds its own picture and not the neighbouring pieces' (orders 8 and 12).
    const int layer = engine::render::sortingLayerIndex("Default");
    // The front and back ends count for actsOn once the custom range is active; the test turns it
    // on itself.
    mask->isCustomRangeActive = true;
    EXPECT_TRUE(mask->actsOn(layer, 10));
    EXPECT_FALSE(mask->actsOn(layer, 8));
    EXPECT_FALSE(mask->actsOn(layer, 12));
}

}  // namespace workshopcollectiontest
