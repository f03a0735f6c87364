// The small scripted pieces: activators, the story sound player, trigger lists, random
// starts, shown-together objects, followers, the delayed action, and the operations that
// content reaches through animation events.
#include <gtest/gtest.h>

#include <SDL.h>

#include <cmath>
#include <string>
#include <vector>

#include "actions_fixture.h"
#include "engine/anim/animation.h"
#include "engine/anim/animation_clip.h"
#include "engine/anim/animation_event.h"
#include "engine/audio/audio_source.h"
#include "engine/gameobject.h"
#include "engine/input/input.h"
#include "engine/log.h"
#include "engine/render/camera.h"
#include "engine/render/renderer.h"
#include "engine/render/sprite.h"
#include "engine/scene.h"
#include "engine/time.h"
#include "engine/ui/image.h"
#include "services/random.h"
#include "shell/messages.h"
#include "story/action_after_delay.h"
#include "story/activator.h"
#include "story/animation_components.h"
#include "story/follow.h"
#include "story/play_audio.h"

using namespace engine;

namespace storyactionstest {
namespace {

class StoryActionsTest : public StoryActionsFixture {
protected:
    void SetUp() override {
        StoryActionsFixture::SetUp();
        scenes::createScene("Story");
    }
    // Builds the argument of an animation event that carries a number; withText below does the
    // same for text.
    static AnimationEventArg withInt(int i) {
        AnimationEventArg a;
        a.intParameter = i;
        return a;
    }
    static AnimationEventArg withText(std::string s) {
        AnimationEventArg a;
        a.stringParameter = std::move(s);
        return a;
    }
};

// ------------------------------------------------------------ activators

TEST_F(StoryActionsTest, ActivatorsAppearOnTheirMessageOnly) {
    auto* plain = GameObject::create("Plain");
    auto* act = plain->addComponent<Activator>();
    auto* anim = animated("Animated");
    auto* actAnim = anim->addComponent<ActivatorAnimation>();
    actAnim->state = "Run";
    plain->setActive(false);
    anim->setActive(false);

    // Near misses, one with a trailing space and one with a capital, show that the type is
    // compared exactly.
    for (const char* other : {"Win", "cinematique_activate ", "Cinematique_activate"}) {
        act->ReceiveMessage(Message({}, other, nullptr, plain));
        actAnim->ReceiveMessage(Message({}, other, nullptr, anim));
    }
    EXPECT_FALSE(plain->activeSelf());
    EXPECT_FALSE(anim->activeSelf());

    // They do not register: the bus drops what is sent to them.
    Messages::SendMessageDirect(Message({}, "cinematique_activate", nullptr, plain));
    // Still hidden after going through the bus. The calls below hand the message to the components
    // directly, which is how an inactive object can be reached.
    EXPECT_FALSE(plain->activeSelf());

    act->ReceiveMessage(Message({}, "cinematique_activate", nullptr, plain));
    actAnim->ReceiveMessage(Message({}, "cinematique_activate", nullptr, anim));
    EXPECT_TRUE(plain->activeSelf());
    EXPECT_TRUE(anim->activeSelf());
    // Besides appearing, the animated kind enters the state named in its field.
    EXPECT_TRUE(anim->getComponent<Animator>()->GetCurrentAnimatorStateInfo(0).IsName("Run"));
}

// ------------------------------------------------------------ PlayAudio

class PlayAudioTest : public StoryActionsTest {
protected:
    void SetUp() override {
        StoryActionsTest::SetUp();
        auto* go = GameObject::create("Speaker");
        source = go->addComponent<AudioSource>();
        // Keeps the source silent until a test makes a call, so that playback can be put down to
        // that call.
        source->playOnAwake = false;
        player = go->addComponent<PlayAudio>();
        player->audioSource = source;
        // The clips can also be found by path, as "test/a" and "test/b", which the animation-event
        // test relies on.
        a = tone("a");
        b = tone("b");
    }
    // Whether the call started the source (it is stopped before).
    template <class F>
    bool plays(F call) {
        // Stopping first makes isPlaying depend on the call alone. The source keeps its clip,
        // which SafePlay depends on.
        source->Stop();
        call();
        return source->isPlaying();
    }
    AudioSource* source = nullptr;
    PlayAudio* player = nullptr;
    AudioClip* a = nullptr;
    AudioClip* b = nullptr;
};

// The player remembers the last clip started this way and refuses it the next time. Lifting the
// protection or playing another clip in between makes it playable again, which is why the final
// call with a succeeds after b.
TEST_F(PlayAudioTest, OnlyPlayOnceIgnoresTheSameClipTwiceInARow) {
    EXPECT_TRUE(plays([&] { player->OnlyPlayOnce(a); }));
    EXPECT_EQ(source->clip.get(), a);
    EXPECT_FALSE(plays([&] { player->OnlyPlayOnce(a); }));
    player->RemoveOnlyPlayOnceProtection();
    EXPECT_TRUE(plays([&] { player->OnlyPlayOnce(a); }));
    EXPECT_TRUE(plays([&] { player->OnlyPlayOnce(b); }));
    EXPECT_EQ(source->clip.get(), b);
    EXPECT_TRUE(plays([&] { player->OnlyPlayOnce(a); }));
}

// Play puts the player's clip into the source and starts it from the beginning. SafePlay does not
// assign the clip: it starts the source only if that clip is already there and nothing is playing.
TEST_F(PlayAudioTest, SafePlayOnlyStartsASilentSourceThatHoldsTheClip) {
    player->clip = a;
    source->clip = b;
    EXPECT_FALSE(plays([&] { player->SafePlay(); }));
    EXPECT_EQ(source->clip.get(), b);
    EXPECT_TRUE(plays([&] { player->Play(); }));
    EXPECT_EQ(source->clip.get(), a);
    // Playing already: SafePlay leaves it where it is, Play restarts it.
    seconds(0.3);
    // After 0.3 seconds the position stays above 0.2, so SafePlay did not restart the clip. The
    // Play that follows brings it back to near zero.
    player->SafePlay();
    EXPECT_GT(source->time(), 0.2f);
    player->Play();
    EXPECT_LT(source->time(), 0.05f);
    EXPECT_TRUE(plays([&] { player->ChangeClipAndPlay(b); }));
    EXPECT_EQ(source->clip.get(), b);
    EXPECT_FALSE(plays([&] { player->ChangeClipAndSafePlay(a); }));  // the source still holds b
    // The player's own clip has changed although nothing was started, so the two now differ until
    // a Play brings them together.
    EXPECT_EQ(player->clip.get(), a);
    player->audioSource = nullptr;
    player->Play();  // no source: nothing
}

// Content cannot pass a clip object, so the event's text is looked up as a resource path before
// the matching method is called.
TEST_F(PlayAudioTest, AnimationEventsNameClipsByTheirPath) {
    GameObject* go = player->gameObject();
    EXPECT_TRUE(plays([&] { animation_events::send(*go, "OnlyPlayOnce", withText("test/a")); }));
    EXPECT_EQ(source->clip.get(), a);
    EXPECT_FALSE(plays([&] { animation_events::send(*go, "OnlyPlayOnce", withText("test/a")); }));
    animation_events::send(*go, "RemoveOnlyPlayOnceProtection", {});
    EXPECT_TRUE(plays([&] { animation_events::send(*go, "OnlyPlayOnce", withText("test/a")); }));
    // An unknown path changes nothing.
    EXPECT_FALSE(plays([&] { animation_events::send(*go, "ChangeClipAndPlay", withText("test/none")); }));
    // The player still holds the clip from before, so the plain Play event below has something to
    // start.
    EXPECT_EQ(player->clip.get(), a);
    EXPECT_TRUE(log::contains("no clip \"test/none\"", LogLevel::Warning));
    EXPECT_TRUE(plays([&] { animation_events::send(*go, "Play", {}); }));
}

// ------------------------------------------------------------ animation helpers

TEST_F(StoryActionsTest, SendTriggerSetsTheEntryTriggerOrLogsAWrongIndex) {
    auto* fox = animated("Fox");
    auto* owl = animated("Owl");
    auto* t = GameObject::create("Triggers")->addComponent<AnimationTrigger>();
    t->list.push_back({fox->getComponent<Animator>(), "Go", 0});
    t->list.push_back({owl->getComponent<Animator>(), "Jump", 1});
    // An entry without an animator is a valid index that does nothing, so it must not be logged as
    // wrong.
    t->list.push_back({nullptr, "Go", 2});
    t->SendTrigger(1);
    EXPECT_TRUE(triggered(owl, "Jump"));
    EXPECT_FALSE(triggered(fox, "Go"));
    t->SendTrigger(2);  // no animator: nothing
    EXPECT_FALSE(log::contains("Index given in animation trigger is wrong"));
    // The list has three entries, so 3 is the first index past the end and -1 lies before the
    // start.
    for (int bad : {3, -1}) {
        log::clear();
        t->SendTrigger(bad);
        EXPECT_TRUE(log::contains("Index given in animation trigger is wrong", LogLevel::Error)) << bad;
    }
    animation_events::send(*t->gameObject(), "SendTrigger", withInt(0));
    EXPECT_TRUE(triggered(fox, "Go"));
}

TEST_F(StoryActionsTest, RandomStartAnimStartsAtARandomPointAndSometimesExpends) {
    // A fixed seed makes the draws repeatable, so the loose bounds at the end cannot fail from one
    // run to the next by chance.
    Moonfern::Tools::Random::Shared().Seed(11);
    auto* go = animated("Bee", false);
    auto* r = go->addComponent<RandomStartAnim>();
    r->expend = true;
    r->triggerExpend = "Jump";
    Animator* an = go->getComponent<Animator>();
    int expended = 0;
    // Both start outside the possible range, so the first sample replaces them.
    float lo = 2, hi = -1;
    for (int i = 0; i < 40; ++i) {
        // A trigger stays set until it is consumed or reset, so one left from an earlier pass
        // would be counted again.
        an->ResetTrigger("Jump");
        go->setActive(true);  // Launch runs when enabled
        const float t = an->GetCurrentAnimatorStateInfo(0).normalizedTime;
        // The start point is a fraction of the state's length and stays between 0.1 and 1.
        EXPECT_GE(t, 0.1f);
        EXPECT_LE(t, 1.0f);
        lo = std::min(lo, t);
        hi = std::max(hi, t);
        expended += an->GetBool("Jump");
        go->setActive(false);
    }
    // Forty starts should spread out. These two bounds would catch a start point that is fixed or
    // bunched at one end.
    EXPECT_LT(lo, 0.4f);
    EXPECT_GT(hi, 0.7f);
    // One time in two, give or take the draw.
    EXPECT_GT(expended, 8);
    // An even chance gives about 20 out of 40, and 9 to 31 is accepted.
    EXPECT_LT(expended, 32);
}

TEST_F(StoryActionsTest, RandomStartAnimOnAnOlderAnimationOrNothing) {
    Moonfern::Tools::Random::Shared().Seed(3);
    auto* go = GameObject::create("Leaf");
    go->setActive(false);
    auto* anim = go->addComponent<Animation>();
    anim->clip = resources::load<AnimationClip>("anim/Sway");
    ASSERT_TRUE(anim->clip);
    auto* r = go->addComponent<RandomStartAnim>();
    // Launch has to skip the trigger here, as there is no animator to set it on.
    r->expend = true;  // not valid without an animator: ignored
    r->triggerExpend = "Jump";
    std::vector<float> times;
    for (int i = 0; i < 10; ++i) {
        go->setActive(true);
        times.push_back(anim->time());
        go->setActive(false);
    }
    for (float t : times) {
        // Here the start point is a time in seconds within the clip and not a fraction of it.
        EXPECT_GE(t, 0.f);
        EXPECT_LE(t, 2.f);
    }
    // Different first and last times show that the point is drawn anew on each enable.
    EXPECT_NE(times.front(), times.back());

    // With neither kind of animation, Launch has to return quietly and leave the object as it was.
    auto* bare = GameObject::create("Bare");
    auto* rb = bare->addComponent<RandomStartAnim>();
    rb->expend = true;
    rb->Launch();
    EXPECT_TRUE(bare->activeSelf());
    EXPECT_FALSE(log::contains("Jump"));
}

// The list is switched when the holder is enabled if onStart is set, and whenever the action is
// called. With isreverse the objects are hidden instead of shown.
TEST_F(StoryActionsTest, EnableGameObjectsShowsOrHidesItsList) {
    struct Case {
        bool isreverse, onStart;
        bool shownAfterEnable, shownAfterAction;
    };
    // In the third row onStart is false, so enabling the holder leaves both objects hidden and the
    // action then shows them. In the first two the action repeats what enabling did and changes
    // nothing.
    const Case cases[] = {{false, true, true, true}, {true, true, false, false}, {false, false, false, true}};
    for (const auto& c : cases) {
        auto* a = GameObject::create("A");
        auto* b = GameObject::create("B");
        // Each starts the other way round from what the list does to it.
        a->setActive(c.isreverse);
        b->setActive(c.isreverse);
        auto* holder = GameObject::create("Holder");
        holder->setActive(false);
        auto* e = holder->addComponent<EnableGameObjects>();
        // The empty entry in the middle has to be skipped, and b after it still handled.
        e->myObj = {a, nullptr, b};
        e->isreverse = c.isreverse;
        e->onStart = c.onStart;
        holder->setActive(true);
        EXPECT_EQ(a->activeSelf(), c.shownAfterEnable);
        EXPECT_EQ(b->activeSelf(), c.shownAfterEnable);
        // Events are matched by name, so the spelling here has to be the same as the one the
        // component and the content use.
        animation_events::send(*holder, "myAciton", {});
        EXPECT_EQ(a->activeSelf(), c.shownAfterAction);
        EXPECT_EQ(b->activeSelf(), c.shownAfterAction);
        destroyImmediate(holder);
    }
}

TEST_F(StoryActionsTest, DisableOnReleaseGoesOnItsFirstFrame) {
    auto* go = GameObject::create("Ghost");
    go->addComponent<DisableOnRelease>();
    Ref<GameObject> ref(go);
    EXPECT_TRUE(go->activeSelf());
    frames(1);
    // The reference turns false when the object is destroyed, so it is gone and not just hidden.
    // The raw pointer must not be used after this frame.
    EXPECT_FALSE(ref);
}

// While paused the button offers play, and while playing it offers pause.
TEST_F(StoryActionsTest, PlayPauseButtonShowsWhatThePressWillDo) {
    auto* play = static_cast<Sprite*>(resources::add(std::make_unique<Sprite>()));
    auto* pause = static_cast<Sprite*>(resources::add(std::make_unique<Sprite>()));
    auto* go = GameObject::create("PlayPause");
    go->setActive(false);
    auto* img = go->addComponent<ui::Image>();
    auto* p = go->addComponent<PlayPauseButton>();
    p->playButton = play;
    p->pauseButton = pause;
    go->setActive(true);
    // The image was not assigned by the test: the button took it from its own object.
    EXPECT_EQ(p->img.get(), img);
    animation_events::send(*go, "OnPause", {});
    EXPECT_EQ(img->sprite.get(), play);
    animation_events::send(*go, "OnPlay", {});
    EXPECT_EQ(img->sprite.get(), pause);
}

// ------------------------------------------------------------ followers

TEST_F(StoryActionsTest, LeanStaysWithinTheLimit) {
    struct Case {
        Vec3 parent, to;
        float follow, limit;
        Vec3 expected;
    };
    // The offset towards the target is scaled by follow and then held to the limit. In row two the
    // target lies 5 below, so y goes from 1 to 0.85. In row three 5 times 0.01 is 0.05, which is
    // under 0.15 and kept as it is. A limit of 0 pins the result to the parent.
    const Case cases[] = {
        {{0, 0, 0}, {5, 0, 0}, 1, 0.15f, {0.15f, 0, 0}},
        {{1, 1, 0}, {1, -4, 3}, 1, 0.15f, {1, 0.85f, 0}},        // the target's z is not used
        {{0, 0, 0}, {5, 0, 0}, 0.01f, 0.15f, {0.05f, 0, 0}},     // short of the limit
        {{0, 0, 0}, {0, 0.5f, 0}, 1, 0.15f, {0, 0.15f, 0}},
        {{0, 0, 2}, {0, 0, 0}, 1, 0.15f, {0, 0, 1.85f}},         // z leans towards 0
        {{2, 2, 0}, {2, 2, 0}, 1, 0.15f, {2, 2, 0}},             // on the spot: no division by zero
        {{0, 0, 0}, {3, 4, 0}, 1, 0, {0, 0, 0}},
    };
    for (const auto& c : cases) {
        Vec3 got = FollowMouse::Lean(c.parent, c.to, c.follow, c.limit);
        EXPECT_NEAR(got.x, c.expected.x, 1e-5);
        EXPECT_NEAR(got.y, c.expected.y, 1e-5);
        EXPECT_NEAR(got.z, c.expected.z, 1e-5);
    }
}

// The pupil leans around its parent's position and not around its own, so the lean does not build
// up from one frame to the next.
TEST_F(StoryActionsTest, FollowersLeanTowardsTheFingerOrTheirTarget) {
    auto* cam = GameObject::create("Camera");
    cam->transform()->localPosition = {0, 0, -10};
    cam->addComponent<Camera>();
    auto* eye = GameObject::create("Eye");
    eye->transform()->localPosition = {1, 1, 0};
    auto* pupil = GameObject::create("Pupil", eye);
    pupil->addComponent<FollowMouse>();
    auto* head = GameObject::create("Head");
    auto* nose = GameObject::create("Nose", head);
    auto* ft = nose->addComponent<FollowTarget>();

    // The pointer over the world point (6, 1): five units right of the eye.
    Vec3 sp = Camera::main()->worldToScreenPoint({6, 1, 0});
    SDL_Event e{};
    e.type = SDL_MOUSEMOTION;
    e.motion.x = int(std::lround(sp.x));
    // SDL counts y down from the top of the window while the camera's screen points count up from
    // the bottom, so y is flipped.
    e.motion.y = int(std::lround(float(render::screenHeight()) - sp.y));
    input::handleEvent(e);
    steps(1);
    Vec3 p = pupil->transform()->position();
    // The eye is at x 1 and the pointer 5 to its right, so the lean stops at 1.15. Rounding the
    // pointer to whole pixels is why the tolerance is 0.01.
    EXPECT_NEAR(p.x, 1.15f, 0.01f);
    EXPECT_NEAR(p.y, 1, 0.01f);
    Vec3 n = nose->transform()->position();  // no target: the pointer
    // The limit applies to the length of the lean and not to each axis. From the origin, (6, 1) is
    // about 6.08 away, so x gets about 0.148 of the 0.15.
    EXPECT_NEAR(n.length(), 0.15f, 1e-4);
    EXPECT_GT(n.x, 0.14f);

    auto* target = GameObject::create("Target");
    target->transform()->localPosition = {0, -3, 7};
    // Once a target is set it takes over from the pointer, which has not moved.
    ft->target = target->transform();
    steps(1);
    n = nose->transform()->position();
    EXPECT_NEAR(n.x, 0, 1e-4);
    // The target is straight below, so the nose goes down by the full 0.15. Its z of 7 has no
    // effect.
    EXPECT_NEAR(n.y, -0.15f, 1e-4);
    EXPECT_NEAR(n.z, 0, 1e-4);
}

// ------------------------------------------------------------ delayed action

TEST_F(StoryActionsTest, ActionAfterDelayInvokesItsListenersLater) {
    auto* go = GameObject::create("Later");
    auto* a = go->addComponent<Moonfern::Tools::ActionAfterDelay>();
    a->delay = 1;
    int calls = 0;
    a->ActionToDoAfterDelay.addListener([&] { ++calls; });
    a->Action();
    // The two waits fall on either side of the one-second delay, at 0.9 and at 1.1.
    seconds(0.9);
    EXPECT_EQ(calls, 0);
    seconds(0.2);
    EXPECT_EQ(calls, 1);

    // From an animation event too; hiding the object first stops the wait.
    animation_events::send(*go, "Action", {});
    seconds(0.5);
    // Hiding ends the wait for good. Half a second had passed and a whole one follows after
    // showing it again, so a wait that was merely paused would have fired by then.
    go->setActive(false);
    go->setActive(true);
    seconds(1);
    EXPECT_EQ(calls, 1);
    // The cancelled wait does not block a new one, which runs its full delay and brings the count
    // to two.
    animation_events::send(*go, "Action", {});
    seconds(1.1);
    EXPECT_EQ(calls, 2);
}

}  // namespace
}  // namespace storyactionstest
