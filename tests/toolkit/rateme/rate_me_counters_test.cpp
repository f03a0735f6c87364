// The rate-me counters: packing, the session start on a new day, the due status and the end
// of counting once the prompt is done.
#include <gtest/gtest.h>

#include "engine/gameobject.h"
#include "engine/prefs.h"
#include "support/case_name.h"
#include "support/leaving_fixture.h"
#include "toolkit/rateme/rate_me_callers.h"
#include "toolkit/rateme/rate_me_linker.h"
#include "toolkit/rateme/rate_me_store.h"

namespace {

using Moonfern::Tools::DateStamp;
using Moonfern::Tools::DayOfYear;
using Moonfern::Tools::RateMe_Linker;
using Moonfern::Tools::RateMeCounters;
using Moonfern::Tools::RateMeRequest;
using Moonfern::Tools::RateMeStore;
namespace prefs = engine::prefs;

// Follows play counting from the packed number to the moment the prompt appears. Preferences hold
// the state: countState packs days, sessions and games as two decimal digits each, lastDayPlayed
// holds the day of the year and shown the prompt's status. The linker reads them when it starts
// and counts the session, and AddGame then adds games and may open the prompt. Tests therefore
// write preferences before the linker first starts and check the result through Counters() or the
// stored number.
TEST(RateMeCountersPacking, FieldsPackIntoOneNumberAndStopAt99) {
    EXPECT_EQ((RateMeCounters{2, 3, 4}).Pack(), 20304);
    EXPECT_EQ(RateMeCounters::Unpack(20304), (RateMeCounters{2, 3, 4}));
    EXPECT_EQ(RateMeCounters::Unpack(0), (RateMeCounters{}));
    // A count past 99 must not turn into one more session or day.
    EXPECT_EQ((RateMeCounters{0, 0, 100}).Pack(), 99);
    // The 120 sessions are held at 99: 10000 + 9900 + 5 = 19905. Unclamped they would carry and
    // read as two days and 20 sessions.
    EXPECT_EQ((RateMeCounters{1, 120, 5}).Pack(), 19905);
    // A negative stored number is no valid packing and reads as all zeros.
    EXPECT_EQ(RateMeCounters::Unpack(-5), (RateMeCounters{}));
}

TEST(RateMeCountersPacking, DayOfYearCountsLeapYears) {
    struct Case {
        engine::LocalDate date;
        int day;
    };
    // 1 March is 31 + 28 + 1 = 60, or 61 in a leap year. 2000 divides by 400 and is a leap year;
    // 1900 divides only by 100 and is not.
    const Case cases[] = {{{2026, 1, 1}, 1},   {{2026, 3, 1}, 60},    {{2024, 3, 1}, 61},
                          {{2026, 12, 31}, 365}, {{2024, 12, 31}, 366}, {{2000, 12, 31}, 366},
                          {{1900, 3, 1}, 60}};
    for (const Case& c : cases) EXPECT_EQ(DayOfYear(c.date), c.day) << engine::local_clock::format(c.date);
    // The stamp is the year times 1000 plus the day: 2026000 + 358. The day has at most three
    // digits, so later dates give larger stamps.
    EXPECT_EQ(DateStamp({2026, 12, 24}), 2026358);
}

// The tests expect lastDayPlayed to become 358, so they depend on the base fixture's current day
// being the 358th of its year.
class RateMeCounterTest : public ww::test::LeavingFixture {
protected:
    // A prompt in the scene, its requester panel hidden, so a request shows.
    RateMeStore* addPrompt() {
        auto* go = engine::GameObject::create("RateMe");
        auto* panel = engine::GameObject::create("Panel", go);
        auto* requester = engine::GameObject::create("Requester", panel);
        auto* store = go->addComponent<RateMeStore>();
        store->panel = panel;
        store->requesterPanel = requester;
        return store;
    }
    // The request counts as visible only if the prompt is shown and both panels are active;
    // addPrompt nests the requester inside the panel.
    static bool requested(RateMeStore* store) {
        return store->IsShown() && store->panel->activeSelf() && store->requesterPanel->activeSelf();
    }
    // The fallback of -7 keeps a missing key apart from counters stored as 0.
    static int packed() { return prefs::getInt("countState", -7); }
};

TEST_F(RateMeCounterTest, FirstSessionEverStartsTheDaysAtZero) {
    RateMeStore* store = addPrompt();
    RateMe_Linker* linker = RateMe_Linker::Instance();
    ASSERT_NE(linker, nullptr);
    EXPECT_EQ(prefs::getInt("lastDayPlayed"), 358);
    EXPECT_EQ(linker->Counters(), (RateMeCounters{0, 1, 0}));
    // No days, one session and no games pack to 100.
    EXPECT_EQ(packed(), 100);
    EXPECT_FALSE(requested(store));
    // The same process asks again: the same session.
    engine::world::reset();
    engine::scenes::createScene("Again");
    // The new linker must not count a second session, so the knowledge that one was counted has to
    // outlast both the scene and the singletons.
    ww::test::FreshSingletons();
    EXPECT_EQ(RateMe_Linker::Instance()->Counters(), (RateMeCounters{0, 1, 0}));
}

// Stored and expected values are packed: 10203 means one day, two sessions and three games.
struct DayCase {
    const char* name;
    int stored;         // countState before the session
    int lastDay;        // lastDayPlayed before the session
    bool sessionPerDay;
    bool gamePerDay;
    int expected;       // countState after it
};

class RateMeNewDayTest : public RateMeCounterTest, public ::testing::WithParamInterface<DayCase> {};

TEST_P(RateMeNewDayTest, SessionStartCountsTheDay) {
    const DayCase& c = GetParam();
    prefs::setInt("countState", c.stored);
    prefs::setInt("lastDayPlayed", c.lastDay);
    // Thresholds out of reach: only the counting is looked at here.
    prefs::setInt("shown", 1);
    auto* go = engine::GameObject::create("Counter");
    // Kept inactive while the fields are set, because the session is counted when the linker
    // starts and would otherwise use its default settings.
    go->setActive(false);
    auto* linker = go->addComponent<RateMe_Linker>();
    linker->countSessionPerDay = c.sessionPerDay;
    linker->countGamePerDay = c.gamePerDay;
    // With shown at 1 the delayed limits apply. A prompt that came due would set the counters to
    // zero and hide the result being tested.
    linker->delayedDaysPassed = 99;
    go->setActive(true);
    frames(1);
    EXPECT_EQ(packed(), c.expected);
    EXPECT_EQ(prefs::getInt("lastDayPlayed"), 358);
}

// From 10203, a new day gives two days, one session and no games, 20100. A gap of many days still
// adds only one, as the rows with day 300 show. In the last row days stay at 99 while sessions and
// games still start again, which gives 990100.
const DayCase kDayCases[] = {
    {"SameDayAddsASession", 10203, 358, true, true, 10303},
    {"NewDayResetsSessionsAndGames", 10203, 357, true, true, 20100},
    {"NewDayKeepsSessionsWhenNotPerDay", 10203, 300, false, true, 20300},
    {"NewDayKeepsGamesWhenNotPerDay", 10203, 300, true, false, 20103},
    {"SessionsStopAt99", 19905, 358, true, true, 19905},
    {"DaysStopAt99", 990101, 1, true, true, 990100},
};
INSTANTIATE_TEST_SUITE_P(Days, RateMeNewDayTest, ::testing::ValuesIn(kDayCases), ww::test::CaseName);

TEST_F(RateMeCounterTest, PromptIsDueOnlyWhenAllThreeThresholdsAreReached) {
    RateMeStore* store = addPrompt();
    // Third day, third session of that day, two games already.
    prefs::setInt("countState", 20202);
    prefs::setInt("lastDayPlayed", 358);
    // Starting on the same day adds a session, so 20202 becomes two days, three sessions and two
    // games. Only the game count is still short, and the next AddGame completes it.
    RateMe_Linker* linker = RateMe_Linker::Instance();
    EXPECT_EQ(linker->Counters(), (RateMeCounters{2, 3, 2}));
    EXPECT_FALSE(requested(store));
    linker->AddGame();
    EXPECT_TRUE(requested(store));
    // Showing the prompt clears all three counters, in memory and in the preferences, so counting
    // starts over.
    EXPECT_EQ(linker->Counters(), (RateMeCounters{}));
    EXPECT_EQ(packed(), 0);
}

TEST_F(RateMeCounterTest, ThreeDaysOfOneSessionAreNotEnough) {
    RateMeStore* store = addPrompt();
    // Sessions start again each day, so the third day's first session has only one.
    prefs::setInt("countState", 10302);
    prefs::setInt("lastDayPlayed", 357);
    RateMe_Linker* linker = RateMe_Linker::Instance();
    linker->AddGame();
    linker->AddGame();
    linker->AddGame();
    // The new day raises days to 2 and restarts the others, so the session is the first and the
    // two stored games are gone; three new ones make 3, not 5.
    EXPECT_EQ(linker->Counters(), (RateMeCounters{2, 1, 3}));
    EXPECT_FALSE(requested(store));
}

TEST_F(RateMeCounterTest, RemindLaterUsesTheDelayedThresholds) {
    RateMeStore* store = addPrompt();
    prefs::setInt("shown", 1);
    prefs::setInt("countState", 20202);
    prefs::setInt("lastDayPlayed", 358);
    RateMe_Linker* linker = RateMe_Linker::Instance();
    // Set after the linker has started, so the limit is looked up when a game is added. The third
    // game, which opens a first prompt in the test above, is not enough here; the fourth is.
    linker->delayedGameFinished = 4;
    linker->AddGame();
    EXPECT_FALSE(requested(store));
    linker->AddGame();
    EXPECT_TRUE(requested(store));
}

TEST_F(RateMeCounterTest, GamesStopAt99InsteadOfAddingASession) {
    prefs::setInt("countState", 99);
    prefs::setInt("lastDayPlayed", 358);
    RateMe_Linker* linker = RateMe_Linker::Instance();
    ASSERT_EQ(linker->Counters(), (RateMeCounters{0, 1, 99}));
    linker->AddGame();
    // One session and 99 games pack to 199. One more game without the limit would make 200, which
    // reads as two sessions and no games.
    EXPECT_EQ(packed(), 199);
}

TEST_F(RateMeCounterTest, DonePromptStopsCountingForTheWholeRun) {
    prefs::setInt("shown", 2);
    prefs::setInt("countState", 10101);
    prefs::setInt("lastDayPlayed", 358);
    RateMe_Linker* first = RateMe_Linker::Instance();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(packed(), 10201);  // the session is counted, then the check removes the counter
    EXPECT_TRUE(RateMe_Linker::Retired());
    // Gives the removed linker a frame to go away before another is asked for.
    frames(1);
    // A counter asked for again later in the run counts nothing.
    RateMe_Linker* again = RateMe_Linker::Instance();
    // Callers still get an object after counting has ended, and AddGame on it leaves the stored
    // number alone.
    ASSERT_NE(again, nullptr);
    again->AddGame();
    again->AddGame();
    EXPECT_EQ(packed(), 10201);
}

// The thresholds object of scenes that place one: it outlives its scene and reads whether
// remind-me-later was chosen.
TEST_F(RateMeCounterTest, RequestSurvivesASceneChangeAndReadsDelayedFromTheStatus) {
    // Only status 1 stands for remind-me-later; both 0 and 2 must leave delayed false.
    const struct {
        int status;
        bool delayed;
    } cases[] = {{0, false}, {1, true}, {2, false}};
    for (const auto& c : cases) {
        // The cases share one test body, so each starts from a full reset; otherwise the request
        // that survived the last case would still be there.
        resetAll();
        engine::scenes::createScene("Test");
        prefs::setInt("shown", c.status);
        auto* go = engine::GameObject::create("Request");
        go->setActive(false);
        // A Ref tests false once its object is destroyed, so survival can be checked without
        // touching a dead pointer.
        engine::Ref<RateMeRequest> request(go->addComponent<RateMeRequest>());
        engine::Ref<engine::GameObject> other(engine::GameObject::create("Other"));
        go->setActive(true);
        frames(1);
        EXPECT_EQ(request->delayed, c.delayed) << "status " << c.status;
        EXPECT_EQ(RateMeRequest::Instance(), request.get()) << "status " << c.status;

        // The next scene exists before the old one goes. Unloading is asynchronous, hence the two
        // frames and the check that it finished.
        engine::scenes::createScene("Next");
        engine::scenes::unloadSceneAsync("Test");
        frames(2);
        ASSERT_FALSE(engine::scenes::isLoaded("Test"));
        // The plain object is the control: it dies with its scene, so the survival of the request
        // is not due to a scene that kept its objects.
        EXPECT_FALSE(other) << "status " << c.status;
        ASSERT_TRUE(request) << "status " << c.status;
        EXPECT_EQ(RateMeRequest::Instance(), request.get());
    }
}

}  // namespace
