// Controllers and players in the running loop: which container Play() picks in each mode,
// players' lifetimes, pause, resume and abort by id, release and its events.
#include <algorithm>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "support/controllers_fixture.h"
#include "toolkit/controllers/controller.h"

namespace toolkittest {

namespace {

// A player that runs `duration` seconds (-1: until aborted) and counts its hooks.
class CountingPlayer : public Player<int> {
public:
    float duration = 1;
    float remaining = 1;
    bool throwOnUpdate = false;
    int updates = 0, releasings = 0, pausings = 0, resumings = 0;

    float Lifetime() const override { return duration; }

protected:
    void SetLifetime(float) override {}
    bool ReleaseCondition() override { return duration >= 0 && remaining <= 0; }
    void Releasing() override { ++releasings; }
    void Updating() override {
        ++updates;
        if (throwOnUpdate) throw std::runtime_error("the lantern went out");
        if (duration >= 0) remaining -= engine::Time::deltaTime;
    }
    void Pausing() override { ++pausings; }
    void Resuming() override { ++resumings; }
};

class CountingContainer : public Container<CountingPlayer> {
public:
    int tag = 0;
    float duration = 1;
    bool playsNothing = false;
    std::vector<int>* played = nullptr;

    std::shared_ptr<CountingPlayer> Play(engine::Transform*) override {
        if (played) played->push_back(tag);
        if (playsNothing) return nullptr;
        auto p = std::make_shared<CountingPlayer>();
        p->elements = tag;
        p->duration = p->remaining = duration;
        p->Hold();
        return p;
    }
};

}  // namespace

class CountingController : public Controller<CountingContainer, CountingPlayer> {
    WW_TYPE(CountingController)
};
WW_REGISTER(CountingController, "Tests.CountingController", Controller<>)

class ControllerTest : public ToolkitTest {
protected:
    using Mode = Controller<>::Mode;

    // A controller whose containers are named by `ids` and tagged 0, 1, 2, ...
    CountingController* MakeController(const std::vector<std::string>& ids, Mode mode = Mode::Loop,
                                       std::vector<float> durations = {}) {
        auto* c = Make("Controller")->addComponent<CountingController>();
        c->playMode = mode;
        for (std::size_t i = 0; i < ids.size(); ++i) {
            CountingContainer k;
            k.name.value = ids[i];
            k.tag = int(i);
            k.duration = i < durations.size() ? durations[i] : 1.f;
            k.played = &played;
            c->resources.push_back(k);
        }
        return c;
    }

    std::vector<int> played;
};

struct ModeCase {
    const char* label;
    Controller<>::Mode mode;
    int containers;
    int positionPlay;
    int calls;
    std::vector<int> expected;
};

TEST_F(ControllerTest, PlayPicksContainersByMode) {
    using M = Controller<>::Mode;
    const std::vector<ModeCase> cases = {
        {"loop from a fresh controller", M::Loop, 3, 0, 4, {1, 2, 0, 1}},
        {"loop with one container", M::Loop, 1, 0, 2, {0, 0}},
        {"position past the end", M::Position, 3, 7, 2, {2, 2}},
        {"position below zero", M::Position, 3, -2, 1, {0}},
        {"position inside", M::Position, 3, 1, 2, {1, 1}},
        {"all", M::All, 3, 0, 2, {0, 1, 2, 0, 1, 2}},
        {"no containers", M::Loop, 0, 0, 2, {}},
    };
    for (const ModeCase& k : cases) {
        SCOPED_TRACE(k.label);
        played.clear();
        std::vector<std::string> ids;
        for (int i = 0; i < k.containers; ++i) ids.push_back("c" + std::to_string(i));
        CountingController* c = MakeController(ids, k.mode);
        c->positionPlay = k.positionPlay;
        for (int i = 0; i < k.calls; ++i) c->Play();
        EXPECT_EQ(played, k.expected);
        if (k.mode == M::Position) {
            EXPECT_EQ(c->positionPlay, k.positionPlay);
        }
    }
}

TEST_F(ControllerTest, RandomModeDrawsFromTheSharedGenerator) {
    CountingController* c = MakeController({"a", "b", "c"}, Mode::Random);
    Random::Shared().Seed(77);
    for (int i = 0; i < 40; ++i) c->Play();
    Random same(77);
    std::vector<int> expected;
    for (int i = 0; i < 40; ++i) expected.push_back(int(same.Range(0, 2)));
    EXPECT_EQ(played, expected);
    EXPECT_NE(std::count(played.begin(), played.end(), played.front()), 40);
}

TEST_F(ControllerTest, PlayByIndexIgnoresIndicesOutsideTheArray) {
    CountingController* c = MakeController({"a", "b", "c"});
    for (int index : {-1, 3, 100}) c->Play(index);
    EXPECT_TRUE(played.empty());
    EXPECT_TRUE(c->containers.empty());
    c->Play(2);
    EXPECT_EQ(played, std::vector<int>{2});
    EXPECT_EQ(c->GetPlayers("c").size(), 1u);
}

TEST_F(ControllerTest, PlayByIdPlaysEveryContainerWithThatIdInOrder) {
    CountingController* c = MakeController({"a", "b", "a"});
    c->Play("a");
    EXPECT_EQ(played, (std::vector<int>{0, 2}));
    EXPECT_EQ(c->GetPlayers("a").size(), 2u);
    c->Play("missing");
    EXPECT_EQ(played.size(), 2u);
}

TEST_F(ControllerTest, AContainerThatPlaysNothingRegistersNothing) {
    CountingController* c = MakeController({"a"});
    c->resources[0].playsNothing = true;
    c->Play("a");
    EXPECT_EQ(played.size(), 1u);
    CountingController::PlayerList out;
    EXPECT_FALSE(c->GetPlayers("a", out));
}

TEST_F(ControllerTest, LifetimeIsTheLongestPlayerOrEndless) {
    CountingController* c = MakeController({"x", "x", "x", "y"}, Mode::Loop, {2, 5, -1, 3});
    EXPECT_EQ(c->GetLifetime("x"), 0);
    c->Play(0);
    c->Play(1);
    EXPECT_EQ(c->GetLifetime("x"), 5);
    c->Play(2);
    EXPECT_EQ(c->GetLifetime("x"), -1);
    EXPECT_EQ(c->GetLifetime("y"), 0);
    EXPECT_EQ(c->GetLifetime("never"), 0);
}

TEST_F(ControllerTest, APlayerReleasesAtTheEndOfItsLifetimeAndLeavesTheList) {
    CountingController* c = MakeController({"a"}, Mode::Loop, {0.5f});
    c->Play("a");
    std::shared_ptr<CountingPlayer> p = c->GetPlayers("a").front();
    int released = 0;
    p->onRelease.Add([&](Player<>* who) {
        EXPECT_EQ(who, p.get());
        ++released;
    });
    EXPECT_EQ(p->controllerId, "a");
    seconds(0.4);
    EXPECT_EQ(released, 0);
    EXPECT_EQ(c->GetPlayers("a").size(), 1u);
    seconds(0.2);
    EXPECT_EQ(released, 1);
    EXPECT_EQ(p->releasings, 1);
    EXPECT_TRUE(c->GetPlayers("a").empty());
    CountingController::PlayerList out;
    EXPECT_TRUE(c->GetPlayers("a", out)) << "the id stays known once registered";
    const int updates = p->updates;
    frames(3);
    EXPECT_EQ(p->updates, updates);
    EXPECT_EQ(released, 1);
}

TEST_F(ControllerTest, PauseResumeAndAbortActOnlyOnTheirId) {
    CountingController* c = MakeController({"a", "b"}, Mode::Loop, {-1, -1});
    c->Play("a");
    c->Play("b");
    std::shared_ptr<CountingPlayer> a = c->GetPlayers("a").front(), b = c->GetPlayers("b").front();
    frames(2);
    c->Pause("a");
    EXPECT_TRUE(a->IsPaused());
    EXPECT_EQ(a->pausings, 1);
    const int aUpdates = a->updates, bUpdates = b->updates;
    frames(5);
    EXPECT_EQ(a->updates, aUpdates);
    EXPECT_EQ(b->updates, bUpdates + 5);

    c->Resume("a");
    EXPECT_FALSE(a->IsPaused());
    EXPECT_EQ(a->resumings, 1);
    frames(2);
    EXPECT_EQ(a->updates, aUpdates + 2);

    c->Abort("b");
    EXPECT_TRUE(b->IsAborted());
    EXPECT_FALSE(a->IsAborted());
    c->Pause("unknown");  // nothing to act on
    const int before = b->updates;
    frames(1);
    EXPECT_EQ(b->updates, before + 1) << "an aborted player is updated once more";
    EXPECT_EQ(b->releasings, 1);
    EXPECT_TRUE(c->GetPlayers("b").empty());
    EXPECT_EQ(c->GetPlayers("a").size(), 1u);
    frames(2);
    EXPECT_EQ(b->updates, before + 1);
}

TEST_F(ControllerTest, ControllerWideOperationsReachEveryContainerId) {
    CountingController* c = MakeController({"a", "b"}, Mode::All, {-1, -1});
    c->Play();
    auto a = c->GetPlayers("a").front(), b = c->GetPlayers("b").front();
    c->Pause();
    EXPECT_TRUE(a->IsPaused() && b->IsPaused());
    c->Resume();
    EXPECT_FALSE(a->IsPaused() || b->IsPaused());
    c->Abort();
    frames(1);
    EXPECT_EQ(a->releasings + b->releasings, 2);
    EXPECT_TRUE(c->GetPlayers("a").empty() && c->GetPlayers("b").empty());
}

TEST_F(ControllerTest, APausedPlayerThatIsAbortedStillReleases) {
    CountingController* c = MakeController({"a"}, Mode::Loop, {-1});
    c->Play("a");
    auto p = c->GetPlayers("a").front();
    c->Pause("a");
    frames(2);
    const int updates = p->updates;
    c->Abort("a");
    frames(1);
    EXPECT_EQ(p->updates, updates + 1);
    EXPECT_EQ(p->releasings, 1);
}

TEST_F(ControllerTest, ReleasePoolableStopsWithoutReleasing) {
    CountingController* c = MakeController({"a"}, Mode::Loop, {-1});
    c->Play("a");
    auto p = c->GetPlayers("a").front();
    int released = 0;
    p->onRelease.Add([&](Player<>*) { ++released; });
    frames(1);
    p->ReleasePoolable();
    EXPECT_FALSE(p->IsHeld());
    const int updates = p->updates;
    frames(3);
    EXPECT_EQ(p->updates, updates);
    EXPECT_EQ(released, 0);
    EXPECT_EQ(c->GetPlayers("a").size(), 1u);
}

TEST_F(ControllerTest, AFailingPlayerIsLoggedDroppedAndStaysListed) {
    CountingController* c = MakeController({"a"}, Mode::Loop, {-1});
    c->Play("a");
    auto p = c->GetPlayers("a").front();
    p->throwOnUpdate = true;
    frames(3);
    EXPECT_EQ(p->updates, 1);
    EXPECT_TRUE(engine::log::contains("Coroutine Catcher :\nthe lantern went out", engine::LogLevel::Info));
    EXPECT_FALSE(p->IsHeld());
    EXPECT_EQ(c->GetPlayers("a").size(), 1u);
}

TEST_F(ControllerTest, APlayerOutlivingItsControllerReleasesSafely) {
    CountingController* c = MakeController({"a"}, Mode::Loop, {0.2f});
    c->Play("a");
    std::weak_ptr<CountingPlayer> weak = c->GetPlayers("a").front();
    engine::destroy(c->gameObject());
    frames(2);
    EXPECT_FALSE(weak.expired()) << "the holder keeps a running player alive";
    seconds(0.3);
    EXPECT_TRUE(weak.expired()) << "released and freed";
}

TEST_F(ControllerTest, SetIndexClampsIntoTheArray) {
    CountingController* c = MakeController({"a", "b", "c"}, Mode::Position);
    const std::vector<std::pair<int, int>> cases = {{7, 2}, {-1, 0}, {1, 1}};
    for (auto [in, out] : cases) {
        c->SetIndex(in);
        EXPECT_EQ(c->positionPlay, out) << in;
    }
    EXPECT_EQ(c->NumResources(), 3);
}

TEST_F(ControllerTest, ResetOfAPlayerWithoutRestartIsAProgrammingError) {
    CountingController* c = MakeController({"a"}, Mode::Loop, {-1});
    c->Play("a");
    auto p = c->GetPlayers("a").front();
    try {
        p->Reset();
        FAIL() << "Reset() should throw";
    } catch (const std::logic_error& e) {
        EXPECT_STREQ(e.what(), "Si c'est call, c'est que tu en as besoin, donc implemente le :]]]");
    }
}

}  // namespace toolkittest
