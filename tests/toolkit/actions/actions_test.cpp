// Game actions in the running loop: waits and timers, hierarchy searches, sounds on a plain
// source, animator actions; consequences, the message pool, cinematic events, dialog-event
// callers and state-aware components.
#include <any>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "support/controllers_fixture.h"
#include "engine/anim/animator.h"
#include "engine/anim/animator_controller.h"
#include "engine/asset.h"
#include "engine/audio/audio.h"
#include "engine/audio/audio_source.h"
#include "engine/engine.h"
#include "engine/ui/selectable.h"
#include "shell/transition.h"
#include "toolkit/actions/cinematic_event.h"
#include "toolkit/actions/consequence.h"
#include "toolkit/actions/event_data_caller.h"
#include "toolkit/actions/game_actions.h"
#include "toolkit/actions/message_pool.h"
#include "toolkit/audio/audio_controller.h"
#include "toolkit/state_able.h"

namespace actionstest {

using namespace Moonfern::Tools;
using engine::GameObject;

// Base of the tests here: it adds a lamp to animate, a controller whose "chirp" can be counted in
// the play log, and phase hooks that are taken off again at the end.
class ActionsTest : public toolkittest::ToolkitAudioTest {
protected:
    std::string contentName() const override { return "pool"; }

    void SetUp() override {
        ToolkitAudioTest::SetUp();
        if (HasFatalFailure()) return;
        // Both lookups are static and outlive a test, and tests store lambdas in them that capture
        // their own locals. They are emptied at both ends so that no test starts with, or leaves
        // behind, another's lookup.
        CinematicEvent::TransitionSourceLookup() = nullptr;
        EventDataCaller::DialogEvents() = nullptr;
    }
    void TearDown() override {
        // The hooked functions capture locals of a test body that has already returned, so they go
        // before the base teardown runs.
        for (int id : hooks_) engine::app::removeHook(id);
        ToolkitAudioTest::TearDown();
        CinematicEvent::TransitionSourceLookup() = nullptr;
        EventDataCaller::DialogEvents() = nullptr;
    }

    // An object with an animator playing "anim/Lamp" (a Glow trigger, a Lit bool).
    GameObject* MakeLamp(const std::string& name = "Lamp") {
        GameObject* go = Make(name);
        // The object stays inactive until the controller is assigned, so the animator has it by
        // the time it is activated.
        go->setActive(false);
        auto* an = go->addComponent<engine::Animator>();
        an->controller = engine::resources::load<engine::AnimatorController>("anim/Lamp");
        // An EXPECT, because the ASSERT macros return without a value and so cannot stand in a
        // function that returns a pointer.
        EXPECT_NE(an->controller.get(), nullptr);
        go->setActive(true);
        return go;
    }
    // A sound controller with one container "chirp" playing the half-second clip.
    AudioController* MakeChirper() {
        auto* c = Make("Chirper")->addComponent<AudioController>();
        AudioContainer k;
        k.name.value = "chirp";
        k.play = DataEnum_AudioClipBank(engine::resources::load<AudioClipBank>("banks/Effects"), "half");
        c->resources.push_back(k);
        return c;
    }
    static Selector ChirpOn(AudioController* c) {
        Selector s;
        s.controller = c;
        // The value must match the container name set in MakeChirper; the two are tied together by
        // this string alone.
        s.selectedValues.push_back({"chirp", Selector::PlayType::Play});
        return s;
    }
    // Counts plays of the clip "half", the one behind "chirp". The count runs on through a test,
    // so the expected numbers are running totals unless the log is cleared.
    static std::size_t Chirps() {
        std::size_t n = 0;
        for (auto& r : engine::audio::playLog()) n += r.clip == "half" ? 1 : 0;
        return n;
    }
    // Keeps the hook's id for TearDown. A test that removes a hook earlier must take its id out of
    // hooks_ as well.
    void InPhase(engine::Phase phase, std::function<void()> fn) { hooks_.push_back(engine::app::addHook(phase, std::move(fn))); }

    std::vector<int> hooks_;
};

// --- waits and timers ---

TEST_F(ActionsTest, WaitsCallBackOnTheirFrame) {
    struct Case {
        const char* label;
        std::function<engine::Routine(std::function<void()>)> make;
        int frameOffset;  // frames after the one that started it, when started after the updates
    };
    bool open = false;
    const std::vector<Case> cases = {
        {"next frame", [](auto cb) { return GameActions::WaitNull(cb); }, 1},
        {"end of this frame", [](auto cb) { return GameActions::WaitEndOfFrame(cb); }, 0},
        {"until a condition", [&open](auto cb) { return GameActions::WaitUntil([&open] { return open; }, cb); }, 3},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.label);
        open = false;
        long long startedAt = -1, calledAt = -1;
        bool started = false;
        // The wait is started from a hook after the updates, so the offsets count from a known
        // point in the frame. The hook fires on each frame, and the flag keeps it from starting a
        // second wait.
        InPhase(engine::Phase::AfterUpdate, [&] {
            if (started) return;
            started = true;
            startedAt = engine::Time::frameCount;
            CoroutineHolder::HoldCoroutine(k.make([&] { calledAt = engine::Time::frameCount; }));
        });
        // With the start in frame s, these three frames are s, s + 1 and s + 2, with the condition
        // still false. It turns true before s + 3, which gives the offset of 3; the other two
        // waits have long called back by then.
        frames(3);
        open = true;
        frames(3);
        EXPECT_EQ(calledAt - startedAt, k.frameOffset);
        // Taken off before the next case, because the hook refers to variables of this pass of the
        // loop, which end with it.
        engine::app::removeHook(hooks_.back());
        hooks_.pop_back();
    }
}

TEST_F(ActionsTest, TimersWaitScaledGameTime) {
    struct Case {
        const char* label;
        float time;
        float timeScale;
    };
    // The half-speed case tells the two clocks apart: one game second at scale 0.5 lasts 1 / 0.5 =
    // 2 unscaled seconds. The case without a wait has no early moment to check, so it skips that
    // step below.
    for (const Case& k : {Case{"one second", 1, 1}, Case{"half speed", 1, 0.5f}, Case{"no wait", 0, 1}}) {
        SCOPED_TRACE(k.label);
        engine::Time::timeScale = k.timeScale;
        const double start = engine::Time::time, realStart = engine::Time::unscaledTime;
        double calledAt = -1, realAt = -1;
        CoroutineHolder::HoldCoroutine(GameActions::Timer(k.time, [&] {
            calledAt = engine::Time::time;
            realAt = engine::Time::unscaledTime;
        }));
        if (k.time > 0) {
            // A negative calledAt means not called yet. For one second, the timer must be silent
            // at 0.95 and have fired by 1.05.
            seconds(k.time - 0.05);
            EXPECT_LT(calledAt, 0);
        }
        seconds(0.1);
        ASSERT_GE(calledAt, 0);
        // The callback can only come on a frame, so the tolerances allow about one: at 60 frames a
        // second that is 0.0167 game seconds, or 0.033 unscaled seconds at half speed.
        EXPECT_NEAR(calledAt - start, k.time, 0.02);
        EXPECT_NEAR(realAt - realStart, k.time / k.timeScale, 0.04);
    }
    engine::Time::timeScale = 1;
}

TEST_F(ActionsTest, WaitsAndTimersHandTheirDataAndRunWithoutCallbacks) {
    std::vector<std::string> got;
    CoroutineHolder::HoldCoroutine(
        GameActions::Timer<std::string>(0.5f, [&](std::string s) { got.push_back("timer:" + s); }, "owl"));
    int ticks = 0;
    // The condition is polled repeatedly and holds on the fourth poll, a few frames in, so
    // "until:7" comes well before the half-second timer although it was started later.
    CoroutineHolder::HoldCoroutine(GameActions::WaitUntil<int>(
        [&] { return ++ticks >= 4; }, [&](int n) { got.push_back("until:" + std::to_string(n)); }, 7));
    // An empty std::function throws when called, so these three waits must test for a callback
    // first. Their handles show that they ran to the end, and the empty log that nothing was
    // reported.
    auto bare = CoroutineHolder::HoldCoroutine(GameActions::Timer(0.2f, {}));
    auto bareUntil = CoroutineHolder::HoldCoroutine(GameActions::WaitUntil([] { return true; }, {}));
    auto bareNull = CoroutineHolder::HoldCoroutine(GameActions::WaitNull({}));
    seconds(0.6);
    EXPECT_EQ(got, (std::vector<std::string>{"until:7", "timer:owl"}));
    EXPECT_TRUE(bare.done());
    EXPECT_TRUE(bareUntil.done());
    EXPECT_TRUE(bareNull.done());
    EXPECT_TRUE(engine::log::lines().empty());
}

// --- hierarchy ---

class Marker : public engine::Component {
    WW_TYPE(Marker)
public:
    // Tells the objects apart in the expected lists. Tags in use start at 1, since Tag below
    // answers 0 for no marker.
    int tag = 0;
    bool wantsUpdate() const override { return false; }
};
WW_REGISTER(Marker, "PoolTests.Marker", engine::Component)

class HierarchyTest : public ActionsTest {
protected:
    // Root(1) > A > Leaf(2) > Deep > leAF(5); Root > leaf(3) > LEAF(4); Root > Plain
    void SetUp() override {
        ActionsTest::SetUp();
        if (HasFatalFailure()) return;
        root = Make("Root");
        mark(root, 1);
        GameObject* a = Make("A", root);
        mark(Make("Leaf", a), 2);
        // Hangs below the "Leaf" made on the line before, found again by its exact name. Four
        // names differ by case alone, so a search that treats case wrongly lands on a different
        // tag.
        mark(Make("leAF", Make("Deep", a->findChild("Leaf"))), 5);
        GameObject* b = mark(Make("leaf", root), 3);
        mark(Make("LEAF", b), 4);
        Make("Plain", root);
    }
    // Returns the object it was given, so making, marking and keeping an object fit in one
    // expression.
    GameObject* mark(GameObject* go, int tag) {
        go->addComponent<Marker>()->tag = tag;
        return go;
    }
    static int Tag(Marker* m) { return m ? m->tag : 0; }
    static std::vector<int> Tags(const std::vector<Marker*>& ms) {
        std::vector<int> out;
        for (Marker* m : ms) out.push_back(m->tag);
        return out;
    }
    GameObject* root = nullptr;
};

TEST_F(HierarchyTest, TheFirstComponentIsFoundDepthFirst) {
    EXPECT_EQ(Tag(GameActions::GetComponentHierarchy<Marker>(root)), 1);
    EXPECT_EQ(Tag(GameActions::GetComponentHierarchy<Marker>(root->findChild("A"))), 2);
    // Depth first the tags come as 1, 2, 5, 3, 4, so the first above 2 is 5, though 3 sits closer
    // to the root.
    EXPECT_EQ(Tag(GameActions::GetComponentHierarchy<Marker>(root, [](Marker* m) { return m->tag > 2; })), 5)
        << "A's branch comes before the later sibling";
    EXPECT_EQ(Tag(GameActions::GetComponentHierarchy<Marker>(root, [](Marker* m) { return m->tag == 4; })), 4);
    // An object without the component, a null root and a type that is nowhere in the tree all give
    // null.
    EXPECT_EQ(GameActions::GetComponentHierarchy<Marker>(root->findChild("Plain")), nullptr);
    EXPECT_EQ(GameActions::GetComponentHierarchy<Marker>(nullptr), nullptr);
    EXPECT_EQ(GameActions::GetComponentHierarchy<engine::AudioSource>(root), nullptr);
}

TEST_F(HierarchyTest, SearchesByNameFollowTheCaseOption) {
    struct Case {
        std::string name;
        bool caseSensitive;
        int expected;  // 0: none
    };
    // Where case is ignored, four objects match "leaf" and the first in depth-first order wins,
    // tag 2. "root" shows that the starting object is searched too, "Lea" that a part of a name is
    // not enough, and "Plain" that a matching object without a marker counts as none.
    const std::vector<Case> cases = {
        {"Leaf", true, 2},  {"leaf", true, 3},  {"LEAF", true, 4}, {"leAF", true, 5},
        {"lEaF", true, 0},  {"lEaF", false, 2}, {"LEAF", false, 2}, {"root", true, 0},
        {"root", false, 1}, {"Lea", false, 0},  {"Plain", false, 0},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name + (k.caseSensitive ? " (case-sensitive)" : ""));
        EXPECT_EQ(Tag(GameActions::GetComponentHierarchy<Marker>(root, k.name, k.caseSensitive)), k.expected);
    }
}

TEST_F(HierarchyTest, AllComponentsComeParentsFirstInChildOrder) {
    // A parent comes before its children, and a child's whole branch before the next sibling: A's
    // 2 and 5 precede leaf's 3 and 4.
    EXPECT_EQ(Tags(GameActions::GetComponentsHierarchy<Marker>(root)), (std::vector<int>{1, 2, 5, 3, 4}));
    EXPECT_EQ(Tags(GameActions::GetComponentsHierarchy<Marker>(root, [](Marker* m) { return m->tag % 2 == 0; })),
              (std::vector<int>{2, 4}));
    // Unlike the search for one component, this one matches parts of names. "eaf" without case
    // finds all four leaves, "EAF" with case just LEAF, and "AF" both leAF and LEAF, still in tree
    // order.
    EXPECT_EQ(Tags(GameActions::GetComponentsHierarchy<Marker>(root, "eaf", false)), (std::vector<int>{2, 5, 3, 4}));
    EXPECT_EQ(Tags(GameActions::GetComponentsHierarchy<Marker>(root, "EAF", true)), (std::vector<int>{4}));
    EXPECT_EQ(Tags(GameActions::GetComponentsHierarchy<Marker>(root, "AF", true)), (std::vector<int>{5, 4}));
    EXPECT_TRUE(GameActions::GetComponentsHierarchy<Marker>(root, "zzz", false).empty());
    EXPECT_TRUE(GameActions::GetComponentsHierarchy<Marker>(nullptr).empty());

    // A Ref notices when its object is destroyed, so IsNull can be asked about it afterwards; a
    // raw pointer would dangle.
    engine::Ref<GameObject> leaf(root->findChild("leaf"));
    EXPECT_FALSE(GameActions::IsNull(leaf));
    engine::destroyImmediate(leaf.get());
    EXPECT_TRUE(GameActions::IsNull(leaf));
    EXPECT_TRUE(GameActions::IsNull(static_cast<engine::Object*>(nullptr)));
}

// --- sounds and animator actions ---

TEST_F(ActionsTest, PlaySoundSetsAndPlaysClipsOnAPlainSource) {
    auto* s = Make("Radio")->addComponent<engine::AudioSource>();
    // Otherwise the source could start by itself and add to the play log.
    s->playOnAwake = false;
    auto clip = [](const char* n) { return engine::resources::load<engine::AudioClip>(std::string("sounds/") + n); };
    const std::vector<engine::Ref<engine::AudioClip>> three = {clip("one"), clip("two"), clip("half")};
    const std::vector<engine::Ref<engine::AudioClip>> none;

    struct Case {
        const char* label;
        const std::vector<engine::Ref<engine::AudioClip>>* clips;
        bool random;
        std::vector<std::string> played;
    };
    Random::Shared().Seed(5);
    // A second generator with the same seed foretells the draw PlaySound makes from the shared
    // one. This holds only while the earlier cases draw nothing, which includes the empty array,
    // although it asks for a random clip.
    const std::string drawn = three[Random(5).Range(0, 2)]->name();
    const std::vector<Case> cases = {
        {"no array", nullptr, false, {}},
        {"an empty array", &none, true, {}},
        {"each in turn", &three, false, {"one", "two", "half"}},
        {"one at random", &three, true, {drawn}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.label);
        engine::audio::clearPlayLog();
        // The source may still be playing from the case before; stopped here, isPlaying below
        // tells about this call alone.
        s->Stop();
        GameActions::PlaySound(s, k.clips, k.random);
        std::vector<std::string> played;
        for (auto& r : engine::audio::playLog()) played.push_back(r.clip);
        EXPECT_EQ(played, k.played);
        EXPECT_EQ(s->isPlaying(), !k.played.empty());
        if (!k.played.empty()) {
            EXPECT_EQ(s->clip->name(), k.played.back()) << "the last one plays on";
        }
    }
    engine::audio::clearPlayLog();
    // A null clip, source or list must be passed over quietly. The cast picks the overload, as a
    // bare nullptr would fit more than one. The last call shows that the source still plays after
    // these.
    GameActions::PlaySound(s, static_cast<engine::AudioClip*>(nullptr));
    GameActions::PlaySound(nullptr, clip("one"));
    GameActions::PlaySound(nullptr, &three);
    EXPECT_TRUE(engine::audio::playLog().empty());
    GameActions::PlaySound(s, clip("two"));
    EXPECT_EQ(engine::audio::playLog().size(), 1u);
}

TEST_F(ActionsTest, AnimatorActionsSwitchObjectsAndSetTriggers) {
    GameObject* lamp = MakeLamp();
    engine::Animator* an = lamp->getComponent<engine::Animator>();
    lamp->setActive(false);
    GameActions::PlayAnimations(an, "Glow");
    EXPECT_TRUE(lamp->activeSelf()) << "switched on first";
    // GetBool also reads a trigger, which stays set here because no frame has run to use it up.
    EXPECT_TRUE(an->GetBool("Glow"));
    // "disable" and "enable" switch the object itself instead of naming a parameter, and the case
    // of the letters does not matter.
    GameActions::PlayAnimations(lamp, "disable");
    EXPECT_FALSE(lamp->activeSelf());
    GameActions::PlayAnimations(lamp, "ENABLE");
    EXPECT_TRUE(lamp->activeSelf());
    // In this overload the animator is an argument of its own: with null, the one on the object is
    // not looked up, so Lit stays off until the next call passes it.
    GameActions::PlayAnimations(lamp, nullptr, "Lit", true, DataEnum_Animation::ParameterType::Bool, 1);
    EXPECT_FALSE(an->GetBool("Lit")) << "no animator given, nothing set";
    GameActions::PlayAnimations(lamp, an, "Lit", true, DataEnum_Animation::ParameterType::Bool, 1);
    EXPECT_TRUE(an->GetBool("Lit"));

    GameObject* bare = Make("Bare");
    bare->setActive(false);
    GameActions::PlayAnimations(bare, "Glow");
    EXPECT_TRUE(bare->activeSelf()) << "an object without animator is still switched on";
    GameActions::PlayAnimations(static_cast<GameObject*>(nullptr), "Glow");
    GameActions::PlayAnimations(static_cast<engine::Animator*>(nullptr), "Glow");

    std::vector<AnimationTrigger> records(2);
    records[0].item = lamp;
    records[0].trigger = "glow";
    records[1].item = bare;
    records[1].trigger = "disable";
    // Glow is still set from the first call, so without this the check after the records would
    // pass whatever they did.
    an->ResetTrigger("Glow");
    GameActions::PlayAnimations(&records);
    EXPECT_TRUE(an->GetBool("Glow")) << "the record found its parameter ignoring case";
    EXPECT_FALSE(bare->activeSelf());
    GameActions::PlayAnimations(static_cast<std::vector<AnimationTrigger>*>(nullptr));

    // A delayed record played through the actions waits its delay.
    DataEnum_Animation_Delayed later;
    later.item = lamp;
    later.trigger = "Glow";
    later.delay = 0.5f;
    // Reset again, so that the trigger seen later can come from the delayed record alone: still
    // off at 0.4 seconds, on at 0.6, with the delay of 0.5 between them.
    an->ResetTrigger("Glow");
    GameActions::PlayAnimations(later);
    seconds(0.4);
    EXPECT_FALSE(an->GetBool("Glow"));
    seconds(0.2);
    EXPECT_TRUE(an->GetBool("Glow"));
}

// --- consequences ---

TEST_F(ActionsTest, ConsequencesApplyTheirEffect) {
    using E = Consequence::Etype;
    GameObject* lamp = MakeLamp();
    engine::Animator* an = lamp->getComponent<engine::Animator>();
    GameObject* a = Make("A");
    GameObject* b = Make("B");
    struct Case {
        const char* label;
        E type;
        std::string name;
        bool boolValue;
        std::function<bool()> applied;
    };
    // The order matters: "bool off" follows "bool on" and "objects on" follows "objects off", so
    // each of these second checks needs a real change and cannot pass on the state things started
    // in.
    const std::vector<Case> cases = {
        {"trigger", E::AnimatorTrigger, "Glow", false, [an] { return an->GetBool("Glow"); }},
        {"bool on", E::AnimatorBoolean, "Lit", true, [an] { return an->GetBool("Lit"); }},
        {"bool off", E::AnimatorBoolean, "Lit", false, [an] { return !an->GetBool("Lit"); }},
        {"state", E::AnimatorToPlay, "Shine", false, [an] { return an->GetCurrentAnimatorStateInfo(0).IsName("Shine"); }},
        {"objects off", E::GameobjectToDisable, "", false, [a, b] { return !a->activeSelf() && !b->activeSelf(); }},
        {"objects on", E::GameobjectToEnable, "", false, [a, b] { return a->activeSelf() && b->activeSelf(); }},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.label);
        Consequence c;
        c._type = k.type;
        c._name = k.name;
        c._boolValue = k.boolValue;
        c._animator = an;
        // The null entry stands in the middle on purpose: it must be skipped, and b after it must
        // still be reached.
        c._gameObjects = {a, nullptr, b};
        c.Resolve();
        // One frame runs before the check, so that what the animator takes up in its update is
        // counted as well.
        frames(1);
        EXPECT_TRUE(k.applied());
    }
    // Without an animator both calls must do nothing, and the empty log shows that they do not
    // complain either.
    Consequence noAnimator;
    noAnimator._name = "Glow";
    noAnimator.Resolve();
    noAnimator._type = E::AnimatorToPlay;
    noAnimator.Resolve();
    EXPECT_TRUE(engine::log::lines().empty());
}

// --- message pool ---

TEST_F(ActionsTest, MessagePoolKeepsTheLastMessagePerChannel) {
    MessagePool* pool = MessagePool::Instance();
    EXPECT_EQ(pool->GetLastMessage("birds"), nullptr);
    // The string type is spelled out because std::any keeps the exact type it is given: a bare
    // literal would be stored as a const char*, and the any_cast to std::string below would throw.
    pool->SendMessage("birds", std::string("owl"));
    pool->SendMessage("birds", std::string("wren"));
    pool->SendMessage("fish", 3);
    ASSERT_NE(pool->GetLastMessage("birds"), nullptr);
    EXPECT_EQ(std::any_cast<std::string>(*pool->GetLastMessage("birds")), "wren");
    EXPECT_EQ(std::any_cast<int>(*pool->GetLastMessage("fish")), 3);
    EXPECT_EQ(pool->GetLastMessage("frogs"), nullptr);

    // A fresh environment starts with empty channels.
    ManagedEnvironment::Instance().Init();
    // The pool is asked for again, so the check does not depend on the pointer taken before Init.
    EXPECT_EQ(MessagePool::Instance()->GetLastMessage("birds"), nullptr);
}

TEST_F(ActionsTest, MessagePoolCallsTheChannelsWatchersInOrder) {
    MessagePool* pool = MessagePool::Instance();
    std::vector<std::string> heard;
    MessagePool::Watcher first([&](const std::any& a) { heard.push_back("first:" + std::any_cast<std::string>(a)); });
    MessagePool::Watcher second([&](const std::any& a) { heard.push_back("second:" + std::any_cast<std::string>(a)); });
    MessagePool::Watcher late([&](const std::any&) { heard.push_back("late"); });
    // Registers another watcher from inside a send, which changes the channel's list while it is
    // being walked. It writes nothing to heard itself.
    MessagePool::Watcher adder([&](const std::any&) { pool->Register("birds", late); });
    pool->Register("birds", first);
    pool->Register("birds", adder);
    pool->Register("birds", second);
    // An empty watcher may be registered, and sending has to pass over it instead of calling it.
    pool->Register("birds", MessagePool::Watcher{});
    pool->SendMessage("birds", std::string("owl"));
    EXPECT_EQ(heard, (std::vector<std::string>{"first:owl", "second:owl"})) << "one registered while sending waits";

    heard.clear();
    // Left in place, adder would register late once more on this send. With it and first gone,
    // second and late remain, in the order they were registered.
    EXPECT_TRUE(pool->UnRegister("birds", adder));
    EXPECT_TRUE(pool->UnRegister("birds", first));
    pool->SendMessage("birds", std::string("wren"));
    EXPECT_EQ(heard, (std::vector<std::string>{"second:wren", "late"}));

    EXPECT_FALSE(pool->UnRegister("birds", first)) << "no longer registered";
    EXPECT_FALSE(pool->UnRegister("fish", second)) << "no such channel";
    // It has the same body as second but is a separate Watcher, so it must not unregister second
    // in its place.
    MessagePool::Watcher lookalike([&](const std::any& a) { heard.push_back("second:" + std::any_cast<std::string>(a)); });
    EXPECT_FALSE(pool->UnRegister("birds", lookalike)) << "watchers are told apart by identity";
}

// --- cinematic events ---

class FakeTransition : public engine::Component, public ITransitionEventSource {
    WW_TYPE(FakeTransition)
public:
    // Public so that a test can count who is listening. Ids start at 1 and are not reused after an
    // Unsubscribe.
    std::map<int, Callback> subscribers;
    int next = 1;
    bool wantsUpdate() const override { return false; }
    int Subscribe(Callback cb) override {
        subscribers[next] = std::move(cb);
        return next++;
    }
    void Unsubscribe(int id) override { subscribers.erase(id); }
    void Announce(TransitionState s) {
        // Walks a copy, so a callback may subscribe or unsubscribe without upsetting the loop.
        auto copy = subscribers;
        for (auto& [id, cb] : copy) cb(s);
    }
};
WW_REGISTER(FakeTransition, "PoolTests.FakeTransition", engine::Component)

TEST_F(ActionsTest, CinematicEventsLaunchOnTheirFirstFrameOrEachEnable) {
    AudioController* chirper = MakeChirper();
    GameObject* onFirst = Make("Intro");
    auto* intro = onFirst->addComponent<CinematicEvent>();
    intro->typeLaunch = CinematicEvent::LaunchType::Awake;
    // These fields are filled in after the component was added to an active object. That is early
    // enough because an Awake launch waits for the first frame, which is why no chirp is heard
    // before it.
    intro->onAwake = {ChirpOn(chirper), ChirpOn(chirper)};
    GameObject* onEnable = Make("Door");
    onEnable->setActive(false);
    auto* door = onEnable->addComponent<CinematicEvent>();
    door->typeLaunch = CinematicEvent::LaunchType::Enable;
    door->onAwake = {ChirpOn(chirper)};
    EXPECT_EQ(Chirps(), 0u);
    frames(1);
    EXPECT_EQ(Chirps(), 2u) << "every selector, on the first frame";
    for (int i = 0; i < 3; ++i) {
        // The door is on and off again before the frame runs, so its chirp must come from the
        // enabling itself. The intro is switched as well, to show that a new enable does not
        // repeat an Awake launch: 2 + 3 = 5.
        onEnable->setActive(true);
        onEnable->setActive(false);
        onFirst->setActive(false);
        onFirst->setActive(true);
        frames(1);
    }
    EXPECT_EQ(Chirps(), 5u) << "the door three times, the intro never again";
}

TEST_F(ActionsTest, ATransitionCinematicLaunchesAtItsStateOnly) {
    AudioController* chirper = MakeChirper();
    auto* source = Make("Cover")->addComponent<FakeTransition>();
    // The lookup holds a Ref and not the raw pointer, so it answers null once the source is
    // destroyed further down.
    engine::Ref<FakeTransition> sourceRef(source);
    CinematicEvent::TransitionSourceLookup() = [sourceRef]() -> ITransitionEventSource* { return sourceRef.get(); };
    auto* ev = Make("Scene")->addComponent<CinematicEvent>();
    ev->typeLaunch = CinematicEvent::LaunchType::Transition;
    ev->stateTransition = TransitionState::Loaded;
    ev->onAwake = {ChirpOn(chirper)};
    EXPECT_TRUE(source->subscribers.empty()) << "it subscribes on its first frame";
    frames(1);
    ASSERT_TRUE(ev->Subscribed());
    EXPECT_EQ(source->subscribers.size(), 1u);
    // Loaded comes twice among the five states, so two chirps are expected: the subscription
    // outlasts the first launch, and the other states are passed over.
    for (TransitionState s : {TransitionState::PreClosing, TransitionState::Closed, TransitionState::Loaded,
                              TransitionState::Open, TransitionState::Loaded})
        source->Announce(s);
    EXPECT_EQ(Chirps(), 2u);
    engine::destroy(ev->gameObject());
    // destroy takes effect in the course of a frame, unlike destroyImmediate, so one has to run
    // before the subscribers are counted.
    frames(1);
    EXPECT_TRUE(source->subscribers.empty()) << "unsubscribed when destroyed";

    // A source that goes first is not reached afterwards.
    auto* second = Make("Scene2")->addComponent<CinematicEvent>();
    second->typeLaunch = CinematicEvent::LaunchType::Transition;
    frames(1);
    EXPECT_TRUE(second->Subscribed());
    // The source goes at once while the second event still holds a subscription to it, so that
    // event has to get through its own destruction with nobody left to unsubscribe from.
    engine::destroyImmediate(source->gameObject());
    engine::destroy(second->gameObject());
    frames(1);
    EXPECT_TRUE(engine::log::lines().empty());

    // Without a transition it says so and listens to nothing.
    CinematicEvent::TransitionSourceLookup() = [] { return static_cast<ITransitionEventSource*>(nullptr); };
    auto* lonely = Make("Scene3")->addComponent<CinematicEvent>();
    lonely->typeLaunch = CinematicEvent::LaunchType::Transition;
    frames(1);
    EXPECT_FALSE(lonely->Subscribed());
    EXPECT_EQ(LogLinesWith("no screen transition"), 1);
}

TEST_F(ActionsTest, ATransitionCinematicFollowsTheSharedTransition) {
    AudioController* chirper = MakeChirper();
    auto* ev = Make("Scene")->addComponent<CinematicEvent>();
    ev->typeLaunch = CinematicEvent::LaunchType::Transition;
    ev->stateTransition = TransitionState::Closed;
    ev->onAwake = {ChirpOn(chirper)};
    // The lookup is still empty from SetUp, so the event has to turn to the shared transition by
    // itself.
    frames(1);
    ASSERT_TRUE(ev->Subscribed()) << "the shared transition is made when there is none yet";
    Transition* transition = Transition::Instance();
    ASSERT_NE(transition, nullptr);
    std::vector<double> closedAt;
    // A listener of the test's own notes when Closed is announced, as the measure for the chirps.
    transition->AddListener([&](Transition*, TransitionEvent& e) {
        if (e.state == TransitionState::Closed) closedAt.push_back(engine::Time::time);
    });
    for (int run = 0; run < 2; ++run) {
        bool over = false;
        transition->InOutTransition({}, 0.2f, [&] { over = true; });
        // The callback writes to a local of this pass, so the loop must not go on until it has
        // come; the limit ends the wait if it never does.
        ASSERT_TRUE(until([&] { return over; }, 10));
    }
    ASSERT_EQ(closedAt.size(), 2u);
    ASSERT_EQ(engine::audio::playLog().size(), 2u);
    // Game time does not move within a frame, so exact equality means that the chirp started in
    // the very frame that announced Closed.
    EXPECT_DOUBLE_EQ(engine::audio::playLog()[0].time, closedAt[0]);
    EXPECT_DOUBLE_EQ(engine::audio::playLog()[1].time, closedAt[1]);
}

// --- dialog-event callers ---

TEST_F(ActionsTest, AClickFiresTheSelectorsOfItsDialogEvent) {
    AudioController* chirper = MakeChirper();
    std::map<std::string, std::vector<Selector>> events;
    events["ev-hello"] = {ChirpOn(chirper), ChirpOn(chirper)};
    // Gives a pointer into the test's own map, or null for an unknown id. The map is captured by
    // reference and must live as long as clicks can come, so TearDown empties the lookup.
    EventDataCaller::DialogEvents() = [&](const std::string& id) -> std::vector<Selector>* {
        auto it = events.find(id);
        return it == events.end() ? nullptr : &it->second;
    };
    GameObject* go = Make("Button");
    auto* button = go->addComponent<engine::ui::Button>();
    auto* caller = go->addComponent<EventDataCaller>();
    caller->toCallOnRestore.value = "ev-hello";
    EXPECT_TRUE(button->invokeClick());
    // No frame has run since the click, so the selectors are played within invokeClick itself,
    // both of them.
    EXPECT_EQ(Chirps(), 2u);

    caller->toCallOnRestore.value = "ev-unknown";
    button->invokeClick();
    // The unknown id adds no chirp to the total of 2, just one line in the log.
    EXPECT_EQ(Chirps(), 2u);
    EXPECT_EQ(LogLinesWith("no dialog-box event 'ev-unknown'"), 1);

    caller->toCallOnRestore.value = "ev-hello";
    // Only the caller is destroyed while its button lives on, so the button would keep a listener
    // to a dead component if the caller did not take it off. The id is set back to a known one
    // first, so that silence cannot be put down to the lookup.
    engine::destroy(caller);
    frames(1);
    button->invokeClick();
    EXPECT_EQ(Chirps(), 2u) << "the listener left with the component";
    EXPECT_EQ(button->onClick.listenerCount(), 0u);

    // Without a button there is nothing to listen to; a click from code still works.
    auto* plain = Make("Plain")->addComponent<EventDataCaller>();
    plain->toCallOnRestore.value = "ev-hello";
    // Two more chirps on top of the 2 so far make 4. With the lookup emptied afterwards, the same
    // call does nothing and the total stays.
    plain->OnClick();
    EXPECT_EQ(Chirps(), 4u);
    EventDataCaller::DialogEvents() = nullptr;
    plain->OnClick();
    EXPECT_EQ(Chirps(), 4u);
}

// --- state-aware components ---

class Lantern : public StateAble {
    // Adds nothing of its own, so the test below sees StateAble's behaviour with its default
    // settings.
    WW_TYPE(Lantern)
};
WW_REGISTER(Lantern, "PoolTests.Lantern", StateAble)

TEST_F(ActionsTest, AStateAwareComponentRegistersOnItsFirstFrameAndLeavesWhenDestroyed) {
    GameStates* states = GameStates::Instance();
    ASSERT_NE(states->gameStateData.get(), nullptr);
    auto* lantern = Make("Lantern")->addComponent<Lantern>();
    // Adding the component does not register it yet; that happens on its first frame, under the
    // state it belongs to.
    EXPECT_TRUE(states->objects["state-story"].empty());
    frames(1);
    ASSERT_EQ(states->objects["state-story"].size(), 1u);
    EXPECT_TRUE(lantern->enabled());
    // A change of state reaches the registered components at once, with no frame in between.
    states->ChangeState("state-menu");
    EXPECT_FALSE(lantern->enabled());
    states->ChangeState("state-story");
    EXPECT_TRUE(lantern->enabled());
    engine::destroy(lantern->gameObject());
    frames(1);
    EXPECT_TRUE(states->objects["state-story"].empty());

    // Started in a state it does not belong to: switched off at once.
    states->ChangeState("state-menu");
    auto* late = Make("Late")->addComponent<Lantern>();
    frames(1);
    // It was switched off, yet it must have been registered on that frame too, or the change back
    // to its state could not switch it on again.
    EXPECT_FALSE(late->enabled());
    states->ChangeState("state-story");
    EXPECT_TRUE(late->enabled());
}

}  // namespace actionstest
