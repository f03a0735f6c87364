// The story's one-line actions: showing, hiding and triggering, clips, waits, directions,
// component searches with their name rules, and the array helpers.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "actions_fixture.h"
#include "engine/audio/audio_source.h"
#include "engine/log.h"
#include "engine/render/particles.h"
#include "engine/world.h"
#include "engine/gameobject.h"
#include "engine/scene.h"
#include "engine/time.h"
#include "services/random.h"
#include "story/game_actions.h"

using namespace engine;

namespace storyactionstest {
namespace {

// Something to find in a tree.
class Marker : public Component {
    WW_TYPE(Marker)
public:
    // Markers exist only to be found by the searches, so they ask for no per-frame call.
    bool wantsUpdate() const override { return false; }
};

// Runs the routines the tests hand it.
class Host : public Component {
    WW_TYPE(Host)
public:
    // Asking for no update does not stop coroutines: the timer test starts its routines on this
    // component and expects them to advance frame by frame.
    bool wantsUpdate() const override { return false; }
};

// Holds the story's data records as content fills them.
class Records : public Component {
    WW_TYPE(Records)
public:
    bool wantsUpdate() const override { return false; }
    // Names each field for the visitor, which is how the values in the "Records" scene reach this
    // component. The content test reads them back after loading, so a field left out here would
    // keep its default and fail there.
    void visit(Visitor& v) override {
        WW_FIELD(v, anims);
        WW_FIELD(v, animObj);
        WW_FIELD(v, delayed);
        WW_FIELD(v, sparks);
        WW_FIELD(v, volume);
    }
    std::vector<DataEnum_Animation> anims;
    DataEnum_Animation_Object animObj;
    DataEnum_Animation_RandomDelayed delayed;
    std::vector<DataEvent_Particle> sparks;
    DataEnum_Source_Volume volume;
};

}  // namespace
}  // namespace storyactionstest

// The registrations stand at global scope, between the closed and reopened namespaces, and
// therefore use full names. The types in the unnamed namespace can still be reached this way
// within the same source file.
WW_REGISTER(storyactionstest::Records, "Tests.Actions.Records", engine::Component)
WW_REGISTER(storyactionstest::Marker, "Tests.Actions.Marker", engine::Component)
WW_REGISTER(storyactionstest::Host, "Tests.Actions.Host", engine::Component)

namespace storyactionstest {
namespace {

class GameActionsTest : public StoryActionsFixture {
protected:
    // The base set-up has to be called by hand because this override replaces it; the scene is
    // created only after it has run.
    void SetUp() override {
        StoryActionsFixture::SetUp();
        scenes::createScene("Story");
    }
    // With mark false the object is a bare link in the tree, which a search has to pass through
    // without reporting it.
    GameObject* marked(const std::string& name, GameObject* parent = nullptr, bool mark = true) {
        auto* go = parent ? GameObject::create(name, parent) : GameObject::create(name);
        if (mark) go->addComponent<Marker>();
        return go;
    }
    // Lets a search that found nothing be compared with an expected nullptr instead of being
    // dereferenced.
    static GameObject* owner(Marker* m) { return m ? m->gameObject() : nullptr; }
};

TEST_F(GameActionsTest, PlayAnimationsShowsHidesAndTriggersOnlyWhatIsShown) {
    // The three flags after the trigger are inputs and the last two are expected results. goSet
    // always refers to the "Go" trigger, so the rows with "disable" or "Enable" expect false
    // there: those words change visibility and set no trigger.
    struct Case {
        const char* label;
        const char* trigger;
        bool startActive;
        bool parentActive;
        bool forceEnabled;
        bool activeAfter;
        bool goSet;
    };
    const Case cases[] = {
        {"disable", "disable", true, true, true, false, false},
        {"Disable in capitals", "DISABLE", true, true, true, false, false},
        {"enable shows without trigger", "Enable", false, true, false, true, false},
        {"trigger shows the object", "Go", false, true, true, true, true},
        {"not forced: hidden stays hidden and untriggered", "Go", false, true, false, false, false},
        {"not forced but shown", "Go", true, true, false, true, true},
        {"shown under a hidden parent: no trigger", "Go", false, false, true, true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        auto* parent = GameObject::create("Parent");
        auto* go = animated("Obj", c.startActive, parent);
        // Set after the child is created, and it leaves the child's own flag alone. In the last
        // row the child's flag becomes true while the hidden parent keeps it out of view, which is
        // why activeSelf is expected true and the trigger unset.
        parent->setActive(c.parentActive);
        DataEnum_Animation rec;
        rec.item = go;
        rec.trigger = c.trigger;
        rec.forceEnabled = c.forceEnabled;
        GameActions::PlayAnimations(rec);
        EXPECT_EQ(go->activeSelf(), c.activeAfter);
        EXPECT_EQ(triggered(go, "Go"), c.goSet);
        // Destroyed at once rather than later, so the next row starts without the previous
        // "Parent" and "Obj".
        destroyImmediate(parent);
    }
}

// These overloads take no forceEnabled argument, so a hidden object is first shown and then
// triggered, both when it is given directly and when it is reached through its Animator.
TEST_F(GameActionsTest, PlayAnimationsOverloadsAlwaysForceTheObjectOn) {
    auto* a = animated("A", false);
    auto* b = animated("B", false);
    GameActions::PlayAnimations(a, "Go");
    GameActions::PlayAnimations(b->getComponent<Animator>(), "Jump");
    EXPECT_TRUE(a->activeSelf());
    EXPECT_TRUE(triggered(a, "Go"));
    EXPECT_TRUE(b->activeSelf());
    EXPECT_TRUE(triggered(b, "Jump"));
    // No object, no animator: nothing, and nothing breaks.
    GameActions::PlayAnimations(static_cast<GameObject*>(nullptr), "Go");
    // The casts choose the overload; a bare nullptr would fit both pointer types and not compile.
    GameActions::PlayAnimations(static_cast<Animator*>(nullptr), "Go");
    // An object without an Animator is still switched on; only the trigger step has nothing to act
    // on.
    auto* plain = GameObject::create("Plain");
    plain->setActive(false);
    GameActions::PlayAnimations(plain, "Go");
    EXPECT_TRUE(plain->activeSelf());

    // A list plays every entry in order, skipping those without an object.
    auto* c = animated("C", true);
    // Entry 1 stays at its defaults and has no item. Placed between two real entries, it shows
    // that the loop carries on past a gap instead of stopping.
    std::vector<DataEnum_Animation> list(3);
    list[0].item = c;
    list[0].trigger = "Go";
    list[2].item = c;
    list[2].trigger = "disable";
    GameActions::PlayAnimations(list);
    // Hidden at the end proves the order: "Go" ran first, then "disable". In reverse, the forced
    // "Go" entry would have shown the object again. The trigger that was set survives the hiding.
    EXPECT_FALSE(c->activeSelf());
    EXPECT_TRUE(triggered(c, "Go"));
}

TEST_F(GameActionsTest, DataRecordsComeFromContentAndAnimationsPlay) {
    Scene* s = scenes::loadSceneNow("Records");
    ASSERT_TRUE(s);
    // An error logged while loading fails the test even if the scene itself came back, so records
    // that were only partly read do not slip through.
    for (auto& l : log::lines()) EXPECT_NE(l.level, LogLevel::Error) << l.text;
    auto* r = world::findObjectOfType<Records>();
    ASSERT_TRUE(r);
    // Looks at root objects only and returns nullptr when no root has the name.
    auto root = [&](const std::string& name) -> GameObject* {
        for (auto* g : s->rootObjects())
            if (g->name() == name) return g;
        return nullptr;
    };
    GameObject* fox = root("Fox");
    GameObject* owl = root("Owl");
    ASSERT_TRUE(fox && owl);
    ASSERT_EQ(r->anims.size(), 2u);
    EXPECT_EQ(r->anims[0].item.get(), fox);
    EXPECT_FALSE(r->anims[0].forceEnabled);
    EXPECT_TRUE(r->anims[1].forceEnabled);  // the default
    EXPECT_EQ(r->anims[1].index, 4);
    EXPECT_EQ(r->animObj.type.item.get(), owl);
    EXPECT_EQ(r->animObj.type.trigger, "Hop");
    EXPECT_EQ(r->animObj.type.index, 3);
    EXPECT_FLOAT_EQ(r->delayed.delay, 0.5f);
    EXPECT_FLOAT_EQ(r->delayed.maxDelay, 1.5f);
    EXPECT_EQ(r->delayed.trigger, "Jump");
    ASSERT_EQ(r->sparks.size(), 1u);
    EXPECT_EQ(r->sparks[0].item.get(), root("Sparks")->getComponent<ParticleSystem>());
    EXPECT_EQ(r->sparks[0].time, EventTime::None);
    EXPECT_EQ(r->volume.item.get(), root("Speaker")->getComponent<AudioSource>());
    EXPECT_FLOAT_EQ(r->volume.delay, 0.25f);

    GameActions::PlayAnimations(r->anims);
    EXPECT_FALSE(fox->activeSelf());  // not forced on, so not triggered either
    EXPECT_FALSE(triggered(fox, "Go"));
    EXPECT_TRUE(owl->activeSelf());
    // The record's type holds the owl and "Hop", yet the fox is expected to appear with "Go" set.
    // The fox and its trigger therefore do not come from type.item and type.trigger.
    GameActions::PlayAnimations(r->animObj);
    EXPECT_TRUE(fox->activeSelf());
    EXPECT_TRUE(triggered(fox, "Go"));
}

// Only the signs of the x and z differences count, not their sizes: positive x is east and
// negative z is north. From the origin to (3, -4, 1) gives x +3 and z +1, so south-east, although
// the step is mostly eastward. With no difference in x or z the result is NONE, whatever y does.
TEST_F(GameActionsTest, GetOrientationUsesXAndZOnly) {
    struct Case {
        Vec3 from, to;
        Orientation expected;
    };
    const Case cases[] = {
        {{0, 0, 0}, {1, 5, -1}, Orientation::NORTH_EAST},
        {{0, 0, 0}, {-1, 0, 1}, Orientation::SOUTH_WEST},
        {{0, 0, 0}, {-2, 0, -2}, Orientation::NORTH_WEST},
        {{0, 0, 0}, {3, -4, 1}, Orientation::SOUTH_EAST},
        {{1, 1, 1}, {0, 1, 1}, Orientation::WEST},
        {{0, 0, 0}, {2, 0, 0}, Orientation::EAST},
        {{0, 0, 0}, {0, 0, -3}, Orientation::NORTH},
        {{0, 0, 5}, {0, 0, 6}, Orientation::SOUTH},
        {{2, 0, 2}, {2, 9, 2}, Orientation::NONE},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "(" << c.to.x << "," << c.to.y << "," << c.to.z << ")");
        EXPECT_EQ(int(GameActions::GetOrientation(c.from, c.to)), int(c.expected));
    }
    // Pins the number of a combined direction, so renumbering the enum fails here.
    EXPECT_EQ(int(Orientation::NORTH_EAST), 33);
}

TEST_F(GameActionsTest, GetComponentHierarchyIsDepthFirstFromTheStart) {
    // Root > A > A1 (marked); Root > B (marked): A1 comes before B.
    auto* root = marked("Root", nullptr, false);
    auto* a = marked("A", root, false);
    auto* a1 = marked("A1", a);
    auto* b = marked("B", root);
    EXPECT_EQ(owner(GameActions::GetComponentHierarchy<Marker>(root)), a1);
    // Once the root carries a marker it hides A1 from the single search, because the start is
    // checked before its children.
    root->addComponent<Marker>();
    EXPECT_EQ(owner(GameActions::GetComponentHierarchy<Marker>(root)), root);
    // Hidden objects are searched too.
    a->setActive(false);
    EXPECT_EQ(owner(GameActions::GetComponentHierarchy<Marker>(a)), a1);
    EXPECT_EQ(GameActions::GetComponentHierarchy<Marker>(nullptr), nullptr);

    std::vector<GameObject*> all;
    for (auto* m : GameActions::GetComponentsHierarchy<Marker>(root)) all.push_back(m->gameObject());
    // Parents come before their children and siblings keep their order. A is absent because it has
    // no marker, and it is still hidden here, so this search also goes through inactive objects.
    EXPECT_EQ(all, (std::vector<GameObject*>{root, a1, b}));
}

// The case flag binds only the object the search begins at, so the same name and flag can give
// different results: "EYE" with case finds Eye when starting from Root, but EYE when starting from
// Eye.
TEST_F(GameActionsTest, GetComponentHierarchyByNameIgnoresCaseBelowTheStart) {
    // Root "Root" > "Eye" > "EYE", each marked.
    auto* root = marked("Root");
    auto* eye = marked("Eye", root);
    auto* upper = marked("EYE", eye);
    struct Case {
        GameObject* from;
        const char* name;
        bool caseSensitive;
        GameObject* expected;
    };
    const Case cases[] = {
        {root, "root", false, root},
        {root, "root", true, nullptr},   // only the start is compared with case
        {root, "Root", true, root},
        {root, "eye", true, eye},        // below the start case never matters
        {root, "EYE", true, eye},        // the first depth-first match wins
        {eye, "EYE", true, upper},       // the start fails with case, its child matches
        {eye, "EYE", false, eye},
        {root, "Nose", false, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.from->name() << " / " << c.name << " / " << c.caseSensitive);
        EXPECT_EQ(owner(GameActions::GetComponentHierarchy<Marker>(c.from, c.name, c.caseSensitive)), c.expected);
    }
}

// Unlike the single search by name, this one applies the case flag below the start too: "eyeRight"
// drops out when case counts. The text may sit anywhere in the name, as in "LashOfEyeLeft".
TEST_F(GameActionsTest, GetComponentsHierarchyByPartOfTheName) {
    auto* face = marked("Face", nullptr, false);
    auto* left = marked("EyeLeft", face);
    auto* right = marked("eyeRight", face);
    marked("Nose", face);
    auto* lash = marked("LashOfEyeLeft", left);
    auto names = [](const std::vector<Marker*>& v) {
        std::vector<GameObject*> out;
        for (auto* m : v) out.push_back(m->gameObject());
        return out;
    };
    EXPECT_EQ(names(GameActions::GetComponentsHierarchy<Marker>(face, "Eye", true)), (std::vector<GameObject*>{left, lash}));
    // The lash was created last but is a child of the left eye, so depth-first order puts it
    // before the right one.
    EXPECT_EQ(names(GameActions::GetComponentsHierarchy<Marker>(face, "Eye", false)),
              (std::vector<GameObject*>{left, lash, right}));
}

TEST_F(GameActionsTest, ArrayHelpers) {
    const std::vector<int> v{4, 7, 7, 9};
    // The value 7 sits at indexes 1 and 2; the first one is reported.
    EXPECT_EQ(GameActions::IndexOf(v, 7), 1);
    EXPECT_EQ(GameActions::IndexOf(v, 5), -1);
    EXPECT_TRUE(GameActions::Contains(v, 9));
    EXPECT_FALSE(GameActions::Contains(std::vector<int>{}, 9));
    EXPECT_EQ(GameActions::Find(v, [](int i) { return i > 5; }), 7);
    // A miss returns the element type's default value, here 0, so a caller cannot tell it from a
    // stored 0 that matched.
    EXPECT_EQ(GameActions::Find(v, [](int i) { return i > 50; }), 0);

    auto* go = GameObject::create("Go");
    std::vector<Ref<GameObject>> refs{nullptr, go};
    EXPECT_EQ(GameActions::IndexOf(refs, go), 1);
    Ref<GameObject> kept(go);
    EXPECT_FALSE(GameActions::IsNull(kept));
    // The Ref itself is not touched, yet IsNull turns true: a reference to a destroyed object
    // counts as null. Immediate destruction makes this visible on the next line.
    destroyImmediate(go);
    EXPECT_TRUE(GameActions::IsNull(kept));
    EXPECT_TRUE(GameActions::IsNull(static_cast<Object*>(nullptr)));
}

TEST_F(GameActionsTest, PlaySoundGivesTheClipsToTheSource) {
    auto* s = GameObject::create("Speaker")->addComponent<AudioSource>();
    // Keeps the source from starting by itself, so the isPlaying checks answer for PlaySound
    // alone.
    s->playOnAwake = false;
    AudioClip* a = tone("a");
    AudioClip* b = tone("b");
    AudioClip* c = tone("c");
    const GameActions::Clips clips{a, b, c};

    GameActions::PlaySound(s, clips);
    // Without the random flag the source ends on the last clip of the list, not the first.
    EXPECT_EQ(s->clip.get(), c);
    EXPECT_TRUE(s->isPlaying());

    // A fixed seed makes the 60 draws the same on each run. With even odds, the chance of one of
    // three clips never turning up is below one in a billion.
    Moonfern::Tools::Random::Shared().Seed(7);
    std::set<AudioClip*> drawn;
    for (int i = 0; i < 60; ++i) {
        // Stopped before each draw, so isPlaying cannot be left over from the previous round.
        s->Stop();
        GameActions::PlaySound(s, clips, true);
        EXPECT_TRUE(s->isPlaying());
        drawn.insert(s->clip.get());
    }
    EXPECT_EQ(drawn, (std::set<AudioClip*>{a, b, c}));

    // Nothing to play with or nothing to play: the source is left as it is.
    s->Stop();
    GameActions::PlaySound(s, GameActions::Clips{}, true);
    GameActions::PlaySound(s, static_cast<AudioClip*>(nullptr));
    GameActions::PlaySound(nullptr, a);
    EXPECT_FALSE(s->isPlaying());
}

TEST_F(GameActionsTest, TimerWaitsScaledSecondsAndWaitUntilItsCondition) {
    auto* host = GameObject::create("Host")->addComponent<Host>();
    Time::timeScale = 0.5f;
    int ends = 0;
    int got = 0;
    // Measured on the unscaled clock, since scaled time would show about one second whatever the
    // time scale.
    const double t0 = Time::unscaledTime;
    double endedAt = -1;
    // The callbacks capture locals by reference and run in later frames, so those locals must
    // outlive the routines' last step.
    host->startCoroutine(GameActions::Timer(1.f, [&] {
        ++ends;
        endedAt = Time::unscaledTime;
    }));
    host->startCoroutine(GameActions::Timer<int>(1.f, std::function<void(int)>([&](int d) { got = d; }), 42));
    ASSERT_TRUE(until([&] { return ends == 1; }, 5));
    // One scaled second at half speed is two real ones.
    EXPECT_NEAR(endedAt - t0, 2.0, 0.05);
    // One more frame lets the second timer finish if it lags behind the first, and would reveal a
    // callback that fires twice.
    frames(1);
    EXPECT_EQ(got, 42);
    EXPECT_EQ(ends, 1);

    bool open = false;
    std::string seen;
    host->startCoroutine(GameActions::WaitUntil([&] { return open; }, [&] { seen += "cb"; }));
    host->startCoroutine(GameActions::WaitUntil<std::string>(
        [&] { return open; }, std::function<void(std::string)>([&](std::string d) { seen += d; }), std::string("+data")));
    // Several frames pass with the condition false, so a routine that waits only a frame or two
    // would be caught here.
    frames(5);
    EXPECT_EQ(seen, "");
    open = true;
    frames(1);
    // Both routines finish within the single frame after the condition turns true, in the order
    // they were started.
    EXPECT_EQ(seen, "cb+data");
}

}  // namespace
}  // namespace storyactionstest
