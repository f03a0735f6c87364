// Title-screen pieces: the shared pool of objects, the seasonal background picked once per
// run by the day of the year, and the intro skip from the second showing on.
#include <gtest/gtest.h>

#include <array>
#include <map>

#include "engine/anim/animator.h"
#include "engine/asset.h"
#include "engine/local_clock.h"
#include "engine/render/picture_decoder.h"
#include "engine/render/sprite.h"
#include "engine/ui/image.h"
#include "engine/ui/selectable.h"
#include "services/random.h"
#include "shell/game_manager.h"
#include "shell/title_screen.h"
#include "support/loop_fixture.h"

using namespace engine;

namespace {

// Dates of 2023, a common year: day 80 is the 21st of March, day 172 the 21st of June.
CalendarDate g_today{2023, 4, 10};
// Reads g_today at each call, so a test changes the date by assigning g_today and leaves the hook
// as it is.
CalendarDate pinnedToday() { return g_today; }

// Pins the date and offers short looks at the title scene. The chosen background is kept by
// GameManager and not by the scene, so it survives a scene load; a test that wants a new choice
// has to erase DATA_KEY from the save first.
class TitleScreenTest : public LoopFixture {
protected:
    std::string contentName() const override { return "home"; }
    void SetUp() override {
        LoopFixture::SetUp();
        g_today = {2023, 4, 10};
        SelectBackGround::today = &pinnedToday;
    }
    void TearDown() override {
        // The hook is static, so it is cleared here, or later tests would go on reading the pinned
        // date.
        SelectBackGround::today = nullptr;
        LoopFixture::TearDown();
    }
    GameObject* title() { return world::findObject("Title"); }
    // Gives "none" when nothing has been chosen yet, so a missing choice shows up as a readable
    // mismatch.
    std::string chosen() {
        auto* bt = GameManager::Instance()->GetData<BackgroundTime*>(SelectBackGround::DATA_KEY);
        return bt ? bt->gameObject()->name() : std::string("none");
    }
    bool inState(GameObject* go, const char* state) {
        auto* a = go->getComponent<Animator>();
        return a && a->GetCurrentAnimatorStateInfo(0).IsName(state);
    }
};

// Uses no fixture, because TitleScreenTest would pin the hook that has to be empty here. The hook
// and the clock are both put back before the checks.
TEST(TitleScreenDate, TodayIsTheApplicationsLocalDate) {
    // No test hook: the date comes from the local clock that --date sets.
    auto hook = SelectBackGround::today;
    SelectBackGround::today = nullptr;
    engine::local_clock::setToday(engine::LocalDate{2025, 12, 21});
    const CalendarDate d = SelectBackGround::Today();
    engine::local_clock::setToday(std::nullopt);
    SelectBackGround::today = hook;
    EXPECT_EQ(d.year, 2025);
    EXPECT_EQ(d.month, 12);
    EXPECT_EQ(d.day, 21);
}

TEST_F(TitleScreenTest, BackgroundIsTheSeasonThatBeganLastOrLastYearsBeforeTheFirst) {
    struct Case {
        CalendarDate today;
        const char* expected;
    };
    // Early begins on day 80, the 21st of March. On day 79 no season of this year has begun yet,
    // so Late, the one with the highest day, carries over from the year before, just as on day 10.
    for (const Case c : {Case{{2023, 4, 10}, "Early"},   // day 100
                         Case{{2023, 7, 19}, "Late"},    // day 200
                         Case{{2023, 1, 10}, "Late"},    // day 10: the latest of all
                         Case{{2023, 3, 21}, "Early"},   // its own first day
                         Case{{2023, 3, 20}, "Late"}}) {
        SCOPED_TRACE(std::to_string(c.today.DayOfYear()));
        g_today = c.today;
        // Cleared in each round, so the error about the bad date has to be logged again and cannot
        // be left from the round before.
        log::clear();
        // Without this the second round would keep the background of the first, whatever the date
        // says.
        GameManager::Instance()->save.erase(SelectBackGround::DATA_KEY);
        ASSERT_TRUE(scenes::loadSceneNow("Title"));
        EXPECT_EQ(chosen(), c.expected);
        // The bad date is named and left out.
        EXPECT_TRUE(log::contains("BackGrounds/Broken", LogLevel::Error));
        // The copy sits behind the screen's own objects.
        GameObject* copy = title()->child(0);
        ASSERT_TRUE(copy && copy->getComponent<BackgroundTime>());
        EXPECT_EQ(copy->getComponent<BackgroundTime>()->from,
                  GameManager::Instance()->GetData<BackgroundTime*>(SelectBackGround::DATA_KEY)->from);
        EXPECT_EQ(title()->child(1)->name(), "Logo");
    }
}

TEST_F(TitleScreenTest, AWindowAsksForTheChosenSeasonsPictureWithTheScene) {
    // The season's picture is decoded while the screen before still shows, not in the
    // title screen's first frame; the other seasons' are left alone.
    struct Case {
        CalendarDate today;
        bool early, late;
    };
    // The first round leaves Late undecoded, which is why the second can still see it being asked
    // for. Early is decoded by then and must not be asked for again.
    for (const Case c : {Case{{2023, 4, 10}, true, false}, Case{{2023, 1, 10}, false, true}}) {
        SCOPED_TRACE(std::to_string(c.today.DayOfYear()));
        g_today = c.today;
        GameManager::Instance()->save.erase(SelectBackGround::DATA_KEY);
        pictures::configure({pictures::Pace::Budget, 1, 4, 4.0});
        auto op = scenes::loadSceneAsync("Title");
        ASSERT_TRUE(op);
        auto* early = resources::load<Sprite>("sprites/backgrounds/early");
        auto* late = resources::load<Sprite>("sprites/backgrounds/late");
        ASSERT_TRUE(early && late);
        // Checked straight after the call, before any frame, so the request has to be made by
        // loadSceneAsync itself.
        EXPECT_EQ(pictures::isPending(early), c.early);
        EXPECT_EQ(pictures::isPending(late), c.late);
        ASSERT_TRUE(untilWall([&op] { return op->isDone; }));
        EXPECT_FALSE((c.early ? early : late)->pending()) << "in when the screen opens";
    }
    pictures::reset();
}

TEST_F(TitleScreenTest, FirstShowingPlaysTheTransitionOnPlayAndLaterOnesSkipWithTheSameBackground) {
    ASSERT_TRUE(scenes::loadSceneNow("Title"));
    auto* select = title()->getComponent<SelectBackGround>();
    EXPECT_TRUE(select->first);
    GameObject* copy = title()->child(0);
    frames(2);
    EXPECT_TRUE(inState(copy, "Idle"));
    select->btPlay->onClick.invoke();
    // The click only sets things going; the animator needs a frame to reach the new state.
    frames(1);
    EXPECT_TRUE(inState(copy, "transition"));

    // Later in the run, on another day: the same background, skipped to its end at once.
    g_today = {2023, 7, 19};
    ASSERT_TRUE(scenes::loadSceneNow("Title"));
    // The objects of the first showing went away with their scene, so the component and the copy
    // are fetched again.
    select = title()->getComponent<SelectBackGround>();
    EXPECT_FALSE(select->first);
    EXPECT_EQ(chosen(), "Early");
    copy = title()->child(0);
    frames(1);
    EXPECT_TRUE(inState(copy, "skip"));
}

TEST_F(TitleScreenTest, SkipIntroButtonSkipsFromTheSecondShowing) {
    // A key that was never stored reads as false, which is what makes the first showing play its
    // intro.
    EXPECT_FALSE(GameManager::Instance()->GetData<bool>(SkipIntroButton::DATA_KEY));
    ASSERT_TRUE(scenes::loadSceneNow("Title"));
    frames(1);
    EXPECT_TRUE(inState(world::findObject("Skip"), "Idle"));
    EXPECT_TRUE(GameManager::Instance()->GetData<bool>(SkipIntroButton::DATA_KEY));
    ASSERT_TRUE(scenes::loadSceneNow("Title"));
    frames(1);
    EXPECT_TRUE(inState(world::findObject("Skip"), "skip"));
}

TEST_F(TitleScreenTest, EqualDaysGiveEachLaterCandidateHalfTheChances) {
    BackgroundTime a, b, c;
    // On day 100 the entry for day 90 would beat all three of day 80 if it counted. It has no
    // background, so it must be passed over and leave the other three tied.
    const std::vector<SelectBackGround::Candidate> tied{{&a, 80}, {&b, 80}, {&c, 80}, {nullptr, 90}};
    Moonfern::Tools::Random::Shared().Seed(42);
    std::map<BackgroundTime*, int> count;
    const int runs = 4000;
    for (int i = 0; i < runs; ++i) ++count[SelectBackGround::Choose(tied, 100)];
    // The last one replaces with 1/2, the middle one survives it with 1/2 of 1/2.
    EXPECT_NEAR(count[&a], runs / 4, 150);
    // Of 4000 draws about 1000, 1000 and 2000 are expected. The margin of 150 is nearly five
    // standard deviations, and the fixed seed makes the outcome repeatable.
    EXPECT_NEAR(count[&b], runs / 4, 150);
    EXPECT_NEAR(count[&c], runs / 2, 150);
    EXPECT_EQ(count[nullptr], 0);
    // Seeded again, the same draws come out.
    Moonfern::Tools::Random::Shared().Seed(7);
    std::vector<BackgroundTime*> once, again;
    for (int i = 0; i < 20; ++i) once.push_back(SelectBackGround::Choose(tied, 100));
    Moonfern::Tools::Random::Shared().Seed(7);
    for (int i = 0; i < 20; ++i) again.push_back(SelectBackGround::Choose(tied, 100));
    EXPECT_EQ(once, again);
}

TEST_F(TitleScreenTest, BeforeEverySeasonTheFirstOfTheLatestIsTakenWithoutChance) {
    BackgroundTime a, b, c;
    // No season has begun by day 10, so the highest day wins, 300. Of the two that share it the
    // first listed is taken, and c comes before them to show that list order alone does not
    // decide.
    const std::vector<SelectBackGround::Candidate> list{{&c, 200}, {&a, 300}, {&b, 300}};
    // Twenty different seeds with one result show that no random draw takes part in this branch.
    for (int seed = 0; seed < 20; ++seed) {
        Moonfern::Tools::Random::Shared().Seed(std::uint64_t(seed));
        EXPECT_EQ(SelectBackGround::Choose(list, 10), &a);
    }
    EXPECT_EQ(SelectBackGround::Choose({}, 10), nullptr);
}

TEST(BackgroundTimeDates, ReadsMonthDayWithOrWithoutYearAndRefusesTheRest) {
    struct Case {
        const char* text;
        int year;
        int day;  // -1: not a date
    };
    // Without a year in the text the day is counted in the year asked for: 03-20 is 79 in 2023 and
    // 80 in 2024. With one it is counted in its own year: 2023-06-21 stays 172 even when asked for
    // 2024. That also lets 2024-02-29 give 60 in 2023, while 2023-02-29 is refused because that
    // year has no such day.
    for (const Case c : {Case{"03-20", 2023, 79}, Case{"03-20", 2024, 80}, Case{"2023-06-21", 2024, 172},
                         Case{" 12-21 ", 2023, 355}, Case{"3/5", 2023, 64}, Case{"01.01", 2023, 1},
                         Case{"02-29", 2023, 60}, Case{"2024-02-29", 2023, 60}, Case{"12-31", 2024, 366},
                         Case{"", 2023, -1}, Case{"13-01", 2023, -1}, Case{"00-10", 2023, -1}, Case{"04-31", 2023, -1},
                         Case{"2023-02-29", 2023, -1}, Case{"spring", 2023, -1}, Case{"03-20-", 2023, -1},
                         Case{"1-2-3", 2023, -1}, Case{"03--20", 2023, -1}, Case{"+3-20", 2023, -1},
                         Case{"003-20", 2023, -1}}) {
        BackgroundTime bt;
        bt.from = c.text;
        EXPECT_EQ(bt.DayOfYear(c.year), c.day) << "'" << c.text << "' in " << c.year;
    }
}

TEST_F(TitleScreenTest, ScreensShowTheirPoolObjectsAndHideTheOthers) {
    ASSERT_TRUE(scenes::loadSceneNow("Pool"));
    GameObject* pool = world::findObject("Pool");
    // Reads the three pool objects in child order, so one comparison covers both the shown and the
    // hidden ones.
    auto active = [&] {
        std::array<bool, 3> a{};
        for (int i = 0; i < 3; ++i) a[std::size_t(i)] = pool->child(std::size_t(i))->activeSelf();
        return a;
    };
    // The screen comes before the pool in the scene and still finds it.
    EXPECT_EQ(active(), (std::array<bool, 3>{true, false, true}));
    auto* manager = pool->getComponent<RessourcesManager>();
    EXPECT_EQ(manager->rsc.size(), 3u);
    EXPECT_TRUE(world::findObject("Screen")->getComponent<GlobalUse>()->m);
    // Another screen takes over the pool.
    GameObject* other = nullptr;
    world::forEachObject([&](GameObject* go) {
        if (go->name() == "Other Screen") other = go;
    });
    ASSERT_TRUE(other);
    // Switching this screen on is enough to change the pool: it shows its own object and hides the
    // two that the first screen had shown.
    other->setActive(true);
    EXPECT_EQ(active(), (std::array<bool, 3>{false, true, false}));
    // An empty list is a valid request and hides the whole pool.
    manager->ActivateRessource({});
    EXPECT_EQ(active(), (std::array<bool, 3>{false, false, false}));
}

// The shipped seasonal backgrounds.
class ContentBackgroundsTest : public LoopFixture {
protected:
    std::string contentName() const override { return "../../content"; }
};

TEST_F(ContentBackgroundsTest, FourSeasonsWithPicturesAndTheirAnimations) {
    std::vector<SelectBackGround::Candidate> seasons;
    for (Prefab* p : resources::loadAll<Prefab>(SelectBackGround::RESOURCE_PATH)) {
        SCOPED_TRACE(p->resourcePath);
        auto* bt = p->root->getComponent<BackgroundTime>();
        ASSERT_TRUE(bt);
        const int day = bt->DayOfYear(2023);
        // DayOfYear gives -1 for text that is not a date, so this catches a shipped season with a
        // bad one.
        ASSERT_GT(day, 0);
        auto* image = p->root->getComponent<ui::Image>();
        ASSERT_TRUE(image && image->sprite);
        auto* anim = p->root->getComponent<Animator>();
        ASSERT_TRUE(anim && anim->controller);
        seasons.push_back({bt, day});
    }
    ASSERT_EQ(seasons.size(), 4u);
    struct Case {
        CalendarDate today;
        const char* season;
    };
    // The pairs sit on both sides of a change: the 19th of March is still Winter and the 20th is
    // Spring. The 10th of January comes before every season of its year and so falls to Winter,
    // the latest.
    for (const Case c : {Case{{2023, 1, 10}, "Winter"}, Case{{2023, 3, 19}, "Winter"}, Case{{2023, 3, 20}, "Spring"},
                         Case{{2023, 6, 21}, "Summer"}, Case{{2023, 9, 22}, "Autumn"}, Case{{2023, 12, 20}, "Autumn"},
                         Case{{2024, 12, 21}, "Winter"}}) {
        int day = c.today.DayOfYear();
        std::vector<SelectBackGround::Candidate> thatYear;
        // The days are worked out again for the year of each case, because a leap year moves dates
        // after February: the 21st of December is day 355 in 2023 and 356 in 2024.
        for (auto& s : seasons) thatYear.push_back({s.background, s.background->DayOfYear(c.today.year)});
        BackgroundTime* pick = SelectBackGround::Choose(thatYear, day);
        ASSERT_TRUE(pick);
        EXPECT_EQ(pick->gameObject()->name(), c.season) << c.today.month << "-" << c.today.day;
    }
}

}  // namespace
