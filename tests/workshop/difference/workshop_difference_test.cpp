// The spot-the-difference workshop set up by the workshop player from a record: the board
// it builds (two copies at the padding, differences drawn at random, "_Mask" never one),
// touches on either copy, the circles and the progress display, the rising found sound,
// the move-in and the win, and records it cannot fully play.
#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/asset.h"
#include "engine/audio/audio.h"
#include "engine/physics/collider2d.h"
#include "engine/render/camera.h"
#include "engine/render/sprite_renderer.h"
#include "services/random.h"
#include "support/audio_log.h"
#include "support/case_name.h"
#include "support/loop_fixture.h"
#include "support/workshop_fixture.h"
#include "toolkit/actions/interaction.h"
#include "toolkit/audio/pooled_audio_manager.h"
#include "workshop/difference/workshop_difference_game_manager.h"
#include "workshop/workshop_asset.h"
#include "workshop/workshop_player.h"

namespace workshopdifferencetest {

using namespace Moonfern::Wispwood::Workshop;
using engine::GameObject;
using engine::Vec3;
using Moonfern::Tools::InteractionController;

using ww::test::LogText;

// Candidates of the test picture, one unit apart in a row; "_Mask" sits among them.
const char* const kCandidates[] = {"Apple", "Bird", "_Mask", "Cloud", "Duck", "Egg"};

// Fixture for the tests below. MakeBoard and MakeControlled build the templates, Record puts them
// into playable data, Asset wraps that, and SetUpBoard lets the player create the manager and
// hooks listeners onto it. A test changes the record between Record and SetUpBoard, because the
// board is built during the set-up.
class DifferenceTest : public ww::test::WorkshopBoardFixture {
protected:
    // The content pack with pooled audio sources; the sound tests also load their clip bank
    // "banks/Plain" from it.
    std::string contentName() const override { return "pool"; }
    void SetUp() override {
        // The default source is static and outlives a single test, so it is dropped before this
        // test's scene is built.
        Moonfern::Tools::PooledAudioManager::defaultSource.reset();
        // The camera stands off the origin, so a board centred on the world origin instead of the
        // camera fails the position checks.
        SetUpScene({.seed = 1, .screen = false, .camera = {0.5f, -0.25f, -10}, .touch = false});
        // A fatal assertion inside SetUpScene returns only from that function, so the failure has
        // to be checked here before going on.
        if (HasFatalFailure()) return;
        // PlayedPitches reads this log; clearing it keeps sounds from before the test out of the
        // expected lists.
        engine::audio::clearPlayLog();
        board = MakeBoard(std::vector<std::string>(std::begin(kCandidates), std::end(kCandidates)));
        circle = MakeControlled("Circle");
        bar = MakeControlled("Bar");
    }

public:
    // A picture whose "Picture/Items" holds the candidates, each a 0.8 x 0.8 box with a
    // sprite on a child, x = 1, 2, 3 ... in the copy; the copy's root has an interaction
    // controller (its win interaction).
    engine::Prefab* MakeBoard(const std::vector<std::string>& names, bool withColliders = true) {
        // The prefab and its children are owned through unique_ptr from the start. attachChild
        // takes each child over, so the raw pointers used below stay valid as long as the tree
        // does.
        auto p = std::make_unique<engine::Prefab>();
        p->root = std::make_unique<GameObject>("Board");
        GameObject* root = p->root.get();
        AddInteraction(root, "board-win");
        auto* picture = new GameObject("Picture");
        root->attachChild(std::unique_ptr<GameObject>(picture));
        picture->addComponent<engine::SpriteRenderer>();  // the picture itself, outside the candidates
        auto* items = new GameObject("Items");
        picture->attachChild(std::unique_ptr<GameObject>(items));
        for (std::size_t i = 0; i < names.size(); ++i) {
            auto* c = new GameObject(names[i]);
            items->attachChild(std::unique_ptr<GameObject>(c));
            // Six names give x = -2 to 3, with "_Mask" third at 0. Boxes 0.8 wide leave gaps of
            // 0.2, so the centre of one candidate lies in no other box. With the copies 3.2 either
            // side of the middle, the left one ends at 0.7 and the right one starts at 1.3.
            c->transform()->localPosition = {float(i + 1) * 1.f - 3.f, 0, 0};
            // Left out only for the record whose candidates cannot be touched.
            if (withColliders) c->addComponent<engine::BoxCollider2D>()->size = {0.8f, 0.8f};
            auto* s = new GameObject("Sprite");
            c->attachChild(std::unique_ptr<GameObject>(s));
            s->addComponent<engine::SpriteRenderer>();
        }
        return static_cast<engine::Prefab*>(engine::resources::add(std::move(p)));
    }
protected:
    // Gives the object a controller with one named entry. SetUpBoard listens to that entry, and
    // its name is what Count looks for.
    static void AddInteraction(GameObject* go, const std::string& name) {
        auto* c = go->addComponent<InteractionController>();
        c->resources.emplace_back();
        c->resources.back().name.value = name;
    }
    // The entry is called after the object, so the templates from SetUp report as "Circle-play"
    // and "Bar-play".
    engine::Prefab* MakeControlled(const std::string& name) {
        auto p = std::make_unique<engine::Prefab>();
        p->root = std::make_unique<GameObject>(name);
        AddInteraction(p->root.get(), name + "-play");
        return static_cast<engine::Prefab*>(engine::resources::add(std::move(p)));
    }

    // A complete, playable record with only the number of differences left open. It reads the
    // board member when called, so a test that wants another picture must replace the member
    // first.
    std::shared_ptr<WorkshopDifference_GameManager_Data> Record(int toFind) {
        auto r = std::make_shared<WorkshopDifference_GameManager_Data>();
        r->board = board;
        r->circle = circle;
        r->progressionBar = bar;
        r->progressionBarVerticalposition = 3;
        r->collidersPath = "Picture/Items";
        r->objectsToFindQt = toFind;
        r->moveInSpeed = 40;
        r->moveOutSpeed = 40;
        return r;
    }
    Workshop_Asset* Asset(std::shared_ptr<Workshop_Data> record, const std::string& name = "Difference Test") {
        return ww::test::MakeWorkshopAsset(std::move(record), name);
    }
    // Set up by the player as the last of its playlist; every interaction played is noted.
    WorkshopDifference_GameManager* SetUpBoard(Workshop_Asset* asset) {
        player->SetupGameManager(asset, true, false, true);
        // Gives null when the player made no manager or one of another kind, which is why callers
        // assert the result before using it.
        auto* m = dynamic_cast<WorkshopDifference_GameManager*>(player->gameManager.get());
        // A record without a board leaves no root to search, yet its test still needs the manager
        // back.
        if (!m || !m->_rootCollectors) return m;
        // The flag takes in inactive objects as well. The circles are inactive after the set-up,
        // and without it their "Circle-play" would go unnoticed. A listener stays with its
        // controller when a circle later moves to another parent.
        for (auto* c : m->_rootCollectors->getComponentsInChildren<InteractionController>(true)) {
            GameObject* go = c->gameObject();
            for (auto& r : c->resources) {
                // Copied, so that the listener holds its own text and does not depend on the entry
                // staying where it is.
                const std::string what = r.name.value;
                r.events.AddListener([this, go, what] { played.push_back({what, go}); });
            }
        }
        return m;
    }
    // Touches are refused until the move-in is over, so a test that touches the board runs this
    // first. The assertion ends only this helper, not the calling test.
    void PlayToTheGame(WorkshopDifference_GameManager* m) {
        m->Play();
        ASSERT_TRUE(until([&] { return !m->IsInputLocked(); }, 5));
    }
    // Reads the renderer's flag on the child, not the candidate's active state: a candidate hidden
    // on one side keeps its collider there and can still be touched.
    static bool Shown(GameObject* candidate) {
        auto* r = candidate->find("Sprite")->getComponent<engine::SpriteRenderer>();
        return r->enabled();
    }
    // The first collider of a pair belongs to the left copy, the second to the right. The position
    // is in world space, so it is only in view once the board has moved in.
    static Vec3 At(const WorkshopDifference_GameManager::ColliderPair& p, bool right) {
        return (right ? p.second : p.first)->transform()->position();
    }
    // Adds up the plays on both copies and on every circle, so one win of the board gives 2 for
    // "board-win".
    int Count(const std::string& what) const {
        int n = 0;
        for (auto& [w, go] : played) n += w == what;
        return n;
    }

    // The resource registry owns these templates; the fixture only points at them.
    engine::Prefab* board = nullptr;
    engine::Prefab* circle = nullptr;
    engine::Prefab* bar = nullptr;
    // Entry name and object for each interaction, in the order they fired.
    std::vector<std::pair<std::string, GameObject*>> played;
};

// ---------------------------------------------------------------- the board

TEST_F(DifferenceTest, TwoCopiesAtThePaddingEachDifferenceShownOnOneSideOnly) {
    WorkshopDifference_GameManager* m = SetUpBoard(Asset(Record(3)));
    ASSERT_TRUE(m);
    ASSERT_TRUE(m->_rootCollectors && m->_sideL && m->_sideR);
    EXPECT_EQ(m->_rootCollectors->name(), "root");
    // The root takes the camera's x and y but lies at z 0, not at the camera's -10.
    EXPECT_NEAR((m->_rootCollectors->transform()->position() - Vec3{0.5f, -0.25f, 0}).length(), 0, 1e-5);
    // 2 x 4 x 4/3: the view's width, which the copies and the progress display wait above
    // the view from the set-up on.
    EXPECT_NEAR(m->_positionAboveScreenToStay, 10.6666667f, 1e-4);
    // The distance by which the pieces wait above their final places, added to each expected
    // position below.
    const Vec3 up{0, m->_positionAboveScreenToStay, 0};
    // These are local to the root, so the camera's offset does not appear: 3.2 to either side,
    // plus the wait.
    EXPECT_NEAR((m->_sideL->transform()->localPosition - Vec3{-3.2f, 0, 0} - up).length(), 0, 1e-4);
    EXPECT_NEAR((m->_sideR->transform()->localPosition - Vec3{3.2f, 0, 0} - up).length(), 0, 1e-4);
    // A world position without the waiting height: 0.5 + 3.2 = 3.7 across and the camera's -0.25
    // up.
    EXPECT_NEAR((m->_boardOldTransform - Vec3{3.7f, -0.25f, 0}).length(), 0, 1e-4) << "the right copy's place";
    // The progress display 3 below the camera middle, its controller kept.
    ASSERT_TRUE(m->_progressionBarController);
    // The camera's -0.25 less the record's 3 gives -3.25, again without the waiting height.
    EXPECT_NEAR((m->_progressOldTransform - Vec3{0.5f, -3.25f, 0}).length(), 0, 1e-5);
    EXPECT_NEAR((m->_progressionBarController->gameObject()->transform()->position() - Vec3{0.5f, -3.25f, 0} - up).length(), 0,
                1e-4);

    ASSERT_EQ(m->_toFind.size(), 3u);
    EXPECT_TRUE(m->_finded.empty());
    GameObject* itemsL = m->_sideL->find("Picture/Items");
    GameObject* itemsR = m->_sideR->find("Picture/Items");
    // A set, so a candidate drawn twice would bring the size checked below under 3.
    std::set<std::string> chosen;
    for (auto& [l, r] : m->_toFind) {
        ASSERT_TRUE(l && r);
        GameObject* cl = l->gameObject();
        GameObject* cr = r->gameObject();
        // Fixes the order inside a pair, on which the later checks of circles and touches rely.
        EXPECT_EQ(cl->parent(), itemsL);
        EXPECT_EQ(cr->parent(), itemsR);
        EXPECT_EQ(cl->name(), cr->name());
        // Unequal flags mean shown on one copy and hidden on the other; shown on both or hidden on
        // both would be no difference.
        EXPECT_NE(Shown(cl), Shown(cr)) << cl->name() << " must be shown on exactly one side";
        chosen.insert(cl->name());
    }
    EXPECT_EQ(chosen.size(), 3u);
    // Everything else under the candidates is hidden on both sides; the picture is not.
    for (GameObject* items : {itemsL, itemsR})
        for (GameObject* c : items->children()) {
            // The remaining three include "_Mask", so this also proves that the mask is hidden on
            // both sides.
            if (chosen.count(c->name())) continue;
            EXPECT_FALSE(Shown(c)) << c->path();
        }
    EXPECT_TRUE(m->_sideL->find("Picture")->getComponent<engine::SpriteRenderer>()->enabled());

    // Two circles for each difference, one per copy: 3 x 2 = 6. They are made during the set-up
    // and wait inactive under the root until a touch needs them.
    ASSERT_EQ(m->_circles.size(), 6u);
    for (auto& c : m->_circles) {
        ASSERT_TRUE(c);
        EXPECT_FALSE(c->activeSelf());
        EXPECT_EQ(c->parent(), m->_rootCollectors.get());
    }
    EXPECT_FALSE(engine::log::contains("Difference workshop", engine::LogLevel::Error)) << LogText();
}

// Asking for every candidate, over many seeds: all of them but "_Mask", each time.
TEST_F(DifferenceTest, TheMaskIsNeverChosenAndTheSameSeedDrawsTheSameBoard) {
    // Seeds the shared generator and then builds a whole new board from it. Each entry is the
    // candidate's name plus a mark for the side showing it: "Apple<" is shown on the left,
    // "Apple>" on the right.
    auto draw = [&](std::uint64_t seed, int toFind) {
        Moonfern::Tools::Random::Shared().Seed(seed);
        WorkshopDifference_GameManager* m = SetUpBoard(Asset(Record(toFind)));
        std::vector<std::string> out;
        // Without a manager the loop runs over an empty list, and the size checks below report it
        // instead of a null pointer being followed.
        for (auto& [l, r] : m ? m->_toFind : std::vector<WorkshopDifference_GameManager::ColliderPair>{})
            out.push_back(l->gameObject()->name() + (Shown(l->gameObject()) ? "<" : ">"));
        return out;
    };
    // Collected over the twenty seeds, since a single draw cannot show that the order and the side
    // vary.
    std::set<std::string> seenFirst;
    std::set<std::string> sides;
    for (std::uint64_t seed = 1; seed <= 20; ++seed) {
        SCOPED_TRACE(seed);
        // Five is every candidate except the mask, so a mask drawn by mistake would have to push
        // out one of the expected names.
        const std::vector<std::string> all = draw(seed, 5);
        ASSERT_EQ(all.size(), 5u);
        std::set<std::string> names;
        for (const std::string& n : all) {
            // Cuts off the side mark, which is the last character.
            names.insert(n.substr(0, n.size() - 1));
            sides.insert(n.substr(n.size() - 1));
        }
        EXPECT_EQ(names, (std::set<std::string>{"Apple", "Bird", "Cloud", "Duck", "Egg"}));
        seenFirst.insert(all.front());
        const std::vector<std::string> few = draw(seed, 2);
        ASSERT_EQ(few.size(), 2u);
        for (const std::string& n : few) EXPECT_NE(n.substr(0, n.size() - 1), "_Mask");
        // The strings hold name and side and the list keeps its order, so equality covers which
        // candidates are drawn, in what order, and where they are shown.
        EXPECT_EQ(draw(seed, 2), few) << "a seed draws one board";
    }
    // Without shuffling the same candidate would come first for each seed, giving a size of 1.
    EXPECT_GT(seenFirst.size(), 2u) << "the draw is shuffled";
    EXPECT_EQ(sides, (std::set<std::string>{"<", ">"})) << "both sides get differences";
}

// ---------------------------------------------------------------- touches

struct TouchCase {
    const char* name;
    bool right;  // touch the right copy's collider, else the left one's
};
// GoogleTest finds this by argument lookup and prints the case's name in its messages instead of
// the raw bytes.
void PrintTo(const TouchCase& c, std::ostream* os) { *os << c.name; }

// Runs a test once for each TouchCase on top of the board fixture.
class TouchTest : public DifferenceTest, public ::testing::WithParamInterface<TouchCase> {};

const TouchCase kTouchCases[] = {{"OnTheLeftCopy", false}, {"OnTheRightCopy", true}};

// Either copy counts, whether the object is shown or hidden there.
TEST_P(TouchTest, ATouchOnADifferenceCirclesBothSidesAndAdvancesTheBar) {
    // Two differences, so that finding one does not yet win and the state after a single find can
    // be checked.
    WorkshopDifference_GameManager* m = SetUpBoard(Asset(Record(2)));
    ASSERT_TRUE(m);
    PlayToTheGame(m);
    // Copied because TouchAt takes the pair out of this list, which would leave a reference
    // pointing at the wrong entry or past the end. It is the second entry, so the search has to
    // look beyond the first.
    const auto pair = m->_toFind[1];
    // 0.3 off the centre on both axes is still inside the box, which reaches 0.4 each way.
    EXPECT_TRUE(m->TouchAt(At(pair, GetParam().right) + Vec3{0.3f, -0.3f, 0}));
    ASSERT_EQ(m->_toFind.size(), 1u);
    ASSERT_EQ(m->_finded.size(), 1u);
    EXPECT_EQ(m->_finded[0], pair);
    int active = 0;
    for (auto& c : m->_circles) active += c->activeSelf();
    EXPECT_EQ(active, 2);
    GameObject* first = m->_circles[0].get();
    GameObject* second = m->_circles[1].get();
    EXPECT_TRUE(first->activeSelf() && second->activeSelf());
    // Whichever copy was touched, the circles leave the root and go one to each copy's candidate.
    EXPECT_EQ(first->parent(), pair.first->gameObject());
    EXPECT_EQ(second->parent(), pair.second->gameObject());
    // The circle sits on the candidate's centre, not on the touched point 0.3 away from it.
    EXPECT_NEAR((first->transform()->position() - At(pair, false)).length(), 0, 1e-5);
    EXPECT_NEAR((second->transform()->position() - At(pair, true)).length(), 0, 1e-5);
    EXPECT_EQ(Count("Circle-play"), 2);
    EXPECT_EQ(Count("Bar-play"), 1);
    EXPECT_FALSE(m->_isAlreadyWin);

    // The same place again: the pair has left the list, nothing happens.
    EXPECT_FALSE(m->TouchAt(At(pair, false)));
    EXPECT_FALSE(m->TouchAt(At(pair, true)));
    EXPECT_EQ(m->_toFind.size(), 1u);
    EXPECT_EQ(Count("Circle-play"), 2);
    EXPECT_EQ(Count("Bar-play"), 1);
}

INSTANTIATE_TEST_SUITE_P(Cases, TouchTest, ::testing::ValuesIn(kTouchCases), ww::test::CaseName);

TEST_F(DifferenceTest, TouchesElsewhereOrWhileLockedDoNothingAndTheLastDifferenceWins) {
    WorkshopDifference_GameManager* m = SetUpBoard(Asset(Record(2)));
    ASSERT_TRUE(m);
    const auto a = m->_toFind[0];
    EXPECT_FALSE(m->TouchAt(At(a, false))) << "input is locked before the game starts";
    PlayToTheGame(m);
    // The mask has a collider like the others but belongs to no pair, so hitting it counts as a
    // miss.
    EXPECT_FALSE(m->TouchAt(m->_sideL->find("Picture/Items/_Mask")->transform()->position()));
    EXPECT_FALSE(m->TouchAt({40, 40, 0}));
    EXPECT_EQ(m->_toFind.size(), 2u);
    EXPECT_EQ(Count("Bar-play"), 0);

    // The first touch removes its pair, so index 0 on the next line is the other difference. One
    // is touched on the left copy and one on the right.
    EXPECT_TRUE(m->TouchAt(At(m->_toFind[0], false)));
    EXPECT_TRUE(m->TouchAt(At(m->_toFind[0], true)));
    EXPECT_TRUE(m->IsWorkshopWin());
    EXPECT_TRUE(m->_isAlreadyWin);
    EXPECT_TRUE(m->IsInputLocked());
    // The win state is set within the touch itself, while its interactions and the hiding of the
    // display are checked two frames later.
    frames(2);
    // The win: each copy celebrates, the progress display goes.
    EXPECT_EQ(Count("board-win"), 2);
    EXPECT_FALSE(m->_progressionBarController->gameObject()->activeSelf());
}

// Through the real input: a mouse press on a screen point, turned into the scene point.
TEST_F(DifferenceTest, APressOnTheScreenReachesTheDifferenceUnderIt) {
    // The fixture's scene is made without a screen, so one is opened before the board is set up.
    // The press is computed from the live camera and holds for this screen's shape.
    openScreen(1280, 800);
    WorkshopDifference_GameManager* m = SetUpBoard(Asset(Record(1)));
    ASSERT_TRUE(m);
    PlayToTheGame(m);
    // Read after the move-in; before it the collider is still waiting above the view.
    const Vec3 world = At(m->_toFind[0], true);
    const Vec3 screen = engine::Camera::main()->worldToScreenPoint(world);
    // Slightly ahead of the current time, so that the press falls due during the frames run below.
    const double t = engine::Time::time + 0.05;
    // worldToScreenPoint counts y from the bottom and the script from the top, hence 800 - y: a
    // point at 300 is written as 500. The release follows 0.05 s after the press.
    nlohmann::json events = nlohmann::json::array(
        {nlohmann::json{{"t", t}, {"down", true}, {"x", screen.x}, {"y", 800 - screen.y}},
         nlohmann::json{{"t", t + 0.05}, {"up", true}, {"x", screen.x}, {"y", 800 - screen.y}}});
    const auto file = dataDir_ / "input.json";
    // The temporary stream closes at the end of the statement, so the file is complete before
    // loadScript opens it.
    std::ofstream(file) << events.dump();
    ASSERT_TRUE(engine::input::loadScript(file));
    // Long enough for both the press at 0.05 s and the release at 0.1 s.
    seconds(0.2);
    EXPECT_TRUE(m->_toFind.empty());
    EXPECT_TRUE(m->_isAlreadyWin);
}

// ---------------------------------------------------------------- sounds and moves

TEST_F(DifferenceTest, TheFoundSoundRisesToItsMaximumOnTheLastDifference) {
    auto record = Record(4);
    auto* bank = engine::resources::load<Moonfern::Tools::AudioClipBank>("banks/Plain");
    ASSERT_TRUE(bank);
    record->validatePoint_AudioClip = Moonfern::Tools::DataEnum_AudioClipBank(bank, "one");
    record->pitchMin = 0.8f;
    record->pitchMax = 1.6f;
    WorkshopDifference_GameManager* m = SetUpBoard(Asset(record));
    ASSERT_TRUE(m);
    // The loop below touches the last entry until the list is empty, on the right copy when an
    // even number is left. It needs input open, since a refused touch returns false and ends the
    // test.
    PlayToTheGame(m);
    while (!m->_toFind.empty()) ASSERT_TRUE(m->TouchAt(At(m->_toFind.back(), m->_toFind.size() % 2 == 0)));
    // min + found / (found + left) x (max - min)
    const std::vector<float> pitches = ww::test::PlayedPitches("one");
    // The difference just touched counts as found: the first of four gives 0.8 + 1/4 x 0.8 = 1.0,
    // the last 0.8 + 4/4 x 0.8 = 1.6.
    const std::vector<float> expected = {1.0f, 1.2f, 1.4f, 1.6f};
    // Fatal, because the loop indexes the expected values by the number of sounds played.
    ASSERT_EQ(pitches.size(), expected.size());
    for (std::size_t i = 0; i < pitches.size(); ++i) EXPECT_NEAR(pitches[i], expected[i], 1e-5) << "difference " << i;
}

TEST_F(DifferenceTest, TheCopiesComeDownIntoPlaceWithTheirSoundsAndTheRootLeavesDownwards) {
    // With a single difference, one touch is enough to win and start the move-out.
    auto record = Record(1);
    auto* bank = engine::resources::load<Moonfern::Tools::AudioClipBank>("banks/Plain");
    ASSERT_TRUE(bank);
    record->audioBoardIn = Moonfern::Tools::DataEnum_AudioClipBank(bank, "one");
    record->audioBoardOut = Moonfern::Tools::DataEnum_AudioClipBank(bank, "two");
    WorkshopDifference_GameManager* m = SetUpBoard(Asset(record));
    ASSERT_TRUE(m);
    m->isLastWorkshopOfPlaylist = false;  // so the board moves out after the win
    const Vec3 leftHome{0.5f - 3.2f, -0.25f, 0};
    const Vec3 rightHome{0.5f + 3.2f, -0.25f, 0};
    const Vec3 barHome{0.5f, -3.25f, 0};
    m->Play();
    frames(1);
    EXPECT_NEAR(m->_sideL->transform()->position().y, leftHome.y + m->_positionAboveScreenToStay, 1e-4) << "waits above";
    ASSERT_TRUE(until([&] { return !m->IsInputLocked(); }, 5));
    // Gives pieces that are still settling time to arrive before their places are compared.
    seconds(0.5);
    EXPECT_NEAR((m->_sideL->transform()->position() - leftHome).length(), 0, 1e-4);
    EXPECT_NEAR((m->_sideR->transform()->position() - rightHome).length(), 0, 1e-4);
    EXPECT_NEAR((m->_progressionBarController->gameObject()->transform()->position() - barHome).length(), 0, 1e-4);
    // Three plays at the plain pitch, as many as there are pieces coming down: two copies and the
    // progress display.
    EXPECT_EQ(ww::test::PlayedPitches("one"), (std::vector<float>{1, 1, 1}));

    // Taken before the winning touch, as the root itself moves afterwards.
    const Vec3 rootHome = m->_rootCollectors->transform()->position();
    ASSERT_TRUE(m->TouchAt(At(m->_toFind[0], false)));
    seconds(1.75 + 1.2);
    // Only one sound on the way out: the root moves and carries both copies with it.
    EXPECT_EQ(ww::test::PlayedPitches("two"), (std::vector<float>{1}));
    EXPECT_NEAR(m->_rootCollectors->transform()->position().y, rootHome.y - m->_positionAboveScreenToStay, 1e-3);
}

// ---------------------------------------------------------------- records it cannot fully play

TEST_F(DifferenceTest, TooManyDifferencesAreClampedToTheCandidates) {
    WorkshopDifference_GameManager* m = SetUpBoard(Asset(Record(9), "Difference Greedy"));
    ASSERT_TRUE(m);
    EXPECT_EQ(m->_toFind.size(), 5u);
    // The circles follow the clamped count, 5 x 2, and not the 9 asked for.
    EXPECT_EQ(m->_circles.size(), 10u);
    EXPECT_TRUE(engine::log::contains(
        "Difference workshop \"Difference Greedy\": data.objectsToFindQt is 9 but the board \"Board\" has 5 candidates; 5 differences are played",
        engine::LogLevel::Error))
        << LogText();
    EXPECT_EQ(m->Datas()->objectsToFindQt, 9) << "the shared record is left as it was";
}

TEST_F(DifferenceTest, APictureWithoutItsMaskSaysSoAndPlaysEveryChild) {
    // Replaces the fixture's board before Record picks it up.
    board = MakeBoard({"Apple", "Bird", "Cloud"});
    WorkshopDifference_GameManager* m = SetUpBoard(Asset(Record(3), "Difference Unmasked"));
    ASSERT_TRUE(m);
    EXPECT_TRUE(engine::log::contains(
        "Difference workshop \"Difference Unmasked\": \"Picture/Items\" of the board \"Board\" has no child \"_Mask\"",
        engine::LogLevel::Error))
        << LogText();
    // All three children are candidates; none is dropped in place of the absent mask.
    EXPECT_EQ(m->_toFind.size(), 3u);
    PlayToTheGame(m);
    while (!m->_toFind.empty()) ASSERT_TRUE(m->TouchAt(At(m->_toFind[0], true)));
    EXPECT_TRUE(m->_isAlreadyWin);
}

// Nothing to find: the board counts as won once it has moved in, so the child goes on.
TEST_F(DifferenceTest, ARecordThatCanPlayNothingIsWonAfterTheMoveIn) {
    struct Case {
        const char* label;
        // Takes the fixture as well as the record, since some cases need a new board. MakeBoard is
        // public because these functions call it through a plain DifferenceTest reference, which
        // protected access would not allow.
        std::function<void(DifferenceTest&, WorkshopDifference_GameManager_Data&)> spoil;
        const char* logged;
    };
    const Case cases[] = {
        {"no board", [](DifferenceTest&, WorkshopDifference_GameManager_Data& r) { r.board.reset(); },
         "data.board names no board template; nothing to play"},
        {"a wrong path", [](DifferenceTest&, WorkshopDifference_GameManager_Data& r) { r.collidersPath = "Picture/Nope"; },
         "data.collidersPath \"Picture/Nope\" is no object of the board \"Board\"; nothing to play"},
        {"nothing to find", [](DifferenceTest&, WorkshopDifference_GameManager_Data& r) { r.objectsToFindQt = 0; },
         "no difference to find (data.objectsToFindQt 0); nothing to play"},
        {"only the mask", [](DifferenceTest& t, WorkshopDifference_GameManager_Data& r) { r.board = t.MakeBoard({"_Mask"}); },
         "has 0 candidates"},
        {"no colliders",
         [](DifferenceTest& t, WorkshopDifference_GameManager_Data& r) { r.board = t.MakeBoard({"_Mask", "Apple"}, false); },
         "the candidate \"Apple\" of the board \"Board\" has no collider; it is left out"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // Without this, a message logged by an earlier case could satisfy the checks of the
        // present one.
        engine::log::clear();
        auto record = Record(2);
        c.spoil(*this, *record);
        WorkshopDifference_GameManager* m = SetUpBoard(Asset(record, "Difference Broken"));
        ASSERT_TRUE(m);
        // Workshop name and reason are looked for separately, because some of the reasons listed
        // are only the middle or end of a message.
        EXPECT_TRUE(engine::log::contains(std::string("Difference workshop \"Difference Broken\": "), engine::LogLevel::Error));
        EXPECT_TRUE(engine::log::contains(c.logged, engine::LogLevel::Error)) << LogText();
        EXPECT_TRUE(m->_toFind.empty());
        m->Play();
        frames(2);
        // Only the case without a board has no left copy and may be won this early. The others
        // still have a board to move in.
        EXPECT_FALSE(m->_isAlreadyWin && m->_sideL) << "a board that exists is won only once it has moved in";
        // No touch is made: the win has to come from the manager alone.
        ASSERT_TRUE(until([&] { return m->_isAlreadyWin; }, 5));
    }
}

}  // namespace workshopdifferencetest
