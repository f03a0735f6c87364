// Identifier tables and their caches, the game-state switch and its registered components,
// and the controls that delete saved progress.
#include <filesystem>
#include <string>
#include <vector>

#include <pugixml.hpp>
#include <nlohmann/json.hpp>

#include "engine/asset.h"
#include "engine/files.h"
#include "engine/prefs.h"
#include "engine/settings.h"
#include "persistence/game_states.h"
#include "persistence/guid.h"
#include "persistence/save_fixture.h"
#include "persistence/save_scripts.h"
#include "support/controllers_fixture.h"
#include "toolkit/state_able.h"

namespace gamestatestest {

using namespace Moonfern::Tools;
using toolkittest::ToolkitTest;

// These ids must equal those in the fixture's content: kHop and kSpin belong to the default table,
// kWelcome to Dialogs. The tests look names up by them.
const std::string kHop = "0b7c9a52-41f1-4c53-9a57-0d6f0c1e7a01";
const std::string kSpin = "0b7c9a52-41f1-4c53-9a57-0d6f0c1e7a02";
const std::string kWelcome = "5d1e3f60-7a2b-4c8d-9e0f-1a2b3c4d5e01";
// The database lists the states in this order, so kDialog has index 1.
const std::string kExplore = "state-explore", kDialog = "state-dialog", kPause = "state-pause";

// Records what the registry tells it. Listed in the fixture's database for explore and dialog.
class StateProbe : public StateAble {
    WW_TYPE(StateProbe)
public:
    // One entry per call in the order received, each with the state name that was passed in. Tests
    // clear it after Register, which adds an entry of its own.
    std::vector<std::string> calls;
    void OnStateDisable(const std::string& s) override {
        // Noted before the base class acts. The base call must stay, since it switches the
        // component's enabled flag, which the tests check too.
        calls.push_back("disable:" + s);
        StateAble::OnStateDisable(s);
    }
    void OnStateEnable(const std::string& s) override {
        calls.push_back("enable:" + s);
        StateAble::OnStateEnable(s);
    }
};
WW_REGISTER(StateProbe, "Tests.StateProbe", StateAble)

// A class the database does not list.
class UnlistedProbe : public StateProbe {
    WW_TYPE(UnlistedProbe)
};
// Registered as a type of its own. Deriving from StateProbe does not give it that class's database
// entry.
WW_REGISTER(UnlistedProbe, "Tests.UnlistedProbe", StateProbe)

class DeletableSave : public DeleteSave {
    WW_TYPE(DeletableSave)
public:
    int deletes = 0;
    // The base class answers false here, which is what the visibility test sets this class
    // against.
    bool CanDeleteSave() const override { return true; }
    void Delete() override { ++deletes; }
};
WW_REGISTER(DeletableSave, "Tests.DeletableSave", DeleteSave)

// --- identifiers ---

using GuidTest = ToolkitTest;

TEST_F(GuidTest, ANewIdentifierGetsItsOwnGuid) {
    GUID a, b;
    // The usual text form has 32 hex digits and 4 hyphens in groups of 8, 4, 4, 4 and 12, so the
    // first hyphen is at index 8.
    EXPECT_EQ(a.ID().size(), 36u);
    EXPECT_EQ(a.ID()[8], '-');
    EXPECT_NE(a.ID(), b.ID());
}

TEST_F(GuidTest, CachesFollowTheTableWhenItGrows) {
    GUIDs table;
    table._data = {GUID("Hop", "h"), GUID("Spin", "s")};
    EXPECT_EQ(table.GetIds(), (std::vector<std::string>{"h", "s"}));
    EXPECT_EQ(table.GetNames(), (std::vector<std::string>{"Hop", "Spin"}));
    EXPECT_EQ(table.NameFromId("s"), "Spin");
    EXPECT_EQ(table.NameFromId("nothing"), "");

    // Added straight to the data with no call to rebuild anything. The ids and names were already
    // cached above, so the getters have to notice the growth themselves.
    table._data.emplace_back("Wave", "w");
    EXPECT_EQ(table.GetIds(), (std::vector<std::string>{"h", "s", "w"}));
    EXPECT_EQ(table.NameFromId("w"), "Wave");
}

TEST_F(GuidTest, DefaultValueIsTheEntryNamedByDefaultId) {
    GUIDs table;
    table._data = {GUID("Hop", "h"), GUID("Spin", "s")};
    EXPECT_EQ(table.DefaultValue(), nullptr);
    // The default is stored as an id, not as a name: "s" leads to the entry named "Spin". Without
    // one the result is null, not the first entry.
    table._defaultValue = "s";
    ASSERT_NE(table.DefaultValue(), nullptr);
    EXPECT_EQ(table.DefaultValue()->name, "Spin");
}

TEST_F(GuidTest, TablesLoadFromContentWithTheirCachesBuilt) {
    std::vector<GUIDData*> tables = GUIDData::GetDatas();
    ASSERT_EQ(tables.size(), 2u);
    GUIDData* interactions = GUIDData::GetDefaultData();
    ASSERT_NE(interactions, nullptr);
    EXPECT_EQ(interactions->name(), "Interactions");
    // Reads the cache field itself. GetIds() refreshes the cache when needed and would hide a
    // missing Init().
    EXPECT_EQ(interactions->data._ids.size(), 3u) << "Init() ran when the family loaded";
    EXPECT_EQ(interactions->GetNames(), (std::vector<std::string>{"Hop", "Spin", "Camera"}));
    ASSERT_NE(interactions->data.DefaultValue(), nullptr);
    EXPECT_EQ(interactions->data.DefaultValue()->name, "Spin");
}

// A selection with a table looks only there; the default table is used just when none is given.
// That is why kHop gives an empty name with Dialogs but "Hop" with null.
TEST_F(GuidTest, ASelectionReadsItsNameFromItsTableOrTheDefaultOne) {
    GUIDData* dialogs = engine::resources::load<GUIDData>("GUIDData/Dialogs");
    ASSERT_NE(dialogs, nullptr);
    struct Case {
        const char* label;
        GUIDData* data;
        std::string value;
        std::string name;
    };
    const std::vector<Case> cases = {
        {"own table", dialogs, kWelcome, "Welcome"},
        {"own table, id of another table", dialogs, kHop, ""},
        {"default table", nullptr, kHop, "Hop"},
        {"unknown id", nullptr, "nope", ""},
    };
    for (const Case& k : cases) {
        EXPECT_EQ(GUIDSelect(k.value, k.data).Name(), k.name) << k.label;
        EXPECT_EQ(GUIDSelectOverride(k.value, k.data).Name(), k.name) << k.label;
    }
}

// --- game states ---

class GameStatesTest : public ToolkitTest {
protected:
    // Creating a probe does not register it; a test has to call Register itself, so it decides
    // which state list is used.
    template <class T = StateProbe>
    T* MakeProbe() {
        return Make("Probe")->addComponent<T>();
    }
    static GameStates& States() { return *GameStates::Instance(); }
    static const std::vector<std::string> kBoth;
};
// Built from kExplore and kDialog, which are defined above in the same source file and are
// therefore initialised first. Moving it ahead of them would copy strings that are not constructed
// yet.
const std::vector<std::string> GameStatesTest::kBoth = {kExplore, kDialog};

TEST_F(GameStatesTest, StartsInTheDatabaseDefaultWithOneListPerState) {
    EXPECT_EQ(States().currentState, kExplore);
    EXPECT_EQ(States().objects.size(), 3u);
    GameStatesDatabase* db = States().gameStateData.get();
    ASSERT_NE(db, nullptr);
    EXPECT_EQ(db->EnumCorresp(kDialog), 1);
    // An unknown state gives -1, so the result must be checked before it is used as an index.
    EXPECT_EQ(db->EnumCorresp("unknown"), -1);
    ASSERT_NE(db->GetStatesOf(StateProbe::staticType()), nullptr);
    EXPECT_EQ(*db->GetStatesOf(StateProbe::staticType()), kBoth);
    // Null stands for a class without an entry; the lookup does not fall back to the parent class
    // StateProbe.
    EXPECT_EQ(db->GetStatesOf(UnlistedProbe::staticType()), nullptr);
    EXPECT_EQ(db->GetNames(), (std::vector<std::string>{"Explore", "Dialog", "Pause"}));
}

// All three cases pass the same kBoth list, so the difference comes from the class's database
// entry. In the last case kBoth contains explore, the current state, but the class has no entry
// and is disabled all the same.
TEST_F(GameStatesTest, RegisteringRefreshesByTheClassEntry) {
    struct Case {
        const char* label;
        bool unlisted;
        std::string current;
        std::string expected;
    };
    const std::vector<Case> cases = {
        {"listed class in one of its states", false, kDialog, "enable:" + kDialog},
        {"listed class outside its states", false, kPause, "disable:" + kPause},
        {"class without an entry", true, kExplore, "disable:" + kExplore},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.label);
        // The state carries over from the case before, so each case sets its own before
        // registering.
        States().ChangeState(k.current);
        StateProbe* p = k.unlisted ? MakeProbe<UnlistedProbe>() : MakeProbe();
        States().Register(p, &kBoth);
        EXPECT_EQ(p->calls, std::vector<std::string>{k.expected});
        // The prefix test turns the expected call into the expected flag: "enable:..." means
        // enabled.
        EXPECT_EQ(p->enabled(), k.expected.rfind("enable", 0) == 0);
        // Without this the probe would still be listed when the next case changes the state.
        States().Unregister(p, &kBoth);
    }
}

TEST_F(GameStatesTest, ChangingToTheCurrentStateCallsNothing) {
    StateProbe* p = MakeProbe();
    States().Register(p, &kBoth);
    p->calls.clear();
    States().ChangeState(kExplore);
    EXPECT_TRUE(p->calls.empty());
}

// ChangeState first goes through the objects of the state being left, passing them the new state,
// then through those of the state being entered, passing them the old one. Going from explore to
// dialog gives "disable:state-dialog", then "enable:state-explore". As enabling comes last, an
// object in both lists ends up enabled.
TEST_F(GameStatesTest, AnObjectOfBothStatesIsToldTheNewStateThenTheOldOne) {
    StateProbe* p = MakeProbe();
    States().Register(p, &kBoth);
    p->calls.clear();
    States().ChangeState(kDialog);
    EXPECT_EQ(p->calls, (std::vector<std::string>{"disable:" + kDialog, "enable:" + kExplore}));
    EXPECT_TRUE(p->enabled());
    EXPECT_EQ(States().currentState, kDialog);
}

// While Register goes by the class entry, ChangeState goes by the lists given at registration: the
// unlisted pauser is still enabled when its state is entered. Each probe hears one call, since
// each is in just one of the two lists.
TEST_F(GameStatesTest, LeavingAndEnteringReachOnlyTheListedObjects) {
    const std::vector<std::string> exploreOnly = {kExplore}, pauseOnly = {kPause};
    StateProbe* explorer = MakeProbe();
    StateProbe* pauser = MakeProbe<UnlistedProbe>();
    States().Register(explorer, &exploreOnly);
    States().Register(pauser, &pauseOnly);
    explorer->calls.clear();
    pauser->calls.clear();
    States().ChangeState(kPause);
    EXPECT_EQ(explorer->calls, std::vector<std::string>{"disable:" + kPause});
    EXPECT_EQ(pauser->calls, std::vector<std::string>{"enable:" + kExplore});
    EXPECT_FALSE(explorer->enabled());
}

TEST_F(GameStatesTest, DestroyedObjectsAreSkippedAndDropped) {
    StateProbe* gone = MakeProbe();
    StateProbe* stays = MakeProbe();
    States().Register(gone, &kBoth);
    States().Register(stays, &kBoth);
    // Destroyed at once, so the object is already gone when the state changes, although it was
    // never unregistered.
    engine::destroyImmediate(gone->gameObject());
    stays->calls.clear();
    States().ChangeState(kDialog);
    EXPECT_EQ(stays->calls.size(), 2u);
    // The change from explore to dialog goes through both lists, so the dead entry has to be gone
    // from each, leaving the one live probe.
    EXPECT_EQ(States().objects[kExplore].size(), 1u);
    EXPECT_EQ(States().objects[kDialog].size(), 1u);
}

TEST_F(GameStatesTest, UnknownStatesAreIgnoredAndUnregisteredObjectsHearNothing) {
    const std::vector<std::string> unknownAndDialog = {"state-unknown", kDialog};
    StateProbe* p = MakeProbe();
    States().Register(p, &unknownAndDialog);
    // Asked with count() because indexing a map with a missing key would add it. An unknown name
    // creates no list, but the known name next to it is still registered.
    EXPECT_EQ(States().objects.count("state-unknown"), 0u);
    EXPECT_EQ(States().objects[kDialog].size(), 1u);

    States().Unregister(p, &unknownAndDialog);
    p->calls.clear();
    States().ChangeState(kDialog);
    EXPECT_TRUE(p->calls.empty());

    // ChangeState does not check the name: an unknown state becomes the current one, with no
    // objects to tell.
    States().ChangeState("state-unknown");
    EXPECT_EQ(States().currentState, "state-unknown");
    // A null object or a null list is ignored, so callers can pass the result of GetStates() on
    // without testing it.
    States().Register(nullptr, &kBoth);
    States().Register(p, nullptr);
    EXPECT_TRUE(p->calls.empty());
}

TEST_F(GameStatesTest, WithoutADatabaseThereAreNoStates) {
    const std::filesystem::path empty = dataDir_ / "no-resources";
    std::filesystem::create_directories(empty);
    // The folder is switched before this test first asks for States(), so the instance finds no
    // database when it looks for one.
    engine::resources::setFolder(empty);
    StateProbe* p = MakeProbe();
    EXPECT_EQ(States().gameStateData.get(), nullptr);
    EXPECT_EQ(States().currentState, "");
    EXPECT_TRUE(States().objects.empty());
    EXPECT_EQ(p->GetStates(), nullptr);
    // Without a database no state is known, so even a valid list registers nothing and the probe
    // is not told anything.
    States().Register(p, &kBoth);
    EXPECT_TRUE(p->calls.empty());
}

TEST_F(GameStatesTest, AStateAwareComponentReadsItsStatesFromTheDatabase) {
    StateProbe* listed = MakeProbe();
    UnlistedProbe* unlisted = MakeProbe<UnlistedProbe>();
    ASSERT_NE(listed->GetStates(), nullptr);
    EXPECT_EQ(*listed->GetStates(), kBoth);
    // Null, not an empty list, is the answer for a class without an entry.
    EXPECT_EQ(unlisted->GetStates(), nullptr);
}

// --- save deletion ---

class SaveDeletionTest : public ToolkitTest {
protected:
    void SetUp() override {
        ToolkitTest::SetUp();
        engine::settings::set("saveDomainText", nullptr);
        // The store is kept in statics, so it is reset before and after each test; otherwise
        // entries held in memory would reach the next one.
        persistence::SaveStore::ResetForTests();
        engine::prefs::reload();
    }
    void TearDown() override {
        persistence::SaveStore::ResetForTests();
        engine::prefs::reload();
        ToolkitTest::TearDown();
    }
};

TEST_F(SaveDeletionTest, TheStoryDeleteButtonEmptiesTheSaveAndThePreferences) {
    SaveScripts::SetEntry<bool>("Lantern_PLAYED", true);
    SaveScripts::SetEntry<int>("stars", 3);
    ASSERT_TRUE(SaveScripts::SaveData());
    engine::prefs::setInt("countState", 4);
    engine::prefs::setString("rateme", "later");
    // Written to disk on purpose: otherwise the reload further down would drop both values whether
    // or not the button had deleted them.
    ASSERT_TRUE(engine::prefs::save());

    Make("Delete")->addComponent<DeleteLocalState>()->OnClick();

    EXPECT_TRUE(engine::log::contains("Saves deleted", engine::LogLevel::Info));
    const auto folder = persistence::SaveStore::MainFolder();
    const std::vector<std::string> files = savetest::storeNames(folder);
    // Deleting leaves one save file in place and empties its content. The count is asserted first
    // because files[0] is used next, both as the path and to get the key.
    ASSERT_EQ(files.size(), 1u);
    pugi::xml_document doc;
    ASSERT_TRUE(doc.load_string(savetest::decryptFile(folder / files[0], savetest::defaultKey(files[0])).c_str()));
    EXPECT_STREQ(doc.document_element().name(), "saves");
    EXPECT_TRUE(doc.document_element().first_child().empty()) << "the root has no entries left";

    // Reads the preferences back from disk, so the keys are gone only if the deletion was written
    // and not just done in memory.
    engine::prefs::reload();
    EXPECT_FALSE(engine::prefs::hasKey("countState"));
    EXPECT_FALSE(engine::prefs::hasKey("rateme"));

    // After a restart the store reads back empty too.
    persistence::SaveStore::ResetForTests();
    // The reset store has to read the file again. An entry that is not there gives false or 0.
    EXPECT_FALSE(SaveScripts::GetEntry<bool>("Lantern_PLAYED"));
    EXPECT_EQ(SaveScripts::GetEntry<int>("stars"), 0);
}

// The control shows when exactly one of "saves can be deleted" and "reverse" is true. With both or
// neither it hides itself.
TEST_F(SaveDeletionTest, DeleteControlsShowWhereSavesCanBeDeleted) {
    struct Case {
        const char* label;
        bool deletable;
        bool reverse;
        bool active;
    };
    const std::vector<Case> cases = {
        {"base class", false, false, false},
        {"base class, reversed", false, true, true},
        {"deletable", true, false, true},
        {"deletable, reversed", true, true, false},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.label);
        // Drops the shared DeleteSave of the case before, so the base class rows do not find a
        // DeletableSave left over.
        ResetServices();
        engine::GameObject* saveObject = nullptr;
        // Without this object the answer comes from the base class, which cannot delete.
        if (k.deletable) (saveObject = Make("Saves"))->addComponent<DeletableSave>();
        engine::GameObject* control = Make("Control");
        // Kept inactive until reverse is set, because the control decides on its visibility as it
        // wakes. No frame is run in between: the flag must be right as soon as setActive(true)
        // returns.
        control->setActive(false);
        control->addComponent<DeleteSaveVisibility>()->reverse = k.reverse;
        control->setActive(true);
        EXPECT_EQ(control->activeSelf(), k.active);
        engine::destroyImmediate(control);
        if (saveObject) engine::destroyImmediate(saveObject);
    }
}

// The button is never given the DeletableSave; it finds the shared one itself. Two clicks give two
// deletions, so repeated clicks are not filtered out.
TEST_F(SaveDeletionTest, TheCallerAsksTheSharedDeleteSave) {
    auto* saves = Make("Saves")->addComponent<DeletableSave>();
    auto* caller = Make("Button")->addComponent<DeleteSaveCaller>();
    caller->OnClick();
    caller->OnClick();
    EXPECT_EQ(saves->deletes, 2);
}

}  // namespace gamestatestest
