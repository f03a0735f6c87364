// Shape fitting set up by the workshop player from a record and played through the touch
// manager: outline ids by name, the split between shapes to fit and shapes fitted from the
// start, the waiting column and its refills, drops in the right or a wrong outline, records
// that cannot be played as they stand, and the record's own array left as it is.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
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
#include "support/case_name.h"
#include "support/loop_fixture.h"
#include "support/workshop_fixture.h"
#include "toolkit/actions/interaction.h"
#include "toolkit/touch/touch_event_manager.h"
#include "workshop/puzzle/waiting_column.h"
#include "workshop/shapes/workshop_encastrer_game_manager.h"
#include "workshop/workshop_asset.h"
#include "workshop/workshop_player.h"

namespace workshopencastrertest {

using namespace Moonfern::Wispwood::Workshop;
using engine::Vec3;
using Moonfern::Tools::PointerData;

using ww::test::LogText;
using ww::test::Logged;

// The names are distinct because they act as keys: an outline and a shape belong together when
// their names are equal. Tests take a leading slice through First.
const char* const kNames[] = {"sun", "moon", "star", "heart", "leaf", "drop", "tulip", "owl", "snail"};

// Holds the builders for one playable record and the helpers that play it. Board and Shape make
// prefabs in memory, Record joins them into workshop data, Start hands that to the player, and
// PlayToTheGame runs until shapes can be dragged. Each prefab, sprite and asset goes to
// engine::resources::add, and the builders keep only the raw pointer it returns.
class EncastrerTest : public ww::test::WorkshopBoardFixture {
protected:
    void SetUp() override {
        SetUpScene({.seed = 3});
        // A fatal assertion inside SetUpScene only leaves that function, so it has to be checked
        // here before the scene is used.
        if (HasFatalFailure()) return;
        texture = static_cast<engine::Texture*>(engine::resources::add(std::make_unique<engine::Texture>(80, 80)));
        // Start each test with an empty log, so that messages from the scene set-up cannot satisfy
        // a later Logged check.
        engine::log::clear();
    }

    // 0.8 x 0.8 units.
    engine::Sprite* Picture(const std::string& name) {
        // 80 pixels at 100 per unit give the 0.8 that the collider checks expect.
        auto s = engine::Sprite::create(texture, {0, 0, 80, 80}, {40, 40}, 100);
        s->setName(name);
        return static_cast<engine::Sprite*>(engine::resources::add(std::move(s)));
    }
    // Outlines named after `names`, in that order, 1.5 apart in rows of four; each has its
    // picture on a child and no collider (the manager sizes one).
    engine::Prefab* Board(const std::vector<std::string>& names) {
        auto p = std::make_unique<engine::Prefab>();
        p->root = std::make_unique<engine::GameObject>("Board");
        engine::GameObject* root = p->root.get();
        root->addComponent<Moonfern::Tools::InteractionController>()->resources.emplace_back();
        engine::GameObject* areas = Child(root, "Areas");
        for (std::size_t k = 0; k < names.size(); ++k) {
            engine::GameObject* outline = Child(areas, names[k]);
            // The column is k % 4 and the row is the integer quotient k / 4: k = 0 lands at
            // (-2.25, 1.5), k = 3 at (2.25, 1.5) and k = 4 at (-2.25, 0). With pictures 0.8 wide,
            // neighbours keep a gap of 0.7, so a drop at the centre of one outline is clear of the
            // others.
            outline->transform()->localPosition = {-2.25f + 1.5f * float(k % 4), 1.5f - 1.5f * float(k / 4), 0};
            Child(outline, "Sprite")->addComponent<engine::SpriteRenderer>()->sprite = Picture("outline " + names[k]);
        }
        return static_cast<engine::Prefab*>(engine::resources::add(std::move(p)));
    }
    // The template carries no pictures. Its two renderers stay empty so that the tests can see the
    // manager put the shape's sprite on both "Sprite" and "Shadow".
    engine::Prefab* Shape() {
        auto p = std::make_unique<engine::Prefab>();
        p->root = std::make_unique<engine::GameObject>("Shape");
        engine::GameObject* root = p->root.get();
        // Far smaller than any picture on purpose: a collider of 0.8 later on can only come from
        // the manager resizing it.
        root->addComponent<engine::BoxCollider2D>()->size = {0.1f, 0.1f};
        Child(root, "Sprite")->addComponent<engine::SpriteRenderer>();
        Child(root, "Shadow")->addComponent<engine::SpriteRenderer>();
        root->addComponent<Workshop_ItemToCollect>();
        return static_cast<engine::Prefab*>(engine::resources::add(std::move(p)));
    }
    // Outlines `outlines` of kNames, shapes `shapes` of them (by name), `quantity` to fit.
    std::shared_ptr<WorkshopEncastrer_GameManager_Data> Record(const std::vector<std::string>& outlines,
                                                              const std::vector<std::string>& shapes, int quantity) {
        auto r = std::make_shared<WorkshopEncastrer_GameManager_Data>();
        r->puzzle = Board(outlines);
        // Must equal the name of the child that Board puts the outlines under.
        r->puzzleRootAreas = "Areas";
        r->piece = Shape();
        // The order of `shapes` matters, since an entry's index here becomes the id shared by the
        // shape and its outline. The "shape " prefix keeps its sprite apart from the "outline "
        // one of the same name.
        for (const std::string& s : shapes) r->pieces.push_back({s, Picture("shape " + s)});
        r->paddingBetweenItems = -1.5f;
        r->puzzleAlignX = -1;
        r->piecesAlignX = 4.5f;
        r->quantity = quantity;
        r->moveInSpeed = 20;
        r->moveOutSpeed = 10;
        return r;
    }
    static std::vector<std::string> First(int n) { return {std::begin(kNames), std::begin(kNames) + n}; }
    // The record is shared, not copied, so a test that keeps its own pointer can look at it again
    // after set-up. The returned manager stays owned by the player.
    WorkshopEncastrer_GameManager* Start(std::shared_ptr<Workshop_Data> record, const std::string& name = "Shapes_Test") {
        auto a = std::make_unique<Workshop_Asset>();
        a->setName(name);
        a->data = std::move(record);
        auto* asset = static_cast<Workshop_Asset*>(engine::resources::add(std::move(a)));
        player->SetupGameManager(asset, true, false, true);
        // Gives null when there is no manager or it is of another type, which is why callers
        // assert on the result first.
        return dynamic_cast<WorkshopEncastrer_GameManager*>(player->gameManager.get());
    }
    // Waits for the move-in to release the input, for at most 5 seconds, then runs another half
    // second so that shapes are at rest before their positions are compared or dragged.
    void PlayToTheGame(WorkshopEncastrer_GameManager* m) {
        m->Play();
        ASSERT_TRUE(until([&] { return !m->IsInputLocked(); }, 5));
        seconds(0.5);
    }
    // The shapes that hold a place in the column now, in the order of _items and not of the
    // places. It is a snapshot: fitting a shape frees its place and lets another in, so call it
    // again after each fit.
    std::vector<Workshop_ItemToCollect*> Waiting(WorkshopEncastrer_GameManager* m) {
        std::vector<Workshop_ItemToCollect*> out;
        for (auto& s : m->_items)
            if (WaitingColumn::HasPlace(m->_piecesLocation, s.get())) out.push_back(s.get());
        return out;
    }
    // A shape's object name has five characters ahead of the record's name, and they are cut off
    // here. Matching shapes to outlines in these tests rests on that prefix length.
    static std::string NameOf(const Workshop_ItemToCollect* shape) { return shape->gameObject()->name().substr(5); }
    Vec3 OutlineAt(WorkshopEncastrer_GameManager* m, const std::string& name) {
        Workshop_ItemCollector* c = m->Outline(name);
        // A fatal assertion cannot be used in a function that returns a value, so a missing
        // outline is recorded as a failure and the origin is returned.
        EXPECT_TRUE(c) << name;
        return c ? c->transform()->position() : Vec3{};
    }

    engine::Texture* texture = nullptr;
};

// ---------------------------------------------------------------- outlines

TEST_F(EncastrerTest, OutlinesTakeTheIndexOfTheirNameInTheRecordAndAMoonWithoutOneAcceptsNothing) {
    // The shapes are listed in another order than the outlines, so ids taken from the board's
    // order would show up as wrong: "sun" is first on the board but has id 1 in the record.
    auto record = Record({"sun", "moon", "star", "heart"}, {"star", "sun", "heart"}, 3);
    WorkshopEncastrer_GameManager* m = Start(record);
    ASSERT_TRUE(m) << LogText();
    const std::map<std::string, int> expected = {{"sun", 1}, {"moon", -1}, {"star", 0}, {"heart", 2}};
    ASSERT_EQ(m->_receptions.size(), 4u);
    for (auto& c : m->_receptions) {
        EXPECT_EQ(c->id, expected.at(c->gameObject()->name())) << c->gameObject()->name();
        ASSERT_TRUE(c->collider()) << "sized to its picture";
        EXPECT_NEAR(c->collider()->size.x, 0.8f, 1e-5);
    }
    EXPECT_TRUE(Logged("outline \"moon\" matches no entry of data.pieces")) << LogText();
    for (auto& s : m->_items) {
        EXPECT_EQ(s->id, expected.at(NameOf(s.get())));
        EXPECT_EQ(s->_objRenderer()->sprite->name(), "shape " + NameOf(s.get()));
        EXPECT_EQ(s->_objShadow()->sprite->name(), "shape " + NameOf(s.get())) << "the shadow shows the shape too";
        EXPECT_NEAR(s->collider()->size.x, 0.8f, 1e-5) << "collider resized to the shape";
    }

    PlayToTheGame(m);
    // Every shape dropped on the moon flies back.
    for (Workshop_ItemToCollect* s : Waiting(m)) {
        DragAndDrop(s, OutlineAt(m, "moon"));
        EXPECT_FALSE(s->IsMatch()) << NameOf(s);
        EXPECT_TRUE(s->IsInTransition()) << NameOf(s);
    }
}

struct DropCase {
    const char* name;
    bool own;
};
// GoogleTest finds this by argument lookup and prints the case's name in failure messages instead
// of its raw bytes.
void PrintTo(const DropCase& c, std::ostream* os) { *os << c.name; }
class EncastrerDropTest : public EncastrerTest, public ::testing::WithParamInterface<DropCase> {};
const DropCase kDrops[] = {{"InItsOwnOutlineFits", true}, {"InAnOutlineOfAnotherNameFliesBack", false}};

TEST_P(EncastrerDropTest, TheShapeFitsOrFliesBack) {
    WorkshopEncastrer_GameManager* m = Start(Record(First(4), First(4), 4));
    ASSERT_TRUE(m);
    PlayToTheGame(m);
    Workshop_ItemToCollect* shape = Waiting(m).front();
    // Taken before the drag, as the place the shape has to come back to.
    const Vec3 home = m->GetPosition(shape->positionIndex);
    std::string target = NameOf(shape);
    // Picks a name that differs from the shape's own and is on the board: "sun" goes to "moon",
    // every other shape goes to "sun".
    if (!GetParam().own) target = target == "sun" ? "moon" : "sun";
    DragAndDrop(shape, OutlineAt(m, target));
    if (GetParam().own) {
        EXPECT_TRUE(shape->IsMatch());
        EXPECT_EQ(shape->Collector(), m->Outline(target));
        EXPECT_TRUE(shape->gameObject()->activeInHierarchy());
        EXPECT_FALSE(WaitingColumn::HasPlace(m->_piecesLocation, shape));
        return;
    }
    EXPECT_FALSE(shape->IsMatch());
    // Gives the flight back time to end before the position is compared.
    seconds(1.5);
    EXPECT_NEAR((shape->transform()->position() - home).length(), 0, 1e-3);
}
INSTANTIATE_TEST_SUITE_P(Cases, EncastrerDropTest, ::testing::ValuesIn(kDrops), ww::test::CaseName);

// ---------------------------------------------------------------- the split and the column

// 8 shapes, 5 to fit: the last three of the first shuffle start in their outlines.
TEST_F(EncastrerTest, EightShapesQuantityFiveStartsTheLastThreeFittedAndTheChildFitsFive) {
    auto record = Record(First(8), First(8), 5);
    // A copy by value, made before set-up deals the shapes, to compare with the record afterwards.
    const std::vector<Pieces> before = record->pieces;
    WorkshopEncastrer_GameManager* m = Start(record);
    ASSERT_TRUE(m) << LogText();
    // The deal is read from the manager, so the test holds for whatever order the shuffle gives.
    const std::vector<Pieces>& dealt = m->DealtPieces();
    ASSERT_EQ(dealt.size(), 8u);
    ASSERT_EQ(m->_items.size(), 8u);
    for (std::size_t i = 0; i < dealt.size(); ++i) {
        Workshop_ItemCollector* outline = m->Outline(dealt[i].name);
        Workshop_ItemToCollect* shape = nullptr;
        for (auto& s : m->_items)
            if (NameOf(s.get()) == dealt[i].name) shape = s.get();
        ASSERT_TRUE(shape && outline) << dealt[i].name;
        // With 5 to fit, dealt indices 0 to 4 start loose and 5 to 7 start fitted.
        EXPECT_EQ(shape->IsMatch(), i >= 5) << dealt[i].name << " dealt " << i;
        if (i >= 5) {
            EXPECT_EQ(shape->Collector(), outline);
            EXPECT_TRUE(shape->gameObject()->activeInHierarchy()) << "a fitted shape shows";
            EXPECT_FALSE(outline->_renderer->enabled());
        }
    }
    // The record's own array is left as it was.
    ASSERT_EQ(record->pieces.size(), before.size());
    for (std::size_t i = 0; i < before.size(); ++i) EXPECT_EQ(record->pieces[i].name, before[i].name);

    // The column has three places, so of the five loose shapes two are still held back at the
    // start.
    EXPECT_EQ(m->elementsCount(), 3);
    EXPECT_EQ(Waiting(m).size(), 3u);
    PlayToTheGame(m);
    for (Workshop_ItemToCollect* s : Waiting(m))
        EXPECT_NEAR((s->transform()->position() - m->GetPosition(s->positionIndex)).length(), 0, 1e-3) << NameOf(s);

    int fitted = 0;
    while (!m->_isAlreadyWin) {
        std::vector<Workshop_ItemToCollect*> waiting = Waiting(m);
        // As shapes are fitted the column should show 3, 3, 3, 2 and 1: the first two fits are
        // refilled from the two held back, then it runs down.
        ASSERT_EQ(int(waiting.size()), std::min(3, 5 - fitted));
        Workshop_ItemToCollect* s = waiting.front();
        DragAndDrop(s, OutlineAt(m, NameOf(s)));
        ASSERT_TRUE(s->IsMatch()) << NameOf(s);
        ++fitted;
        // Leaves time for the refill to arrive before the column is counted again.
        seconds(1);
    }
    EXPECT_EQ(fitted, 5);
    EXPECT_TRUE(until([&] { return player->isGameOver; }, 10));
}

// ---------------------------------------------------------------- records that cannot be played as they stand

struct BadCase {
    const char* name;
    std::vector<std::string> outlines;
    std::vector<std::string> shapes;
    int quantity;
    bool noPiece;
    int toFit;           // shapes the child fits
    int made;            // shapes made
    // Null means that no message is checked for this case.
    const char* logged;  // part of the error, after the record's name
};
void PrintTo(const BadCase& c, std::ostream* os) { *os << c.name; }
class EncastrerBadRecordTest : public EncastrerTest, public ::testing::WithParamInterface<BadCase> {};

// The shapes that start fitted are `made` minus `toFit`. In the first case "cloud" is dropped, so
// a quantity of 3 is cut to the 2 shapes left; with a quantity of -2 or 0 both shapes are made and
// both start fitted.
const BadCase kBad[] = {
    {"AShapeWithoutAnOutlineIsLeftOut", {"sun", "moon"}, {"sun", "cloud", "moon"}, 3, false, 2, 2,
     "shape \"cloud\" has no outline of that name on the board"},
    {"AQuantityAboveTheShapesIsClamped", {"sun", "moon", "star"}, {"sun", "moon", "star"}, 20, false, 3, 3,
     "data.quantity is 20 but 3 shapes can be played"},
    {"ANegativeQuantityFitsEveryShape", {"sun", "moon"}, {"sun", "moon"}, -2, false, 0, 2, "data.quantity is -2"},
    {"QuantityZeroLeavesNothingToDo", {"sun", "moon"}, {"sun", "moon"}, 0, false, 0, 2, "every shape starts fitted"},
    {"NoShapeTemplateLeavesAnEmptyBoard", {"sun"}, {"sun"}, 1, true, 0, 0, "data.piece names no shape template"},
    {"NoShapesLeaveAnEmptyBoard", {"sun"}, {}, 0, false, 0, 0, nullptr},
};

TEST_P(EncastrerBadRecordTest, ItLogsNamingTheRecordAndPlaysWhatItCan) {
    const BadCase& c = GetParam();
    auto record = Record(c.outlines, c.shapes, c.quantity);
    // Has to be cleared before Start, which sets the game up from the record.
    if (c.noPiece) record->piece = nullptr;
    WorkshopEncastrer_GameManager* m = Start(record, "Shapes_Broken");
    ASSERT_TRUE(m);
    if (c.logged) {
        EXPECT_TRUE(Logged("Shape-fitting workshop \"Shapes_Broken\": ") && Logged(c.logged)) << LogText();
    }
    EXPECT_EQ(int(m->_items.size()), c.made);
    int toFit = 0;
    // Adds one for each shape that is not yet fitted.
    for (auto& s : m->_items) toFit += !s->IsMatch();
    EXPECT_EQ(toFit, c.toFit);
    EXPECT_FALSE(m->_isAlreadyWin) << "not won before it has moved in";
    m->Play();
    // With nothing to fit there is no drag to wait for, so this branch watches the win flag
    // instead of the input lock.
    if (c.toFit == 0) {
        EXPECT_TRUE(until([&] { return m->_isAlreadyWin; }, 3)) << "a board with nothing to do is won after the move-in";
        EXPECT_TRUE(until([&] { return player->isGameOver; }, 10));
        return;
    }
    ASSERT_TRUE(until([&] { return !m->IsInputLocked(); }, 5));
    seconds(0.5);
    for (int k = 0; k < c.toFit; ++k) {
        // Fetched anew each round, because the shape fitted in the round before has left the
        // column.
        std::vector<Workshop_ItemToCollect*> waiting = Waiting(m);
        ASSERT_FALSE(waiting.empty());
        DragAndDrop(waiting.front(), OutlineAt(m, NameOf(waiting.front())));
        seconds(1);
    }
    EXPECT_TRUE(m->_isAlreadyWin) << LogText();
}
INSTANTIATE_TEST_SUITE_P(Cases, EncastrerBadRecordTest, ::testing::ValuesIn(kBad), ww::test::CaseName);

}  // namespace workshopencastrertest
