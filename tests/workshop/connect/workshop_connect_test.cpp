// The connect workshop set up by the workshop player from a record: the points' numbering
// and loop, the state machine of a game (only the blinking point answers, the outline is
// closed on the starting point), tapped and slid segments, the finger line, the fade of the
// finished picture, records that cannot be played, and the touch manager's multipleTouch
// given back however the game ends.
#include <gtest/gtest.h>

#include <SDL.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "engine/asset.h"
#include "engine/engine.h"
#include "engine/input/input.h"
#include "engine/physics/collider2d.h"
#include "engine/render/camera.h"
#include "engine/render/line_renderer.h"
#include "engine/render/renderer.h"
#include "engine/render/sprite_renderer.h"
#include "services/random.h"
#include "support/case_name.h"
#include "support/loop_fixture.h"
#include "support/workshop_fixture.h"
#include "toolkit/actions/interaction.h"
#include "toolkit/touch/touch_event_manager.h"
#include "toolkit/tween/tween.h"
#include "workshop/connect/workshop_relier_game_manager.h"
#include "workshop/workshop_asset.h"
#include "workshop/workshop_player.h"

namespace workshopconnecttest {

using namespace Moonfern::Wispwood::Workshop;
using engine::Time;
using engine::Vec3;
using Moonfern::Tools::InteractionController;
using Moonfern::Tools::PointerData;
using Moonfern::Tools::TouchEventManager;
using Status = Workshop_RelierNode::EStatus;

using ww::test::LogText;

// Points on a circle of radius 3 around the board's centre, each a 1 x 1 collider.
Vec3 PointPosition(int k, int n) {
    // Neighbours stand 6 x sin(180°/n) apart: about 5.2 for three points, 4.2 for four, 3.5 for
    // five. Their 1 x 1 colliders therefore never overlap, and the middle of the board stays free
    // of points.
    const float a = 6.2831853f * float(k) / float(n);
    return {3 * std::cos(a), 3 * std::sin(a), 0};
}

// Tests drive the manager in a fixed order: Record, SetUpBoard, PlayToTheGame, StartAt, then Tap
// for each point. SetUp has to run first because Record hands out the line template made there.
class ConnectTest : public ww::test::WorkshopBoardFixture {
protected:
    void SetUp() override {
        // An orthographicSize of 5 gives a view 10 units high; the waiting height checked in the
        // tests rests on it.
        SetUpScene({.seed = 1, .screen = false, .orthographicSize = 5, .touch = false});
        // A failed ASSERT leaves only the function it stands in, so a scene that could not be set
        // up has to be noticed here before more is built on it.
        if (HasFatalFailure()) return;
        lineTemplate = MakeLineTemplate();
    }

    // A board named "Board" with its points under "Points" (named as given, in that order)
    // and the finished picture "Picture"; the board's controller notes its default play.
    engine::Prefab* MakeBoard(const std::vector<std::string>& names) {
        // The prefab owns its objects through root, and resources::add takes the prefab over. The
        // raw pointers here are only borrowed to go on building after each handover.
        auto p = std::make_unique<engine::Prefab>();
        p->root = std::make_unique<engine::GameObject>("Board");
        engine::GameObject* root = p->root.get();
        auto* controller = root->addComponent<InteractionController>();
        // One entry has to exist, since SetUpBoard listens to resources[0] without looking at the
        // size.
        controller->resources.emplace_back();
        controller->resources.back().name.value = "board-win";
        auto* points = new engine::GameObject("Points");
        root->attachChild(std::unique_ptr<engine::GameObject>(points));
        for (std::size_t k = 0; k < names.size(); ++k) {
            auto* pt = new engine::GameObject(names[k]);
            points->attachChild(std::unique_ptr<engine::GameObject>(pt));
            // The place follows the position in the list, not the number in the name: with P_3
            // given first, P_3 stands at angle 0.
            pt->transform()->localPosition = PointPosition(int(k), int(names.size()));
            // The size counts only for the finger tests, where the mouse has to hit the point; Tap
            // calls the point directly.
            pt->addComponent<engine::BoxCollider2D>()->size = {1, 1};
            pt->addComponent<Workshop_RelierNode>();
        }
        auto* picture = new engine::GameObject("Picture");
        root->attachChild(std::unique_ptr<engine::GameObject>(picture));
        picture->addComponent<engine::SpriteRenderer>();
        return static_cast<engine::Prefab*>(engine::resources::add(std::move(p)));
    }
    engine::Prefab* MakeLineTemplate() {
        auto p = std::make_unique<engine::Prefab>();
        p->root = std::make_unique<engine::GameObject>("Line");
        // The width serves as a mark: a line in the game that has 0.2 was copied from this
        // template.
        p->root->addComponent<engine::LineRenderer>()->startWidth = 0.2f;
        return static_cast<engine::Prefab*>(engine::resources::add(std::move(p)));
    }
    static std::vector<std::string> Numbered(int n) {
        std::vector<std::string> names;
        for (int k = 1; k <= n; ++k) names.push_back("P_" + std::to_string(k));
        return names;
    }
    // A record that plays without errors. Each call builds a board of its own but shares
    // lineTemplate, and the times not set here keep the record's defaults, so tests that measure a
    // time set it themselves.
    std::shared_ptr<WorkshopRelier_GameManager_Data> Record(const std::vector<std::string>& names) {
        auto r = std::make_shared<WorkshopRelier_GameManager_Data>();
        r->board = MakeBoard(names);
        r->lineRenderer = lineTemplate;
        r->nodePaths = "Points";
        r->spriteComplet = "Picture";
        r->moveInSpeed = 60;
        r->moveOutSpeed = 60;
        return r;
    }
    Workshop_Asset* Asset(std::shared_ptr<Workshop_Data> record, const std::string& name = "Connect Test") {
        return ww::test::MakeWorkshopAsset(std::move(record), name);
    }
    // Returns null if the player made no manager of this type, so callers assert on it. The
    // counter is hooked to the board standing in the scene rather than to the prefab, and is
    // skipped when a broken record leaves no board.
    WorkshopRelier_GameManager* SetUpBoard(Workshop_Asset* asset, bool last = true) {
        player->SetupGameManager(asset, true, false, last);
        auto* m = dynamic_cast<WorkshopRelier_GameManager*>(player->gameManager.get());
        if (m && m->_rootCollectors)
            if (auto* c = m->_rootCollectors->getComponent<InteractionController>())
                c->resources[0].events.AddListener([this] { ++boardWinPlayed; });
        return m;
    }
    // Points answer only once the input lock opens, so this comes before the first tap. The wait
    // gives up after 5 seconds; the failure then ends this helper, not the test that called it.
    void PlayToTheGame(WorkshopRelier_GameManager* m) {
        m->Play();
        ASSERT_TRUE(until([&] { return !m->IsInputLocked(); }, 5));
    }
    // The game as if the random start had fallen on `name`.
    void StartAt(WorkshopRelier_GameManager* m, const std::string& name) {
        // The point drawn at random is still waiting at this moment. Without this loop two points
        // could answer, and the game would no longer start where the test says.
        for (int k = 0; k < m->nodeCount(); ++k) m->NodeAt(k)->ForceIdle();
        const int k = Index(m, name);
        ASSERT_GE(k, 0);
        // _firstNode and the waiting state have to name the same point: the manager uses the one
        // to know where the outline closes, the other decides which point takes the first tap.
        m->_firstNode = k;
        m->NodeAt(k)->OnWaiting();
    }
    // Gives the place in the manager's own order, which is the order in the board and not that of
    // the numbers; -1 if no point has the name. Node passes the result on unchecked, so it is
    // meant for names that are in the game.
    static int Index(WorkshopRelier_GameManager* m, const std::string& name) {
        for (int k = 0; k < m->nodeCount(); ++k)
            if (m->NodeAt(k)->gameObject()->name() == name) return k;
        return -1;
    }
    static Workshop_RelierNode* Node(WorkshopRelier_GameManager* m, const std::string& name) { return m->NodeAt(Index(m, name)); }
    // A tap as the touch manager hands it over: only to an enabled point.
    static void Tap(Workshop_RelierNode* p) {
        if (!p || !p->Enabled()) return;
        // The position is a dummy: the press goes straight to the point, with no search for what
        // lies under the pointer.
        PointerData d({0, 0}, PointerData::TypeEvent::Press, 0);
        p->OnPress(d);
    }
    static std::vector<Status> States(WorkshopRelier_GameManager* m) {
        std::vector<Status> s;
        for (int k = 0; k < m->nodeCount(); ++k) s.push_back(m->NodeAt(k)->Status());
        return s;
    }

    engine::Prefab* lineTemplate = nullptr;
    // Counts for the whole test and is not set back when another board is set up.
    int boardWinPlayed = 0;
};

// ---------------------------------------------------------------- numbering and the loop

TEST(RelierNodeNumber, IsTheIntegerAfterTheLastUnderscore) {
    struct Case {
        const char* name;
        int number;
    };
    // The whole rest after the last underscore has to be digits that fit an int. "Point_big_7"
    // gives 7 and "P_007" gives 7 as well, while "P_3b" fails on its tail, "P_-2" on its sign and
    // "P_99999999999" on its size. -1 stands for no usable number.
    const Case cases[] = {{"P_1", 1},    {"P_12", 12},      {"Point_big_7", 7}, {"_3", 3}, {"P_007", 7},
                          {"P1", -1},    {"P_", -1},        {"P_x", -1},        {"P_3b", -1},
                          {"P_-2", -1},  {"P_99999999999", -1}, {"", -1}};
    for (const Case& c : cases) EXPECT_EQ(Workshop_RelierNode::NodeNumber(c.name), c.number) << '"' << c.name << '"';
}

TEST_F(ConnectTest, PointsFormAClosedLoopInNumberOrderWhateverTheirOrderInTheBoard) {
    WorkshopRelier_GameManager* m = SetUpBoard(Asset(Record({"P_3", "P_1", "P_5", "P_2", "P_4"})));
    ASSERT_TRUE(m);
    ASSERT_EQ(m->nodeCount(), 5);
    EXPECT_EQ(m->NodeAt(0)->gameObject()->name(), "P_3") << "kept in the order found";
    for (int k = 1; k <= 5; ++k) {
        Workshop_RelierNode* p = Node(m, "P_" + std::to_string(k));
        // An assertion rather than an expectation, because the links are followed in the next
        // lines.
        ASSERT_TRUE(p && p->_next && p->_prev) << k;
        // The loop wraps at both ends: after 5 comes 1, and before 1 comes 5.
        EXPECT_EQ(p->_next->Number(), k == 5 ? 1 : k + 1);
        EXPECT_EQ(p->_prev->Number(), k == 1 ? 5 : k - 1);
        EXPECT_EQ(p->Status(), Status::Idle);
        EXPECT_EQ(p->manager.get(), m);
        EXPECT_TRUE(p->_collider);
    }
    EXPECT_EQ(m->_lines.size(), 6u) << "N + 1 segment lines";
    ASSERT_TRUE(m->FingerLine());
    EXPECT_EQ(m->FingerLine()->positionCount(), 2);
    EXPECT_FALSE(m->FingerLine()->gameObject()->activeSelf());
    EXPECT_FLOAT_EQ(m->LineAt(0)->startWidth, 0.2f) << "copies of the record's line";
    EXPECT_FALSE(m->_spriteResult->gameObject()->activeSelf()) << "the picture is hidden until the win";
    // Numbers that are complete but out of order in the board are no error; only missing, repeated
    // or unusable ones are reported.
    EXPECT_FALSE(engine::log::contains("Connect workshop", engine::LogLevel::Error)) << LogText();
    // Waiting above the view (4/3 x 10) until it moves in.
    EXPECT_NEAR(m->_positionAboveScreenToStay, 13.333333f, 1e-4);
    EXPECT_NEAR(m->_rootCollectors->transform()->position().y, 13.333333f, 1e-4);
}

// A broken numbering would leave a point with no next one, and the game could never end:
// points without a usable number are left out and the others joined in number order.
struct NumberingCase {
    const char* name;
    std::vector<std::string> points;
    std::vector<int> loop;  // numbers from the first point in number order, following _next
    // Part of the expected message, looked for anywhere in the error log.
    const char* logged;
};
// GoogleTest finds this by argument-dependent lookup and prints the case by its name; otherwise it
// would dump the bytes of the struct.
void PrintTo(const NumberingCase& c, std::ostream* os) { *os << c.name; }

class NumberingTest : public ConnectTest, public ::testing::WithParamInterface<NumberingCase> {};

// A number used twice removes both of its points, so 1, 2, 2, 3 leaves 1 and 3. A gap removes
// nobody: 1, 2, 5 is joined as it stands. Zero counts as no usable number, so numbering starts at
// 1.
const NumberingCase kNumberingCases[] = {
    {"NoNumber", {"P_1", "P_2", "Star", "P_3"}, {1, 2, 3}, "point \"Star\" does not end with \"_\" and its number; left out"},
    {"TwiceTheSameNumber", {"P_1", "P_2", "Q_2", "P_3"}, {1, 3}, "shares its number 2 with another point; left out"},
    {"AGap", {"P_1", "P_2", "P_5"}, {1, 2, 5}, "the points are not numbered 1 to 3; they are joined in the order of their numbers"},
    {"NumberedFromZero", {"P_0", "P_1", "P_2"}, {1, 2}, "point \"P_0\" does not end with"},
};

TEST_P(NumberingTest, BrokenNumberingIsMendedAndSaysWhy) {
    const NumberingCase& c = GetParam();
    WorkshopRelier_GameManager* m = SetUpBoard(Asset(Record(c.points), "Connect Odd"));
    ASSERT_TRUE(m);
    EXPECT_TRUE(engine::log::contains(std::string("Connect workshop \"Connect Odd\": ") , engine::LogLevel::Error)) << LogText();
    EXPECT_TRUE(engine::log::contains(c.logged, engine::LogLevel::Error)) << LogText();
    ASSERT_EQ(m->nodeCount(), int(c.loop.size()));
    Workshop_RelierNode* p = Node(m, "P_" + std::to_string(c.loop[0]));
    ASSERT_TRUE(p);
    std::vector<int> walked;
    // The walk is limited to the expected length, so links that never return to the start cannot
    // hang the test. With 1, 2, 5 it takes three steps and leaves p on P_1 again, which the check
    // after it uses to prove that the loop is closed.
    for (std::size_t i = 0; i < c.loop.size() && p; ++i, p = p->_next.get()) walked.push_back(p->Number());
    EXPECT_EQ(walked, c.loop);
    EXPECT_EQ(p, Node(m, "P_" + std::to_string(c.loop[0]))) << "the loop closes";
    EXPECT_EQ(m->_lines.size(), c.loop.size() + 1);
}

INSTANTIATE_TEST_SUITE_P(Cases, NumberingTest, ::testing::ValuesIn(kNumberingCases), ww::test::CaseName);

// Nothing to join: the board counts as won once it has moved in, so the child goes on.
TEST_F(ConnectTest, ARecordThatCanPlayNothingIsWonAfterTheMoveIn) {
    struct Case {
        const char* label;
        // Breaks one thing in a record that is otherwise playable, so the message and the outcome
        // can be put down to that one thing.
        std::function<void(WorkshopRelier_GameManager_Data&)> spoil;
        const char* logged;
    };
    // The one-point case ends with no points in the game either, since a single point has nothing
    // to be joined to.
    const Case cases[] = {
        {"no board", [](WorkshopRelier_GameManager_Data& r) { r.board.reset(); }, "data.board names no board template"},
        {"no points object", [](WorkshopRelier_GameManager_Data& r) { r.nodePaths = "Dots"; },
         "data.nodePaths \"Dots\" is not in the board"},
        {"one point", [this](WorkshopRelier_GameManager_Data& r) { r.board = MakeBoard({"P_1"}); },
         "fewer than two points can be joined"},
        {"no point", [this](WorkshopRelier_GameManager_Data& r) { r.board = MakeBoard({}); }, "data.nodePaths \"Points\" holds no Workshop_RelierNode"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // Without this, a message left by an earlier case could satisfy the check of a later one.
        engine::log::clear();
        auto record = Record(Numbered(4));
        c.spoil(*record);
        WorkshopRelier_GameManager* m = SetUpBoard(Asset(record, "Connect Broken"));
        ASSERT_TRUE(m);
        EXPECT_TRUE(engine::log::contains(std::string("Connect workshop \"Connect Broken\": ") + c.logged, engine::LogLevel::Error))
            << LogText();
        EXPECT_EQ(m->nodeCount(), 0);
        // The win still has to be started by Play; it then comes by itself, with no tap, within
        // the 3 seconds allowed.
        m->Play();
        EXPECT_TRUE(until([&] { return m->_isAlreadyWin; }, 3));
    }
}

TEST_F(ConnectTest, AMissingLineTemplateDrawsPlainLines) {
    auto record = Record(Numbered(3));
    record->lineRenderer.reset();
    WorkshopRelier_GameManager* m = SetUpBoard(Asset(record));
    ASSERT_TRUE(m);
    EXPECT_TRUE(engine::log::contains("data.lineRenderer names no line template", engine::LogLevel::Error)) << LogText();
    // Three points still get their 3 + 1 lines, so the rest of the game can index them as usual.
    ASSERT_EQ(m->_lines.size(), 4u);
    for (auto& l : m->_lines) EXPECT_TRUE(l);
    EXPECT_TRUE(m->FingerLine());
}

// ---------------------------------------------------------------- the game

TEST_F(ConnectTest, FivePointsFromP3OnlyTheBlinkingPointAnswersAndTheStartClosesTheOutline) {
    WorkshopRelier_GameManager* m = SetUpBoard(Asset(Record(Numbered(5))));
    ASSERT_TRUE(m);
    PlayToTheGame(m);
    StartAt(m, "P_3");
    EXPECT_EQ(Node(m, "P_3")->Status(), Status::Waiting);

    Tap(Node(m, "P_1"));  // not the blinking point
    EXPECT_EQ(m->_lineValidatedCount, 0);
    // The order is that of the board, P_1 to P_5, so the third entry is the start. The wrong tap
    // changed no state at all.
    EXPECT_EQ(States(m), std::vector<Status>(
                             {Status::Idle, Status::Idle, Status::Waiting, Status::Idle, Status::Idle}));

    Tap(Node(m, "P_3"));
    EXPECT_EQ(m->_lineValidatedCount, 1);
    EXPECT_EQ(Node(m, "P_3")->Status(), Status::Idle) << "the start waits again only at the end";
    EXPECT_EQ(Node(m, "P_4")->Status(), Status::Waiting);
    // The start has already gone back to idle, so a second tap on it right away does not close the
    // outline.
    Tap(Node(m, "P_3"));
    Tap(Node(m, "P_5"));  // ahead of its turn
    EXPECT_EQ(m->_lineValidatedCount, 1);

    // The round passes from P_5 to P_1. These points are validated as soon as they are tapped,
    // unlike the start, and each becomes lastNode, the point from which the next segment leaves.
    for (const char* name : {"P_4", "P_5", "P_1", "P_2"}) {
        Tap(Node(m, name));
        EXPECT_EQ(Node(m, name)->Status(), Status::Validate) << name;
        EXPECT_EQ(m->lastNode.get(), Node(m, name));
    }
    // Five taps for five points still leave the outline open; the win needs N + 1, the sixth tap
    // being the start again.
    EXPECT_EQ(m->_lineValidatedCount, 5);
    EXPECT_EQ(Node(m, "P_3")->Status(), Status::Waiting);
    EXPECT_FALSE(m->IsWorkshopWin()) << "3, 4, 5, 1, 2 is not yet a win";
    EXPECT_FALSE(m->_isAlreadyWin);

    Tap(Node(m, "P_3"));
    EXPECT_EQ(m->_lineValidatedCount, 6);
    EXPECT_TRUE(m->_isAlreadyWin);
    EXPECT_TRUE(m->IsWorkshopWin());
    EXPECT_EQ(States(m), std::vector<Status>(5, Status::Validate)) << "the start stays validated once won";
    EXPECT_TRUE(m->IsInputLocked());
    // From here Tap would drop the press, so the count cannot grow past the win.
    EXPECT_FALSE(Node(m, "P_4")->Enabled());
}

// Each tapped segment (1 ... N) runs from the point before to the point tapped, its end
// eased out over animationLineRendererTime.
TEST_F(ConnectTest, TappedSegmentsAreDrawnOverTheirTime) {
    auto record = Record(Numbered(4));
    record->animationLineRendererTime = 0.5f;
    WorkshopRelier_GameManager* m = SetUpBoard(Asset(record));
    ASSERT_TRUE(m);
    PlayToTheGame(m);
    StartAt(m, "P_1");
    Tap(Node(m, "P_1"));
    for (int k = 0; k <= 4; ++k) EXPECT_EQ(m->LineAt(k)->positionCount(), 0) << "no segment for the first point";
    Tap(Node(m, "P_2"));
    engine::LineRenderer* line = m->LineAt(1);
    // Read after the move-in: these are world positions and would be out of date if taken while
    // the board was still moving.
    const Vec3 from = Node(m, "P_1")->transform()->position();
    const Vec3 to = Node(m, "P_2")->transform()->position();
    ASSERT_EQ(line->positionCount(), 2);
    EXPECT_NEAR((line->GetPosition(1) - from).length(), 0, 1e-5) << "starts on the point before";
    // The helper runs whole frames and may go a little past the time asked for, so the expected
    // progress is worked out from the time that really passed.
    const double tapped = Time::time;
    seconds(0.125);
    const float share = (line->GetPosition(1) - from).length() / (to - from).length();
    EXPECT_NEAR(share, Moonfern::Utils::Tween::EasyOut(float(Time::time - tapped) / 0.5f), 0.03f)
        << "the tween library's eased progress, not a straight one";
    // After 0.125 of 0.5 seconds a straight progress would be at about 0.25. Staying below 0.2
    // shows that the curve starts slowly, even if the tween formula itself were changed.
    EXPECT_LT(share, 0.2f);
    // Together 0.525 seconds, just past the 0.5 of the segment, so its end has arrived.
    seconds(0.4);
    EXPECT_NEAR((line->GetPosition(0) - from).length(), 0, 1e-5);
    EXPECT_NEAR((line->GetPosition(1) - to).length(), 0, 1e-5);

    // No time passes between these taps: a segment still being drawn does not hold up the next
    // point, and the three run side by side within the 0.6 seconds.
    for (const char* name : {"P_3", "P_4", "P_1"}) Tap(Node(m, name));
    seconds(0.6);
    EXPECT_TRUE(m->_isAlreadyWin);
    EXPECT_NEAR((m->LineAt(4)->GetPosition(1) - from).length(), 0, 1e-4) << "the closing segment ends on the start";
}

TEST_F(ConnectTest, ASegmentOfNoTimeIsDrawnAtOnce) {
    auto record = Record(Numbered(3));
    record->animationLineRendererTime = 0;
    WorkshopRelier_GameManager* m = SetUpBoard(Asset(record));
    ASSERT_TRUE(m);
    PlayToTheGame(m);
    StartAt(m, "P_2");
    Tap(Node(m, "P_2"));
    Tap(Node(m, "P_3"));
    // One frame has to be enough, with no time in which to ease.
    frames(1);
    ASSERT_EQ(m->LineAt(1)->positionCount(), 2);
    EXPECT_NEAR((m->LineAt(1)->GetPosition(1) - Node(m, "P_3")->transform()->position()).length(), 0, 1e-5);
}

TEST_F(ConnectTest, ThePictureFadesInOverHalfTheWinTimeThenTheLinesAndPointsGo) {
    auto record = Record(Numbered(3));
    // A win time of 1 gives a fade of 0.5 seconds, and the moments looked at below follow from it:
    // the first frame, about halfway, and just past the end.
    record->transition_workshop_win = 1;
    WorkshopRelier_GameManager* m = SetUpBoard(Asset(record));
    ASSERT_TRUE(m);
    PlayToTheGame(m);
    StartAt(m, "P_1");
    for (const char* name : {"P_1", "P_2", "P_3", "P_1"}) Tap(Node(m, name));
    ASSERT_TRUE(m->_isAlreadyWin);
    engine::SpriteRenderer* picture = m->_spriteRendererResult.get();
    ASSERT_TRUE(picture);
    frames(1);
    EXPECT_TRUE(picture->gameObject()->activeSelf());
    EXPECT_LT(picture->color.a, 0.2f);
    // Halfway through the fade the picture is partly visible while the lines are still there, and
    // the board's interaction has not yet played.
    seconds(0.25);
    EXPECT_GT(picture->color.a, 0.5f);
    EXPECT_LT(picture->color.a, 1.f);
    EXPECT_TRUE(m->_rootLines->activeSelf());
    EXPECT_EQ(boardWinPlayed, 0);
    // The waits add up to 0.55 seconds, past the end of the fade.
    seconds(0.3);
    EXPECT_FLOAT_EQ(picture->color.a, 1);
    EXPECT_FALSE(m->_rootLines->activeSelf());
    EXPECT_FALSE(m->_rootCollectors->find("Points")->activeSelf());
    // Only the points' object is switched off. The board itself has to stay, because the picture
    // hangs under it.
    EXPECT_TRUE(m->_rootCollectors->activeSelf());
    EXPECT_EQ(boardWinPlayed, 1) << "the board's default interaction";
}

// ---------------------------------------------------------------- multipleTouch

// The game sets multipleTouch off; the value it found is given back once, however it ends.
TEST_F(ConnectTest, MultipleTouchIsGivenBackHoweverTheGameEnds) {
    struct Case {
        const char* label;
        bool before;
        bool last;  // the last game of its playlist: no move-out
        // Brings the running game to its end and lets enough time pass for the value to be given
        // back.
        std::function<void(WorkshopRelier_GameManager*)> end;
    };
    auto win = [this](WorkshopRelier_GameManager* m) {
        StartAt(m, "P_1");
        for (const char* name : {"P_1", "P_2", "P_3", "P_1"}) Tap(Node(m, name));
        ASSERT_TRUE(m->_isAlreadyWin);
    };
    const Case cases[] = {
        {"move-out, was on", true, false, [&](WorkshopRelier_GameManager* m) {
             win(m);
             // The move-out starts 1.75 seconds after the last tap. The value is looked at 0.05
             // before that, and the wait of 0.1 then carries the game 0.05 past it.
             seconds(1.75 - 0.05);
             EXPECT_FALSE(TouchEventManager::Instance()->multipleTouch) << "off until the move-out starts";
             seconds(0.1);
         }},
        {"move-out, was off", false, false, [&](WorkshopRelier_GameManager* m) {
             win(m);
             seconds(2);
         }},
        {"last of the playlist, was on", true, true, [&](WorkshopRelier_GameManager* m) {
             win(m);
             seconds(1);
         }},
        {"manager destroyed mid-game, was on", true, false, [this](WorkshopRelier_GameManager* m) {
             // The frame lets the destruction take effect; m must not be used after it.
             engine::destroy(m->gameObject());
             frames(1);
         }},
        {"next game set up over it, was on", true, false, [this](WorkshopRelier_GameManager*) {
             // Two managers overlap here. If the new one had noted the "off" it found as the value
             // to restore, multipleTouch would end up off; and if the old one gave its value back
             // on leaving, the new game would run with it on.
             player->SetupGameManager(Asset(Record(Numbered(3)), "Connect Next"), false, false, true);
             // The new game holds it now, off; it owes back the value of before both.
             EXPECT_FALSE(TouchEventManager::Instance()->multipleTouch);
             frames(1);
             EXPECT_FALSE(TouchEventManager::Instance()->multipleTouch);
             player->gameManager->CleanUp();
             frames(1);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        TouchEventManager* touch = TouchEventManager::Instance();
        ASSERT_TRUE(touch);
        // Set before the set-up, since that is when the manager notes the value and switches it
        // off.
        touch->multipleTouch = c.before;
        WorkshopRelier_GameManager* m = SetUpBoard(Asset(Record(Numbered(3))), c.last);
        ASSERT_TRUE(m);
        EXPECT_FALSE(touch->multipleTouch) << "off from the set-up";
        EXPECT_TRUE(m->HoldsTouchMode());
        PlayToTheGame(m);
        EXPECT_FALSE(touch->multipleTouch);
        c.end(m);
        EXPECT_EQ(TouchEventManager::Instance()->multipleTouch, c.before);
        // Given back once: a later change is not undone by the manager going.
        TouchEventManager::Instance()->multipleTouch = !c.before;
        // The reference can be empty after a manager was destroyed. Where one is left, CleanUp may
        // run on it a second time and must then leave the value alone.
        if (player->gameManager) player->gameManager->CleanUp();
        frames(1);
        EXPECT_EQ(TouchEventManager::Instance()->multipleTouch, !c.before);
    }
}

// ---------------------------------------------------------------- the finger, through the mouse

class ConnectFingerTest : public ConnectTest {
protected:
    void SetUp() override {
        ConnectTest::SetUp();
        if (HasFatalFailure()) return;
        openScreen();
        // Events are handed over inside the Input phase, so the touch manager meets them in the
        // same place of the frame as real ones. Clearing the list makes each event count once.
        hook = engine::app::addHook(engine::Phase::Input, [this] {
            for (SDL_Event& e : pending) engine::input::handleEvent(e);
            pending.clear();
        });
    }
    void TearDown() override {
        // The hook holds this fixture, so it has to go before the base class takes the scene down.
        engine::app::removeHook(hook);
        ConnectTest::TearDown();
    }
    SDL_Event Mouse(Uint32 type, Vec3 world) const {
        const Vec3 s = engine::Camera::main()->worldToScreenPoint(world);
        SDL_Event e{};
        e.type = type;
        // The camera counts y from the bottom, SDL from the top: on a screen 720 high, a point at
        // 700 becomes 20.
        const int x = int(std::lround(s.x)), y = int(std::lround(float(engine::render::screenHeight()) - s.y));
        // The motion and button parts share the same memory in SDL_Event, so only the one that
        // fits the type may be filled in.
        if (type == SDL_MOUSEMOTION) {
            e.motion.x = x;
            e.motion.y = y;
            e.motion.state = SDL_BUTTON_LMASK;
        } else {
            e.button.button = SDL_BUTTON_LEFT;
            e.button.x = x;
            e.button.y = y;
        }
        return e;
    }
    // Fed at the start of the next frame, which is then run.
    void Send(Uint32 type, Vec3 world) {
        // The world position is turned into pixels now, with the camera as it stands, and not when
        // the event is fed.
        pending.push_back(Mouse(type, world));
        frames(1);
    }
    // Moves the pressed mouse to `to` in small steps, a frame each.
    void SlideTo(Vec3 from, Vec3 to, int steps = 6) {
        // Starts at 1 because the mouse is already at `from`, and ends exactly on `to`. Between
        // two of four points, 4.24 apart, a step is about 0.71, less than the width of a collider.
        for (int i = 1; i <= steps; ++i) Send(SDL_MOUSEMOTION, from + (to - from) * (float(i) / float(steps)));
    }

    int hook = 0;
    std::vector<SDL_Event> pending;
};

TEST_F(ConnectFingerTest, SlidingThroughThePointsDrawsStraightSegmentsAtOnceAndClosesTheOutline) {
    WorkshopRelier_GameManager* m = SetUpBoard(Asset(Record(Numbered(4))));
    ASSERT_TRUE(m);
    PlayToTheGame(m);
    StartAt(m, "P_2");
    auto at = [&](const char* name) { return Node(m, name)->transform()->position(); };

    Send(SDL_MOUSEBUTTONDOWN, at("P_2"));
    EXPECT_EQ(m->_lineValidatedCount, 1) << "the press reaches the point";
    EXPECT_FALSE(m->FingerLine()->gameObject()->activeSelf()) << "not on the frame of the press";
    // A shift of 0.05 stays well inside the collider, which reaches 0.5 to each side, so the
    // finger has moved without touching another point.
    Send(SDL_MOUSEMOTION, at("P_2") + Vec3{0.05f, 0, 0});
    frames(1);  // the touch manager tells what the finger did at the end of the frame
    EXPECT_TRUE(m->FingerLine()->gameObject()->activeSelf()) << "once the finger stays or moves";
    EXPECT_TRUE(m->_wasTouch);

    Vec3 from = at("P_2");
    // Ends on P_2 again: one press and four points reached make the 5 that four points need.
    for (const char* name : {"P_3", "P_4", "P_1", "P_2"}) {
        SlideTo(from, at(name));
        from = at(name);
    }
    EXPECT_TRUE(m->_isAlreadyWin) << LogText();
    EXPECT_EQ(m->_lineValidatedCount, 5);
    for (int k = 1; k <= 4; ++k) {
        engine::LineRenderer* line = m->LineAt(k);
        // Eleven points, counting both ends, tell a slid segment from a tapped one, which has two.
        ASSERT_EQ(line->positionCount(), 11) << "segment " << k << ": a point every tenth of the way";
        // Straight: every point on the chord between its ends.
        const Vec3 a = line->GetPosition(0), b = line->GetPosition(10);
        for (int i = 0; i <= 10; ++i) {
            const Vec3 expected = a + (b - a) * (float(i) / 10);
            EXPECT_NEAR((line->GetPosition(i) - expected).length(), 0, 1e-4) << "segment " << k << " point " << i;
        }
    }
    EXPECT_NEAR((m->LineAt(4)->GetPosition(10) - at("P_2")).length(), 0, 1e-5) << "the last point exactly on the start";
    // The button was never released, so it is the win and not a lifted finger that hides the line.
    frames(1);
    EXPECT_FALSE(m->FingerLine()->gameObject()->activeSelf()) << "input is locked once won";
}

TEST_F(ConnectFingerTest, TheFingerLineRunsFromTheLastPointAndGoesWhenTheFingerLifts) {
    WorkshopRelier_GameManager* m = SetUpBoard(Asset(Record(Numbered(4))));
    ASSERT_TRUE(m);
    PlayToTheGame(m);
    StartAt(m, "P_1");
    const Vec3 start = Node(m, "P_1")->transform()->position();
    Send(SDL_MOUSEBUTTONDOWN, start);
    // The nearest collider, that of P_2 at (0, 3), begins at y = 2.5. The mouse also jumps there
    // in one event, so it crosses no point on the way and the count stays at 1.
    const Vec3 off{0, 0.5f, 0};
    Send(SDL_MOUSEMOTION, off);  // the middle of the board: no point there
    frames(1);
    ASSERT_TRUE(m->FingerLine()->gameObject()->activeSelf());
    EXPECT_NEAR((m->FingerLine()->GetPosition(0) - start).length(), 0, 1e-5);
    // Accepts a distance from 0 to 0.1, which leaves room for rounding the position to whole
    // pixels.
    EXPECT_NEAR((m->FingerLine()->GetPosition(1) - off).length(), 0.05, 0.05) << "follows the finger";
    EXPECT_EQ(m->_lineValidatedCount, 1);
    Send(SDL_MOUSEBUTTONUP, off);
    // The release is passed on at the end of its frame, so the line is looked at one frame later.
    frames(1);
    EXPECT_FALSE(m->FingerLine()->gameObject()->activeSelf());
    EXPECT_FALSE(m->_wasTouch);
}

}  // namespace workshopconnecttest
