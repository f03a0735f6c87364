// The mixer workshop set up by the workshop player from a record: the bands it cuts and the
// board it deals (slots, the fixed middle row, repeatable draws, never dealt solved),
// stepping rows with the delayed band change, records cut down to what they can play or
// playing nothing, the win, and the row and board sounds.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "engine/asset.h"
#include "engine/audio/audio.h"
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
#include "workshop/callback_touchable.h"
#include "workshop/mixer/workshop_mixer_game_manager.h"
#include "workshop/workshop_asset.h"
#include "workshop/workshop_player.h"

namespace workshopmixertest {

using namespace Moonfern::Wispwood::Workshop;
using engine::Time;
using engine::Vec3;
using Moonfern::Tools::InteractionController;
using Moonfern::Tools::PointerData;
using Moonfern::Tools::Selector;

using ww::test::LogText;

// Pictures 40 x 60 pixels at 10 pixels per unit: 6 units high.
constexpr int kWidth = 40, kHeight = 60;
constexpr float kPpu = 10;

// Shared ground for the mixer tests. SetUp builds the templates and pictures once per test; a test
// then makes a Record, wraps it with Asset, and hands it to SetUpBoard, which has the player
// create the board. PlayToTheGame is needed before rows take presses. The animation entries that
// fire are written to `fired` in order, so a test can count them.
class MixerTest : public ww::test::WorkshopBoardFixture {
protected:
    void SetUp() override {
        // The camera stands off the origin on purpose: a board centred on the world instead of the
        // camera would fail the position checks.
        SetUpScene({.seed = 1, .screen = false, .camera = {0.5f, -0.25f, -10}, .touch = false});
        // A fatal failure inside SetUpScene only leaves that function, so it has to be checked
        // here before anything is built on a scene that is not there.
        if (HasFatalFailure()) return;
        outline = Picture("outline", 40, 5);
        rowTemplate = MakeRowTemplate();
        rootTemplate = MakeRootTemplate();
        frameTemplate = MakeFrameTemplate();
        // Record indexes this list without a range check, so a test can ask for at most eight
        // pictures.
        for (int k = 0; k < 8; ++k) pictures.push_back(Picture("picture " + std::to_string(k), kWidth, kHeight));
    }

    engine::Sprite* Picture(const std::string& name, int w, int h) { return ww::test::SizedSprite(name, w, h, kPpu); }
    // A row: the band's renderer, two touch zones, an outline, and a controller whose
    // entries "next" and "prev" stand for the row's animations.
    engine::Prefab* MakeRowTemplate() {
        auto p = std::make_unique<engine::Prefab>();
        p->root = std::make_unique<engine::GameObject>("Row");
        engine::GameObject* root = p->root.get();
        auto* controller = root->addComponent<InteractionController>();
        auto* row = root->addComponent<Workshop_MixController>();
        // The waits in the tests hang on this value: 0.25 seconds is just past the delay and 0.1
        // is half of it. Change it and those waits must change too.
        row->delaySwapTexture = 0.2f;
        row->renderer = Child(root, "Band")->addComponent<engine::SpriteRenderer>();
        row->colliderNext = Child(root, "Next")->addComponent<engine::BoxCollider2D>();
        row->colliderPrev = Child(root, "Prev")->addComponent<engine::BoxCollider2D>();
        row->foreground = Child(root, "Outline")->addComponent<engine::SpriteRenderer>();
        // The outline is 5 pixels high at 10 pixels per unit, so 0.5 units unscaled; the record's
        // outlineSize of 0.25 therefore has to give a vertical scale of 0.5.
        row->foreground->sprite = outline;
        ww::test::AddEntries(controller, {{&row->animationNext, "next"}, {&row->animationPrev, "prev"}});
        return static_cast<engine::Prefab*>(engine::resources::add(std::move(p)));
    }
    engine::Prefab* MakeRootTemplate() {
        auto p = std::make_unique<engine::Prefab>();
        p->root = std::make_unique<engine::GameObject>("MixRoot");
        auto* c = p->root->addComponent<InteractionController>();
        c->resources.emplace_back();
        // The root's only entry; SetUpBoard reaches it by index 0, so an entry added before it
        // would be counted as the cheer.
        c->resources.back().name.value = "cheer";
        return static_cast<engine::Prefab*>(engine::resources::add(std::move(p)));
    }
    engine::Prefab* MakeFrameTemplate() {
        auto p = std::make_unique<engine::Prefab>();
        p->root = std::make_unique<engine::GameObject>("Frame");
        return static_cast<engine::Prefab*>(engine::resources::add(std::move(p)));
    }

    // Makes a sound record that a test may spoil before passing it on. Rows and pictures are given
    // separately because a board with fewer usable pictures than rows is cut down: tests that want
    // n rows must ask for at least n pictures.
    std::shared_ptr<WorkshopMixer_GameManager_Data> Record(int rows, int pictureCount) {
        auto r = std::make_shared<WorkshopMixer_GameManager_Data>();
        r->prefabRoot = rootTemplate;
        r->prefab = rowTemplate;
        r->prefabFrame = frameTemplate;
        r->cardsQuantity = rows;
        r->outlineSize = 0.25f;
        r->moveInSpeed = 40;
        for (int k = 0; k < pictureCount; ++k) r->imageToCut.emplace_back(pictures[std::size_t(k)]);
        return r;
    }
    Workshop_Asset* Asset(std::shared_ptr<Workshop_Data> record, const std::string& name = "Mixer Test") {
        return ww::test::MakeWorkshopAsset(std::move(record), name);
    }
    // Has the player set up the board, then listens to the entries on the rows and on the root.
    // The result is null when the player made no mixer manager, so callers assert it first.
    // `fired` is not cleared here: a second board in the same test adds to the same list.
    WorkshopMixer_GameManager* SetUpBoard(Workshop_Asset* asset) {
        player->SetupGameManager(asset, true, false, true);
        auto* m = dynamic_cast<WorkshopMixer_GameManager*>(player->gameManager.get());
        if (!m) return nullptr;
        for (int i = 0; i < m->RowCount(); ++i) {
            auto* c = m->RowAt(i)->getComponent<InteractionController>();
            for (auto& r : c->resources) {
                const std::string what = r.name.value;
                // The name and index are captured by value because both are gone when the entry
                // fires. Row 0's entry "next" is recorded as "next0".
                r.events.AddListener([this, i, what] { fired.push_back(what + std::to_string(i)); });
            }
        }
        if (m->_root)
            if (auto* c = m->_root->getComponent<InteractionController>())
                c->resources[0].events.AddListener([this] { fired.push_back("cheer"); });
        return m;
    }
    // Starts the move-in and waits until input is unlocked. The assertion ends only this helper,
    // so a board that stays locked marks the test as failed but the caller's next lines still run.
    void PlayToTheGame(WorkshopMixer_GameManager* m) {
        m->Play();
        ASSERT_TRUE(until([&] { return !m->IsInputLocked(); }, 5));
    }
    // A press as the touch manager hands it over, on a zone object of row i.
    bool Touch(WorkshopMixer_GameManager* m, int i, const char* zone) {
        engine::GameObject* z = m->RowAt(i)->gameObject()->findChild(zone);
        auto* t = z ? z->getComponent<CallbackTouchable>() : nullptr;
        // False means that no press was delivered: the zone is missing, hidden or disabled. Tests
        // use this to show that a row cannot be touched, so a true result says only that the zone
        // took the press, not that the picture changed.
        if (!t || !z->activeInHierarchy() || !t->Enabled()) return false;
        PointerData d({0, 0}, PointerData::TypeEvent::Press, 0);
        t->OnPress(d);
        return true;
    }
    // Steps row i until it shows picture `id`, then lets the band change.
    void StepTo(WorkshopMixer_GameManager* m, int i, int id) {
        Workshop_MixController* row = m->RowAt(i);
        // The limit of 16 presses keeps a row that ignores them from hanging the test; it is ample
        // for the boards here, which have at most six pictures. A row already showing `id` gets no
        // press, so no band change and no win check follow from it.
        for (int guard = 0; row->id != id && guard < 16; ++guard) row->PressNext();
        seconds(0.25);
    }
    // Matches whole names, row index included: "next0" does not count presses on other rows.
    int Count(const std::string& what) const { return int(std::count(fired.begin(), fired.end(), what)); }

    engine::Sprite* outline = nullptr;
    engine::Prefab* rowTemplate = nullptr;
    engine::Prefab* rootTemplate = nullptr;
    engine::Prefab* frameTemplate = nullptr;
    std::vector<engine::Sprite*> pictures;
    std::vector<std::string> fired;
};

// ---------------------------------------------------------------- the board

TEST_F(MixerTest, ThreeRowsShowTheirOwnBandOfTheirPictureStackedOnTheCamera) {
    WorkshopMixer_GameManager* m = SetUpBoard(Asset(Record(3, 3)));
    ASSERT_TRUE(m);
    ASSERT_EQ(m->RowCount(), 3);
    // The sizes are asserted, not just expected, because the loops below index pictures and bands
    // by them.
    ASSERT_EQ(m->_spritesCuts.size(), 3u);
    for (int k = 0; k < 3; ++k) {
        ASSERT_EQ(m->_spritesCuts[std::size_t(k)].size(), 3u) << "picture " << k;
        for (int b = 0; b < 3; ++b) {
            const engine::Sprite* band = m->Band(k, b);
            EXPECT_EQ(band->texture(), pictures[std::size_t(k)]->texture()) << "cut from the picture's own pixels";
            // Band 0 at the bottom, 20 pixels each.
            EXPECT_EQ(band->rect(), (engine::PixelRect{0, 20 * b, kWidth, 20})) << "picture " << k << " band " << b;
        }
    }
    for (int i = 0; i < 3; ++i) {
        Workshop_MixController* row = m->RowAt(i);
        ASSERT_TRUE(row);
        EXPECT_EQ(row->positionIndex, i);
        EXPECT_GE(row->id, 0);
        EXPECT_LT(row->id, 3);
        EXPECT_EQ(row->manager.get(), m);
        // A row keeps its own strip of the picture, set by its place on the board; only the
        // picture it is taken from varies. Row 2 showing picture 0 must have the sprite Band(0,
        // 2).
        EXPECT_EQ(row->renderer->sprite.get(), m->Band(row->id, i)) << "row " << i;
        // The outline drawn 0.25 high (0.5 unscaled), its width as it was.
        EXPECT_FLOAT_EQ(row->foreground->transform()->localScale.y, 0.5f);
        EXPECT_FLOAT_EQ(row->foreground->transform()->localScale.x, 1);
    }
    // Slots 6 / 3 = 2 apart, centred on the camera at (0.5, -0.25); the holder there too.
    for (int i = 0; i < 3; ++i) {
        EXPECT_NEAR(m->GetPosition(i).x, 0.5f, 1e-5);
        // Row 1 sits at the camera's height, -0.25, so row 0 is at -2.25 and row 2 at 1.75.
        EXPECT_NEAR(m->GetPosition(i).y, -2.25f + 2 * float(i), 1e-5) << "row " << i;
    }
    // The holder takes x and y from the camera but stays at depth 0, not at the camera's -10.
    EXPECT_NEAR((m->_root->transform()->position() - Vec3{0.5f, -0.25f, 0}).length(), 0, 1e-5);
    // Waiting one view width (2 x 4 x 4/3) above their slots.
    EXPECT_NEAR(m->_positionAboveScreenToStay, 10.6666667f, 1e-4);
    for (int i = 0; i < 3; ++i)
        EXPECT_NEAR(m->RowAt(i)->transform()->position().y, m->GetPosition(i).y + m->_positionAboveScreenToStay, 1e-4);
    // The whole picture and the frame wait hidden.
    const Workshop_MixController* middle = m->RowAt(1);
    // The whole picture can be chosen at set-up because the middle row never changes: the picture
    // it shows now is the one the player has to complete.
    EXPECT_EQ(m->_rootRenderer->sprite.get(), pictures[std::size_t(middle->id)]);
    EXPECT_FALSE(m->_rootRenderer->enabled());
    ASSERT_TRUE(m->_frame);
    EXPECT_FALSE(m->_frame->activeSelf());
    EXPECT_NEAR((m->_frame->transform()->position() - Vec3{0.5f, -0.25f, 0}).length(), 0, 1e-5);
    EXPECT_FALSE(engine::log::contains("Mixer workshop", engine::LogLevel::Error)) << LogText();
}

// One board size and the index of the row that must stay fixed. That index is rows / 2 in whole
// numbers: 5 gives 2 and 4 gives 2, so with an even count it is the upper of the two central rows,
// as row 0 is at the bottom.
struct MiddleCase {
    const char* name;
    int rows;
    int middle;
};
// Lets the test framework print the case by its name instead of as raw bytes.
void PrintTo(const MiddleCase& c, std::ostream* os) { *os << c.name; }
class MixerMiddleRowTest : public MixerTest, public ::testing::WithParamInterface<MiddleCase> {};

const MiddleCase kMiddleCases[] = {{"TwoRows", 2, 1}, {"ThreeRows", 3, 1}, {"FourRows", 4, 2}, {"FiveRows", 5, 2}};

TEST_P(MixerMiddleRowTest, TheMiddleRowHasNoZonesNoOutlineAndNeverChanges) {
    const MiddleCase& c = GetParam();
    WorkshopMixer_GameManager* m = SetUpBoard(Asset(Record(c.rows, c.rows)));
    ASSERT_TRUE(m);
    ASSERT_EQ(m->RowCount(), c.rows);
    EXPECT_EQ(m->MiddleRow(), c.middle);
    // Without the move-in finished, touches would be refused on every row and the fixed row would
    // not stand out.
    PlayToTheGame(m);
    for (int i = 0; i < c.rows; ++i) {
        const bool fixed = i == c.middle;
        Workshop_MixController* row = m->RowAt(i);
        EXPECT_EQ(row->foreground->gameObject()->activeSelf(), !fixed) << "row " << i;
        EXPECT_EQ(row->colliderNext->gameObject()->activeInHierarchy(), !fixed) << "row " << i;
        EXPECT_EQ(row->colliderPrev->gameObject()->activeInHierarchy(), !fixed) << "row " << i;
        const int before = row->id;
        // No time is run inside this loop, so the presses on the earlier rows stay waiting for
        // their band change and cannot bring on a win that hides the rows still to be looked at.
        EXPECT_EQ(Touch(m, i, "Next"), !fixed) << "row " << i;
        if (fixed) {
            EXPECT_EQ(row->id, before);
        }
    }
    EXPECT_EQ(m->_rootRenderer->sprite.get(), pictures[std::size_t(m->RowAt(c.middle)->id)]);
}

INSTANTIATE_TEST_SUITE_P(Cases, MixerMiddleRowTest, ::testing::ValuesIn(kMiddleCases), ww::test::CaseName);

TEST_F(MixerTest, TheSameSeedDealsTheSameBoard) {
    // Seeds the shared generator right before the board is dealt, so that nothing else draws in
    // between. If no board was made the list stays empty, which the size check on the first deal
    // catches.
    auto dealt = [&](std::uint64_t seed) {
        Moonfern::Tools::Random::Shared().Seed(seed);
        WorkshopMixer_GameManager* m = SetUpBoard(Asset(Record(6, 6)));
        std::vector<int> ids;
        for (int i = 0; m && i < m->RowCount(); ++i) ids.push_back(m->RowAt(i)->id);
        return ids;
    };
    const std::vector<int> first = dealt(7);
    ASSERT_EQ(first.size(), 6u);
    EXPECT_EQ(dealt(7), first);
    std::set<std::vector<int>> boards;
    for (std::uint64_t seed = 1; seed <= 5; ++seed) boards.insert(dealt(seed));
    // Two seeds may well deal alike, so the five boards are not required to differ from each
    // other, only not to be all the same.
    EXPECT_GT(boards.size(), 1u) << "the rows are drawn, not fixed";
}

// Two rows of two pictures match by chance half the time: such a board had nothing to do.
TEST_F(MixerTest, ABoardIsNeverDealtSolved) {
    // With a one in two chance of a match per deal, forty boards without any mending would all
    // come out unsolved about once in 2^40 runs, so a pass is no luck.
    for (std::uint64_t seed = 1; seed <= 40; ++seed) {
        Moonfern::Tools::Random::Shared().Seed(seed);
        WorkshopMixer_GameManager* m = SetUpBoard(Asset(Record(2, 2)));
        ASSERT_TRUE(m);
        EXPECT_FALSE(m->IsWorkshopWin()) << "seed " << seed;
        EXPECT_NE(m->RowAt(0)->renderer->sprite.get(), nullptr);
    }
}

// ---------------------------------------------------------------- stepping

struct StepCase {
    // The row count is also used as the picture count, so a full walk takes exactly as many
    // presses as there are rows.
    const char* name;
    int rows;
};
void PrintTo(const StepCase& c, std::ostream* os) { *os << c.name; }
class MixerStepTest : public MixerTest, public ::testing::WithParamInterface<StepCase> {};

const StepCase kStepCases[] = {{"ThreeRows", 3}, {"FourRows", 4}};

TEST_P(MixerStepTest, NextWalksEveryPictureAndComesBackPrevFromZeroWrapsToTheLast) {
    const int n = GetParam().rows;
    WorkshopMixer_GameManager* m = SetUpBoard(Asset(Record(n, n)));
    ASSERT_TRUE(m);
    PlayToTheGame(m);
    // The last row kept off the middle's picture, so walking row 0 never wins.
    Workshop_MixController* other = m->RowAt(n - 1);
    // Setting `id` by hand does not change what is drawn, hence the ShowBand call after it. With
    // four rows and the middle on picture 3, the last row gets (3 + 1) % 4 = 0. A win during the
    // walk would hide the rows, and later touches would be refused.
    other->id = (m->RowAt(m->MiddleRow())->id + 1) % n;
    other->ShowBand();
    Workshop_MixController* row = m->RowAt(0);
    const int start = row->id;
    std::vector<int> seen;
    for (int k = 0; k < n; ++k) {
        ASSERT_TRUE(Touch(m, 0, "Next"));
        // The picture index moves at the press itself, while the sprite follows only after the
        // delay; that is why it is read before the wait and the sprite after it.
        seen.push_back(row->id);
        seconds(0.25);
        EXPECT_EQ(row->renderer->sprite.get(), m->Band(row->id, 0)) << "step " << k;
    }
    EXPECT_EQ(row->id, start) << "n steps forwards come back";
    std::vector<int> sorted = seen;
    std::sort(sorted.begin(), sorted.end());
    for (int k = 0; k < n; ++k) EXPECT_EQ(sorted[std::size_t(k)], k) << "each picture once";
    // The first step is checked on its own because the sorted list says nothing of direction:
    // walking backwards would also visit each picture once.
    EXPECT_EQ(seen[0], (start + 1) % n);
    EXPECT_EQ(Count("next0"), n);

    while (row->id != 0) row->PressNext();
    seconds(0.25);
    ASSERT_TRUE(Touch(m, 0, "Prev"));
    // From picture 0 a plain subtraction would give -1; with four pictures it must be 3, and the
    // next press gives 2.
    EXPECT_EQ(row->id, n - 1);
    ASSERT_TRUE(Touch(m, 0, "Prev"));
    EXPECT_EQ(row->id, n - 2);
    EXPECT_EQ(Count("prev0"), 2);
    seconds(0.25);
    // The two presses came without a wait between them, so only the second one's picture is left
    // to be shown.
    EXPECT_EQ(row->renderer->sprite.get(), m->Band(n - 2, 0));
}

INSTANTIATE_TEST_SUITE_P(Cases, MixerStepTest, ::testing::ValuesIn(kStepCases), ww::test::CaseName);

TEST_F(MixerTest, ThreeQuickPressesChangeThePictureThriceButTheBandOnce) {
    // Five pictures, so three steps cannot lead back to the starting one: a change of sprite is
    // then sure to be visible to the comparison below.
    WorkshopMixer_GameManager* m = SetUpBoard(Asset(Record(5, 5)));
    ASSERT_TRUE(m);
    PlayToTheGame(m);
    Workshop_MixController* row = m->RowAt(0);
    const int start = row->id;
    const engine::Sprite* shown = row->renderer->sprite.get();
    for (int k = 0; k < 3; ++k) {
        row->PressNext();
        EXPECT_EQ(row->id, (start + k + 1) % 5);
        seconds(0.1);  // half the delay
    }
    // The loop waited 0.1 seconds after the third press as well, so that press lies this far back.
    const double lastPress = Time::time - 0.1;
    std::vector<const engine::Sprite*> changes;
    // Watches frame by frame well past the due time. If every press kept its own timer, changes
    // would come 0.2 seconds after each press and more than one would be caught here.
    const double end = Time::time + 0.5;
    while (Time::time < end) {
        frames(1);
        if (row->renderer->sprite.get() != shown) {
            shown = row->renderer->sprite.get();
            changes.push_back(shown);
            // Time moves in whole frames, so the change may land up to two frames of 1/60 second
            // off.
            EXPECT_NEAR(Time::time - lastPress, 0.2, 2.0 / 60) << "the delay counts from the last press";
        }
    }
    ASSERT_EQ(changes.size(), 1u) << "only the last picture is shown";
    EXPECT_EQ(changes[0], m->Band((start + 3) % 5, 0));
    EXPECT_FALSE(row->SwapPending());
}

TEST_F(MixerTest, PressesWhileInputIsLockedDoNothing) {
    WorkshopMixer_GameManager* m = SetUpBoard(Asset(Record(3, 3)));
    ASSERT_TRUE(m);
    m->Play();  // locked for the move-in
    frames(1);
    ASSERT_TRUE(m->IsInputLocked());
    Workshop_MixController* row = m->RowAt(0);
    const int before = row->id;
    // Calls the row directly, past the touch zones, to show that the row itself refuses while
    // locked; the touch below tries the way through the zone.
    row->PressNext();
    row->PressPrev();
    EXPECT_FALSE(Touch(m, 0, "Next"));
    EXPECT_EQ(row->id, before);
    // A change left pending would show up once the input is unlocked, even with `id` untouched.
    EXPECT_FALSE(row->SwapPending());
    EXPECT_EQ(Count("next0") + Count("prev0"), 0);
}

// ---------------------------------------------------------------- the win

TEST_F(MixerTest, MatchingEveryRowToTheMiddleShowsTheWholePictureInItsFrame) {
    WorkshopMixer_GameManager* m = SetUpBoard(Asset(Record(4, 4)));
    ASSERT_TRUE(m);
    PlayToTheGame(m);
    // Every row arrived on its slot.
    for (int i = 0; i < 4; ++i)
        EXPECT_NEAR((m->RowAt(i)->transform()->position() - m->GetPosition(i)).length(), 0, 1e-4) << "row " << i;
    // The middle row cannot be stepped, so its picture is the only one that all rows can agree on.
    const int target = m->RowAt(m->MiddleRow())->id;
    // For four rows the middle is 2, which leaves rows 0, 1 and 3, with row 3 kept for the
    // finishing step.
    std::vector<int> toStep;
    for (int i = 0; i < 4; ++i)
        if (i != m->MiddleRow()) toStep.push_back(i);
    // Matching all but the last row on the board is no win yet.
    for (std::size_t k = 0; k + 1 < toStep.size(); ++k) StepTo(m, toStep[k], target);
    if (m->RowAt(toStep.back())->id == target) {  // it matched already: take it away and back
        m->RowAt(toStep.back())->PressNext();
        seconds(0.25);
    }
    EXPECT_FALSE(m->_isAlreadyWin);
    // StepTo waits past the delay, so the band has changed and the win check has run by the time
    // it returns.
    StepTo(m, toStep.back(), target);
    EXPECT_TRUE(m->IsWorkshopWin());
    ASSERT_TRUE(m->_isAlreadyWin);
    frames(2);
    for (int i = 0; i < 4; ++i) EXPECT_FALSE(m->RowAt(i)->gameObject()->activeSelf()) << "row " << i;
    EXPECT_TRUE(m->_rootRenderer->enabled());
    EXPECT_EQ(m->_rootRenderer->sprite.get(), pictures[std::size_t(target)]);
    EXPECT_TRUE(m->_frame->activeSelf());
    // The win may fire its entry once only, however many frames follow it.
    EXPECT_EQ(Count("cheer"), 1);
}

// A board that starts matching (possible before the mend) or matches again is won only
// after a band change; stepping a row round and back wins.
TEST_F(MixerTest, TheWinIsCheckedOnlyAfterABandChange) {
    WorkshopMixer_GameManager* m = SetUpBoard(Asset(Record(3, 3)));
    ASSERT_TRUE(m);
    PlayToTheGame(m);
    const int target = m->RowAt(1)->id;
    // Force a matching board by hand: nothing happens until a band changes.
    m->RowAt(0)->id = target;
    // Row 1 is the middle of three, so these two assignments complete the match without scheduling
    // any band change.
    m->RowAt(2)->id = target;
    seconds(0.3);
    EXPECT_FALSE(m->_isAlreadyWin);
    m->RowAt(2)->PressNext();
    // One step forwards and one back leave the picture where it was, but a band change is still
    // scheduled, and the win check comes with it. On target 2 the index goes 2, 0, 2.
    m->RowAt(2)->PressPrev();
    EXPECT_FALSE(m->_isAlreadyWin) << "not before the delay";
    seconds(0.25);
    EXPECT_TRUE(m->_isAlreadyWin);
}

// ---------------------------------------------------------------- bad records

struct MixerClampCase {
    const char* name;
    // Receives the fixture as well, since a case may need to make a picture of its own.
    std::function<void(WorkshopMixer_GameManager_Data&, MixerTest&)> spoil;
    int rows;             // played; 0 for an empty board
    const char* logged;   // part of the error
};
void PrintTo(const MixerClampCase& c, std::ostream* os) { *os << c.name; }

class MixerClampTest : public MixerTest, public ::testing::WithParamInterface<MixerClampCase> {
public:
    // Picture is protected in the base class, and the case functions stand outside it, so they
    // need this public way in.
    engine::Sprite* MakePicture(const std::string& name, int w, int h) { return Picture(name, w, h); }
};

// Two kinds of case: those that leave nothing to play expect 0 rows, and the others expect 3, the
// number of usable pictures that remain. An unusable picture is dropped first and the rows are
// then cut to what is left.
const MixerClampCase kClampCases[] = {
    {"OnePicture", [](WorkshopMixer_GameManager_Data& r, MixerTest&) { r.imageToCut.resize(1); }, 0,
     "data.imageToCut holds 1 usable pictures for 3 rows; a mixer needs at least 2; nothing to play"},
    {"NoPicture", [](WorkshopMixer_GameManager_Data& r, MixerTest&) { r.imageToCut.clear(); }, 0,
     "data.imageToCut holds 0 usable pictures for 3 rows"},
    {"OneRow", [](WorkshopMixer_GameManager_Data& r, MixerTest&) { r.cardsQuantity = 1; }, 0,
     "data.cardsQuantity is 1; a mixer needs at least 2 rows"},
    {"NoRow", [](WorkshopMixer_GameManager_Data& r, MixerTest&) { r.cardsQuantity = -2; }, 0, "data.cardsQuantity is -2"},
    {"NoRowTemplate", [](WorkshopMixer_GameManager_Data& r, MixerTest&) { r.prefab.reset(); }, 0,
     "data.prefab names no row template"},
    {"FewerPicturesThanRows", [](WorkshopMixer_GameManager_Data& r, MixerTest&) { r.cardsQuantity = 5; }, 3,
     "data.imageToCut holds 3 usable pictures for 5 rows; only 3 rows are played"},
    {"AMissingPictureIsLeftOut", [](WorkshopMixer_GameManager_Data& r, MixerTest&) { r.imageToCut.emplace(r.imageToCut.begin()); },
     3, "data.imageToCut[0] names no picture; left out"},
    {"APictureTooSmallToCutIsLeftOut",
     [](WorkshopMixer_GameManager_Data& r, MixerTest& t) {
         // The cast holds because the test below passes itself, a MixerClampTest. Two pixels
         // cannot be split into four bands of at least one pixel each, so this picture drops out.
         r.imageToCut.emplace_back(static_cast<MixerClampTest&>(t).MakePicture("sliver", 40, 2));
         // Four rows wanted against three usable pictures, so the board must end up with three
         // rows.
         r.cardsQuantity = 4;
     },
     3, "data.imageToCut[3] \"sliver\" is 2 pixels high, too few for 4 bands; left out"},
};

TEST_P(MixerClampTest, ABadRecordSaysWhyAndPlaysWhatItCanOrNothing) {
    const MixerClampCase& c = GetParam();
    auto record = Record(3, 3);
    // The record is spoilt before the asset is made from it and the board is set up, so the faults
    // are met during set-up.
    c.spoil(*record, *this);
    WorkshopMixer_GameManager* m = SetUpBoard(Asset(record, "Mixer Broken"));
    ASSERT_TRUE(m);
    EXPECT_TRUE(engine::log::contains(std::string("Mixer workshop \"Mixer Broken\": "), engine::LogLevel::Error)) << LogText();
    EXPECT_TRUE(engine::log::contains(c.logged, engine::LogLevel::Error)) << LogText();
    EXPECT_EQ(m->RowCount(), c.rows);
    for (int i = 0; i < m->RowCount(); ++i) {
        // In the playable cases as many pictures as rows are left, so the row count is also the
        // upper bound for a picture index.
        EXPECT_LT(m->RowAt(i)->id, c.rows);
        EXPECT_NE(m->RowAt(i)->renderer->sprite.get(), nullptr) << "row " << i;
    }
    m->Play();
    if (c.rows == 0) {
        frames(3);
        // With no rows there can be no band change to trigger a win, so the board has to count as
        // won by itself once played.
        EXPECT_TRUE(m->_isAlreadyWin) << "an empty board lets the playlist go on";
    } else {
        ASSERT_TRUE(until([&] { return !m->IsInputLocked(); }, 5));
        EXPECT_FALSE(m->_isAlreadyWin);
        // One press more than there are pictures takes a row over the wrap from any start: from 0
        // of three it goes 2, 1, 0, 2.
        for (int i = 0; i < c.rows; ++i)
            for (int k = 0; k < c.rows + 1; ++k) m->RowAt(i)->PressPrev();  // wraps within the rows played
        // Runs past the delay so that the pending bands are really looked up; an index outside the
        // kept pictures would come to light here.
        seconds(0.3);
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, MixerClampTest, ::testing::ValuesIn(kClampCases), ww::test::CaseName);

// ---------------------------------------------------------------- sounds

class MixerSoundTest : public MixerTest {
protected:
    std::string contentName() const override { return "pool"; }
    void SetUp() override {
        // The default source is static and outlives a test, so it is dropped before the scene is
        // built to keep a source from an earlier test out of this one.
        Moonfern::Tools::PooledAudioManager::defaultSource.reset();
        MixerTest::SetUp();
        // Cleared last, so that the log holds only what the test itself plays and not what the
        // set-up may have played.
        engine::audio::clearPlayLog();
    }
};

TEST_F(MixerSoundTest, RowsArriveRisingInPitchAndTheBoardLeavesDownwardsWithItsSound) {
    auto record = Record(4, 4);
    auto* bank = engine::resources::load<Moonfern::Tools::AudioClipBank>("banks/Plain");
    ASSERT_TRUE(bank);
    record->audioItemIn = Moonfern::Tools::DataEnum_AudioClipBank(bank, "one");
    // The range is divided by the number of rows: (1.5 - 0.5) / 4 = 0.25 per row. The four pitches
    // are 0.5, 0.75, 1 and 1.25, and the maximum itself is not reached.
    record->pitchAudioItemInMin = 0.5f;
    record->pitchAudioItemInMax = 1.5f;
    record->audioCollectorOut = Moonfern::Tools::DataEnum_AudioClipBank(bank, "two");
    record->moveOutSpeed = 40;
    WorkshopMixer_GameManager* m = SetUpBoard(Asset(record));
    ASSERT_TRUE(m);
    m->isLastWorkshopOfPlaylist = false;  // so the board moves out after the win
    const double start = Time::time;
    PlayToTheGame(m);
    EXPECT_NEAR(Time::time - start, 1, 3.0 / 60) << "the move-in lasts transition_workshop_intro";
    // One sound per row in order of arrival, the fixed middle row included.
    EXPECT_EQ(ww::test::PlayedPitches("one"), (std::vector<float>{0.5f, 0.75f, 1.f, 1.25f}));
    // Taken before the win, while the holder still rests on the camera, as the starting point for
    // the drop measured at the end.
    const Vec3 held = m->_root->transform()->position();
    const int target = m->RowAt(m->MiddleRow())->id;
    for (int i = 0; i < 4; ++i)
        if (i != m->MiddleRow()) StepTo(m, i, target);
    if (!m->_isAlreadyWin) {  // every other row matched already: a change and back
        m->RowAt(0)->PressNext();
        seconds(0.25);
        StepTo(m, 0, target);
    }
    ASSERT_TRUE(m->_isAlreadyWin);
    // At the moment of the win the board has not yet begun to leave, so its sound must still be
    // missing.
    EXPECT_TRUE(ww::test::PlayedPitches("two").empty());
    seconds(1.75 + 1.1);
    // The leaving sound plays once for the whole board and at its normal pitch, not once per row.
    EXPECT_EQ(ww::test::PlayedPitches("two"), (std::vector<float>{1.f}));
    // The holder goes down by the same distance the rows waited above their slots: from -0.25 to
    // about -10.92.
    EXPECT_NEAR(m->_root->transform()->position().y, held.y - m->_positionAboveScreenToStay, 1e-3);
}

}  // namespace workshopmixertest
