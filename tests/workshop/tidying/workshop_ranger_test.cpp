// The tidying workshop set up by the workshop player from a record: where its strips lie
// on the board and in the picture, the deal that never starts solved, strips dragged along
// the row swapping with each neighbour in turn, the win on the release that puts the last
// strip home, and the records that cannot be played.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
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
#include "workshop/tidying/workshop_ranger_game_manager.h"
#include "workshop/utils.h"
#include "workshop/workshop_asset.h"
#include "workshop/workshop_player.h"

namespace workshoprangertest {

using namespace Moonfern::Wispwood::Workshop;
using engine::Vec3;
using Moonfern::Tools::InteractionController;
using Moonfern::Tools::PointerData;
using EOrientation = WorkshopRanger_GameManager_Data::EOrientation;

using ww::test::LogText;

// ---------------------------------------------------------------- geometry alone

struct GeometryCase {
    const char* name;
    float pixels, length;
    int n;
    float padding, maxStrip;
    float s, p;
    std::vector<float> starts;
};
void PrintTo(const GeometryCase& c, std::ostream* os) { *os << c.name; }

class GeometryTest : public ::testing::TestWithParam<GeometryCase> {};

const GeometryCase kGeometryCases[] = {
    // (10 - 0.5 x 3) / 4 = 2.125; strip 2 starts at 100 x (2 x 2.125 + 2 x 0.5) = 525.
    {"FourStripsWithPadding", 1000, 10, 4, 0.5f, 100, 2.125f, 100, {0, 262.5f, 525, 787.5f}},
    {"NoPaddingCutsEqually", 1000, 10, 4, 0, 100, 2.5f, 100, {0, 250, 500, 750}},
    {"TheLargestStripLengthLimits", 1000, 10, 4, 0.5f, 2, 2, 100, {0, 250, 500, 750}},
    {"NoLimitWhenTheLargestIsZero", 1000, 10, 4, 0.5f, 0, 2.125f, 100, {0, 262.5f, 525, 787.5f}},
    {"OneStripHasNoPaddingTerm", 800, 8, 1, 0.5f, 100, 8, 100, {0}},
};

TEST_P(GeometryTest, StripsLieWhereTheirSlotsLieOverThePicture) {
    const GeometryCase& c = GetParam();
    const RangerGeometry g = RangerGeometry::Compute(c.pixels, c.length, c.n, c.padding, c.maxStrip);
    EXPECT_FLOAT_EQ(g.stripLength, c.s);
    EXPECT_FLOAT_EQ(g.pixelsPerUnit, c.p);
    ASSERT_EQ(g.stripStart.size(), c.starts.size());
    for (std::size_t i = 0; i < c.starts.size(); ++i) {
        EXPECT_FLOAT_EQ(g.stripStart[i], c.starts[i]) << "strip " << i;
        EXPECT_FLOAT_EQ(g.stripSize[i], c.s * c.p) << "strip " << i;
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, GeometryTest, ::testing::ValuesIn(kGeometryCases), ww::test::CaseName);

// ---------------------------------------------------------------- boards

class RangerTest : public ww::test::WorkshopBoardFixture {
protected:
    void SetUp() override {
        // Orthographic size 3.75: a row 2 x 3.75 x 4/3 = 10 units long.
        SetUpScene({.seed = 1, .screen = false, .camera = {1, 0.5f, -10}, .orthographicSize = 3.75f, .touch = false});
        if (HasFatalFailure()) return;
        stripTemplate = MakeStripTemplate();
        boardTemplate = MakeBoardTemplate();
        picture = MakePicture(1000, 600);
    }

    engine::Prefab* MakeStripTemplate() {
        auto p = std::make_unique<engine::Prefab>();
        p->root = std::make_unique<engine::GameObject>("Strip");
        engine::GameObject* root = p->root.get();
        root->addComponent<engine::BoxCollider2D>()->size = {1, 1};
        auto* card = root->addComponent<Workshop_Card>();
        auto* visual = new engine::GameObject("Visual");
        root->attachChild(std::unique_ptr<engine::GameObject>(visual));
        card->_rendererRoot = visual->transform();
        card->_objectRenderer = visual->addComponent<engine::SpriteRenderer>();
        card->_backgroundRenderer = {visual->addComponent<engine::SpriteRenderer>()};
        return static_cast<engine::Prefab*>(engine::resources::add(std::move(p)));
    }
    // The finished picture's holder: a sprite and a controller whose one entry is "cheer".
    engine::Prefab* MakeBoardTemplate() {
        auto p = std::make_unique<engine::Prefab>();
        p->root = std::make_unique<engine::GameObject>("Board");
        p->root->addComponent<engine::SpriteRenderer>();
        auto* ic = p->root->addComponent<InteractionController>();
        ic->resources.emplace_back();
        ic->resources.back().name.value = "cheer";
        return static_cast<engine::Prefab*>(engine::resources::add(std::move(p)));
    }
    engine::Sprite* MakePicture(int w, int h) {
        auto* tex = static_cast<engine::Texture*>(engine::resources::add(std::make_unique<engine::Texture>(w, h)));
        auto s = engine::Sprite::create(tex, {0, 0, w, h}, {w * 0.5f, h * 0.5f}, 100);
        return static_cast<engine::Sprite*>(engine::resources::add(std::move(s)));
    }

    std::shared_ptr<WorkshopRanger_GameManager_Data> Record(int n, float padding = 0.5f) {
        auto r = std::make_shared<WorkshopRanger_GameManager_Data>();
        r->card = stripTemplate;
        r->prefabBoard = boardTemplate;
        r->imageToCut = picture;
        r->cardsQuantity = n;
        r->padding = padding;
        r->cardMaxOrientedSize = 100;
        r->moveInSpeed = 40;
        r->cardBackgroundColorRecto = {1, 0.5f, 0.25f, 1};
        return r;
    }
    Workshop_Asset* Asset(std::shared_ptr<Workshop_Data> record, const std::string& name = "Tidying Test") {
        return ww::test::MakeWorkshopAsset(std::move(record), name);
    }
    WorkshopRanger_GameManager* SetUpBoard(Workshop_Asset* asset) {
        player->SetupGameManager(asset, true, false, true);
        return dynamic_cast<WorkshopRanger_GameManager*>(player->gameManager.get());
    }
    void PlayToTheGame(WorkshopRanger_GameManager* m) {
        m->Play();
        ASSERT_TRUE(until([&] { return !m->IsInputLocked(); }, 5));
        seconds(0.5);  // the last strip arrives
    }
    std::vector<int> Order(WorkshopRanger_GameManager* m) const {
        std::vector<int> ids;
        for (int k = 0; k < m->cardCount(); ++k) ids.push_back(m->CardAt(k) ? m->CardAt(k)->id : -1);
        return ids;
    }
    engine::Vec2 Screen(Vec3 world) const {
        Vec3 s = camera->worldToScreenPoint(world);
        return {s.x, s.y};
    }
    // Presses the strip of `slot`, drags it to slot `to` a step at a time as the touch
    // manager would, and lets go there.
    void Drag(WorkshopRanger_GameManager* m, int slot, int to) {
        Workshop_Card* c = m->CardAt(slot);
        ASSERT_TRUE(c);
        PointerData press(Screen(c->transform()->position()), PointerData::TypeEvent::Press, 0);
        c->OnPress(press);
        const engine::Vec2 target = Screen(m->GetPosition(to));
        for (int i = 0; i < 40; ++i) {
            PointerData move(target, PointerData::TypeEvent::Drag, 0);
            c->OnDrag(move);
            frames(1);
        }
        PointerData release(target, PointerData::TypeEvent::Release, 0);
        c->OnRelease(release);
        seconds(0.3);
    }

    engine::Prefab* stripTemplate = nullptr;
    engine::Prefab* boardTemplate = nullptr;
    engine::Sprite* picture = nullptr;
};

// 1000 px over a 10-unit row, 4 strips 0.5 apart: strips 2.125 long at 100 px per unit,
// strip 2 cut from 525 px, 212.5 px wide (edges rounded to 525 and 738).
TEST_F(RangerTest, FourStripsOfAThousandPixelPictureLieUnderTheirSlots) {
    WorkshopRanger_GameManager* m = SetUpBoard(Asset(Record(4)));
    ASSERT_TRUE(m);
    ASSERT_EQ(m->cardCount(), 4);
    EXPECT_NEAR(m->Geometry().length, 10, 1e-4);
    EXPECT_NEAR(m->Geometry().stripLength, 2.125f, 1e-4);
    EXPECT_NEAR(m->Geometry().pixelsPerUnit, 100, 1e-3);
    EXPECT_NEAR(m->Geometry().stripStart[2], 525, 1e-2);
    EXPECT_NEAR(m->Geometry().stripSize[2], 212.5f, 1e-2);
    EXPECT_NEAR(m->_cardSize.x, 2.125f, 1e-4);
    EXPECT_NEAR(m->_cardSize.y, 7.5f, 1e-4);  // 2 x 3.75 - 1.5 x margin 0, written into the record
    EXPECT_NEAR(m->Datas()->cardNoOrientedSideSize, 7.5f, 1e-4);
    EXPECT_NEAR(m->_positionAboveScreenForCardToStay, 3.75f + 3.75f + 1, 1e-4);

    // Edges rounded half to even: 0, 262.5 -> 262, 525, 787.5 -> 788.
    const int expectedX[] = {0, 262, 525, 788};
    ASSERT_EQ(m->Strips().size(), 4u);
    for (int i = 0; i < 4; ++i) {
        const engine::Sprite* s = m->Strips()[std::size_t(i)].get();
        EXPECT_EQ(s->texture(), picture->texture()) << "strip " << i << " is not cut from the picture";
        EXPECT_EQ(s->rect().x, expectedX[i]) << "strip " << i;
        EXPECT_EQ(s->rect().h, 600) << "strip " << i;
        EXPECT_NEAR(s->pixelsPerUnit, 100, 1e-3);
        // Slots 2.625 apart, centred on the camera at x = 1.
        EXPECT_NEAR(m->GetPosition(i).x, 1 + (float(i) - 1.5f) * 2.625f, 1e-4) << "slot " << i;
        EXPECT_NEAR(m->GetPosition(i).y, 0.5f, 1e-4);
    }
    EXPECT_EQ(m->Strips()[2]->rect().w, 213);
    EXPECT_EQ(m->Strips()[3]->rect().x + m->Strips()[3]->rect().w, 1000);

    // Each strip shows its own part of the picture, locked to the row, and pressed it
    // swaps within a third of its length.
    for (int id = 0; id < 4; ++id) {
        const Workshop_Card* c = nullptr;
        for (int k = 0; k < 4; ++k)
            if (m->CardAt(k)->id == id) c = m->CardAt(k);
        ASSERT_TRUE(c);
        EXPECT_EQ(c->_objectRenderer->sprite.get(), m->Strips()[std::size_t(id)].get());
        EXPECT_EQ(c->lockOnAxies, Workshop_Card::EOrientationLock::lockHorizontal);
        EXPECT_NEAR(c->_size, 2.125f, 1e-4);
        EXPECT_EQ(c->_backgroundRenderer[0]->color, (engine::Color{1, 0.5f, 0.25f, 1}));
    }

    // The finished picture waits hidden at the camera middle, spanning the row.
    engine::GameObject* result = m->_backGroundResult.get();
    ASSERT_TRUE(result);
    EXPECT_EQ(result->name(), "Image Result");
    EXPECT_FALSE(result->activeSelf());
    EXPECT_NEAR(result->transform()->position().x, 1, 1e-4);
    ASSERT_TRUE(m->ResultSprite());
    EXPECT_NEAR(m->ResultSprite()->worldSize().x, 10, 1e-3);
}

TEST_F(RangerTest, AColumnOfStripsIsCutDownThePicture) {
    auto record = Record(3, 0);
    record->orientation = EOrientation::Vertical;
    WorkshopRanger_GameManager* m = SetUpBoard(Asset(record));
    ASSERT_TRUE(m);
    ASSERT_EQ(m->cardCount(), 3);
    // A column 7.5 high over 600 px: 80 px per unit, three strips of 200 px.
    EXPECT_NEAR(m->Geometry().pixelsPerUnit, 80, 1e-3);
    EXPECT_NEAR(m->_cardSize.y, 2.5f, 1e-4);
    EXPECT_NEAR(m->_cardSize.x, 10, 1e-3);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(m->Strips()[std::size_t(i)]->rect().y, 200 * i);
        EXPECT_EQ(m->Strips()[std::size_t(i)]->rect().h, 200);
        EXPECT_EQ(m->Strips()[std::size_t(i)]->rect().w, 1000);
        EXPECT_NEAR(m->GetPosition(i).y, 0.5f + (float(i) - 1) * 2.5f, 1e-4);
        EXPECT_EQ(m->CardAt(i)->lockOnAxies, Workshop_Card::EOrientationLock::lockVerical);
    }
}

// The strips are cut once, for the board: playing on keeps the same pictures.
TEST_F(RangerTest, StripsAreCutOnceForTheBoard) {
    WorkshopRanger_GameManager* m = SetUpBoard(Asset(Record(4)));
    ASSERT_TRUE(m);
    std::vector<const engine::Sprite*> before;
    for (auto& s : m->Strips()) before.push_back(s.get());
    PlayToTheGame(m);
    for (int k = 0; k < 4; ++k) {
        const Workshop_Card* c = m->CardAt(k);
        EXPECT_EQ(c->_objectRenderer->sprite.get(), before[std::size_t(c->id)]) << "slot " << k;
    }
    ASSERT_EQ(m->Strips().size(), 4u);
    for (std::size_t i = 0; i < 4; ++i) EXPECT_EQ(m->Strips()[i].get(), before[i]);
}

// With two strips or more some other order exists, and the deal must take one.
TEST_F(RangerTest, TheDealNeverStartsSolved) {
    for (int n : {2, 3, 4, 6}) {
        for (std::uint64_t seed = 1; seed <= 40; ++seed) {
            Moonfern::Tools::Random::Shared().Seed(seed);
            WorkshopRanger_GameManager* m = SetUpBoard(Asset(Record(n)));
            ASSERT_TRUE(m);
            const std::vector<int> order = Order(m);
            std::vector<int> solved(order.size());
            for (std::size_t i = 0; i < solved.size(); ++i) solved[i] = int(i);
            EXPECT_NE(order, solved) << n << " strips, seed " << seed;
            EXPECT_FALSE(m->IsWorkshopWin()) << n << " strips, seed " << seed;
            if (n >= 3) {
                EXPECT_TRUE(Utils::IsNumberMixed(order)) << n << " strips, seed " << seed;
            }
            std::set<int> ids(order.begin(), order.end());
            EXPECT_EQ(int(ids.size()), n);
            for (int k = 0; k < n; ++k) EXPECT_EQ(m->CardAt(k)->positionIndex, k);
            // Waiting above the view, over their slots.
            for (int k = 0; k < n; ++k) {
                EXPECT_NEAR(m->CardAt(k)->transform()->position().y, m->GetPosition(k).y + m->_positionAboveScreenForCardToStay,
                            1e-4);
            }
        }
    }
}

TEST_F(RangerTest, TheSameSeedDealsTheSameBoard) {
    Moonfern::Tools::Random::Shared().Seed(7);
    const std::vector<int> first = Order(SetUpBoard(Asset(Record(6))));
    Moonfern::Tools::Random::Shared().Seed(7);
    EXPECT_EQ(Order(SetUpBoard(Asset(Record(6)))), first);
}

// A strip dragged across several neighbours takes each one's slot in turn; the board is
// won on the release that leaves every strip in its own slot, and not before.
TEST_F(RangerTest, StripsDraggedIntoOrderWinOnTheLastRelease) {
    openScreen();
    WorkshopRanger_GameManager* m = SetUpBoard(Asset(Record(4)));
    ASSERT_TRUE(m);
    PlayToTheGame(m);
    for (int k = 0; k < 4; ++k)
        EXPECT_NEAR((m->CardAt(k)->transform()->position() - m->GetPosition(k)).length(), 0, 1e-3) << "slot " << k;

    // Selection sort by drags: strip `want` is dragged from where it lies to slot `want`.
    for (int want = 0; want < 4; ++want) {
        int at = 0;
        while (m->CardAt(at)->id != want) ++at;
        if (at == want) continue;
        ASSERT_FALSE(m->_isAlreadyWin) << "won before strip " << want << " was home";
        const std::vector<int> before = Order(m);
        Drag(m, at, want);
        // The dragged strip passed each neighbour: those between moved up by one slot.
        std::vector<int> expected = before;
        const int id = expected[std::size_t(at)];
        expected.erase(expected.begin() + at);
        expected.insert(expected.begin() + want, id);
        EXPECT_EQ(Order(m), expected) << "dragging strip " << want << " from slot " << at;
        for (int k = 0; k < 4; ++k) EXPECT_EQ(m->CardAt(k)->positionIndex, k);
    }
    EXPECT_TRUE(m->IsWorkshopWin());
    EXPECT_TRUE(m->_isAlreadyWin);
    frames(2);
    for (int k = 0; k < 4; ++k) EXPECT_FALSE(m->CardAt(k)->gameObject()->activeSelf()) << "slot " << k;
    ASSERT_TRUE(m->_backGroundResult);
    EXPECT_TRUE(m->_backGroundResult->activeSelf());
}

// A held strip is not pulled back by a swap; a let-go strip glides into its new slot.
TEST_F(RangerTest, TheSwappedOutStripGoesToItsNewSlot) {
    openScreen();
    WorkshopRanger_GameManager* m = SetUpBoard(Asset(Record(3)));
    ASSERT_TRUE(m);
    PlayToTheGame(m);
    const int movedId = m->CardAt(1)->id;
    Drag(m, 0, 1);
    EXPECT_EQ(m->CardAt(0)->id, movedId);
    seconds(0.5);
    EXPECT_NEAR((m->CardAt(0)->transform()->position() - m->GetPosition(0)).length(), 0, 1e-3);
    EXPECT_NEAR((m->CardAt(1)->transform()->position() - m->GetPosition(1)).length(), 0, 1e-3);
}

// Nothing to tidy: the error names the record, the board is empty and counts as won once
// it has moved in, so the playlist goes on.
TEST_F(RangerTest, ARecordThatCanPlayNothingIsWonAtOnce) {
    struct Case {
        const char* label;
        std::function<void(WorkshopRanger_GameManager_Data&)> spoil;
        const char* logged;
    };
    const Case cases[] = {
        {"no strip", [](WorkshopRanger_GameManager_Data& r) { r.cardsQuantity = 0; }, "data.cardsQuantity is 0"},
        {"fewer than none", [](WorkshopRanger_GameManager_Data& r) { r.cardsQuantity = -3; }, "data.cardsQuantity is -3"},
        {"no picture", [](WorkshopRanger_GameManager_Data& r) { r.imageToCut.reset(); }, "data.imageToCut names no picture"},
        {"no card template", [](WorkshopRanger_GameManager_Data& r) { r.card.reset(); }, "data.card names no card template"},
        {"margins wider than the view", [](WorkshopRanger_GameManager_Data& r) { r.margin = 6; }, "data.margin 6 leaves no room on the screen (10 units)"},
        {"padding wider than the row", [](WorkshopRanger_GameManager_Data& r) { r.padding = 5; },
         "data.padding 5 leaves no room for 4 strips"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        engine::log::clear();
        auto record = Record(4);
        c.spoil(*record);
        WorkshopRanger_GameManager* m = SetUpBoard(Asset(record, "Tidying Broken"));
        ASSERT_TRUE(m);
        EXPECT_TRUE(engine::log::contains(std::string("Tidying workshop \"Tidying Broken\": ") + c.logged,
                                          engine::LogLevel::Error))
            << LogText();
        EXPECT_EQ(m->cardCount(), 0);
        EXPECT_TRUE(m->Strips().empty());
        m->Play();
        frames(3);
        EXPECT_TRUE(m->_isAlreadyWin);
    }
}

// More strips than the picture has pixels: each strip keeps at least one pixel.
TEST_F(RangerTest, MoreStripsThanPixelsAreCutDownToThePixels) {
    picture = MakePicture(5, 4);
    WorkshopRanger_GameManager* m = SetUpBoard(Asset(Record(8, 0), "Tidying Thin"));
    ASSERT_TRUE(m);
    EXPECT_TRUE(engine::log::contains("Tidying workshop \"Tidying Thin\": data.cardsQuantity 8 is more strips than the picture's 5 pixels",
                                      engine::LogLevel::Error))
        << LogText();
    EXPECT_EQ(m->cardCount(), 5);
    for (auto& s : m->Strips()) EXPECT_EQ(s->rect().w, 1);
}

// A single strip is already in its only order: won once it has moved in.
TEST_F(RangerTest, OneStripIsWonOnceItHasMovedIn) {
    WorkshopRanger_GameManager* m = SetUpBoard(Asset(Record(1)));
    ASSERT_TRUE(m);
    ASSERT_EQ(m->cardCount(), 1);
    EXPECT_NEAR(m->Geometry().stripLength, 10, 1e-4);
    m->Play();
    EXPECT_TRUE(until([&] { return m->_isAlreadyWin; }, 3));
}

}  // namespace workshoprangertest
