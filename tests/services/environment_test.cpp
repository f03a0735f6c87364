// The registry of shared objects per environment: names, switching, replacing, closing and
// the move between environments on a screen transition.
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "services/environment.h"
#include "services/singleton.h"
#include "services_fixture.h"

namespace envtest {

using namespace Moonfern::Tools;
using servicestest::ServicesTest;

// Empty tags: only their type identity serves as a registry key. Their qualified names appear in
// the expected text of the ToString test, so renaming one changes that text.
struct KeyA {};
struct KeyB {};
struct KeyC {};
struct KeyD {};

// Writes its name to a shared journal when closed; counts how many of its kind are alive.
struct Probe : IEnvironmentObject {
    // Shared by all probes and therefore reset in SetUp. It shows whether the registry freed an
    // object, which the journal alone cannot tell.
    static inline int alive = 0;
    std::string label;
    // Not owned; the journal must still exist whenever the probe is closed.
    std::vector<std::string>* journal;
    std::function<void()> whenClosed;
    Probe(std::string l, std::vector<std::string>* j, std::function<void()> f = {})
        : label(std::move(l)), journal(j), whenClosed(std::move(f)) {
        ++alive;
    }
    ~Probe() override { --alive; }
    void OnClose() override {
        // The label is written before the callback runs, so objects closed from inside the
        // callback come later in the journal.
        journal->push_back(label);
        if (whenClosed) whenClosed();
    }
    std::string EnvironmentText() const override { return label; }
};

// A transition that the test drives by hand.
struct FakeTransition : IEnvironmentObject, ITransitionEventSource {
    std::map<int, Callback> subscribers;
    // Ids only grow and are not reused, so a stale id cannot remove a newer subscription.
    int nextId = 1;
    int closes = 0;
    int Subscribe(Callback cb) override {
        subscribers[nextId] = std::move(cb);
        return nextId++;
    }
    void Unsubscribe(int id) override { subscribers.erase(id); }
    void OnClose() override { ++closes; }
    void fire(TransitionState s) {
        // Callbacks may unsubscribe while they run, as the registry does at PreLoading; walking
        // the live map would then continue from an erased entry.
        auto copy = subscribers;
        for (auto& [id, cb] : copy) cb(s);
    }
};

class Manager : public MonoSingleton<Manager> {
    WW_TYPE(Manager)
public:
    // Counts closings over all managers, so a test can tell that one was closed and not merely
    // replaced as the current instance.
    static inline int deinits = 0;
    void Deinit() override { ++deinits; }
};

class EnvironmentTest : public ServicesTest {
protected:
    // The counters are static and outlive a test, so they start from zero here.
    void SetUp() override {
        ServicesTest::SetUp();
        Probe::alive = 0;
        Manager::deinits = 0;
    }
    std::vector<std::string> journal;
};

// Expected values are built from this, while the ToString test spells the text out as `Root
// Environment`.
const std::string kRoot = ManagedEnvironment::ROOT_NAME;

TEST_F(EnvironmentTest, NewEnvironmentsTakeTheFirstFreeNumberedName) {
    EXPECT_EQ(registry().CreateNewEnvironment("Menu"), "Menu");
    EXPECT_EQ(registry().CreateNewEnvironment("Menu"), "Menu_001");
    EXPECT_EQ(registry().CreateNewEnvironment("Menu"), "Menu_002");
    // Creating only adds an environment; the current one changes through a separate switch.
    EXPECT_EQ(ManagedEnvironment::CurrentEnvironment(), kRoot);  // made, not entered

    ASSERT_TRUE(registry().CloseEnvironment("Menu_001"));
    EXPECT_EQ(registry().CreateNewEnvironment("Menu"), "Menu_001");  // a freed name is reused
    // The list follows the order of creation, not the alphabet: the reused `Menu_001` comes last,
    // behind `Menu_002`.
    EXPECT_EQ(registry().EnvironmentNames(), (std::vector<std::string>{kRoot, "Menu", "Menu_002", "Menu_001"}));
}

TEST_F(EnvironmentTest, SwitchingNeedsAKnownNameAndLogsTheStateBeforeIt) {
    EXPECT_FALSE(registry().SwitchEnvironment("Nowhere"));
    EXPECT_EQ(ManagedEnvironment::CurrentEnvironment(), kRoot);

    registry().CreateNewEnvironment("Menu");
    // Emptied after the environment is made, so the single line expected below can only come from
    // the switch.
    engine::log::clear();
    // Taken before the switch, because the logged text still names the root as active.
    const std::string before = registry().ToString();
    ASSERT_TRUE(registry().SwitchEnvironment("Menu"));
    EXPECT_EQ(ManagedEnvironment::CurrentEnvironment(), "Menu");
    ASSERT_EQ(engine::log::lines().size(), 1u);
    EXPECT_EQ(engine::log::lines()[0].level, engine::LogLevel::Info);
    EXPECT_EQ(engine::log::lines()[0].text, "On Switch from : " + kRoot + " to Menu\n" + before);
}

TEST_F(EnvironmentTest, EachEnvironmentHoldsItsOwnObjects) {
    Probe a("root a", &journal);
    registry().Set(typeid(KeyA), &a);
    registry().SwitchEnvironment(registry().CreateNewEnvironment("Menu"));
    // Without a name, Get looks in the current environment only and does not fall back to the
    // root, although the root holds an object under this key.
    EXPECT_EQ(registry().Get(typeid(KeyA)), nullptr);
    EXPECT_EQ(registry().Get(typeid(KeyA), kRoot), &a);
    // Asking in an unknown environment gives null and no failure.
    EXPECT_EQ(registry().Get(typeid(KeyA), "Nowhere"), nullptr);
    registry().SwitchEnvironment(kRoot);
    EXPECT_EQ(registry().Get(typeid(KeyA)), &a);
}

TEST_F(EnvironmentTest, ReplacingALiveRegistrationClosesTheOldOne) {
    // These live on the stack and are passed as plain pointers, so the registry may close them but
    // must not free them.
    Probe first("first", &journal), second("second", &journal);
    registry().Set(typeid(KeyA), &first);
    EXPECT_TRUE(journal.empty());

    registry().Set(typeid(KeyA), &second);
    EXPECT_EQ(journal, std::vector<std::string>{"first"});
    EXPECT_EQ(registry().Get(typeid(KeyA)), &second);

    registry().Set(typeid(KeyA), &second);  // the same object again: kept, not closed
    EXPECT_EQ(journal, std::vector<std::string>{"first"});

    // Setting null is how an entry is cleared; it closes the live object just as a replacement
    // does.
    registry().Set(typeid(KeyA), nullptr);
    EXPECT_EQ(journal, (std::vector<std::string>{"first", "second"}));
    EXPECT_EQ(registry().Get(typeid(KeyA)), nullptr);
}

TEST_F(EnvironmentTest, OwnedObjectsAreFreedWhenReplacedAndNeverBefore) {
    // Passing a unique_ptr hands ownership to the registry, unlike the plain pointers of the test
    // before.
    registry().Set(typeid(KeyA), std::make_unique<Probe>("owned", &journal, [] {
        EXPECT_EQ(Probe::alive, 2);  // still alive, beside its successor, while it is told
    }));
    EXPECT_EQ(Probe::alive, 1);
    // The new object exists before the old one is told, so the callback counts two. The old one is
    // freed afterwards, which leaves one.
    registry().Set(typeid(KeyA), std::make_unique<Probe>("next", &journal));
    EXPECT_EQ(journal, std::vector<std::string>{"owned"});
    EXPECT_EQ(Probe::alive, 1);

    // The journal stays as it was while the live count drops to zero: the object was freed without
    // being told.
    registry().Init();  // starts over: owned objects go without OnClose
    EXPECT_EQ(Probe::alive, 0);
    EXPECT_EQ(journal, std::vector<std::string>{"owned"});
}

TEST_F(EnvironmentTest, AFreedComponentReadsAsNoneAndIsNotClosed) {
    engine::GameObject* go = engine::GameObject::create("Manager");
    Manager* m = go->addComponent<Manager>();
    // The cast selects the base that the registry stores; the component has other bases as well.
    registry().Set(typeid(Manager), static_cast<IEnvironmentObject*>(m));
    ASSERT_EQ(registry().Get(typeid(Manager)), m);

    // Frees the component at once, without waiting for the end of a frame and without telling the
    // registry.
    engine::destroyImmediate(go);
    EXPECT_EQ(registry().Get(typeid(Manager)), nullptr);
    Probe next("next", &journal);
    // Replacing must not call OnClose on the freed manager. Its entry already reads as null, so
    // the new object simply takes the place.
    registry().Set(typeid(Manager), &next);  // nothing live to close
    EXPECT_TRUE(journal.empty());
    EXPECT_EQ(registry().Get(typeid(Manager)), &next);
}

TEST_F(EnvironmentTest, ClosingRefusesTheRootAndUnknownNames) {
    Probe a("root a", &journal);
    registry().Set(typeid(KeyA), &a);
    EXPECT_FALSE(registry().CloseEnvironment(kRoot));
    EXPECT_FALSE(registry().CloseEnvironment("Nowhere"));
    // A refused close has no side effects: the object in the root was not told.
    EXPECT_TRUE(journal.empty());
    EXPECT_TRUE(registry().HasEnvironment(kRoot));
}

TEST_F(EnvironmentTest, ClosingTheCurrentEnvironmentMovesToTheTarget) {
    registry().CreateNewEnvironment("Story");
    registry().SwitchEnvironment(registry().CreateNewEnvironment("Menu"));
    engine::log::clear();
    // The second argument names the environment to enter, needed here because the one being closed
    // is current. Without it, closing the current one leads to the root.
    ASSERT_TRUE(registry().CloseEnvironment("Menu", "Story"));
    EXPECT_EQ(ManagedEnvironment::CurrentEnvironment(), "Story");
    EXPECT_FALSE(registry().HasEnvironment("Menu"));
    EXPECT_TRUE(engine::log::contains("On Close : Menu\nActive Environment : Story", engine::LogLevel::Info));

    // An unknown target falls back to the root instead of leaving a removed name current.
    ASSERT_TRUE(registry().CloseEnvironment("Story", "Nowhere"));
    EXPECT_EQ(ManagedEnvironment::CurrentEnvironment(), kRoot);
}

TEST_F(EnvironmentTest, ClosingWalksACopyWhileOnCloseChangesTheRegistry) {
    registry().SwitchEnvironment(registry().CreateNewEnvironment("Menu"));
    bool closedAgain = true;
    // Kept as a plain pointer first and handed over after a's entry is made, so the entries stand
    // in the order a, b, c that the walk follows.
    auto* b = new Probe("b", &journal);
    registry().Set(typeid(KeyA), std::make_unique<Probe>("a", &journal, [&] {
        // Inside a's OnClose the walk still has b and c ahead. Since b is closed and freed here,
        // the walk must notice that it is gone instead of calling it through a stale pointer.
        registry().Set(typeid(KeyB), nullptr);  // closes and frees b before the walk reaches it
        registry().Set(typeid(KeyD), std::make_unique<Probe>("d", &journal));
        // Asks for the close that is already running. It has to be refused, or a would be closed
        // again from within its own callback.
        closedAgain = registry().CloseEnvironment("Menu");
    }));
    registry().Set(typeid(KeyB), std::unique_ptr<IEnvironmentObject>(b));
    registry().Set(typeid(KeyC), std::make_unique<Probe>("c", &journal));
    // a, b and c; d does not exist until a's callback runs.
    ASSERT_EQ(Probe::alive, 3);

    ASSERT_TRUE(registry().CloseEnvironment("Menu"));
    EXPECT_FALSE(closedAgain);  // no second close of an environment already closing
    // d is missing because it was added after the walk took its copy, so it is freed without
    // OnClose.
    EXPECT_EQ(journal, (std::vector<std::string>{"a", "b", "c"}));  // each once, in order
    EXPECT_FALSE(registry().HasEnvironment("Menu"));
    EXPECT_EQ(Probe::alive, 0);  // d, added during the walk, goes with the environment
    EXPECT_EQ(ManagedEnvironment::CurrentEnvironment(), kRoot);
}

TEST_F(EnvironmentTest, ToStringListsEnvironmentsAndEntriesInOrder) {
    Probe a("first", &journal);
    registry().Set(typeid(KeyA), &a);
    engine::GameObject* go = engine::GameObject::create("Gone");
    // The entry outlives its component: after the destruction below it is still listed, with
    // `null` as its text.
    registry().Set(typeid(KeyB), static_cast<IEnvironmentObject*>(go->addComponent<Manager>()));
    engine::destroyImmediate(go);
    registry().CreateNewEnvironment("Menu");
    EXPECT_EQ(registry().ToString(),
              "Active Environment : Root Environment\n\n"
              "Environment : Root Environment,\n\t- envtest::KeyA = first\n\t- envtest::KeyB = null\n\n"
              "Environment : Menu,\n\n");
}

// ---------------------------------------------------------------- transitions

TEST_F(EnvironmentTest, TransitionFromTheRootSwitchesAtPreLoadingAndKeepsTheRoot) {
    FakeTransition source;
    // The source is registered in the root here, which is why it stays unclosed when the
    // transition leaves for Story.
    registry().Set(typeid(ITransitionEventSource), static_cast<IEnvironmentObject*>(&source));
    // A Ref turns false once its object is destroyed, so it can be tested later where a plain
    // pointer would dangle.
    engine::Ref<Manager> rootManager(Manager::Instance());
    ASSERT_TRUE(rootManager);

    bool loaded = false;
    // The callback runs during this call, before any transition state is fired; it serves to start
    // the load, not to report its end.
    ASSERT_TRUE(registry().EnvironmentTransition("Story", [&] { loaded = true; }));
    EXPECT_TRUE(loaded);
    EXPECT_EQ(source.subscribers.size(), 1u);
    for (auto s : {TransitionState::PreClosing, TransitionState::Closing, TransitionState::Closed})
        source.fire(s);
    EXPECT_EQ(ManagedEnvironment::CurrentEnvironment(), kRoot);  // nothing before PreLoading

    source.fire(TransitionState::PreLoading);
    EXPECT_EQ(ManagedEnvironment::CurrentEnvironment(), "Story");
    // The subscription is dropped as soon as the switch is made, so one request switches at most
    // once.
    EXPECT_TRUE(source.subscribers.empty());
    EXPECT_TRUE(registry().HasEnvironment(kRoot));
    EXPECT_EQ(source.closes, 0);

    // The root's manager has its first frame only now, in Story: it must stay as it is.
    Manager* storyManager = Manager::Instance();
    ASSERT_NE(storyManager, nullptr);
    // Each environment has a manager of its own: asking for the instance in Story makes a new one
    // instead of handing out the root's.
    EXPECT_NE(storyManager, rootManager.get());
    EXPECT_EQ(storyManager->env, "Story");
    frames(2);
    EXPECT_TRUE(rootManager);  // the root's manager was not closed
    EXPECT_EQ(Manager::deinits, 0);
    EXPECT_EQ(registry().Get(typeid(Manager), kRoot), rootManager.get());
}

TEST_F(EnvironmentTest, TransitionBetweenEnvironmentsClosesTheOneLeft) {
    // Made ahead of the transition, so a second creation would show up as `Menu_001` in the list
    // of names below.
    registry().CreateNewEnvironment("Menu");  // an existing destination is entered, not made again
    registry().SwitchEnvironment(registry().CreateNewEnvironment("Story"));
    FakeTransition source;
    // Registered while Story is current, so the source belongs to the environment that will be
    // closed. It gets OnClose while its own event is still being delivered.
    registry().Set(typeid(ITransitionEventSource), static_cast<IEnvironmentObject*>(&source));
    engine::Ref<Manager> storyManager(Manager::Instance());
    frames(1);

    // An empty callback is accepted; the switch does not depend on it.
    ASSERT_TRUE(registry().EnvironmentTransition("Menu", {}));
    source.fire(TransitionState::PreLoading);
    EXPECT_EQ(ManagedEnvironment::CurrentEnvironment(), "Menu");
    // Story is gone from the list. Only the root is kept when it is left.
    EXPECT_EQ(registry().EnvironmentNames(), (std::vector<std::string>{kRoot, "Menu"}));
    EXPECT_EQ(source.closes, 1);
    EXPECT_TRUE(source.subscribers.empty());

    frames(1);  // the closed manager is destroyed at the end of the frame
    EXPECT_FALSE(storyManager);
    EXPECT_EQ(Manager::deinits, 1);

    // Later states of the same transition change nothing.
    source.fire(TransitionState::Loaded);
    EXPECT_EQ(ManagedEnvironment::CurrentEnvironment(), "Menu");
}

TEST_F(EnvironmentTest, TransitionNeedsASource) {
    bool loaded = false;
    // Nothing was registered as a source, so the request is refused before the callback: no load
    // may start that could not be followed by the switch.
    EXPECT_FALSE(registry().EnvironmentTransition("Story", [&] { loaded = true; }));
    EXPECT_FALSE(loaded);
    EXPECT_TRUE(engine::log::contains("needs a transition source", engine::LogLevel::Error));
}

// A request whose transition never reaches PreLoading (aborted, or a load that failed) must not
// block every later switch: the newer request takes its place.
TEST_F(EnvironmentTest, ALaterTransitionReplacesTheOneStillWaiting) {
    FakeTransition first, second;
    FakeTransition* current = &first;
    // The lookup captures `current` by reference, so assigning to it later changes the source the
    // registry finds without setting the lookup again.
    ManagedEnvironment::SetTransitionSourceLookup([&]() -> ITransitionEventSource* { return current; });
    ASSERT_TRUE(registry().EnvironmentTransition("Story", {}));
    EXPECT_EQ(first.subscribers.size(), 1u);

    bool loaded = false;
    ASSERT_TRUE(registry().EnvironmentTransition("Menu", [&] { loaded = true; }));
    // The newer request runs its callback at once, although the older one never finished.
    EXPECT_TRUE(loaded);
    EXPECT_EQ(first.subscribers.size(), 1u) << "the same source holds one subscription, not two";
    first.fire(TransitionState::PreLoading);
    EXPECT_EQ(ManagedEnvironment::CurrentEnvironment(), "Menu");
    // The replaced request leaves nothing behind: its destination is not in the registry after the
    // switch to Menu.
    EXPECT_FALSE(registry().HasEnvironment("Story"));
    EXPECT_TRUE(first.subscribers.empty());

    // Waiting on one source, then asked through another: the old subscription is dropped.
    ASSERT_TRUE(registry().EnvironmentTransition("Story", {}));
    current = &second;
    ASSERT_TRUE(registry().EnvironmentTransition("Garden", {}));
    EXPECT_TRUE(first.subscribers.empty());
    EXPECT_EQ(second.subscribers.size(), 1u);
    // Firing the abandoned source proves that it can no longer cause a switch, neither to Story
    // nor to Garden.
    first.fire(TransitionState::PreLoading);
    EXPECT_EQ(ManagedEnvironment::CurrentEnvironment(), "Menu");
    second.fire(TransitionState::PreLoading);
    EXPECT_EQ(ManagedEnvironment::CurrentEnvironment(), "Garden");
    // Menu was closed when it was left for Garden, and the two Story requests added no
    // environment.
    EXPECT_EQ(registry().EnvironmentNames(), (std::vector<std::string>{kRoot, "Garden"}));
}

}  // namespace envtest

// Stands outside the namespace, hence the qualified name, and gives the test's component its
// registered type name and its base type.
WW_REGISTER(envtest::Manager, "Moonfern.Tools.Tests.EnvManager", Moonfern::Tools::MonoSingletonBase)
