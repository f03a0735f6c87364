// The sorting workshop set up by the workshop player from a record: the boxes and objects
// it deals (categories played, ids, pictures, layout, repeatable shuffles, the record left
// as it was), where a dropped object lands, the win when every object is sorted, and the
// records it cuts down or cannot play.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <ostream>
#include <set>
#include <string>
#include <vector>

#include "engine/asset.h"
#include "engine/log.h"
#include "engine/physics/collider2d.h"
#include "engine/render/camera.h"
#include "engine/render/sprite.h"
#include "engine/render/sprite_renderer.h"
#include "engine/render/texture.h"
#include "services/random.h"
#include "support/audio_log.h"
#include "support/case_name.h"
#include "support/loop_fixture.h"
#include "support/workshop_fixture.h"
#include "toolkit/actions/interaction.h"
#include "toolkit/audio/pooled_audio_manager.h"
#include "toolkit/touch/touch_event_manager.h"
#include "workshop/sorting/workshop_trier_game_manager.h"
#include "workshop/utils.h"
#include "workshop/workshop_asset.h"
#include "workshop/workshop_player.h"

namespace workshopsortingtest {

using namespace Moonfern::Wispwood::Workshop;
using engine::Vec3;
using Moonfern::Tools::InteractionController;
using Moonfern::Tools::PointerData;
using Moonfern::Tools::Selector;
using Record = WorkshopTrier_GameManager_Data;

using ww::test::LogText;
using ww::test::Logged;

using ww::test::AddEntries;

// Runs the sorting manager through the workshop player on boards built in code, so expected
// numbers can be worked out from MakeRecord. A typical test makes a record, changes it if need be,
// gives it to SetUpBoard, lets PlayToTheGame finish the move-in, then drags objects and reads the
// manager's state. SetUpBoard also hooks the animations of the dealt pieces, which count into the
// shared map `fired`. Record changes must come before set-up, and boxes reach their resting places
// only after the move-in. Two tables of cases repeat these steps for drops and for faulty records.
class SortingTest : public ww::test::WorkshopBoardFixture {
protected:
    void SetUp() override {
        // The camera is off the origin on both axes, so a layout centred on the world instead of
        // on the view would miss the expected positions.
        SetUpScene({.seed = 3, .camera = {0.5f, -0.25f, -10}, .touchBeforePlayer = true});
        // A fatal assertion inside SetUpScene returns from that function alone, so the failure has
        // to be checked here before going on.
        if (HasFatalFailure()) return;
        // Starts each test with an empty log: a message found by Logged then comes from the board
        // under test and not from building the scene.
        engine::log::clear();
    }

    // A box with `places` places under "Places" and an interaction controller whose
    // entries stand for its right-drop and win animations.
    engine::Prefab* BoxTemplate(int places) {
        auto p = std::make_unique<engine::Prefab>();
        p->root = std::make_unique<engine::GameObject>("Box");
        // Raw pointers are kept for wiring only. The prefab owns the root, the root owns its
        // children once attached, and resources::add takes over the prefab at the end.
        engine::GameObject* root = p->root.get();
        auto* picture = new engine::GameObject("Sprite");
        root->attachChild(std::unique_ptr<engine::GameObject>(picture));
        picture->addComponent<engine::SpriteRenderer>();
        auto* holder = new engine::GameObject("Places");
        root->attachChild(std::unique_ptr<engine::GameObject>(holder));
        // With `places` 0 the holder stays but has no children, which gives a box that can take no
        // object.
        for (int k = 0; k < places; ++k) {
            auto* place = new engine::GameObject("Place_" + std::to_string(k));
            holder->attachChild(std::unique_ptr<engine::GameObject>(place));
            // Places lie 0.2 apart along x, so objects put in different places do not coincide.
            place->transform()->localPosition = {0.2f * float(k), 0, 0};
        }
        auto* controller = root->addComponent<InteractionController>();
        auto* box = root->addComponent<Workshop_ItemCollectorMultiple>();
        box->findHotspot = Workshop_ItemCollectorMultiple::EHotspotMode::InOrder;
        // The right-drop entry is tied to the box's own selector. The win entry has none, because
        // the record names it instead: MakeRecord puts the same text "box-win" in
        // interactionTypeActivityWinCollector, and the two must stay equal.
        AddEntries(controller, {{&box->selector_RightObjectRelease, "right"}, {nullptr, "box-win"}});
        return static_cast<engine::Prefab*>(engine::resources::add(std::move(p)));
    }
    // An object with a 0.5 x 0.5 collider, picture and shadow, and its press, drop and
    // wrong-drop animations.
    engine::Prefab* ItemTemplate() {
        auto p = std::make_unique<engine::Prefab>();
        p->root = std::make_unique<engine::GameObject>("Object");
        engine::GameObject* root = p->root.get();
        // Half a unit is also the size of a 50-pixel object picture at the 100 pixels per unit
        // used by Picture, so collider and picture cover the same area.
        root->addComponent<engine::BoxCollider2D>()->size = {0.5f, 0.5f};
        for (const char* child : {"Sprite", "Shadow"}) {
            auto* go = new engine::GameObject(child);
            root->attachChild(std::unique_ptr<engine::GameObject>(go));
            go->addComponent<engine::SpriteRenderer>();
        }
        auto* controller = root->addComponent<InteractionController>();
        auto* item = root->addComponent<Workshop_ItemToCollect>();
        // The keys given here become the second half of the names counted in `fired`; the drop
        // tests look up "drop" and "wrong" by these exact words.
        AddEntries(controller, {{&item->selector_ObjectPress, "press"},
                                {&item->selector_ObjectRelease, "drop"},
                                {&item->selector_Wrong, "wrong"}});
        return static_cast<engine::Prefab*>(engine::resources::add(std::move(p)));
    }
    engine::Sprite* Picture(const std::string& name, int width, int height) {
        auto* tex = static_cast<engine::Texture*>(engine::resources::add(std::make_unique<engine::Texture>(width, height)));
        // At 100 pixels per unit a 150 x 100 picture is 1.5 x 1 units, the box width that the
        // collider check and the overlapping-box case rely on.
        auto s = engine::Sprite::create(tex, {0, 0, width, height}, {float(width) / 2, float(height) / 2}, 100);
        s->setName(name);
        return static_cast<engine::Sprite*>(engine::resources::add(std::move(s)));
    }
    // Category c: a 150 x 100 box picture "box c" and `objects` 50 x 50 pictures "c.j".
    std::shared_ptr<Record> MakeRecord(int categories, int objects, int quantity, int places = 4) {
        auto r = std::make_shared<Record>();
        // Both templates are built anew for each record, so a case that strips a component from
        // one cannot affect the next case.
        r->collectorTemplate = BoxTemplate(places);
        r->collectorRootPathHotSpot = "Places";
        r->itemTemplate = ItemTemplate();
        r->cardsQuantity = quantity;
        r->moveInSpeed = 20;
        // The spacing, margins and heights from here to marginHorizontal are the inputs of the
        // layout test; changing one changes the positions worked out there.
        r->paddingBetweenItemsHorizontal = 0.25f;
        r->paddingBetweenItemsVertical = 0.75f;
        r->paddingBetweenCollectorsHorizontal = 0.5f;
        r->collectorAreaSizeHorizontal = 8;
        r->positionVerticalItems = 1;
        r->positionVerticalCollector = 5;
        r->marginVertical = 0.5f;
        r->marginHorizontal = 1;
        // An arbitrary but recognisable id, looked for later in each object's sortingLayerOnDrag.
        r->layerAboveImage.id = 42;
        r->interactionTypeActivityWinCollector.value = "box-win";
        for (int c = 0; c < categories; ++c) {
            Record::Pair pair;
            pair.collector = Picture("box " + std::to_string(c), 150, 100);
            // The name carries category and index, for example "1.0" for the first object of
            // category 1, so that an object called "Item_1.0" can be traced back to its place in
            // the record.
            for (int j = 0; j < objects; ++j) pair.items.emplace_back(Picture(std::to_string(c) + "." + std::to_string(j), 50, 50));
            r->pieces.push_back(std::move(pair));
        }
        return r;
    }
    Workshop_Asset* Asset(std::shared_ptr<Workshop_Data> record, const std::string& name = "Sorting Test") {
        return ww::test::MakeWorkshopAsset(std::move(record), name);
    }
    // Set up by the player as the last of its playlist; each piece's animations noted.
    WorkshopTrier_GameManager* SetUpBoard(std::shared_ptr<Record> record, const std::string& name = "Sorting Test") {
        player->SetupGameManager(Asset(record, name), true, false, true);
        // The player keeps the manager; the pointer handed back is borrowed. It is null when the
        // player made no manager or one of another type, hence the assertion on it in most tests.
        auto* m = dynamic_cast<WorkshopTrier_GameManager*>(player->gameManager.get());
        if (!m) return nullptr;
        // Counts each animation under the object's name and the entry's name, for example
        // "Item_0.1 wrong" or "Collector_box 2 right". The key is captured by value because the
        // listener outlives the loop that builds it.
        auto listen = [this](engine::GameObject* go) {
            auto* controller = go->getComponent<InteractionController>();
            // A piece without a controller has no animations to count and is passed over.
            if (!controller) return;
            for (auto& r : controller->resources) {
                const std::string key = go->name() + " " + r.name.value;
                r.events.AddListener([this, key] { ++fired[key]; });
            }
        };
        for (auto& i : m->_items) listen(i->gameObject());
        for (auto& c : m->_collectors) listen(c->gameObject());
        return m;
    }
    // Plays the intro until input opens (or the win starts), and on until the boxes have
    // come down.
    void PlayToTheGame(WorkshopTrier_GameManager* m) {
        m->Play();
        // A board with nothing to sort can go straight to its win without opening input, so
        // waiting for input alone could time out. A failure here leaves only this helper, and the
        // calling test runs on.
        ASSERT_TRUE(until([&] { return !m->IsInputLocked() || m->_isAlreadyWin; }, 5));
        seconds(2);
    }
    // The box that takes objects of item's category.
    Workshop_ItemCollectorMultiple* BoxOf(WorkshopTrier_GameManager* m, Workshop_ItemToCollect* item) {
        // Boxes and objects are paired by id, and ids differ from box to box, so the first match
        // is the one wanted. Null means the object has no box, which the record test treats as a
        // failure.
        for (auto& c : m->_collectors)
            if (c->id == item->id) return c.get();
        return nullptr;
    }
    // Returns the first box of another category, which on a two-box board is the only one. Null
    // when there is no second box.
    Workshop_ItemCollectorMultiple* OtherBox(WorkshopTrier_GameManager* m, Workshop_ItemToCollect* item) {
        for (auto& c : m->_collectors)
            if (c->id != item->id) return c.get();
        return nullptr;
    }


    // Animation counts by "object entry". Reading a key that was never counted creates it with 0,
    // so a test can expect 0 without checking that the key exists.
    std::map<std::string, int> fired;
};

// ---------------------------------------------------------------- the board

TEST_F(SortingTest, ThreeOfFiveCategoriesArePlayedEachObjectMatchingTheBoxOfItsCategory) {
    auto record = MakeRecord(5, 2, 3);
    // A copy taken before set-up, so that the order of the categories can be compared once the
    // manager has done its shuffling.
    const std::vector<Record::Pair> before = record->pieces;
    WorkshopTrier_GameManager* m = SetUpBoard(record);
    ASSERT_TRUE(m) << LogText();
    ASSERT_EQ(m->_collectors.size(), 3u);
    ASSERT_EQ(m->_items.size(), 6u);

    std::map<std::string, int> idOfBox;  // box picture -> id
    std::set<int> categories;
    for (std::size_t k = 0; k < 3; ++k) {
        Workshop_ItemCollectorMultiple* c = m->_collectors[k].get();
        EXPECT_EQ(c->id, int(k));
        EXPECT_EQ(c->positionIndex, int(k));
        // Which categories are dealt depends on the random draw, so the test asks the manager.
        // Entry k is the index in record->pieces of the category behind box id k.
        const int category = m->PlayedCategories()[k];
        categories.insert(category);
        EXPECT_EQ(c->_renderer->sprite.get(), record->pieces[std::size_t(category)].collector.get());
        EXPECT_EQ(c->gameObject()->name(), "Collector_box " + std::to_string(category));
        EXPECT_EQ(c->_locationDistributor.locationCount(), 4) << "the places under collectorRootPathHotSpot";
        EXPECT_EQ(c->objectifQuantity, 2);
        // BoxTemplate adds no collider, so the one found here was made during set-up: 150 pixels
        // at 100 per unit give the width 1.5.
        ASSERT_TRUE(c->collider()) << "a box without a collider gets one sized to its picture";
        EXPECT_EQ(c->collider()->size.x, 1.5f);
        // The absolute value lets a mirrored box, with scale -1, pass.
        EXPECT_EQ(std::abs(c->transform()->localScale.x), 1.f) << "mirrored or not, never resized";
        EXPECT_EQ(c->transform()->parent()->gameObject()->name(), "Collectors Root");
    }
    EXPECT_EQ(categories.size(), 3u) << "three different categories";

    std::set<int> slots;
    for (auto& i : m->_items) {
        slots.insert(i->positionIndex);
        // An object's id is its box's id, so the same lookup leads to its category; localIndex
        // then picks the picture within that category.
        const int category = m->PlayedCategories()[std::size_t(i->id)];
        const engine::Sprite* picture = i->_objRenderer()->sprite.get();
        EXPECT_EQ(picture, record->pieces[std::size_t(category)].items[std::size_t(i->localIndex)].get());
        EXPECT_EQ(i->_objShadow()->sprite.get(), picture) << "the shadow shows the same picture";
        EXPECT_EQ(i->gameObject()->name(), "Item_" + picture->name());
        EXPECT_EQ(i->collider()->size.x, 0.5f);
        EXPECT_FALSE(i->reoderable) << "a sorted object stays";
        EXPECT_EQ(i->sortingLayerOnDrag.id, 42);
        EXPECT_EQ(i->transform()->parent()->gameObject()->name(), "Items Root");
    }
    // Six objects and six different slots from 0 to 5: no slot is shared and none is left empty.
    EXPECT_EQ(slots, (std::set<int>{0, 1, 2, 3, 4, 5}));

    // Fatal, because the loop below indexes both vectors up to the old size.
    ASSERT_EQ(record->pieces.size(), before.size());
    for (std::size_t k = 0; k < before.size(); ++k)
        EXPECT_EQ(record->pieces[k].collector.get(), before[k].collector.get()) << "the record's categories were shuffled in place";
}

TEST_F(SortingTest, TheSameSeedDealsTheSameBoard) {
    auto deal = [&] {
        // Seeds inside the lambda, just before set-up. Seeded once outside, the second deal would
        // carry on from where the first left the generator.
        Moonfern::Tools::Random::Shared().Seed(11);
        WorkshopTrier_GameManager* m = SetUpBoard(MakeRecord(5, 2, 3));
        std::vector<std::string> out;
        for (auto& c : m->_collectors)
            out.push_back(c->gameObject()->name() + " " + std::to_string(c->transform()->position().x));
        for (auto& i : m->_items)
            out.push_back(i->gameObject()->name() + " " + std::to_string(m->GetPosition(i->positionIndex).x));
        // The board is returned as text, so the comparison does not depend on the first board
        // still existing after the second set-up.
        return out;
    };
    const auto first = deal();
    EXPECT_EQ(deal(), first);
}

TEST_F(SortingTest, BoxesAndHeapAreCentredBelowTheTopOfTheViewAndStartAboveIt) {
    // Three categories of three objects make the nine objects of the row: 9 x 0.5 + 8 x 0.25 = 6.5
    // units, well inside the width available.
    WorkshopTrier_GameManager* m = SetUpBoard(MakeRecord(3, 3, 3));
    ASSERT_TRUE(m);
    // Camera at (0.5, -0.25), orthographic size 4: the top edge is at y 3.75.
    const Vec3 heap = Utils::Median(m->_elementsPosition);
    EXPECT_NEAR(heap.x, 0.5f, 1e-4);
    // The top edge less marginVertical 0.5 and positionVerticalItems 1, which is 2.25.
    EXPECT_NEAR(heap.y, 3.75f - 0.5f - 1, 1e-4);
    const Vec3 boxes = Utils::Median(m->_positionsCollectors);
    EXPECT_NEAR(boxes.x, 0.5f, 1e-4);
    // The same sum with positionVerticalCollector 5, which is -1.75.
    EXPECT_NEAR(boxes.y, 3.75f - 0.5f - 5, 1e-4);
    // Nine 0.5-wide objects 0.25 apart fit in one row of 10.67 - 1.
    for (const Vec3& p : m->_elementsPosition) EXPECT_NEAR(p.y, heap.y, 1e-4);

    // Twice the orthographic size times the 4:3 aspect, about 10.67: the width of the view serves
    // as the height by which the pieces are lifted.
    const float above = 2 * 4 * 1.3333334f;
    EXPECT_NEAR(m->_positionAboveScreenToStay, above, 1e-4);
    // The boxes are lifted together through their root, whereas each object is lifted on its own,
    // so the two are checked differently.
    EXPECT_NEAR(m->_rootCollectors->position().y, above, 1e-4) << "the boxes wait above the view";
    for (auto& i : m->_items)
        EXPECT_NEAR(i->transform()->position().y, m->GetPosition(i->positionIndex).y + above, 1e-4);

    PlayToTheGame(m);
    EXPECT_NEAR((m->_rootCollectors->position() - m->_boardOldTransform).length(), 0, 1e-3);
    for (auto& i : m->_items) {
        EXPECT_NEAR((i->transform()->position() - m->GetPosition(i->positionIndex)).length(), 0, 1e-3);
        EXPECT_TRUE(i->Enabled());
        EXPECT_EQ(fired[i->gameObject()->name() + " drop"], 0) << "objects come in without the drop animation";
    }
    // World positions are compared, so this holds only if the root has come back to rest as well
    // as each box keeping its place under it.
    for (std::size_t k = 0; k < m->_collectors.size(); ++k)
        EXPECT_NEAR((m->_collectors[k]->transform()->position() - m->_positionsCollectors[k]).length(), 0, 1e-3);
}

// ---------------------------------------------------------------- where a dropped object lands

enum class Target { RightBox, WrongBox, Nothing, FullRightBox, RightUnderWrong };
struct DropCase {
    const char* name;
    Target target;
    // Whether the object should end up in the right box. When true the test stops after checking
    // the box, since nothing is sent back.
    bool placed;
    // Whether the wrong-drop animation should play. Read only for objects that are not placed.
    bool wrong;
};

// GoogleTest finds this by the argument's type when it prints a parameter, so it must stay in the
// same namespace as the struct.
void PrintTo(const DropCase& c, std::ostream* os) { *os << c.name; }

// Adds the parameter to the existing fixture, so the drop cases use the same helpers as the plain
// tests.
class SortingDropTest : public SortingTest, public ::testing::WithParamInterface<DropCase> {};

// A full right box counts as a wrong drop, while a drop on no box goes back without the wrong
// animation.
const DropCase kDropCases[] = {
    {"RightBoxTakesIt", Target::RightBox, true, false},
    {"WrongBoxSendsItBackAsWrong", Target::WrongBox, false, true},
    {"NoBoxSendsItBackToItsSlot", Target::Nothing, false, false},
    {"FullRightBoxSendsItBackAsWrong", Target::FullRightBox, false, true},
    {"OverlappingBoxesTheRightOneTakesIt", Target::RightUnderWrong, true, false},
};

TEST_P(SortingDropTest, TheObjectIsPlacedOrSentBack) {
    const DropCase& c = GetParam();
    // For the full-box case each box gets two places, exactly as many as the other category has
    // objects to fill it with.
    WorkshopTrier_GameManager* m = SetUpBoard(MakeRecord(2, 2, 2, c.target == Target::FullRightBox ? 2 : 4));
    ASSERT_TRUE(m);
    PlayToTheGame(m);
    Workshop_ItemToCollect* item = m->_items[0].get();
    Workshop_ItemCollectorMultiple* right = BoxOf(m, item);
    Workshop_ItemCollectorMultiple* wrong = OtherBox(m, item);
    ASSERT_TRUE(right && wrong);
    // Boxes 1.5 wide: 1 apart they overlap.
    right->transform()->setPosition({-2, -2, 0});
    // In the overlap case the right box spans x -2.75 to -1.25 and the wrong one -1.75 to -0.25.
    // Otherwise the wrong box stands at 2, well clear of the right one.
    wrong->transform()->setPosition({c.target == Target::RightUnderWrong ? -1.f : 2.f, -2, 0});
    Vec3 to{0, -2, 0};
    switch (c.target) {
        case Target::RightBox: to = {-2, -2, 0}; break;
        case Target::WrongBox: to = {2, -2, 0}; break;
        // Three units above the centres of the boxes, which are one unit high, so neither is
        // touched.
        case Target::Nothing: to = {0, 1, 0}; break;
        case Target::FullRightBox: {
            // Both places taken by objects of the other category, put there by hand.
            int filled = 0;
            for (auto& other : m->_items)
                if (other->id != item->id && filled < 2) {
                    // Matches directly, without a drag, because a drag of these objects to this
                    // box would be refused as wrong.
                    other->MatchWithCollector(right, false);
                    ++filled;
                }
            // Makes sure the box really is full; otherwise the case would test an ordinary right
            // drop.
            ASSERT_EQ(right->freeItemCount(), 0);
            to = {-2, -2, 0};
            break;
        }
        // Inside both boxes and 0.5 from either centre, so distance cannot decide: the matching id
        // has to.
        case Target::RightUnderWrong: to = {-1.5f, -2, 0}; break;
    }
    // Slot and name are read before the drag, so the later checks compare with where the object
    // lay at the start.
    const Vec3 slot = m->GetPosition(item->positionIndex);
    const std::string name = item->gameObject()->name();
    DragAndDrop(item, to);
    EXPECT_FALSE(item->isPressed());
    if (c.placed) {
        EXPECT_TRUE(item->IsMatch());
        EXPECT_EQ(item->Collector(), right);
        EXPECT_EQ(fired[right->gameObject()->name() + " right"], 1) << "the box's right-drop animation";
        EXPECT_FALSE(item->Enabled()) << "a sorted object cannot be picked up again";
        return;
    }
    EXPECT_FALSE(item->IsMatch());
    EXPECT_EQ(item->Collector(), nullptr);
    EXPECT_EQ(fired[name + " wrong"], c.wrong ? 1 : 0);
    // Gives the object time to travel back before its position and its readiness for a new drag
    // are checked.
    seconds(3);
    EXPECT_NEAR((item->transform()->position() - slot).length(), 0, 1e-3) << "back to its slot";
    EXPECT_TRUE(item->Enabled());
    EXPECT_FALSE(m->_isAlreadyWin);
}

INSTANTIATE_TEST_SUITE_P(Cases, SortingDropTest, ::testing::ValuesIn(kDropCases), ww::test::CaseName);

// ---------------------------------------------------------------- the win

TEST_F(SortingTest, SortingEveryObjectWinsAndEveryBoxCelebrates) {
    WorkshopTrier_GameManager* m = SetUpBoard(MakeRecord(3, 2, 3));
    ASSERT_TRUE(m);
    PlayToTheGame(m);
    for (std::size_t k = 0; k < m->_items.size(); ++k) {
        // Checked before each drop, so the last pass proves that five sorted objects out of six
        // are not yet a win.
        EXPECT_FALSE(m->_isAlreadyWin) << "won with " << k << " objects sorted";
        Workshop_ItemToCollect* item = m->_items[k].get();
        DragAndDrop(item, BoxOf(m, item)->transform()->position());
        // Fatal, because after one refused drop the win could not come and later failures would
        // only hide the cause.
        ASSERT_TRUE(item->IsMatch()) << item->gameObject()->name();
    }
    EXPECT_TRUE(m->_isAlreadyWin);
    EXPECT_TRUE(m->IsInputLocked());
    // The win is already flagged by the last drop; two frames let the boxes start their animations
    // before they are counted.
    frames(2);
    for (auto& c : m->_collectors) {
        EXPECT_EQ(c->itemCount(), 2);
        EXPECT_EQ(fired[c->gameObject()->name() + " box-win"], 1) << "interactionTypeActivityWinCollector on every box";
    }
    ASSERT_TRUE(until([&] { return player->isGameOver; }, 10));
}

// ---------------------------------------------------------------- records cut down or not played

struct RecordCase {
    const char* name;
    // Passed to MakeRecord in this order; `objects` and `places` count per category and per box.
    int categories, objects, quantity, places;
    // Changes the finished record before set-up, or null when the numbers alone make the case. The
    // lambdas in the table capture nothing, as a plain function pointer requires.
    void (*spoil)(Record&);
    // Zero items also selects the branch of the test in which the board wins by itself.
    int boxes, items;     // what is built
    const char* error;    // part of the logged error, or empty
};

// The expected counts follow from what remains. Two categories of three objects with two places
// per box keep 2 x 2 = 4 objects; three categories of two, one of them without a box picture, keep
// two boxes and 4 objects.
const RecordCase kRecordCases[] = {
    {"MoreCategoriesAskedThanHeldPlaysThoseHeld", 2, 2, 5, 4, nullptr, 2, 4, "data.cardsQuantity is 5 but data.pieces holds 2"},
    {"ZeroCategoriesPlaysNothing", 3, 2, 0, 4, nullptr, 0, 0, "data.cardsQuantity is 0; nothing to play"},
    {"NegativeCategoriesPlaysNothing", 3, 2, -2, 4, nullptr, 0, 0, "data.cardsQuantity is -2; nothing to play"},
    {"NoCategoriesPlaysNothing", 0, 0, 3, 4, nullptr, 0, 0, "data.pieces holds 0"},
    {"NoBoxTemplatePlaysNothing", 2, 2, 2, 4, [](Record& r) { r.collectorTemplate.reset(); }, 0, 0,
     "data.collectorTemplate names no template"},
    {"NoObjectTemplatePlaysNothing", 2, 2, 2, 4, [](Record& r) { r.itemTemplate.reset(); }, 0, 0,
     "data.itemTemplate names no template"},
    {"NoObjectColliderPlaysNothing", 2, 2, 2, 4,
     [](Record& r) { r.itemTemplate->root->removeComponentNow(r.itemTemplate->root->getComponent<engine::BoxCollider2D>()); }, 0, 0,
     "data.itemTemplate has no BoxCollider2D"},
    {"BoxesWithoutPlacesTakeNoObjects", 2, 2, 2, 0, nullptr, 2, 0, "items[0] has no place left in its box"},
    {"ACategoryWithoutBoxPictureIsLeftOut", 3, 2, 3, 4, [](Record& r) { r.pieces[1].collector.reset(); }, 2, 4,
     "data.pieces[1] has no collector picture"},
    {"AnObjectWithoutPictureIsLeftOut", 1, 3, 1, 4, [](Record& r) { r.pieces[0].items[1].reset(); }, 1, 2,
     "data.pieces[0].items[1] has no picture"},
    {"ObjectsBeyondTheBoxPlacesAreLeftOut", 2, 3, 2, 2, nullptr, 2, 4, "items[2] has no place left in its box"},
};

void PrintTo(const RecordCase& c, std::ostream* os) { *os << c.name; }

class SortingRecordTest : public SortingTest, public ::testing::WithParamInterface<RecordCase> {};

TEST_P(SortingRecordTest, TheBoardIsCutDownAndStillEnds) {
    const RecordCase& c = GetParam();
    auto record = MakeRecord(c.categories, c.objects, c.quantity, c.places);
    if (c.spoil) c.spoil(*record);
    WorkshopTrier_GameManager* m = SetUpBoard(record, "Sorting Broken");
    // Even a record that cannot be played must yield a manager, since the player needs one to
    // reach the end of the board.
    ASSERT_TRUE(m) << LogText();
    EXPECT_EQ(int(m->_collectors.size()), c.boxes);
    EXPECT_EQ(int(m->_items.size()), c.items);
    EXPECT_TRUE(Logged(c.error)) << LogText();
    EXPECT_TRUE(Logged("Sorting workshop \"Sorting Broken\"")) << "the error names the record" << LogText();
    // An object without a box could never be sorted, and the board could then never be won.
    for (auto& i : m->_items) EXPECT_TRUE(BoxOf(m, i.get())) << "an object without a box";

    // An empty board has nothing left to sort from the start, yet the win must wait for the
    // move-in and not be flagged during set-up.
    EXPECT_FALSE(m->_isAlreadyWin) << "won before the board has shown";
    PlayToTheGame(m);
    if (c.items == 0) {
        EXPECT_TRUE(m->_isAlreadyWin) << "a board with nothing to sort is won after its move-in";
    } else {
        EXPECT_FALSE(m->_isAlreadyWin);
        // Sorts all that was dealt, which shows that the pieces left out of the board are not
        // counted towards the win.
        for (auto& i : m->_items) DragAndDrop(i.get(), BoxOf(m, i.get())->transform()->position());
        EXPECT_TRUE(m->_isAlreadyWin) << "every object shown can be sorted";
    }
    ASSERT_TRUE(until([&] { return player->isGameOver; }, 10)) << "the playlist goes on";
}

INSTANTIATE_TEST_SUITE_P(Cases, SortingRecordTest, ::testing::ValuesIn(kRecordCases), ww::test::CaseName);

TEST_F(SortingTest, ARecordOfAnotherTypePlaysNothing) {
    // The base record names no manager at all: the sorting manager is given it by hand.
    auto* host = engine::GameObject::create("Host");
    auto* m = host->addComponent<WorkshopTrier_GameManager>();
    // Called directly, without the player, with a record of a type this manager does not play. The
    // expected result is a logged error and empty lists, not a crash.
    m->InitializeWorkshop(std::make_shared<WorkshopCollectionMultiple_Data>());
    EXPECT_TRUE(m->_items.empty());
    EXPECT_TRUE(m->_collectors.empty());
    EXPECT_TRUE(Logged("not a WorkshopTrier_GameManager_Data")) << LogText();
}

// ---------------------------------------------------------------- sounds

// The sounds on the pooled sources of a content pack that has some.
class SortingSoundTest : public SortingTest {
protected:
    std::string contentName() const override { return "pool"; }
    void SetUp() override {
        // This is a static member, so a source kept from an earlier test would still be set. It is
        // cleared before the scene is built.
        Moonfern::Tools::PooledAudioManager::defaultSource.reset();
        SortingTest::SetUp();
        // Comes last, so sounds played while the scene was being built do not count in the pitches
        // read later.
        engine::audio::clearPlayLog();
    }
};

// Objects come in one after the other, each a step higher; the boxes come in, and the win
// sounds, at pitch 1 whatever the record's box pitches; each object carries the record's
// press, drop and drop-in-box sounds.
TEST_F(SortingSoundTest, ObjectsComeInRisingInPitchAndTheBoxesSoundAtPitchOne) {
    auto record = MakeRecord(2, 2, 2);
    auto* bank = engine::resources::load<Moonfern::Tools::AudioClipBank>("banks/Plain");
    ASSERT_TRUE(bank);
    const Moonfern::Tools::DataEnum_AudioClipBank one(bank, "one"), two(bank, "two");
    // Two clips serve four sounds: "one" for objects coming in and for the win, "two" for boxes
    // coming in and for drops in a box. The checks tell them apart by count and order.
    record->audioItemIn = one;
    record->pitchAudioItemInMin = 0.5f;
    record->pitchAudioItemInMax = 1.5f;
    record->audioCollectorIn = two;
    // Pitches 2 here and 3 for the win are set so that a played pitch of 1 shows the record's
    // values were not used.
    record->pitchAudioCollectorInMin = record->pitchAudioCollectorInMax = 2;
    record->audioCollectorOut = one;
    record->pitchAudioCollectorOutMin = record->pitchAudioCollectorOutMax = 3;
    record->audioObjectReleaseOnCollector = two;
    WorkshopTrier_GameManager* m = SetUpBoard(record);
    ASSERT_TRUE(m);
    for (auto& i : m->_items) {
        EXPECT_EQ(i->audioOnReleaseOnCollector.Clip(), two.Clip());
        EXPECT_FALSE(i->audioOnTouch.Clip()) << "the record has no press sound";
    }
    PlayToTheGame(m);
    // The range 0.5 to 1.5 is divided by the four objects, a step of 0.25, so the last object
    // sounds at 1.25 and the maximum is not reached.
    EXPECT_EQ(ww::test::PlayedPitches("one"), (std::vector<float>{0.5f, 0.75f, 1.f, 1.25f}));
    // One sound for both boxes together, not one per box.
    EXPECT_EQ(ww::test::PlayedPitches("two"), (std::vector<float>{1.f}));

    for (auto& i : m->_items) DragAndDrop(i.get(), BoxOf(m, i.get())->transform()->position());
    ASSERT_TRUE(m->_isAlreadyWin);
    frames(2);
    // The one box move-in sound plus four drops.
    EXPECT_EQ(ww::test::PlayedPitches("two").size(), 5u) << "one drop-in-box sound per object";
    const std::vector<float> ones = ww::test::PlayedPitches("one");
    // Four objects coming in plus the win, which is the latest and so the last in the list.
    ASSERT_EQ(ones.size(), 5u);
    EXPECT_EQ(ones.back(), 1.f) << "the win sound";
}

}  // namespace workshopsortingtest
