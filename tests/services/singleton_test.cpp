// Shared objects per environment: plain ones, components in the running loop, data assets,
// families of data assets with a default, and components copied from AutoLoad templates.
#include <regex>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/content.h"
#include "services/auto_load.h"
#include "services/scriptable_singleton.h"
#include "services/singleton.h"
#include "services_fixture.h"

namespace singletontest {

using namespace Moonfern::Tools;
using servicestest::ServicesTest;

struct Settings : Singleton<Settings> {
    // Static, because the counts must span the objects of several environments and outlive them.
    static inline int alive = 0, inits = 0, deinits = 0;
    Settings() { ++alive; }
    ~Settings() override { --alive; }
    void Init() override { ++inits; }
    void Deinit() override { ++deinits; }
};

class Manager : public MonoSingleton<Manager> {
    WW_TYPE(Manager)
public:
    // Counted on the class, since the per-object count can't be read once the object is freed.
    static inline int deinitsOfFreed = 0;
    int inits = 0, deinits = 0;
    void Init() override { ++inits; }
    void Deinit() override {
        ++deinits;
        ++deinitsOfFreed;
    }
};

class Sideloaded : public MonoSingleton<Sideloaded> {
    WW_TYPE(Sideloaded)
public:
    // Alone, false could also mean that awake() has not run yet; awoke tells the two apart.
    bool registeredAtAwake = false;
    bool awoke = false;
    int inits = 0;
    void awake() override {
        awoke = true;
        // Uses Get and not Instance, because Instance could make an object itself and hide a
        // missing registration.
        registeredAtAwake = ManagedEnvironment::Instance().Get<Sideloaded>() == this;
    }
    void Init() override { ++inits; }
};

class Palette : public ScriptableSingleton<Palette> {
    WW_TYPE(Palette)
public:
    // This default tells an object made fresh from one loaded from a file, which the tests give
    // "teal".
    std::string colour = "none";
    // Counted per object and not visited, so these start at 0 in each new object whatever the
    // asset file holds.
    int loads = 0, creates = 0, inits = 0, deinits = 0;
    void visit(engine::Visitor& v) override { WW_FIELD(v, colour); }
    void Load() override { ++loads; }
    void Create() override { ++creates; }
    void Init() override { ++inits; }
    void Deinit() override { ++deinits; }
};

class Theme : public ScriptableOverride<Theme> {
    WW_TYPE(Theme)
public:
    int inits = 0;
    // Shared by the whole family, to show the order in which its members were initialised.
    static inline std::vector<std::string> initOrder;
    void Init() override {
        ++inits;
        initOrder.push_back(name());
    }
};

class SingletonTest : public ServicesTest {
protected:
    // The base set-up comes first, so that whatever its reset causes is wiped from the counters
    // afterwards. Settings::alive is left alone because it follows real constructions and
    // destructions.
    void SetUp() override {
        ServicesTest::SetUp();
        Settings::inits = Settings::deinits = 0;
        Manager::deinitsOfFreed = 0;
        Theme::defaultData.reset();
        Theme::initOrder.clear();
    }
    void TearDown() override {
        ServicesTest::TearDown();
        // A static handle outlives the test, so it is cleared to keep the next one from starting
        // with an old default.
        Theme::defaultData.reset();
    }
    const std::string kRoot = ManagedEnvironment::ROOT_NAME;
};

// ---------------------------------------------------------------- plain

TEST_F(SingletonTest, PlainSingletonIsOnePerEnvironmentAndFreedWithIt) {
    Settings* root = Settings::Instance();
    EXPECT_EQ(Settings::Instance(), root);
    // The first call made and initialised the object; the second just returned it.
    EXPECT_EQ(Settings::inits, 1);

    // Creating an environment doesn't enter it; the switch does. The root's object stays alive
    // meanwhile, so two exist afterwards.
    registry().SwitchEnvironment(registry().CreateNewEnvironment("Menu"));
    Settings* menu = Settings::Instance();
    EXPECT_NE(menu, root);
    EXPECT_EQ(Settings::alive, 2);

    // Closing the current environment runs Deinit once, frees its object and falls back to the
    // root, whose object is the same as before.
    ASSERT_TRUE(registry().CloseEnvironment("Menu"));
    EXPECT_EQ(Settings::deinits, 1);
    EXPECT_EQ(Settings::alive, 1);
    EXPECT_EQ(Settings::Instance(), root);
}

// ---------------------------------------------------------------- components

struct PairCase {
    const char* name;
    // Covers both ways to be registered: found by Instance() before any frame, or through the
    // component's own start in the running loop.
    bool askBeforeFirstFrame;
};

TEST_F(SingletonTest, OfTwoInASceneTheFirstIsRegisteredAndTheOtherOnlyDeinits) {
    for (PairCase c : {PairCase{"asked for", true}, PairCase{"started", false}}) {
        SCOPED_TRACE(c.name);
        resetAll();
        engine::scenes::createScene("Test");
        Manager* first = engine::GameObject::create("First")->addComponent<Manager>();
        Manager* second = engine::GameObject::create("Second")->addComponent<Manager>();
        engine::Ref<Manager> secondRef(second);
        if (c.askBeforeFirstFrame) {
            EXPECT_EQ(Manager::Instance(), first);
        }
        frames(3);
        EXPECT_EQ(Manager::Instance(), first);
        EXPECT_EQ(first->inits, 1);
        EXPECT_EQ(first->env, kRoot);
        EXPECT_EQ(first->deinits, 0);
        // Stops the test if the object was destroyed, because the checks below use the raw
        // pointer.
        ASSERT_TRUE(secondRef);  // left in place
        EXPECT_EQ(second->deinits, 1);
        // The one turned away gets Deinit without a matching Init, so a Deinit must cope with an
        // object that was not initialised.
        EXPECT_EQ(second->inits, 0);
        EXPECT_FALSE(second->IsManaged());
    }
}

TEST_F(SingletonTest, WithNoneToTakeANamedObjectIsMade) {
    engine::GameObject* off = engine::GameObject::create("Inactive");
    Manager* inactive = off->addComponent<Manager>();
    // An inactive component is not taken as the shared one, so a new object is made although a
    // Manager exists in the scene.
    off->setActive(false);

    Manager* m = Manager::Instance();
    ASSERT_NE(m, nullptr);
    EXPECT_NE(m, inactive);
    EXPECT_EQ(m->gameObject()->name(), "[SINGLETON]Manager");
    EXPECT_TRUE(m->IsManaged());
    EXPECT_EQ(m->env, kRoot);
    frames(2);
    EXPECT_EQ(Manager::Instance(), m);
    EXPECT_EQ(m->inits, 1);  // its first frame found itself registered
}

TEST_F(SingletonTest, ADestroyedRegisteredComponentIsReplacedOnNextInstance) {
    engine::Ref<Manager> first(Manager::Instance());
    frames(1);
    engine::destroy(first->gameObject());
    // destroy() just marks the object, so until the frame ends the registered component is still
    // valid and is still returned.
    EXPECT_EQ(Manager::Instance(), first.get());  // destruction waits for the frame's end
    frames(1);
    EXPECT_FALSE(first);
    // The member count went with the object, so the static one shows that Deinit ran once.
    EXPECT_EQ(Manager::deinitsOfFreed, 1);

    Manager* second = Manager::Instance();
    ASSERT_NE(second, nullptr);
    // No frame has run since this object was made, so Init was called from within Instance().
    EXPECT_EQ(second->inits, 1);
    EXPECT_EQ(registry().Get(typeid(Manager)), second);
}

TEST_F(SingletonTest, NothingIsMadeAfterTheApplicationQuits) {
    ASSERT_NE(Manager::Instance(), nullptr);
    // The flag is static, so this also checks that set-up left it cleared.
    EXPECT_FALSE(MonoSingletonBase::quit);
    engine::app::shutdown();  // quit hooks, then every object goes
    EXPECT_TRUE(MonoSingletonBase::quit);
    // A scene is made again so that the missing object can be put down to the quit flag and not to
    // having nowhere to place it.
    engine::scenes::createScene("After");
    EXPECT_EQ(Manager::Instance(), nullptr);
    EXPECT_EQ(engine::world::findObject("[SINGLETON]Manager"), nullptr);
}

// ---------------------------------------------------------------- data assets

TEST_F(SingletonTest, ScriptableSingletonIsLoadedWhenItsAssetExists) {
    // The file is named after the class, and its type must match the name registered for Palette
    // at the end.
    writeResource("Palette.json", R"({"type": "Moonfern.Tools.Tests.Palette", "fields": {"colour": "teal"}})");
    Palette* p = Palette::Instance();
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->colour, "teal");
    EXPECT_EQ(p->loads, 1);
    EXPECT_EQ(p->creates, 0);
    // Init follows either route, after Load for an asset or after Create for a fresh object.
    EXPECT_EQ(p->inits, 1);
    EXPECT_EQ(Palette::Instance(), p);
    EXPECT_EQ(p->inits, 1);
}

// Closing ends a loaded asset too: what one environment changed in it never reaches the next.
TEST_F(SingletonTest, ALoadedScriptableSingletonStartsOverInTheNextEnvironment) {
    writeResource("Palette.json", R"({"type": "Moonfern.Tools.Tests.Palette", "fields": {"colour": "teal"}})");
    registry().SwitchEnvironment(registry().CreateNewEnvironment("Story"));
    engine::Ref<Palette> p(Palette::Instance());
    ASSERT_TRUE(p);
    // Changes the object in memory; the file still says "teal".
    p->colour = "painted over";
    ASSERT_TRUE(registry().CloseEnvironment("Story"));
    EXPECT_EQ(p.get(), nullptr) << "destroyed on close";

    registry().SwitchEnvironment(registry().CreateNewEnvironment("Menu"));
    Palette* again = Palette::Instance();
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->colour, "teal");
    // The count belongs to the object, so 1 means that a new object was loaded and not that the
    // old one was loaded again.
    EXPECT_EQ(again->loads, 1);
    EXPECT_EQ(again->inits, 1);
}

TEST_F(SingletonTest, ScriptableSingletonIsMadeFreshWithoutAnAssetAndFreedOnClose) {
    registry().SwitchEnvironment(registry().CreateNewEnvironment("Menu"));
    // A handle is kept, because a raw pointer couldn't show that closing freed the object.
    engine::Ref<Palette> p(Palette::Instance());
    ASSERT_TRUE(p);
    EXPECT_EQ(p->colour, "none");
    EXPECT_EQ(p->creates, 1);
    EXPECT_EQ(p->loads, 0);
    EXPECT_EQ(p->inits, 1);

    ASSERT_TRUE(registry().CloseEnvironment("Menu"));
    EXPECT_FALSE(p);
    // The root is current again and has had no Palette so far, so it makes its own, with a count
    // starting at 1.
    Palette* again = Palette::Instance();
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->creates, 1);
}

// ---------------------------------------------------------------- families

class ThemeFamilyTest : public SingletonTest {
protected:
    // Entry i becomes the file named by the i-th letter: {false, true} writes a.json unmarked and
    // b.json marked. Name order therefore matches the order of the marks.
    void writeThemes(const std::vector<bool>& marks) {
        for (std::size_t i = 0; i < marks.size(); ++i)
            writeResource("Theme/" + std::string(1, char('a' + i)) + ".json",
                          std::string(R"({"type": "Moonfern.Tools.Tests.Theme", "fields": {"IsDefault": )") +
                              (marks[i] ? "true" : "false") + "}}");
    }
};

TEST_F(ThemeFamilyTest, DatasAreLoadedInNameOrderAndInitOnce) {
    writeThemes({false, false, false});
    std::vector<Theme*> datas = Theme::GetDatas();
    ASSERT_EQ(datas.size(), 3u);
    EXPECT_EQ(Theme::initOrder, (std::vector<std::string>{"a", "b", "c"}));
    // The second call must return the same objects without running Init again, as the counts below
    // confirm.
    EXPECT_EQ(Theme::GetDatas(), datas);
    for (Theme* t : datas) EXPECT_EQ(t->inits, 1);
}

struct DefaultCase {
    const char* name;
    std::vector<bool> marks;
    int expectedDefault;  // -1: none
    // The marks expected once a default has been chosen, in the same order as marks.
    std::vector<bool> marksAfter;
};

TEST_F(ThemeFamilyTest, DefaultIsTheFirstMarkedOrElseTheFirst) {
    // Choosing also tidies the marks. With b and c marked, b wins and c loses its mark; with none
    // marked, a is taken and becomes marked.
    const DefaultCase cases[] = {
        {"none marked", {false, false, false}, 0, {true, false, false}},
        {"one marked", {false, true, false}, 1, {false, true, false}},
        {"two marked", {false, true, true}, 1, {false, true, false}},
        {"empty family", {}, -1, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The files, the resource cache, the list of loaded members and the remembered default all
        // go, since one left over could answer for the previous case.
        std::filesystem::remove_all(resources() / "Theme");
        engine::resources::clear();
        ScriptableOverrideBase::Scriptables().clear();
        Theme::defaultData.reset();
        writeThemes(c.marks);

        Theme* d = Theme::GetDefaultData();
        std::vector<Theme*> datas = Theme::GetDatas();
        if (c.expectedDefault < 0) {
            EXPECT_EQ(d, nullptr);
            // Nothing was loaded, so there is no member to index or compare.
            continue;
        }
        ASSERT_EQ(datas.size(), c.marks.size());
        EXPECT_EQ(d, datas[std::size_t(c.expectedDefault)]);
        std::vector<bool> after;
        for (Theme* t : datas) after.push_back(t->IsDefault);
        EXPECT_EQ(after, c.marksAfter);
        EXPECT_EQ(Theme::GetDefaultData(), d);
    }
}

TEST_F(ThemeFamilyTest, AnUnmarkedDefaultIsForgotten) {
    writeThemes({true, false});
    std::vector<Theme*> datas = Theme::GetDatas();
    ASSERT_EQ(Theme::GetDefaultData(), datas[0]);
    // Marks are changed on the loaded objects. The remembered default holds just as long as it is
    // still marked, so the next call has to look through the family again.
    datas[0]->IsDefault = false;
    datas[1]->IsDefault = true;
    EXPECT_EQ(Theme::GetDefaultData(), datas[1]);
}

TEST_F(SingletonTest, InitGUIDFillsOnlyAnEmptyGUID) {
    Theme a, b;
    a.InitGUID();
    b.InitGUID();
    // The form of a random (version 4) UUID: lower-case hex in groups of 8-4-4-4-12, the third
    // starting with 4 and the fourth with 8, 9, a or b.
    static const std::regex form("[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}");
    EXPECT_TRUE(std::regex_match(a.GUID, form)) << a.GUID;
    EXPECT_NE(a.GUID, b.GUID);
    const std::string kept = a.GUID;
    // A GUID already set must survive, or references saved with it would stop matching.
    a.InitGUID();
    EXPECT_EQ(a.GUID, kept);
}

// ---------------------------------------------------------------- AutoLoad

class AutoLoadTest : public SingletonTest {
protected:
    // Other comes first in the list and lacks the component, so the search has to go past it to
    // reach Side. Side carries an offset and a turn so that a test can see whether a copy keeps
    // them.
    void writeTemplates(bool sideActive) {
        writeResource("AutoLoad/main.json",
                      R"({"type": "Moonfern.Tools.AutoLoad", "fields": {"resources": ["Templates/Other", "Templates/Side"]}})");
        writeResource("Templates/Other.json", R"({"prefab": {"name": "Other"}})");
        writeResource("Templates/Side.json",
                      std::string(R"({"prefab": {"name": "Side", "active": )") + (sideActive ? "true" : "false") +
                          R"(, "transform": {"localPosition": [5, 2, 0], "localEulerAngles": [0, 0, 30]},
                              "components": [{"type": "Moonfern.Tools.Tests.Sideloaded"}]}})");
    }
};

TEST_F(AutoLoadTest, ATemplateCopyIsRegisteredBeforeItsCreationHooksRun) {
    for (bool active : {true, false}) {
        SCOPED_TRACE(active ? "active template" : "inactive template");
        resetAll();
        engine::scenes::createScene("Test");
        // Written after the reset has cleared the resource cache, so the second round reads its
        // own version of Side and not the first one's.
        writeTemplates(active);

        Sideloaded* s = Sideloaded::Instance();
        ASSERT_NE(s, nullptr);
        engine::GameObject* copy = s->gameObject();
        EXPECT_EQ(copy->name(), "[SINGLETON]Sideloaded");
        // The template's position (5, 2, 0) and its 30 degree turn are not carried over to the
        // copy.
        EXPECT_EQ(copy->transform()->position(), (engine::Vec3{0, 0, 0}));
        EXPECT_EQ(copy->transform()->rotation(), engine::Quat::identity());
        EXPECT_EQ(copy->activeSelf(), active);
        EXPECT_EQ(s->awoke, active);
        EXPECT_EQ(s->env, kRoot);
        // Init runs for an inactive copy too, although its awake() has not run yet.
        EXPECT_EQ(s->inits, 1);
        // awake() waits until the object is first active, so the inactive copy is switched on
        // before checking what it saw there.
        if (!active) copy->setActive(true);
        EXPECT_TRUE(s->registeredAtAwake);

        auto* tpl = engine::resources::load<engine::Prefab>("Templates/Side");
        ASSERT_NE(tpl, nullptr);
        // The loaded template serves later copies as well, so making one must leave its active
        // flag as the file set it.
        EXPECT_EQ(tpl->root->activeSelf(), active);  // restored
        EXPECT_FALSE(tpl->root->live());
    }
}

TEST_F(AutoLoadTest, GetItemIsNoneWithoutATemplateHoldingTheType) {
    writeResource("AutoLoad/main.json",
                  R"({"type": "Moonfern.Tools.AutoLoad", "fields": {"resources": ["Templates/Other"]}})");
    writeResource("Templates/Other.json", R"({"prefab": {"name": "Other"}})");
    // A list without a fitting template is no error: the result is nullptr and nothing gets
    // registered.
    EXPECT_EQ(AutoLoad::GetItem<Sideloaded>(), nullptr);
    EXPECT_EQ(registry().Get(typeid(Sideloaded)), nullptr);
}

TEST_F(AutoLoadTest, SideLoadOfATemplateWithoutTheTypeThrows) {
    writeTemplates(true);
    auto* other = engine::resources::load<engine::Prefab>("Templates/Other");
    ASSERT_NE(other, nullptr);
    try {
        AutoLoad::SideLoad<Sideloaded>(other);
        // Reached when SideLoad returns normally; without this line the test would pass with no
        // exception at all.
        ADD_FAILURE() << "no error raised";
    } catch (const std::runtime_error& e) {
        EXPECT_EQ(std::string(e.what()), "Failed to instantiate Object " + other->toString());
    }
    EXPECT_TRUE(other->root->activeSelf());
    // A failed attempt must leave no entry behind, or a later lookup would find an unusable
    // object.
    EXPECT_EQ(registry().Get(typeid(Sideloaded)), nullptr);
    // A null template is answered with nullptr, unlike a template without the type, which throws.
    EXPECT_EQ(AutoLoad::SideLoad<Sideloaded>(static_cast<engine::Prefab*>(nullptr)), nullptr);
}

}  // namespace singletontest

// The base given is MonoSingletonBase, passing over the MonoSingleton template in between. The
// JSON in the tests refers to these registered names, so both must change together.
WW_REGISTER(singletontest::Manager, "Moonfern.Tools.Tests.Manager", Moonfern::Tools::MonoSingletonBase)
WW_REGISTER(singletontest::Sideloaded, "Moonfern.Tools.Tests.Sideloaded", Moonfern::Tools::MonoSingletonBase)
WW_REGISTER(singletontest::Palette, "Moonfern.Tools.Tests.Palette", engine::ScriptableObject)
WW_REGISTER(singletontest::Theme, "Moonfern.Tools.Tests.Theme", Moonfern::Tools::ScriptableOverrideBase)
