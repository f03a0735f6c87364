// Minified animations in the running loop: looping kinds, where a clip ends, the four
// spaces, aborting, one instance at a time, clips without length, and clips from content.
#include <cmath>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "support/controllers_fixture.h"
#include "engine/asset.h"
#include "engine/world.h"
#include "toolkit/animation/animation_minified.h"

namespace toolkittest {

using Clip = AnimationClipMinified;
using engine::Vec3;

// Fixture whose clips move x from 0 to 10 along a straight line, so a position reads directly as
// progress: x = 5 means half way, x = 7.5 three quarters. Tests build a clip, hang it on a fresh
// controller with a target, and compare x after running the loop.
class MinifiedTest : public ToolkitTest {
protected:
    // Position x from 0 to 10 over one second; y and z stay 0.
    Clip* MakeClip(Clip::ELoop loop, Clip::ESpace space = Clip::ESpace::Force_Local, bool goBack = true,
                   float duration = 1) {
        // The clip is built under a unique_ptr and then moved into the engine's resources, so the
        // pointer handed back is a borrowed one that tests must not delete.
        auto clip = std::make_unique<Clip>();
        clip->position.isUse = true;
        // The keys run from 0 to 1 whatever the duration is, because the player evaluates them by
        // progress and not by seconds. A clip stretched to two seconds therefore still reaches x =
        // 5 at its middle.
        clip->position.curve._curves = {engine::Curve::linear(0, 0, 1, 10), engine::Curve::linear(0, 0, 1, 0),
                                        engine::Curve::linear(0, 0, 1, 0)};
        clip->loop = loop;
        clip->space = space;
        clip->goBackToFirstFrameAtEnd = goBack;
        clip->duration = duration;
        return static_cast<Clip*>(engine::resources::add(std::move(clip)));
    }

    // Entries are named by their index, "clip0", "clip1" and so on, and tests look players up by
    // those names. A null clip is passed through unchanged, which the test for a missing clip
    // relies on.
    AnimationMinifiedController* MakeController(engine::GameObject* target, std::vector<Clip*> clips,
                                                float timeScale = 1) {
        auto* c = Make("Controller")->addComponent<AnimationMinifiedController>();
        for (std::size_t i = 0; i < clips.size(); ++i) {
            // A new container is filled for each clip and pushed as a copy, so entries share the
            // target and time scale but no other state set here.
            AnimationMinifiedContainer k;
            k.name.value = "clip" + std::to_string(i);
            k.clip = clips[i];
            k.target = target->transform();
            k.timeScale = timeScale;
            c->resources.push_back(k);
        }
        return c;
    }

    // Every call makes its own controller, so "clip0" can't be confused with a player from an
    // earlier call. Play must come before GetPlayers, and the result is null when no player was
    // started, for callers to check.
    std::shared_ptr<AnimationMinifiedPlayer> PlayOn(engine::GameObject* target, Clip* clip, float timeScale = 1) {
        AnimationMinifiedController* c = MakeController(target, {clip}, timeScale);
        c->Play(0);
        auto players = c->GetPlayers("clip0");
        return players.empty() ? nullptr : players.front();
    }

    static float X(engine::GameObject* go) { return go->transform()->localPosition.x; }
};

// The second pass tells the two kinds apart. At 1.25 s a loop is 0.25 into a new forward pass, so
// x = 2.5, while ping-pong is 0.25 into the way back, so x = 10 - 2.5 = 7.5. The third pass runs
// forward in both.
TEST_F(MinifiedTest, LoopingKindsRunTheirPasses) {
    struct Sample {
        double at;
        float x;
    };
    struct Case {
        const char* label;
        Clip::ELoop loop;
        std::vector<Sample> samples;
    };
    const std::vector<Case> cases = {
        {"loop", Clip::ELoop::Loop, {{0.5, 5}, {1.25, 2.5f}, {2.75, 7.5f}}},
        {"ping-pong", Clip::ELoop::PingPong, {{0.5, 5}, {1.25, 7.5f}, {1.75, 2.5f}, {2.25, 2.5f}, {2.75, 7.5f}}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.label);
        engine::GameObject* go = Make("Mover");
        auto p = PlayOn(go, MakeClip(k.loop));
        ASSERT_NE(p, nullptr);
        // A lifetime of -1 stands for a clip that has no end of its own.
        EXPECT_EQ(p->Lifetime(), -1);
        const double start = engine::Time::time;
        for (const Sample& s : k.samples) {
            // Each wait is computed from the common start time, so a frame's overshoot in one wait
            // doesn't add up over the later samples.
            seconds(start + s.at - engine::Time::time);
            EXPECT_NEAR(X(go), s.x, 0.1f) << "at " << s.at << " s";
        }
        EXPECT_TRUE(p->IsHeld()) << "looping clips run until aborted";
        p->Abort();
        // Aborting is a request that the player acts on in its next step, so one frame must pass
        // before it stops being held.
        frames(1);
        EXPECT_FALSE(p->IsHeld());
    }
}

TEST_F(MinifiedTest, ANonLoopingClipEndsOnItsFirstOrLastFrame) {
    struct Case {
        const char* label;
        bool goBack;
        float endX;
    };
    // Both cases play the same keys and differ in goBack alone: with it the target returns to the
    // first key, x = 0, and without it x stays at the last key, 10.
    for (const Case& k : {Case{"back to the first frame", true, 0}, Case{"rests on the last keys", false, 10}}) {
        SCOPED_TRACE(k.label);
        engine::GameObject* go = Make("Mover");
        auto p = PlayOn(go, MakeClip(Clip::ELoop::None, Clip::ESpace::Force_Local, k.goBack));
        EXPECT_EQ(p->Lifetime(), 1);
        seconds(0.5);
        EXPECT_NEAR(X(go), 5, 0.1f);
        EXPECT_TRUE(p->IsHeld());
        // Together with the first half second this makes 1.05 s, just past the one-second end.
        seconds(0.55);
        EXPECT_FALSE(p->IsHeld());
        EXPECT_FLOAT_EQ(X(go), k.endX);
        // Further frames show that the finished player writes nothing more after its final value.
        frames(3);
        EXPECT_FLOAT_EQ(X(go), k.endX);
    }
}

TEST_F(MinifiedTest, SpacesChooseTheBaseAndWhatIsWritten) {
    // Parent at x = 100 with scale 2; the target starts at local x = 3 (world 106).
    struct Case {
        const char* label;
        Clip::ESpace space;
        float localX;
    };
    // The curve ends at 10. Relative local adds the start: 3 + 10 = 13. Forced world puts the
    // object at world 10, which is (10 - 100) / 2 = -45 in the parent's space. Relative world
    // starts from 100 + 3 * 2 = 106, ends at world 116, and so reads (116 - 100) / 2 = 8 locally.
    const std::vector<Case> cases = {
        {"forced local", Clip::ESpace::Force_Local, 10},
        {"relative local", Clip::ESpace::Relatif_Local, 13},
        {"forced world", Clip::ESpace::Force_World, (10 - 100) / 2.f},
        {"relative world", Clip::ESpace::Relatif_World, (116 - 100) / 2.f},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.label);
        engine::GameObject* parent = Make("Parent");
        parent->transform()->localPosition = {100, 0, 0};
        parent->transform()->localScale = {2, 2, 2};
        engine::GameObject* go = Make("Mover", parent);
        go->transform()->localPosition = {3, 0, 0};
        // goBack is false so that the last value remains to be measured after the clip has ended.
        auto p = PlayOn(go, MakeClip(Clip::ELoop::None, k.space, false));
        seconds(1.1);
        EXPECT_FALSE(p->IsHeld());
        EXPECT_NEAR(X(go), k.localX, 1e-3f);
        EXPECT_EQ(go->transform()->localPosition.y, 0);
    }
}

TEST_F(MinifiedTest, WorldScaleIsWrittenAsTheObjectsWorldScale) {
    struct Case {
        const char* label;
        Clip::ESpace space;
        float local, lossy;
    };
    // The scale curve ends at 3 under a parent scaled by 2. In world space the result is a world
    // scale of 3, so the local scale must be 3 / 2 = 1.5. In local space 3 is written as it is and
    // the world scale becomes 3 * 2 = 6.
    for (Case k : {Case{"world", Clip::ESpace::Force_World, 1.5f, 3}, Case{"local", Clip::ESpace::Force_Local, 3, 6}}) {
        SCOPED_TRACE(k.label);
        engine::GameObject* parent = Make("Parent");
        parent->transform()->localScale = {2, 2, 2};
        engine::GameObject* go = Make("Mover", parent);
        Clip* clip = MakeClip(Clip::ELoop::None, k.space, false);
        // MakeClip switches the position curves on, so they are switched off here to leave scale
        // as the one thing animated.
        clip->position.isUse = false;
        clip->scale.isUse = true;
        clip->scale.curve._curves = {engine::Curve::linear(0, 1, 1, 3), engine::Curve::linear(0, 1, 1, 3),
                                     engine::Curve::linear(0, 1, 1, 3)};
        PlayOn(go, clip);
        seconds(1.1);
        EXPECT_NEAR(go->transform()->localScale.x, k.local, 1e-4f);
        EXPECT_NEAR(go->transform()->lossyScale().y, k.lossy, 1e-4f);
        EXPECT_EQ(go->parent(), parent) << "the object stays where it was in the tree";
    }
}

TEST_F(MinifiedTest, AnAbortedPlayerRestoresTheStartWhenTheClipSaysSo) {
    for (bool reset : {true, false}) {
        SCOPED_TRACE(reset ? "restores" : "stays");
        engine::GameObject* go = Make("Mover");
        go->transform()->localPosition = {1, 2, 0};
        // The relative space makes the start matter: from x = 1, half a pass later x is 1 + 5 = 6.
        // A restored position therefore can't be mistaken for the curve's own first value, 0.
        Clip* clip = MakeClip(Clip::ELoop::Loop, Clip::ESpace::Relatif_Local);
        clip->resetToInitialStateWhenAborted = reset;
        auto p = PlayOn(go, clip);
        seconds(0.5);
        const float during = X(go);
        EXPECT_NEAR(during, 6, 0.1f);
        p->Abort();
        frames(1);
        EXPECT_FALSE(p->IsHeld());
        if (reset) {
            // The whole vector is compared, so the restore has to bring back y = 2 along with x.
            EXPECT_EQ(go->transform()->localPosition, (Vec3{1, 2, 0}));
        } else {
            EXPECT_GT(X(go), during) << "one more frame, then it stays";
        }
    }
}

TEST_F(MinifiedTest, OnlyLastOneInstanceRestartsTheSameEntryAndAbortsOthers) {
    engine::GameObject* go = Make("Mover");
    Clip* loop = MakeClip(Clip::ELoop::Loop);
    AnimationMinifiedController* c = MakeController(go, {loop, MakeClip(Clip::ELoop::Loop)});
    c->onlyLastOneInstance = true;
    c->Play("clip0");
    // The shared pointer keeps this player alive for the checks below, even after the controller
    // has dropped it from its list.
    auto first = c->GetPlayers("clip0").front();
    seconds(0.5);
    c->Play("clip0");
    ASSERT_EQ(c->GetPlayers("clip0").size(), 1u);
    // Playing the same entry again reuses the running player instead of replacing it, so the very
    // same pointer is expected. Code holding a player can go on using it after a restart.
    EXPECT_EQ(c->GetPlayers("clip0").front(), first);
    EXPECT_EQ(first->loopProgress, 0) << "restarted";
    frames(1);
    // One frame of 1/60 s after the restart moves x to 10 / 60, about 0.17. Without the restart x
    // would be a little above 5.
    EXPECT_NEAR(X(go), 10 / 60.f, 0.01f);

    c->Play("clip1");
    // Starting another entry marks the old player as aborted within the Play call itself, but it
    // leaves the controller's list only after the next frame.
    EXPECT_TRUE(first->IsAborted());
    frames(1);
    EXPECT_TRUE(c->GetPlayers("clip0").empty());
    EXPECT_EQ(c->GetPlayers("clip1").size(), 1u);
}

// onlyLastOneInstance is left untouched here, so this also pins its default: a second Play of the
// same entry adds a second player beside the first.
TEST_F(MinifiedTest, WithoutOnlyLastOneInstanceEachPlayStartsAPlayer) {
    engine::GameObject* go = Make("Mover");
    AnimationMinifiedController* c = MakeController(go, {MakeClip(Clip::ELoop::Loop)});
    c->Play("clip0");
    c->Play("clip0");
    EXPECT_EQ(c->GetPlayers("clip0").size(), 2u);
}

TEST_F(MinifiedTest, AClipWithoutLengthCompletesAtOnce) {
    struct Case {
        const char* label;
        Clip::ELoop loop;
        bool goBack;
        float endX;
    };
    // With no length, progress can't be found by dividing by the duration, and a looping clip has
    // no pass to repeat. All kinds therefore end in their first step, and the end value is chosen
    // by goBack alone.
    const std::vector<Case> cases = {
        {"first frame", Clip::ELoop::None, true, 0},
        {"last keys", Clip::ELoop::None, false, 10},
        {"looping", Clip::ELoop::Loop, true, 0},
        {"ping-pong", Clip::ELoop::PingPong, true, 0},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.label);
        engine::GameObject* go = Make("Mover");
        // A start at x = 4 matches neither end value, so the check fails if nothing at all is
        // written.
        go->transform()->localPosition = {4, 0, 0};
        auto p = PlayOn(go, MakeClip(k.loop, Clip::ESpace::Force_Local, k.goBack, 0));
        // The lifetime is 0 even for the looping kinds, which would report -1 if they had a
        // length.
        EXPECT_EQ(p->Lifetime(), 0);
        frames(1);
        EXPECT_FALSE(p->IsHeld());
        EXPECT_TRUE(std::isfinite(X(go)));
        EXPECT_FLOAT_EQ(X(go), k.endX);
    }
    // A time scale of zero makes any clip one without length.
    engine::GameObject* go = Make("Mover");
    // The one-second clip is multiplied by 0, so a loop that would otherwise run until aborted
    // completes within a frame.
    auto p = PlayOn(go, MakeClip(Clip::ELoop::Loop), 0);
    frames(1);
    EXPECT_FALSE(p->IsHeld());
}

TEST_F(MinifiedTest, TheTimeScaleStretchesTheClip) {
    engine::GameObject* go = Make("Mover");
    // The scale multiplies the length, so a larger value plays slower: 1 s * 2 gives a total of 2
    // s, and x = 5 is reached after one second instead of half a second.
    auto p = PlayOn(go, MakeClip(Clip::ELoop::None), 2);
    EXPECT_EQ(p->Lifetime(), 2);
    EXPECT_EQ(p->totalDuration, 2);
    seconds(1);
    EXPECT_NEAR(X(go), 5, 0.1f);
    seconds(1.05);
    EXPECT_FALSE(p->IsHeld());
}

TEST_F(MinifiedTest, ContentClipsCarryCustomCurves) {
    Clip* slide = engine::resources::load<Clip>("clips/Slide");
    ASSERT_NE(slide, nullptr);
    EXPECT_FALSE(slide->goBackToFirstFrameAtEnd);
    EXPECT_EQ(slide->space, Clip::ESpace::Force_Local);
    EXPECT_FALSE(slide->isWorld());
    EXPECT_FALSE(slide->isRelative());
    engine::GameObject* go = Make("Mover");
    auto p = PlayOn(go, slide);
    // A custom curve's id is its index in the clip, and -1 means that the name is unknown. Asking
    // for the id doesn't throw, unlike evaluating an unknown name further down.
    EXPECT_EQ(p->GetCustomSettingId("glow"), 0);
    EXPECT_EQ(p->GetCustomSettingId("dim"), -1);
    seconds(0.5);
    EXPECT_NEAR(p->Eval("glow"), 1, 0.05f);
    // This compares with the player's own progress instead of the elapsed time, so the tolerance
    // can be much tighter than in the line above, which has to allow for frame timing.
    EXPECT_NEAR(p->Eval(0), p->Progress() * 2, 1e-4f);
    EXPECT_THROW(p->Eval("dim"), std::out_of_range);
}

TEST_F(MinifiedTest, EasyUpdateAppliesAClipWithoutAPlayer) {
    struct Case {
        const char* label;
        Clip::ELoop loop;
        Clip::ESpace space;
        bool goBack;
        float time;
        float x;  // 42: nothing written
    };
    // EasyUpdate wraps the time of a looping clip without turning round: 1.25 s on a ping-pong
    // clip becomes 0.25 and gives x = 2.5, where a running player gives 7.5.
    const std::vector<Case> cases = {
        {"inside", Clip::ELoop::None, Clip::ESpace::Force_Local, true, 0.5f, 5},
        {"past the end, back to the start", Clip::ELoop::None, Clip::ESpace::Force_Local, true, 1.5f, 0},
        {"past the end, left alone", Clip::ELoop::None, Clip::ESpace::Force_Local, false, 1.5f, 42},
        {"looping wraps", Clip::ELoop::PingPong, Clip::ESpace::Force_Local, true, 1.25f, 2.5f},
        {"relative adds the cached value", Clip::ELoop::Loop, Clip::ESpace::Relatif_Local, true, 0.5f, 7},
    };
    for (const Case& k : cases) {
        engine::GameObject* go = Make("Mover");
        // 42 lies outside the curve's range of 0 to 10, so it survives only where EasyUpdate
        // writes nothing.
        go->transform()->localPosition = {42, 0, 0};
        Clip* clip = MakeClip(k.loop, k.space, k.goBack);
        // The last three arguments are the cached position, rotation and scale that relative clips
        // build on. The relative case gives 2 + 5 = 7 and ignores the object's current x of 42.
        Clip::EasyUpdate(go->transform(), *clip, k.time, {2, 0, 0}, {}, {1, 1, 1});
        EXPECT_NEAR(X(go), k.x, 1e-3f) << k.label;
    }
}

TEST_F(MinifiedTest, AMissingClipOrTargetPlaysNothing) {
    engine::GameObject* go = Make("Mover");
    // The entry itself exists with a valid target and only its clip is null, so Play(0) finds it,
    // logs a warning and creates no container.
    AnimationMinifiedController* c = MakeController(go, {nullptr});
    c->Play(0);
    EXPECT_TRUE(c->containers.empty());
    EXPECT_TRUE(engine::log::contains("no clip or no target", engine::LogLevel::Warning));
}

TEST_F(MinifiedTest, ADestroyedTargetStopsThePlayerWithALog) {
    engine::GameObject* go = Make("Mover");
    auto p = PlayOn(go, MakeClip(Clip::ELoop::Loop));
    frames(2);
    // The target goes away between two frames, while the test still holds the player. The player
    // has to notice this in its next step and end without touching the transform.
    engine::destroyImmediate(go);
    frames(2);
    EXPECT_FALSE(p->IsHeld());
    // Exactly one line is expected although two frames ran, so the player must stop at the first
    // failure and not report again.
    EXPECT_EQ(LogLinesWith("Coroutine Catcher :\nAnimationMinifiedPlayer: its clip or target was destroyed"), 1);
}

TEST_F(MinifiedTest, ContentControllersPlayTheirEntries) {
    ASSERT_NE(engine::scenes::loadSceneNow("Garden"), nullptr);
    auto* bird = engine::world::findObject("Bird")->getComponent<AnimationMinifiedController>();
    ASSERT_NE(bird, nullptr);
    ASSERT_EQ(bird->NumResources(), 2);
    EXPECT_EQ(bird->resources[0].Name(), "Hop");
    EXPECT_EQ(bird->resources[1].Name(), "Spin");
    // Each entry refers back to the controller that owns it, and this link has to be in place
    // after loading.
    EXPECT_EQ(bird->resources[0].reference.get(), bird);
    EXPECT_TRUE(bird->onlyLastOneInstance);

    // Loop mode from a fresh controller plays the second entry: Bob on the wing, relative to
    // where the wing starts, with its two seconds halved.
    bird->Play();
    engine::GameObject* wing = engine::world::findObject("Bird")->findChild("Wing");
    // Players can be looked up by an entry's id as well as by its name, which the other tests use.
    auto players = bird->GetPlayers(bird->resources[1].Id());
    ASSERT_EQ(players.size(), 1u);
    EXPECT_EQ(players[0]->totalDuration, 1);
    seconds(0.5);
    // Half of the one-second pass has gone by: the wing has risen by 2 from its start at y = 1.
    EXPECT_NEAR(wing->transform()->localPosition.y, 1 + 2, 0.1f);
    EXPECT_NEAR(wing->transform()->localEulerAngles().z, 45, 1);
    // The entry loops, so its lifetime is endless even though a single pass has a total duration
    // of 1.
    EXPECT_EQ(bird->GetLifetime(bird->resources[1].Id()), -1);
}

}  // namespace toolkittest
