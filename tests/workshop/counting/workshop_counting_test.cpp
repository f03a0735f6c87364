// The counting workshop set up by the workshop player from a record and played through the
// touch manager: the baskets and objects it deals (numbers, labels, pictures in turn,
// layout, repeatable deals), records it cannot play as asked, full baskets, objects taken
// back out, the win, and the sounds it hands out.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <numeric>
#include <string>
#include <vector>

#include "engine/asset.h"
#include "engine/audio/audio.h"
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
#include "workshop/counting/workshop_denombrer_game_manager.h"
#include "workshop/utils.h"
#include "workshop/workshop_asset.h"
#include "workshop/workshop_player.h"

namespace workshopcountingtest {

using namespace Moonfern::Wispwood::Workshop;
using engine::Vec3;
using Moonfern::Tools::InteractionController;
using Moonfern::Tools::PointerData;
using Moonfern::Tools::Selector;

using ww::test::LogText;

// Seed of the shared generator under which three baskets out of five numbers are dealt
// 2, 5 and 1.
constexpr std::uint64_t kSeed251 = 22;

// Builds the whole board in code: small sprites, a basket template, an object template and a
// record that ties them together, so a test only changes the fields it is about. A test goes
// through Record, Asset and SetUpBoard, then PlayToTheGame, and only then drags objects with
// FillTo or DragAndDrop, because until the intro ends the input is locked and the board stands
// above the view. The seed of the shared generator decides the deal, so a test that needs certain
// numbers seeds it before SetUpBoard. The parameterised fixtures further down add only their case
// type, and the sound fixture adds other content and an empty play log.
class CountingTest : public ww::test::WorkshopBoardFixture {
protected:
    void SetUp() override {
        SetUpScene({.seed = 1});
        // A fatal assertion inside SetUpScene returns from that helper only, so the failure has to
        // be checked here before sprites are made for a scene that is not there.
        if (HasFatalFailure()) return;
        // The three pictures differ in size, so an object whose collider was fitted to another
        // picture, or left at the template's size, shows up in the checks.
        pieces = {MakeSprite("acorn", 50, 50), MakeSprite("seed", 60, 50), MakeSprite("star", 70, 80)};
        for (int k = 1; k <= 5; ++k) numbers.push_back(MakeSprite("number " + std::to_string(k), 40, 40));
        // Tests assert that no error was logged; messages from building the scene must not count
        // against the board.
        engine::log::clear();
    }

    engine::Sprite* MakeSprite(const std::string& name, int w, int h) { return ww::test::SizedSprite(name, w, h); }
    // A basket 2 x 2 (its body picture and collider) with a number sprite and `places`
    // places; its win animation is the controller entry "win".
    engine::Prefab* Basket(int places) {
        // The local unique_ptr owns the template until resources::add takes it at the end; root,
        // body and the other raw pointers stay valid because the objects themselves do not move.
        auto p = std::make_unique<engine::Prefab>();
        p->root = std::make_unique<engine::GameObject>("Basket");
        engine::GameObject* root = p->root.get();
        root->addComponent<engine::BoxCollider2D>()->size = {2, 2};
        auto* body = new engine::GameObject("Body");
        root->attachChild(std::unique_ptr<engine::GameObject>(body));
        body->addComponent<engine::SpriteRenderer>()->sprite = MakeSprite("basket", 200, 200);
        auto* label = new engine::GameObject("Number");
        root->attachChild(std::unique_ptr<engine::GameObject>(label));
        // The number sprite is left without a picture on purpose: whatever it shows later was put
        // there by the set-up.
        label->addComponent<engine::SpriteRenderer>();
        auto* holder = new engine::GameObject("Places");
        root->attachChild(std::unique_ptr<engine::GameObject>(holder));
        for (int k = 0; k < places; ++k) {
            auto* place = new engine::GameObject("Place_" + std::to_string(k));
            holder->attachChild(std::unique_ptr<engine::GameObject>(place));
            // Places run from left to right 0.3 apart, starting at -0.6: five places end at 0.6
            // and so are centred on the basket, while three end at 0.
            place->transform()->localPosition = {-0.6f + 0.3f * float(k), 0.2f, 0};
        }
        auto* controller = root->addComponent<InteractionController>();
        // The order counts: "win" becomes entry 1, and SetUpBoard listens to resources[1].
        for (const char* what : {"right", "win"}) {
            controller->resources.emplace_back();
            controller->resources.back().name.value = what;
        }
        auto* c = root->addComponent<Workshop_ItemCollectorMultiple>();
        // Both selectors point at the controller on the template itself. Each basket copied from
        // it must end up pointing at its own controller, which SetUpBoard checks.
        c->selector_ActivityWin.controller = controller;
        c->selector_ActivityWin.selectedValues.push_back({"win", Selector::PlayType::Play});
        c->selector_RightObjectRelease.controller = controller;
        c->selector_RightObjectRelease.selectedValues.push_back({"right", Selector::PlayType::Play});
        return static_cast<engine::Prefab*>(engine::resources::add(std::move(p)));
    }
    // An object template with a picture child and a shadow child, both without a sprite, and a
    // collider of 0.5 x 0.5. Set-up is expected to replace all three with values taken from the
    // dealt picture.
    engine::Prefab* Piece() {
        auto p = std::make_unique<engine::Prefab>();
        p->root = std::make_unique<engine::GameObject>("Piece");
        engine::GameObject* root = p->root.get();
        root->addComponent<engine::BoxCollider2D>()->size = {0.5f, 0.5f};
        for (const char* part : {"Sprite", "Shadow"}) {
            auto* go = new engine::GameObject(part);
            root->attachChild(std::unique_ptr<engine::GameObject>(go));
            go->addComponent<engine::SpriteRenderer>();
        }
        root->addComponent<Workshop_ItemToCollect>();
        return static_cast<engine::Prefab*>(engine::resources::add(std::move(p)));
    }

    // Makes a fresh record with new templates on each call, so a test may change it freely; only
    // the sprites are shared with the fixture. With the defaults there are five numbers, three
    // pictures and five places in a basket, which leaves every number playable.
    std::shared_ptr<WorkshopDenombrer_GameManager_Data> Record(int baskets, int places = 5) {
        auto r = std::make_shared<WorkshopDenombrer_GameManager_Data>();
        r->collectorTemplate = Basket(places);
        r->itemTemplate = Piece();
        r->collectorRootPathHotSpot = "Places";
        r->collectorPathNumberRenderer = "Number";
        for (auto* s : pieces) r->pieces.emplace_back(s);
        for (auto* s : numbers) r->number.emplace_back(s);
        // The number of baskets, not of objects: the objects follow from the numbers dealt to the
        // baskets.
        r->pairsQuantity = baskets;
        r->paddingBetweenItemsHorizontal = 0.3f;
        r->paddingBetweenCollectorsHorizontal = 0.5f;
        r->collectorAreaSizeHorizontal = 10;
        // The layout test depends on these heights. With the top edge at 4, baskets rest at 4 -
        // 0.5 - 4 = -0.5 and objects at 4 - 0.5 - 0.5 = 3.
        r->marginVertical = 0.5f;
        r->positionVerticalItems = 0.5f;
        r->positionVerticalCollector = 4;
        r->layerAboveImage.id = 3;
        r->moveInSpeed = 20;
        // The intro test sets its time limit by this value; raising it means raising the limit
        // there too.
        r->transition_workshop_intro = 1;
        return r;
    }
    Workshop_Asset* Asset(std::shared_ptr<Workshop_Data> record, const std::string& name = "Counting Test") {
        return ww::test::MakeWorkshopAsset(std::move(record), name);
    }
    // Set up by the player as the last of its playlist; each basket's win noted.
    WorkshopDenombrer_GameManager* SetUpBoard(Workshop_Asset* asset) {
        player->SetupGameManager(asset, true, false, true);
        // Null if the player made no manager or one of another type; callers assert on the result
        // before using it. The player keeps ownership, so the pointer must not be kept past the
        // next set-up.
        auto* m = dynamic_cast<WorkshopDenombrer_GameManager*>(player->gameManager.get());
        if (!m) return nullptr;
        for (std::size_t k = 0; k < m->_collectors.size(); ++k) {
            // If a copied basket still fired the template's controller or another basket's, the
            // listener below would note wins under the wrong index.
            auto* c = dynamic_cast<InteractionController*>(m->_collectors[k]->selector_ActivityWin.controller.get());
            EXPECT_EQ(c ? c->gameObject() : nullptr, m->_collectors[k]->gameObject()) << "a copy fires another basket";
            // k is captured by value, so each listener keeps its own basket index, and wins ends
            // up in the order in which the baskets fire.
            if (c) c->resources[1].events.AddListener([this, k] { wins.push_back(int(k)); });
        }
        return m;
    }
    // Runs the intro until the input unlocks, for at most 5 seconds. ASSERT_TRUE needs a void
    // function and returns only from this helper, so after a failure the calling test goes on.
    void PlayToTheGame(WorkshopDenombrer_GameManager* m) {
        m->Play();
        ASSERT_TRUE(until([&] { return !m->IsInputLocked(); }, 5));
        seconds(0.5);  // the last moves settle
    }
    // The numbers the baskets ask for, in basket order, not how many objects they hold; moving
    // objects about leaves them unchanged.
    std::vector<int> Numbers(WorkshopDenombrer_GameManager* m) {
        std::vector<int> out;
        for (auto& c : m->_collectors) out.push_back(c->objectifQuantity);
        return out;
    }

    // Press, drag and release as the touch manager hands them over; then let the piece land.
    void DragAndDrop(Workshop_ItemToCollect* item, Vec3 to) {
        // The qualified call is needed: this method hides the one it builds on, and an unqualified
        // call would recurse. The wait after it lets the object reach its place or its slot, so
        // that positions can be compared closely.
        WorkshopBoardFixture::DragAndDrop(item, to);
        seconds(0.6);
    }
    // Reads where the basket is now, so it is a usable drop target only after the intro; before
    // that it gives a point above the view.
    Vec3 BasketAt(WorkshopDenombrer_GameManager* m, int k) { return m->_collectors[std::size_t(k)]->transform()->position(); }
    // Items not in any basket, in index order.
    std::vector<Workshop_ItemToCollect*> Loose(WorkshopDenombrer_GameManager* m) {
        std::vector<Workshop_ItemToCollect*> out;
        for (auto& i : m->_items)
            if (!i->Collector()) out.push_back(i.get());
        return out;
    }
    // Drops loose objects into basket k until it holds `count`.
    void FillTo(WorkshopDenombrer_GameManager* m, int k, int count) {
        // Only ever adds: a basket that already holds `count` or more is left alone. `count` may
        // be above the basket's number, which is how tests overfill one.
        while (m->_collectors[std::size_t(k)]->itemCount() < count) {
            std::vector<Workshop_ItemToCollect*> loose = Loose(m);
            // Stops here when the objects run out, since front() on an empty vector is undefined.
            ASSERT_FALSE(loose.empty());
            const int before = m->_collectors[std::size_t(k)]->itemCount();
            DragAndDrop(loose.front(), BasketAt(m, k));
            // A refused drop would leave the count unchanged and the loop would never end, so each
            // pass must add exactly one.
            ASSERT_EQ(m->_collectors[std::size_t(k)]->itemCount(), before + 1) << "basket " << k;
        }
    }

    std::vector<engine::Sprite*> pieces;
    // Index n - 1 holds the picture of number n, the same order as in the record.
    std::vector<engine::Sprite*> numbers;
    // Basket indices in the order their win animations fired.
    std::vector<int> wins;
};

// ---------------------------------------------------------------- the board dealt

TEST_F(CountingTest, BasketsNumberedTwoFiveAndOneGetEightObjectsWhosePicturesCycle) {
    // Must come before SetUpBoard, which draws the numbers from this generator.
    Moonfern::Tools::Random::Shared().Seed(kSeed251);
    auto record = Record(3);
    // Copies, not references: the comparison at the end would otherwise hold the record against
    // itself.
    const auto piecesBefore = record->pieces;
    const auto numbersBefore = record->number;
    WorkshopDenombrer_GameManager* m = SetUpBoard(Asset(record));
    ASSERT_TRUE(m);
    // Fatal, because the object count below rests on this deal. If the order of draws changes,
    // another seed has to be found for kSeed251.
    ASSERT_EQ(Numbers(m), (std::vector<int>{2, 5, 1})) << "the generator deals another board under this seed";
    EXPECT_FALSE(engine::log::contains("Counting workshop", engine::LogLevel::Error)) << LogText();

    // Labels: each basket shows the picture of its number, on the number sprite.
    for (int k = 0; k < 3; ++k) {
        Workshop_ItemCollectorMultiple* c = m->_collectors[std::size_t(k)].get();
        EXPECT_EQ(c->gameObject()->name(), "Collector_" + std::to_string(k));
        EXPECT_EQ(c->gameObject()->parent()->name(), "Collectors Root");
        // The renderer must be the one inside this very copy, found by the record's path "Number",
        // not the template's.
        EXPECT_EQ(c->_renderer.get(), c->gameObject()->find("Number")->getComponent<engine::SpriteRenderer>());
        // A basket asking for 5 shows numbers[4].
        EXPECT_EQ(c->_renderer->sprite.get(), numbers[std::size_t(c->objectifQuantity - 1)]) << "basket " << k;
        EXPECT_EQ(c->_locationDistributor.locationCount(), 5);
        // The id is 0 on each basket and, below, on each object, so it does not tell them apart;
        // positionIndex does.
        EXPECT_EQ(c->id, 0);
        EXPECT_EQ(c->positionIndex, k);
    }

    // One object for each unit asked for: 2 + 5 + 1 = 8.
    ASSERT_EQ(m->_elementQuantity, 8);
    ASSERT_EQ(m->elementsCount(), 8);
    ASSERT_EQ(m->_items.size(), 8u);
    for (int i = 0; i < 8; ++i) {
        Workshop_ItemToCollect* item = m->_items[std::size_t(i)].get();
        ASSERT_TRUE(item);
        EXPECT_EQ(item->gameObject()->name(), "Item_" + std::to_string(i));
        EXPECT_EQ(item->gameObject()->parent()->name(), "Items Root");
        EXPECT_EQ(item->positionIndex, i);
        EXPECT_EQ(item->id, 0);
        EXPECT_TRUE(item->reoderable);
        EXPECT_EQ(item->sortingLayerOnDrag.id, 3);
        // Pictures in turn: the same picture every third object, on picture and shadow,
        // the collider the picture's size.
        engine::Sprite* picture = item->_objRenderer()->sprite.get();
        // Compared with an earlier object rather than with the record's list, since the pictures
        // may come in any order: object 7 must match object 1, as 7 % 3 = 1.
        EXPECT_EQ(picture, m->_items[std::size_t(i % 3)]->_objRenderer()->sprite.get()) << "object " << i;
        EXPECT_EQ(item->_objShadow()->sprite.get(), picture);
        EXPECT_FLOAT_EQ(item->collider()->size.x, picture->worldSize().x);
        EXPECT_FLOAT_EQ(item->collider()->size.y, picture->worldSize().y);
    }
    std::vector<engine::Sprite*> firstThree;
    for (int i = 0; i < 3; ++i) firstThree.push_back(m->_items[std::size_t(i)]->_objRenderer()->sprite.get());
    // Both lists are sorted because only the set of pictures matters here, not the order in which
    // they were dealt.
    std::sort(firstThree.begin(), firstThree.end());
    std::vector<engine::Sprite*> all = pieces;
    std::sort(all.begin(), all.end());
    EXPECT_EQ(firstThree, all) << "every picture is used before one repeats";

    // The record, shared by every play of its asset, is left as it was.
    EXPECT_EQ(record->pieces, piecesBefore);
    EXPECT_EQ(record->number, numbersBefore);
    EXPECT_EQ(record->pairsQuantity, 3);
}

// Looks at the board between set-up and Play: the resting positions are already worked out, while
// baskets and objects themselves stand higher by one common offset.
TEST_F(CountingTest, TheBoardIsCentredUnderTheTopEdgeAndWaitsAboveTheView) {
    WorkshopDenombrer_GameManager* m = SetUpBoard(Asset(Record(3)));
    ASSERT_TRUE(m);
    // Top edge 4, margin 0.5: baskets 4 lower, the heap 0.5 lower; baskets 2 wide, 0.5 apart.
    const float up = 2 * 4 * 1.3333334f;
    // The offset comes to about 10.67, so baskets wait near 10.17 and objects near 13.67, both
    // well above the top edge at 4.
    EXPECT_NEAR(m->_positionAboveScreenToStay, up, 1e-4);
    ASSERT_EQ(m->_positionsCollectors.size(), 3u);
    // Neighbouring centres are 2 + 0.5 = 2.5 apart, with the middle basket at 0.
    const float xs[] = {-2.5f, 0, 2.5f};
    for (int k = 0; k < 3; ++k) {
        EXPECT_NEAR(m->_positionsCollectors[std::size_t(k)].x, xs[k], 1e-4) << "basket " << k;
        EXPECT_NEAR(m->_positionsCollectors[std::size_t(k)].y, -0.5f, 1e-4) << "basket " << k;
        EXPECT_NEAR(BasketAt(m, k).y, -0.5f + up, 1e-4) << "before the intro, basket " << k;
    }
    // Start values beyond any slot, so the first object replaces both.
    float left = 1e9f, right = -1e9f;
    for (int i = 0; i < m->elementsCount(); ++i) {
        // GetPosition gives the resting slot, not where the object is at the moment; the object's
        // own transform is read separately below.
        const Vec3 slot = m->GetPosition(i);
        EXPECT_NEAR(slot.y, 3, 1e-4) << "one row, object " << i;
        left = std::min(left, slot.x);
        right = std::max(right, slot.x);
        EXPECT_NEAR(m->_items[std::size_t(i)]->transform()->position().y, 3 + up, 1e-4) << "before the intro, object " << i;
    }
    // A sum of 0 means the midpoint between the outermost slots lies at 0.
    EXPECT_NEAR(left + right, 0, 1e-3) << "the heap is centred on the camera";
    EXPECT_LT(right - left, Utils::AreaSize(true));
}

TEST_F(CountingTest, TheSameSeedDealsTheSameBoard) {
    // Seeds, sets up a new board and writes it down as text: first the numbers, then the picture
    // names in object order. Since strings are returned, the first result does not depend on its
    // board still being there when the second is made.
    auto dealt = [&](std::uint64_t seed) {
        Moonfern::Tools::Random::Shared().Seed(seed);
        WorkshopDenombrer_GameManager* m = SetUpBoard(Asset(Record(4)));
        std::vector<std::string> out;
        if (!m) return out;
        for (int n : Numbers(m)) out.push_back(std::to_string(n));
        for (auto& i : m->_items) out.push_back(i->_objRenderer()->sprite->name());
        return out;
    };
    const std::vector<std::string> first = dealt(11);
    // Without this, two failed set-ups would both give an empty list and pass as equal.
    ASSERT_FALSE(first.empty());
    EXPECT_EQ(dealt(11), first);
}

// ---------------------------------------------------------------- records it cannot play as asked

struct BadCase {
    const char* name;
    // Changes a good record in place, after Record has filled it and before the board is set up.
    std::function<void(WorkshopDenombrer_GameManager_Data&)> spoil;
    int places;           // of the basket template
    // An empty string means that no error from the counting workshop may be logged at all.
    const char* logged;   // part of the error
    int baskets;          // made
    // -1 stands for the sum of the numbers dealt, used where the deal is left to chance.
    int objects;          // made
};
// googletest finds this by its name and argument and prints the case name; otherwise it would
// print the struct's raw bytes.
void PrintTo(const BadCase& c, std::ostream* os) { *os << c.name; }

class BadRecordTest : public CountingTest, public ::testing::WithParamInterface<BadCase> {};

// Where a count is fixed, it follows from the record. Seven baskets on five numbers become five,
// each with a different number, so 1 + 2 + 3 + 4 + 5 = 15 objects. With three places the numbers 4
// and 5 both shrink to 3, giving 12. Two baskets without places ask for 0 each: the baskets are
// made, but no objects. The object template without an item is simply the basket template, which
// has a collector component instead.
const BadCase kBadCases[] = {
    {"MoreBasketsThanNumbersPlaysOnePerNumber", [](WorkshopDenombrer_GameManager_Data& r) { r.pairsQuantity = 7; }, 5,
     "data.pairsQuantity asks for 7 baskets but data.number holds 5 numbers; 5 baskets are played", 5, 15},
    {"ABasketTooSmallForItsNumberAsksForWhatFits", [](WorkshopDenombrer_GameManager_Data& r) { r.pairsQuantity = 5; }, 3,
     "places for the number 5; it asks for 3", 5, 1 + 2 + 3 + 3 + 3},
    {"MissingPiecePicturesAreSkipped", [](WorkshopDenombrer_GameManager_Data& r) { r.pieces.insert(r.pieces.begin(), {}); }, 5,
     "", 3, -1},
    {"ZeroBaskets", [](WorkshopDenombrer_GameManager_Data& r) { r.pairsQuantity = 0; }, 5,
     "data.pairsQuantity is 0; no basket, nothing to play", 0, 0},
    {"NoNumberPicture", [](WorkshopDenombrer_GameManager_Data& r) { r.number.clear(); }, 5,
     "data.number holds no number picture", 0, 0},
    {"NoPiecePicture", [](WorkshopDenombrer_GameManager_Data& r) { r.pieces = {{}, {}}; }, 5,
     "data.pieces holds no picture; no object, nothing to play", 0, 0},
    {"NoBasketTemplate", [](WorkshopDenombrer_GameManager_Data& r) { r.collectorTemplate.reset(); }, 5,
     "data.collectorTemplate names no template", 0, 0},
    {"AnObjectTemplateWithoutItem", [](WorkshopDenombrer_GameManager_Data& r) { r.itemTemplate = r.collectorTemplate; }, 5,
     "data.itemTemplate has no Workshop_ItemToCollect", 0, 0},
    {"BasketsWithoutPlaces", [](WorkshopDenombrer_GameManager_Data& r) { r.pairsQuantity = 2; }, 0,
     "has 0 places for the number", 2, 0},
};

TEST_P(BadRecordTest, IsClampedOrLeftEmptyWithAnErrorNamingTheRecord) {
    const BadCase& c = GetParam();
    auto record = Record(3, c.places);
    c.spoil(*record);
    // Read after spoiling, so the later check compares with the value the manager was actually
    // given, such as 7, and not with the original 3.
    const int asked = record->pairsQuantity;
    WorkshopDenombrer_GameManager* m = SetUpBoard(Asset(record, "Counting Broken"));
    ASSERT_TRUE(m);
    // Tests the first character, so it is true for any text that is not empty.
    if (*c.logged) {
        EXPECT_TRUE(engine::log::contains(std::string("Counting workshop \"Counting Broken\": "), engine::LogLevel::Error)) << LogText();
        EXPECT_TRUE(engine::log::contains(c.logged, engine::LogLevel::Error)) << LogText();
    } else {
        EXPECT_FALSE(engine::log::contains("Counting workshop", engine::LogLevel::Error)) << LogText();
    }
    EXPECT_EQ(int(m->_collectors.size()), c.baskets);
    const std::vector<int> n = Numbers(m);
    const int expected = c.objects >= 0 ? c.objects : std::accumulate(n.begin(), n.end(), 0);
    EXPECT_EQ(int(m->_items.size()), expected);
    EXPECT_EQ(m->_elementQuantity, expected);
    EXPECT_EQ(record->pairsQuantity, asked) << "the record is left as it was";
    for (auto& item : m->_items) EXPECT_TRUE(item->_objRenderer()->sprite) << "no object without a picture";
    for (auto& basket : m->_collectors) {
        EXPECT_LE(basket->objectifQuantity, basket->_locationDistributor.locationCount());
        // A basket cut down to 0 has no number picture, and 0 - 1 would index outside the list.
        if (basket->objectifQuantity > 0) {
            // For a number cut from 5 to 3 this expects numbers[2], the picture of 3, so that the
            // child is not shown a number the basket cannot hold.
            EXPECT_EQ(basket->_renderer->sprite.get(), numbers[std::size_t(basket->objectifQuantity - 1)])
                << "the label shows what the basket asks for";
        }
    }

    // Nothing to do is won once the board has moved in, not before.
    frames(2);
    // With no objects the win condition holds from the start; a few frames before Play show that
    // it is not acted on yet.
    EXPECT_FALSE(m->_isAlreadyWin);
    m->Play();
    // An empty board has to win by itself, without any input. A board with objects must still be
    // open after 2 seconds, since nobody has moved one.
    if (expected == 0) {
        ASSERT_TRUE(until([&] { return m->_isAlreadyWin; }, 3));
    } else {
        seconds(2);
        EXPECT_FALSE(m->_isAlreadyWin);
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, BadRecordTest, ::testing::ValuesIn(kBadCases), ww::test::CaseName);

// ---------------------------------------------------------------- playing

TEST_F(CountingTest, TheIntroBringsObjectsThenBasketsToTheirPlacesWithinTheIntroTime) {
    WorkshopDenombrer_GameManager* m = SetUpBoard(Asset(Record(3)));
    ASSERT_TRUE(m);
    // Read before Play, so the measured time covers the whole intro.
    const double start = engine::Time::time;
    m->Play();
    ASSERT_TRUE(until([&] { return !m->IsInputLocked(); }, 5));
    // The record asks for 1 second; the limit leaves some slack for frames and the last moves. The
    // wait above allows 5 seconds, so a slow intro fails here with its own message.
    EXPECT_LT(engine::Time::time - start, 1.6) << "the intro lasts about transition_workshop_intro";
    seconds(0.3);
    for (int i = 0; i < m->elementsCount(); ++i)
        EXPECT_NEAR((m->_items[std::size_t(i)]->transform()->position() - m->GetPosition(i)).length(), 0, 1e-3) << "object " << i;
    for (int k = 0; k < 3; ++k)
        EXPECT_NEAR((BasketAt(m, k) - m->_positionsCollectors[std::size_t(k)]).length(), 0, 1e-3) << "basket " << k;
}

// A basket that holds its number takes one more only if it has a free place left; the
// extra one keeps the game from being won until it is taken out and put elsewhere.
struct FullCase {
    const char* name;
    // Set against a basket asking for 2: two places leave none free, five leave three.
    int places;
    bool takesOneMore;
};
void PrintTo(const FullCase& c, std::ostream* os) { *os << c.name; }
class FullBasketTest : public CountingTest, public ::testing::WithParamInterface<FullCase> {};
const FullCase kFullCases[] = {
    {"NoFreePlaceSendsItBack", 2, false},
    {"AFreePlaceTakesTheExtraOne", 5, true},
};

TEST_P(FullBasketTest, ABasketHoldingItsNumber) {
    const FullCase& c = GetParam();
    auto record = Record(2, c.places);
    // Two baskets on two numbers get 1 and 2 in either order, so there are three objects and a
    // bigger basket whatever the seed.
    record->number.resize(2);  // numbers 1 and 2: both fit two places
    WorkshopDenombrer_GameManager* m = SetUpBoard(Asset(record));
    ASSERT_TRUE(m);
    PlayToTheGame(m);
    // Finds which of the two baskets was dealt the 2.
    const int big = m->_collectors[0]->objectifQuantity == 2 ? 0 : 1;
    const int small = 1 - big;
    FillTo(m, big, 2);
    // The big basket is complete, but the small one is still empty.
    EXPECT_FALSE(m->_isAlreadyWin);

    // Three objects less the two just placed leave exactly one, so front() is valid.
    Workshop_ItemToCollect* extra = Loose(m).front();
    DragAndDrop(extra, BasketAt(m, big));
    if (!c.takesOneMore) {
        EXPECT_EQ(m->_collectors[std::size_t(big)]->itemCount(), 2);
        EXPECT_FALSE(extra->Collector());
        // A refused object goes back to the slot of its own positionIndex, not to where it was
        // picked up or dropped.
        EXPECT_NEAR((extra->transform()->position() - m->GetPosition(extra->positionIndex)).length(), 0, 1e-3)
            << "back to its slot";
        // The refusal must not leave the object stuck: it can be dragged again and completes the
        // game.
        DragAndDrop(extra, BasketAt(m, small));
        EXPECT_TRUE(m->_isAlreadyWin);
        return;
    }
    EXPECT_EQ(m->_collectors[std::size_t(big)]->itemCount(), 3);
    EXPECT_EQ(extra->Collector(), m->_collectors[std::size_t(big)].get());
    // Three objects in a basket asking for 2 is not a win, even though the basket was right one
    // drop earlier. Both the condition and the flag that a win was noted are checked.
    EXPECT_FALSE(m->IsWorkshopWin());
    EXPECT_FALSE(m->_isAlreadyWin);
    // Taken out again and put in the other basket: now each holds its number.
    DragAndDrop(extra, BasketAt(m, small));
    EXPECT_EQ(m->_collectors[std::size_t(big)]->itemCount(), 2);
    EXPECT_EQ(m->_collectors[std::size_t(small)]->itemCount(), 1);
    EXPECT_TRUE(m->_isAlreadyWin);
}

INSTANTIATE_TEST_SUITE_P(Cases, FullBasketTest, ::testing::ValuesIn(kFullCases), ww::test::CaseName);

// Pressing the first object put in takes that one out, except in by-order mode, where only
// the last one put in can leave and is picked up instead.
struct TakeOutCase {
    const char* name;
    Workshop_ItemCollectorMultiple::EHotspotMode mode;
    // 0 is the first object put in, 1 the second and last, as the test puts in two.
    int leaves;  // occupied index of the object that leaves
};
void PrintTo(const TakeOutCase& c, std::ostream* os) { *os << c.name; }
class TakeOutTest : public CountingTest, public ::testing::WithParamInterface<TakeOutCase> {};
const TakeOutCase kTakeOutCases[] = {
    {"AtRandomThePressedOneLeaves", Workshop_ItemCollectorMultiple::EHotspotMode::Random, 0},
    {"InOrderTheLastOneLeaves", Workshop_ItemCollectorMultiple::EHotspotMode::InOrder, 1},
};

// Presses the first object of two in both modes and follows whichever one leaves. The checks after
// the drop are the same for both modes, and only the leaving object differs.
TEST_P(TakeOutTest, AnObjectTakenOutFreesItsPlaceAndGoesBackToItsSlot) {
    const TakeOutCase& c = GetParam();
    auto record = Record(3);
    record->findHotspot = c.mode;
    WorkshopDenombrer_GameManager* m = SetUpBoard(Asset(record));
    ASSERT_TRUE(m);
    PlayToTheGame(m);
    // The numbers dealt differ from one another, so at most one of the first two baskets asks for
    // 1 and the other can take two.
    const int k = m->_collectors[0]->objectifQuantity >= 2 ? 0 : 1;
    FillTo(m, k, 2);
    Workshop_ItemCollectorMultiple* basket = m->_collectors[std::size_t(k)].get();
    // The three pointers are fetched before the drag, because occupied indices shift once an
    // object has left.
    auto* pressed = dynamic_cast<Workshop_ItemToCollect*>(basket->_locationDistributor.GetAt(0));
    auto* leaving = dynamic_cast<Workshop_ItemToCollect*>(basket->_locationDistributor.GetAt(c.leaves));
    // With two objects, 1 - leaves is the index of the other one.
    auto* staying = dynamic_cast<Workshop_ItemToCollect*>(basket->_locationDistributor.GetAt(1 - c.leaves));
    ASSERT_TRUE(pressed && leaving && staying);
    EXPECT_TRUE(pressed->Enabled()) << "a counted object can always be picked up again";
    EXPECT_FALSE(pressed->IsMatch());
    EXPECT_FALSE(leaving->_objShadow()->gameObject()->activeSelf());

    // The baskets are 2 high around y = -0.5 and so end at -1.5; a drop at -3.5 is clear of them.
    DragAndDrop(pressed, {0, -3.5f, 0});  // on no basket
    EXPECT_EQ(basket->itemCount(), 1);
    // Five places less the one still taken: the place of the object that left is free again.
    EXPECT_EQ(basket->freeItemCount(), 4);
    EXPECT_EQ(staying->Collector(), basket);
    EXPECT_FALSE(leaving->Collector());
    // Back under the common root, so it no longer moves along with the basket.
    EXPECT_EQ(leaving->transform()->parent()->gameObject()->name(), "Items Root");
    EXPECT_TRUE(leaving->_objShadow()->gameObject()->activeSelf());
    EXPECT_NEAR((leaving->transform()->position() - m->GetPosition(leaving->positionIndex)).length(), 0, 1e-3);
}

INSTANTIATE_TEST_SUITE_P(Cases, TakeOutTest, ::testing::ValuesIn(kTakeOutCases), ww::test::CaseName);

TEST_F(CountingTest, TheGameIsWonOnlyWhenEveryBasketHoldsExactlyItsNumber) {
    Moonfern::Tools::Random::Shared().Seed(kSeed251);
    WorkshopDenombrer_GameManager* m = SetUpBoard(Asset(Record(3)));
    ASSERT_TRUE(m);
    ASSERT_EQ(Numbers(m), (std::vector<int>{2, 5, 1}));
    m->isLastWorkshopOfPlaylist = false;  // so the board moves out after the win
    // Set before the game is played, so that the move out is fast enough to be over within the
    // wait at the end.
    m->rawData->moveOutSpeed = 40;
    PlayToTheGame(m);
    // Baskets 0 and 2 filled, basket 1 one short; one object is in basket 0 too many.
    FillTo(m, 0, 3);
    // Together with basket 0 this uses up all objects: 3 + 1 + 4 = 8. The total fits the board,
    // yet two baskets are wrong, so counting only the placed objects would be caught here.
    FillTo(m, 2, 1);
    FillTo(m, 1, 4);
    EXPECT_TRUE(Loose(m).empty());
    EXPECT_FALSE(m->_isAlreadyWin);
    // The last one moves from basket 0 to basket 1.
    Workshop_ItemToCollect* moved = dynamic_cast<Workshop_ItemToCollect*>(m->_collectors[0]->_locationDistributor.GetAt(2));
    // Index 2 is the third object in basket 0, the one above its number.
    ASSERT_TRUE(moved);
    DragAndDrop(moved, BasketAt(m, 1));
    EXPECT_EQ(Numbers(m), (std::vector<int>{2, 5, 1}));
    // The single move sets both baskets right at once: 3 - 1 = 2 and 4 + 1 = 5.
    EXPECT_TRUE(m->_isAlreadyWin);
    EXPECT_TRUE(m->IsInputLocked());
    seconds(1);
    EXPECT_EQ(wins, (std::vector<int>{0, 1, 2})) << "each basket celebrates, in order";

    // The baskets leave with their objects.
    seconds(m->RawData()->transition_workshop_win + m->RawData()->transition_workshop_outro + 1);
    for (int k = 0; k < 3; ++k) EXPECT_LT(BasketAt(m, k).y, -4) << "basket " << k;
    // Objects are carried along at their places, which lie 0.2 above the basket's centre, so their
    // bound is looser than that of the baskets.
    for (auto& i : m->_items) EXPECT_LT(i->transform()->position().y, -3) << i->gameObject()->name();
}

// ---------------------------------------------------------------- sounds

class CountingSoundTest : public CountingTest {
protected:
    std::string contentName() const override { return "pool"; }
    void SetUp() override {
        // The default source is static and outlives a single test; it is dropped before the scene
        // is built so that none is carried over from an earlier test.
        Moonfern::Tools::PooledAudioManager::defaultSource.reset();
        CountingTest::SetUp();
        // Drops whatever was played during set-up, so the log starts with the board's own sounds.
        engine::audio::clearPlayLog();
    }
};

TEST_F(CountingSoundTest, ObjectsComeInRisingInPitchAndCarryTheRecordsPressAndDropSounds) {
    auto record = Record(1, 5);
    // Keeps the single basket at 3 or fewer, so only a few objects come in.
    record->number.resize(3);
    auto* bank = engine::resources::load<Moonfern::Tools::AudioClipBank>("banks/Plain");
    ASSERT_TRUE(bank);
    // Clip "one" serves both the arrival and the drop in the basket, so the play log has to be
    // cleared between the two checks.
    record->audioItemIn = Moonfern::Tools::DataEnum_AudioClipBank(bank, "one");
    record->pitchAudioItemInMin = 1;
    record->pitchAudioItemInMax = 2;
    record->audioOnObjectTouch = Moonfern::Tools::DataEnum_AudioClipBank(bank, "two");
    record->audioObjectReleaseOnCollector = Moonfern::Tools::DataEnum_AudioClipBank(bank, "one");
    WorkshopDenombrer_GameManager* m = SetUpBoard(Asset(record));
    ASSERT_TRUE(m);
    const int n = m->_elementQuantity;
    ASSERT_GE(n, 1);
    PlayToTheGame(m);
    std::vector<float> expected;
    // The pitch climbs in n equal steps from 1 and stops one step short of 2: three objects give
    // 1, 1.33 and 1.67.
    for (int i = 0; i < n; ++i) expected.push_back(1 + float(i) / float(n));
    EXPECT_EQ(ww::test::PlayedPitches("one"), expected);

    engine::audio::clearPlayLog();
    DragAndDrop(m->_items[0].get(), BasketAt(m, 0));
    ASSERT_EQ(ww::test::PlayedPitches("two").size(), 1u) << "the press sound";
    // The press sound may vary in pitch by up to 0.1 around 1, unlike the arrival pitches, which
    // are compared exactly.
    EXPECT_NEAR(ww::test::PlayedPitches("two")[0], 1, 0.1 + 1e-6);
    EXPECT_EQ(ww::test::PlayedPitches("one").size(), 1u) << "the drop-in-basket sound";
}

}  // namespace workshopcountingtest
