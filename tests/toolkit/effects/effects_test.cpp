// Effects played from pooled copies of templates: reuse, lifetimes, looping, following,
// pausing, release, and the controller that plays them.
#include <gtest/gtest.h>

#include "engine/asset.h"
#include "engine/render/particles.h"
#include "toolkit/effects/pooled_fx_manager.h"
#include "support/controllers_fixture.h"

namespace effectstest {

using namespace Moonfern::Tools;
using engine::ParticleSystem;
using engine::Vec3;
using Follow = FxPlayer::FollowMode;

// Each test starts a template through PooledFxManager::PlayFX, steps simulated time with frames()
// or seconds(), then reads the returned player and the manager's idle count. A player holds the
// particle systems of one copy and stays held until its lifetime runs out or an abort is taken up
// in a later frame, after which the copy counts as idle again. Sparkle is the finite template,
// with two systems and a lifetime of one second, and Glow is the looping one that needs an Abort.
// The last tests reach the same pool through FxController and read the templates themselves.
class EffectsTest : public toolkittest::ToolkitTest {
protected:
    std::string contentName() const override { return "effects"; }

    static engine::Prefab* Fx(const std::string& name) { return engine::resources::load<engine::Prefab>("fx/" + name); }
    static PooledFxManager* Manager() { return PooledFxManager::Instance(); }
    // Copies of a template under the manager, busy or idle.
    static int Copies(const std::string& name) {
        // The match is on the exact object name, so the count relies on a copy keeping its
        // template's name. Only direct children of the manager are seen.
        int n = 0;
        for (engine::GameObject* go : Manager()->gameObject()->children()) n += go->name() == name ? 1 : 0;
        return n;
    }
};

TEST_F(EffectsTest, AnEffectRunsForItsLongestDurationThenGoesBackToThePool) {
    auto player = PooledFxManager::PlayFX(Fx("Sparkle"), {1, 2, 0});
    ASSERT_TRUE(player);
    EXPECT_EQ(player->fxId, "Sparkle");
    ASSERT_EQ(player->elements.size(), 2u) << "the whole hierarchy, parents first";
    EXPECT_EQ(player->elements[0]->gameObject()->name(), "Sparkle");
    EXPECT_EQ(player->elements[1]->gameObject()->name(), "Dust");
    EXPECT_FALSE(player->loop);
    // The lifetime belongs to the whole effect, so both systems are released together at one
    // second.
    EXPECT_FLOAT_EQ(player->Lifetime(), 1.0f);
    for (auto& ps : player->elements) {
        EXPECT_TRUE(ps->isPlaying());
        EXPECT_EQ(ps->transform()->position(), (Vec3{1, 2, 0}));
    }
    int released = 0;
    player->onRelease.Add([&](Player<>*) { ++released; });
    // Half a second is inside the one-second lifetime; the 0.6 added below brings the total to
    // 1.1, just past it.
    seconds(0.5);
    EXPECT_EQ(released, 0);
    EXPECT_GT(player->elements[0]->particleCount(), 0);
    EXPECT_EQ(Manager()->IdleCount("Sparkle"), 0u);
    seconds(0.6);
    EXPECT_EQ(released, 1);
    EXPECT_FALSE(player->IsHeld());
    EXPECT_EQ(Manager()->IdleCount("Sparkle"), 1u);
    for (auto& ps : player->elements) {
        EXPECT_FALSE(ps->isEmitting());
        EXPECT_TRUE(ps->gameObject()->activeInHierarchy()) << "left on while its last particles fade";
    }
}

TEST_F(EffectsTest, CopiesAreReusedAndNoneIsMadeOnceThePoolHoldsEnough) {
    auto a = PooledFxManager::PlayFX(Fx("Sparkle"), {});
    auto b = PooledFxManager::PlayFX(Fx("Sparkle"), {});
    ASSERT_TRUE(a && b);
    EXPECT_NE(a->elements[0].get(), b->elements[0].get()) << "played twice at once: a second copy";
    EXPECT_EQ(Copies("Sparkle"), 2);
    // 1.2 seconds outlasts the one-second lifetime of both players, so the two copies are idle
    // before the rounds begin.
    seconds(1.2);
    EXPECT_EQ(Manager()->IdleCount("Sparkle"), 2u) << "both went back";

    // The players have been released but still list their systems, which gives the identities of
    // the only two copies that later rounds may use.
    std::vector<ParticleSystem*> seen{a->elements[0].get(), b->elements[0].get()};
    for (int round = 0; round < 3; ++round) {
        auto c = PooledFxManager::PlayFX(Fx("Sparkle"), {});
        auto d = PooledFxManager::PlayFX(Fx("Sparkle"), {});
        for (auto* p : {c.get(), d.get()})
            EXPECT_TRUE(std::find(seen.begin(), seen.end(), p->elements[0].get()) != seen.end());
        // Two plays at once must empty a pool of two. A count above zero would mean that a play
        // had made a new copy instead of taking an idle one.
        EXPECT_EQ(Manager()->IdleCount("Sparkle"), 0u);
        seconds(1.2);
    }
    EXPECT_EQ(Copies("Sparkle"), 2);
    EXPECT_EQ(Manager()->IdleCount("Sparkle"), 2u);
}

TEST_F(EffectsTest, AReusedCopyStartsAfreshAtItsNewPosition) {
    auto first = PooledFxManager::PlayFX(Fx("Glow"), {0, 0, 0});
    // Glow emits ten particles a second, so about three exist by now and the later count of 0
    // shows a real clearing.
    seconds(0.3);
    first->Abort();
    // Abort only asks for the end; the copy reaches the pool when the next frame is stepped.
    frames(1);
    ASSERT_EQ(Manager()->IdleCount("Glow"), 1u);
    auto again = PooledFxManager::PlayFX(Fx("Glow"), {4, 0, 0});
    // The same system behind both players proves reuse; without it the checks below would pass
    // trivially on a new copy.
    ASSERT_EQ(again->elements[0].get(), first->elements[0].get());
    EXPECT_EQ(again->elements[0]->particleCount(), 0) << "cleared when played again";
    EXPECT_TRUE(again->elements[0]->isEmitting());
    EXPECT_EQ(again->elements[0]->transform()->position(), (Vec3{4, 0, 0}));
}

TEST_F(EffectsTest, ALoopingEffectRunsUntilAborted) {
    auto player = PooledFxManager::PlayFX(Fx("Glow"), {});
    ASSERT_TRUE(player);
    EXPECT_TRUE(player->loop);
    // A lifetime of -1 stands for no end of its own, so no length of time releases the player.
    EXPECT_EQ(player->Lifetime(), -1);
    seconds(3);
    EXPECT_TRUE(player->IsHeld());
    EXPECT_TRUE(player->elements[0]->isEmitting());
    player->Abort();
    frames(1);
    EXPECT_FALSE(player->IsHeld());
    EXPECT_FALSE(player->elements[0]->isEmitting());
    // An abort while running lets living particles fade out, unlike an abort while paused, which
    // clears them.
    EXPECT_GT(player->elements[0]->particleCount(), 0) << "stops emitting, keeps what is alive";
    EXPECT_EQ(Manager()->IdleCount("Glow"), 1u);
}

TEST_F(EffectsTest, AbortedWhilePausedClearsItsParticles) {
    auto player = PooledFxManager::PlayFX(Fx("Glow"), {});
    seconds(0.5);
    player->Pause();
    ASSERT_TRUE(player->elements[0]->isPaused());
    const int frozen = player->elements[0]->particleCount();
    // Some particles must exist before the pause, or an unchanged count would prove nothing.
    ASSERT_GT(frozen, 0);
    seconds(0.5);
    EXPECT_EQ(player->elements[0]->particleCount(), frozen);
    player->Resume();
    EXPECT_TRUE(player->elements[0]->isPlaying());
    // Paused a second time so that the abort meets a paused effect. Frozen particles could not
    // fade out by themselves, and the copy goes back with none.
    player->Pause();
    player->Abort();
    frames(1);
    EXPECT_EQ(player->elements[0]->particleCount(), 0);
    EXPECT_FALSE(player->elements[0]->isPlaying());
    EXPECT_EQ(Manager()->IdleCount("Glow"), 1u);
}

TEST_F(EffectsTest, FollowingKeepsTheStartingOffsetAndRotation) {
    auto* target = Make("Bee");
    target->transform()->localPosition = {2, 0, 0};
    struct Case {
        Follow mode;
        bool movesWith;
        bool turnsWith;
    } cases[] = {{Follow::None, false, false}, {Follow::Position, true, false}, {Follow::Rotation, false, true}, {Follow::All, true, true}};
    // The effect starts at (3, 1) with the target at (2, 0), an offset of (1, 1). Moving the
    // target to (-1, 4) gives (0, 5) when position is followed. The quarter turn must not swing
    // the offset round: that would give (-2, 5) under All.
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.mode));
        // The case before left the target moved and turned, so it is put back before the new
        // effect takes its starting offset.
        target->transform()->localPosition = {2, 0, 0};
        target->transform()->setLocalEulerAngles({0, 0, 0});
        auto player = PooledFxManager::PlayFX(Fx("Glow"), {3, 1, 0}, target->transform(), c.mode);
        ParticleSystem* ps = player->elements[0].get();
        frames(1);
        target->transform()->localPosition = {-1, 4, 0};
        target->transform()->setLocalEulerAngles({0, 0, 90});
        frames(2);
        Vec3 want = c.movesWith ? Vec3{0, 5, 0} : Vec3{3, 1, 0};
        Vec3 got = ps->transform()->position();
        EXPECT_NEAR(got.x, want.x, 1e-4f);
        EXPECT_NEAR(got.y, want.y, 1e-4f);
        EXPECT_NEAR(ps->transform()->rotation().eulerAngles().z, c.turnsWith ? 90.f : 0.f, 1e-3f);
        // Glow loops, so each case has to end its own effect; the frame that follows hands the
        // copy back for the next case.
        player->Abort();
        frames(1);
    }
}

TEST_F(EffectsTest, EverySystemOfAFollowingEffectKeepsTheStartingOffset) {
    auto* target = Make("Bee");
    target->transform()->localPosition = {2, 0, 0};
    auto player = PooledFxManager::PlayFX(Fx("Sparkle"), {3, 1, 0}, target->transform(), Follow::Position);
    ASSERT_EQ(player->elements.size(), 2u);
    // The child system must start on the given point too, as each system's world position is
    // checked, not only the root's.
    for (auto& ps : player->elements) EXPECT_EQ(ps->transform()->position(), (Vec3{3, 1, 0})) << ps->gameObject()->name();
    frames(1);
    target->transform()->localPosition = {-1, 4, 0};
    frames(2);
    // Both systems must arrive at (0, 5), from the target's (-1, 4) plus the offset (1, 1). A
    // child shifted once by its parent and again by its own following would miss it.
    for (auto& ps : player->elements) {
        SCOPED_TRACE(ps->gameObject()->name());
        EXPECT_NEAR(ps->transform()->position().x, 0.f, 1e-4f);
        EXPECT_NEAR(ps->transform()->position().y, 5.f, 1e-4f);
    }
}

TEST_F(EffectsTest, AFollowedObjectThatGoesAwayLeavesTheEffectWhereItWas) {
    auto* target = Make("Bee");
    auto player = PooledFxManager::PlayFX(Fx("Sparkle"), {1, 0, 0}, target->transform(), Follow::Position);
    frames(1);
    // The target goes while the effect is still running, so the following has to cope with a
    // missing object without moving the effect or stopping its release.
    engine::destroy(target);
    frames(2);
    EXPECT_EQ(player->elements[0]->transform()->position(), (Vec3{1, 0, 0}));
    seconds(1.2);
    EXPECT_EQ(Manager()->IdleCount("Sparkle"), 1u);
}

TEST_F(EffectsTest, ACopyDestroyedWhileIdleIsReplacedByANewOne) {
    auto first = PooledFxManager::PlayFX(Fx("Sparkle"), {});
    seconds(1.2);
    ASSERT_EQ(Manager()->IdleCount("Sparkle"), 1u);
    // Destroying the root takes the whole idle copy away behind the pool's back, so the next play
    // must not hand out the dead entry.
    engine::destroy(first->elements[0]->gameObject());
    frames(1);
    auto again = PooledFxManager::PlayFX(Fx("Sparkle"), {});
    ASSERT_TRUE(again);
    ASSERT_EQ(again->elements.size(), 2u);
    EXPECT_TRUE(again->elements[0]->isPlaying());
    // Only the replacement is left under the manager; the destroyed copy is no longer among its
    // children.
    EXPECT_EQ(Copies("Sparkle"), 1);
}

TEST_F(EffectsTest, NothingPlaysWithoutATemplate) {
    EXPECT_FALSE(PooledFxManager::PlayFX(nullptr, {}));
    FxContainer empty;
    // A container that was given no template returns an empty player, just as PlayFX does for a
    // null one.
    EXPECT_FALSE(empty.Play(nullptr));
}

TEST_F(EffectsTest, TheControllerPlaysAtItsObjectPlusOffsetAndAbortsLoops) {
    auto* go = Make("Lantern");
    go->transform()->localPosition = {1, 1, 0};
    auto* controller = go->addComponent<FxController>();
    controller->resources.resize(2);
    controller->resources[0].name.value = "glow";
    controller->resources[0].particles = Fx("Glow");
    controller->resources[0].offset = {0, 2, 0};
    // Only glow is told to follow. The spark entry keeps its default mode and offset, which the
    // checks below show to be no following and no shift.
    controller->resources[0].follow = Follow::Position;
    controller->resources[1].name.value = "spark";
    controller->resources[1].particles = Fx("Sparkle");

    controller->Play("glow");
    controller->Play("spark");
    auto glow = controller->GetPlayers("glow");
    ASSERT_EQ(glow.size(), 1u);
    // The object at (1, 1) plus the offset (0, 2) gives (1, 3).
    EXPECT_EQ(glow[0]->elements[0]->transform()->position(), (Vec3{1, 3, 0}));
    EXPECT_EQ(controller->GetLifetime("glow"), -1);
    EXPECT_FLOAT_EQ(controller->GetLifetime("spark"), 1.0f);

    go->transform()->localPosition = {5, 1, 0};
    frames(1);
    EXPECT_EQ(glow[0]->elements[0]->transform()->position(), (Vec3{5, 3, 0})) << "follows its object";
    auto spark = controller->GetPlayers("spark");
    ASSERT_EQ(spark.size(), 1u);
    EXPECT_EQ(spark[0]->elements[0]->transform()->position(), (Vec3{1, 1, 0})) << "does not follow";

    // Spark's one second is over and it leaves the controller's list by itself, while glow stays
    // listed until it is aborted by name.
    seconds(1.2);
    EXPECT_TRUE(controller->GetPlayers("spark").empty()) << "released by itself";
    EXPECT_EQ(controller->GetPlayers("glow").size(), 1u);
    controller->Abort("glow");
    frames(1);
    EXPECT_TRUE(controller->GetPlayers("glow").empty());
    EXPECT_EQ(Manager()->IdleCount("Glow"), 1u);
}

TEST_F(EffectsTest, TemplatesReadFromContent) {
    // These values come from the loaded template's own root, not from a pooled copy, so no play is
    // needed.
    ParticleSystem* ps = Fx("Glow")->root->getComponent<ParticleSystem>();
    ASSERT_TRUE(ps);
    EXPECT_TRUE(ps->loop);
    EXPECT_FLOAT_EQ(ps->rateOverTime, 10);
    EXPECT_EQ(ps->startColor, (engine::Color{1, 0.8f, 0.2f, 1}));
    auto* sparkle = Fx("Sparkle")->root->getComponent<ParticleSystem>();
    ASSERT_TRUE(sparkle);
    ASSERT_EQ(sparkle->bursts.size(), 1u);
    EXPECT_EQ(sparkle->bursts[0].count, 8);
}

}  // namespace effectstest
