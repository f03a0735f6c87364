// The application's rate-me counter with the demo prompt: the prompt is copied once and kept
// across scenes, a due session shows its request, and finished games are reported.
#include <gtest/gtest.h>

#include "engine/asset.h"
#include "engine/prefs.h"
#include "engine/scene.h"
#include "engine/url.h"
#include "engine/world.h"
#include "menu/rate_me.h"
#include "menu/rate_me_launcher.h"
#include "shell/hooks.h"
#include "engine/local_clock.h"
#include "support/loop_fixture.h"
#include "toolkit/rateme/rate_me_store.h"

namespace {

using Moonfern::Tools::RateMeStore;
using Moonfern::Wispwood::Workshop::RateMe_Manager;
using Moonfern::Wispwood::Workshop::RateMeLauncher;

// On the demo content pack itself.
class RateMeManagerTest : public LoopFixture {
protected:
    std::string contentName() const override { return "../../content"; }
    void SetUp() override {
        LoopFixture::SetUp();
        engine::prefs::reload();
        // 24 December is day 358 of 2026 (334 days up to the end of November, plus 24). The tests
        // store 358 as lastDayPlayed, so their sessions fall on the day already counted.
        engine::local_clock::setToday(engine::LocalDate{2026, 12, 24});
        Moonfern::Tools::RateMe_Linker::ForgetRun();
        // The list of displayed pop-ups is static, so it is emptied on both sides of a test;
        // otherwise it would carry over into the next one.
        Moonfern::Tools::PopUpBase::_display.clear();
        engine::scenes::createScene("Menu");
    }
    void TearDown() override {
        engine::local_clock::setToday(std::nullopt);
        Moonfern::Tools::RateMe_Linker::ForgetRun();
        Moonfern::Tools::PopUpBase::_display.clear();
        LoopFixture::TearDown();
        engine::prefs::reload();
    }
    // The object stays inactive until promptTemplate is set, so the manager already has its
    // template when it wakes. The frame afterwards lets it start, so the session is counted by the
    // time this returns.
    RateMe_Manager* placeManager() {
        auto* go = engine::GameObject::create("RateMe");
        go->setActive(false);
        auto* manager = go->addComponent<RateMe_Manager>();
        manager->promptTemplate = engine::resources::load<engine::Prefab>("templates/popups/RateMe");
        go->setActive(true);
        frames(1);
        return manager;
    }
    // Same order as placeManager, for counters that need no template. The counter has had its
    // first frame when this returns.
    template <class T>
    T* placeCounter(const char* name) {
        auto* go = engine::GameObject::create(name);
        go->setActive(false);
        auto* counter = go->addComponent<T>();
        go->setActive(true);
        frames(1);
        return counter;
    }
    // Uses EXPECT and an explicit return because the ASSERT macros only work in functions that
    // return void. Callers must check the result for null themselves.
    static RateMeStore* placePrompt() {
        auto prompt = engine::resources::load<engine::Prefab>("templates/popups/RateMe");
        EXPECT_TRUE(prompt);
        if (!prompt) return nullptr;
        engine::GameObject* go = engine::instantiate(prompt->root.get());
        return go ? go->getComponent<RateMeStore>() : nullptr;
    }
    static std::vector<RateMeStore*> prompts() { return engine::world::findObjectsOfType<RateMeStore>(true); }
};

// countState packs three counters as days * 10000 + sessions * 100 + games: 20203 is 2 days, 2
// sessions and 3 games. The day does not change, and starting the manager makes this the third
// session, which is enough to show the prompt.
TEST_F(RateMeManagerTest, DueSessionShowsTheDemoPromptsRequest) {
    engine::prefs::setInt("countState", 20203);
    engine::prefs::setInt("lastDayPlayed", 358);
    RateMe_Manager* manager = placeManager();
    ASSERT_NE(manager->promptTemplate.get(), nullptr);
    ASSERT_EQ(RateMe_Manager::Instance(), manager);
    ASSERT_EQ(prompts().size(), 1u);
    RateMeStore* store = prompts()[0];
    EXPECT_TRUE(store->IsShown());
    ASSERT_TRUE(store->requesterPanel);
    EXPECT_TRUE(store->requesterPanel->activeSelf());
    EXPECT_FALSE(store->rateMePanel->activeSelf());
    EXPECT_EQ(store->stars.size(), 5u);
    // Showing the request starts the counting over: all three counters go back to zero in the
    // stored value as well.
    EXPECT_EQ(engine::prefs::getInt("countState"), 0);
}

// An empty start gives 0 days, 1 session and 0 games, so the prompt exists but stays hidden.
TEST_F(RateMeManagerTest, PromptIsCopiedOnceAndFinishedGamesAreCounted) {
    placeManager();
    ASSERT_EQ(prompts().size(), 1u);
    EXPECT_FALSE(prompts()[0]->IsShown());
    // The menu comes back: its copy of the manager finds the prompt there already.
    placeManager();
    EXPECT_EQ(prompts().size(), 1u);
    const int before = RateMe_Manager::Instance()->games();
    // The first pair of parentheses fetches the hook and the second calls it. The game reaches the
    // manager without the caller knowing it.
    ShellHooks::CountFinishedGame()();
    EXPECT_EQ(RateMe_Manager::Instance()->games(), before + 1);
    // 101 is 0 days, 1 session and 1 game, so the second placeManager did not count another
    // session.
    EXPECT_EQ(engine::prefs::getInt("countState"), 101);
}

TEST_F(RateMeManagerTest, StorePageIsTheManagersOwnLink) {
    RateMe_Manager* manager = placeManager();
    // Set after the manager has started, so the test passes only if the link is read when the
    // store page is opened and not copied earlier.
    manager->_googleLink = "https://store.example/wispwood";
    for (int n = 0; n < 3; ++n) {
        engine::prefs::setInt("it_" + std::to_string(n) + "_printed", 1);
        engine::prefs::setInt("it_" + std::to_string(n) + "_date", 2026300);
    }
    // Emptied first, so the single entry expected below can come from nothing but Validate().
    engine::url::clearOpened();
    RateMeStore* store = prompts().at(0);
    store->ChooseStar(4);
    store->Validate();
    ASSERT_EQ(engine::url::opened().size(), 1u);
    EXPECT_EQ(engine::url::opened()[0], "https://store.example/wispwood");
    EXPECT_EQ(RateMe_Manager::Instance(), manager);
}

// The second counter over the same keys: its games are only counted and saved, and the check
// waits until another copy of it is released.
TEST_F(RateMeManagerTest, LauncherCountsGamesWithoutCheckingUntilASecondCopyIsReleased) {
    // Third day, third session, two games: one more game makes the prompt due.
    engine::prefs::setInt("countState", 20202);
    // Equal to today's day number, so the launcher's start adds a session but no day: 2, 2, 2
    // becomes 2, 3, 2.
    engine::prefs::setInt("lastDayPlayed", 358);
    RateMeStore* store = placePrompt();
    ASSERT_NE(store, nullptr);
    frames(1);
    engine::Ref<RateMeLauncher> first(placeCounter<RateMeLauncher>("Launcher"));
    ASSERT_EQ(RateMeLauncher::Instance(), first.get());
    EXPECT_EQ(first->Counters(), (Moonfern::Tools::RateMeCounters{2, 3, 2}));

    // The third game reaches the threshold, yet the prompt must stay hidden: the launcher saves 2,
    // 3, 3 as 20303 and leaves the check for later.
    first->AddGame();
    EXPECT_FALSE(store->IsShown());
    EXPECT_EQ(first->Counters(), (Moonfern::Tools::RateMeCounters{2, 3, 3}));
    engine::prefs::reload();  // what reached the disk
    EXPECT_EQ(engine::prefs::getInt("countState"), 20303);

    // The store's links are never the launcher's.
    first->_useRateMe = true;
    first->_googleLink = "https://store.example/launcher";
    // Even with _useRateMe on and a link of its own, the launcher must not become the counter that
    // the prompt asks.
    EXPECT_NE(Moonfern::Tools::RateMe_Linker::Current(), first.get());

    // The second copy finds an instance already there and is released, and that release runs the
    // check on the first. The counters stand at 2, 3, 3, so the prompt opens and they return to
    // zero.
    engine::Ref<RateMeLauncher> second(placeCounter<RateMeLauncher>("Launcher again"));
    EXPECT_EQ(RateMeLauncher::Instance(), first.get());
    ASSERT_TRUE(store->IsShown());
    EXPECT_TRUE(store->requesterPanel->activeSelf());
    EXPECT_EQ(first->Counters(), (Moonfern::Tools::RateMeCounters{}));
    EXPECT_EQ(engine::prefs::getInt("countState"), 0);
}

// Here the release comes one game too early: the counters are 2, 3, 2 when the second copy goes,
// so its single check shows nothing.
TEST_F(RateMeManagerTest, ReleasedLauncherChecksOnce) {
    engine::prefs::setInt("countState", 20202);
    engine::prefs::setInt("lastDayPlayed", 358);
    RateMeStore* store = placePrompt();
    ASSERT_NE(store, nullptr);
    RateMeLauncher* first = placeCounter<RateMeLauncher>("Launcher");
    // Held as a Ref because the object is destroyed below; the Ref then tests false, where a plain
    // pointer would dangle.
    engine::Ref<RateMeLauncher> second(placeCounter<RateMeLauncher>("Launcher again"));
    EXPECT_FALSE(store->IsShown());
    // Destroying the released copy does not check a second time.
    first->AddGame();
    engine::destroy(second->gameObject());
    // destroy() takes effect with the frame, so the Ref is tested only after one has run. The
    // third game was added before that, so a second check would have opened the prompt and reset
    // 20303 to 0.
    frames(1);
    EXPECT_FALSE(second);
    EXPECT_FALSE(store->IsShown());
    EXPECT_EQ(engine::prefs::getInt("countState"), 20303);
}

TEST_F(RateMeManagerTest, LauncherNotStartedYetIsNotTakenForThePromptsCounter) {
    // A scene whose caller asks for the counter before the launcher's first frame.
    auto* go = engine::GameObject::create("Launcher");
    // The object is active from the start and no frame is run, so the launcher exists but has not
    // started when Current() is called.
    auto* launcher = go->addComponent<RateMeLauncher>();
    launcher->_useRateMe = true;
    Moonfern::Tools::RateMe_Linker* counter = Moonfern::Tools::RateMe_Linker::Current();
    ASSERT_NE(counter, nullptr);
    EXPECT_NE(counter, launcher);
    // The caller still gets a usable counter instead of null, one that reports having no linker.
    EXPECT_FALSE(counter->HaveLinker());
    frames(1);
    EXPECT_EQ(RateMeLauncher::Instance(), launcher);
    EXPECT_NE(Moonfern::Tools::RateMe_Linker::Current(), launcher);
}

}  // namespace
