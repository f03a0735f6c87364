// What a crashed write leaves behind, and how the next load copes: several store files,
// unfinished temporary files, folder flushes, and folders reached through symbolic links.
#include <fstream>
#include <functional>

#include "persistence/save.h"
#include "persistence/save_fixture.h"

namespace savetest {
namespace {

using Moonfern::Wispwood::Workshop::Save;
using persistence::SaveStore;

// A plain store document whose root carries the write number `seq` (none when negative).
std::string numberedDocument(long long seq, const std::vector<std::pair<std::string, std::string>>& entries) {
    std::string xml = plainDocument(entries);
    if (seq >= 0) xml.replace(xml.find("<saves>"), 7, "<saves seq=\"" + std::to_string(seq) + "\">");
    return xml;
}

std::string valueDocument(long long seq, int value) {
    return numberedDocument(seq, {{"counter", "<?xml version=\"1.0\" encoding=\"utf-16\"?>\n<int>" +
                                                  std::to_string(value) + "</int>"}});
}

void setMtime(const fs::path& file, int secondsAgo) {
    fs::last_write_time(file, fs::file_time_type::clock::now() - std::chrono::seconds(secondsAgo));
}

// Records the file-system steps of the store; the names only, with the file's bare name.
struct StepLog {
    std::vector<std::string> steps;
    void attach() {
        SaveStore::FaultsForTests().onStep = [this](std::string_view step, const fs::path& where) {
            steps.push_back(std::string(step) + " " + where.filename().string());
        };
    }
    // The steps without their file names.
    std::vector<std::string> kinds() const {
        std::vector<std::string> out;
        for (const std::string& s : steps) out.push_back(s.substr(0, s.find(' ')));
        return out;
    }
};

// ---- several complete store files ----

struct TwoStores {
    const char* label;
    const char* newerName;
    long long newerSeq;  // -1: written before numbering
    int newerAge;        // seconds since it was last modified
    const char* olderName;
    long long olderSeq;
    int olderAge;
    friend void PrintTo(const TwoStores& c, std::ostream* os) { *os << c.label; }
};

const TwoStores kTwoStores[] = {
    // both name orders, as names are drawn at random
    {"NewerSortsFirst", "-77", 8, 10, "512", 7, 20},
    {"NewerSortsLast", "512", 8, 10, "-77", 7, 20},
    // the write number decides even where times tie or go backwards (a clock set back)
    {"SameTime", "3", 8, 10, "1", 7, 10},
    {"NewerHasTheOlderTime", "1", 8, 50, "3", 7, 10},
    // files from before write numbers: the modification time is all there is
    {"UnnumberedByTime", "1", -1, 10, "3", -1, 50},
    {"NumberedBeatsUnnumbered", "3", 1, 50, "1", -1, 10},
};

class SaveTwoStoresTest : public SaveTest, public ::testing::WithParamInterface<TwoStores> {};

TEST_P(SaveTwoStoresTest, NewestIsLoadedAndTheOtherRemoved) {
    const TwoStores& c = GetParam();
    fs::create_directories(saveFolder());
    fs::path newer = saveFolder() / c.newerName, older = saveFolder() / c.olderName;
    writeStoreFile(newer, defaultKey(c.newerName), valueDocument(c.newerSeq, 2));
    writeStoreFile(older, defaultKey(c.olderName), valueDocument(c.olderSeq, 1));
    setMtime(newer, c.newerAge);
    setMtime(older, c.olderAge);
    StepLog log;
    log.attach();

    EXPECT_EQ(Save::GetEntry<int>("counter"), 2);
    EXPECT_EQ(storeNames(saveFolder()), std::vector<std::string>{c.newerName});
    EXPECT_EQ(log.steps, (std::vector<std::string>{std::string("remove ") + c.olderName, "sync save"}));
    EXPECT_FALSE(fs::exists(data_ / "save-unreadable"));

    // The next write follows on from the newer file's number.
    Save::SetEntry("counter", 3);
    ASSERT_TRUE(Save::SaveData());
    pugi::xml_document doc;
    ASSERT_TRUE(doc.load_string(storedText(saveFolder()).c_str()));
    EXPECT_EQ(doc.child("saves").attribute("seq").as_ullong(), std::uint64_t(std::max(c.newerSeq, 0LL) + 1));
}

INSTANTIATE_TEST_SUITE_P(Crash, SaveTwoStoresTest, ::testing::ValuesIn(kTwoStores),
                         [](const auto& info) { return std::string(info.param.label); });

TEST_F(SaveTest, ThreeStoresKeepTheHighestNumber) {
    fs::create_directories(saveFolder());
    writeStoreFile(saveFolder() / "10", defaultKey("10"), valueDocument(4, 4));
    writeStoreFile(saveFolder() / "-3", defaultKey("-3"), valueDocument(9, 9));
    writeStoreFile(saveFolder() / "200", defaultKey("200"), valueDocument(6, 6));
    EXPECT_EQ(Save::GetEntry<int>("counter"), 9);
    EXPECT_EQ(storeNames(saveFolder()), std::vector<std::string>{"-3"});
}

// One file that is not a whole save beside one that is: the complete one is read whichever
// name sorts first, and the broken one kept aside.
TEST_F(SaveTest, IncompleteStoreBesideACompleteOne) {
    for (bool incompleteFirst : {true, false}) {
        SCOPED_TRACE(incompleteFirst);
        useFreshData();
        fs::create_directories(saveFolder());
        const std::string broken = incompleteFirst ? "-8" : "8";
        const std::string good = incompleteFirst ? "5" : "-5";
        writeStoreFile(saveFolder() / good, defaultKey(good), valueDocument(3, 3));
        writeStoreFile(saveFolder() / broken, defaultKey(broken), valueDocument(4, 4));
        Bytes b = readAll(saveFolder() / broken);
        b.resize(b.size() / 2);  // a write cut short by a power loss
        ASSERT_TRUE(engine::files::writeAtomic(saveFolder() / broken, b.data(), b.size()));

        EXPECT_EQ(Save::GetEntry<int>("counter"), 3);
        EXPECT_EQ(storeNames(saveFolder()), std::vector<std::string>{good});
        EXPECT_TRUE(engine::log::contains("is unreadable", engine::LogLevel::Warning));
        ASSERT_TRUE(fs::is_directory(data_ / "save-unreadable"));
        EXPECT_FALSE(fs::is_empty(data_ / "save-unreadable"));
    }
}

TEST_F(SaveTest, StoreThatCannotBeReadBesideACompleteOneBlocksWrites) {
    fs::create_directories(saveFolder());
    writeStoreFile(saveFolder() / "7", defaultKey("7"), valueDocument(3, 3));
    fs::path away = data_ / "away-disk" / "file";
    fs::create_symlink(away, saveFolder() / "123");  // it may be the newer one: never removed unread

    EXPECT_EQ(Save::GetEntry<int>("counter"), 3);
    Save::SetEntry("counter", 4);
    EXPECT_FALSE(Save::SaveData());
    EXPECT_EQ(storeNames(saveFolder()), (std::vector<std::string>{"123", "7"}));

    fs::create_directories(away.parent_path());
    writeStoreFile(away, defaultKey("123"), numberedDocument(5, {{"extra", boolText(true)}}));
    ASSERT_TRUE(Save::SaveData());
    SaveStore::ResetForTests();
    // the newest file's entries with the change laid over them
    EXPECT_TRUE(Save::GetEntryBool("extra"));
    EXPECT_EQ(Save::GetEntry<int>("counter"), 4);
    EXPECT_EQ(storeNames(saveFolder()).size(), 1u);
}

// ---- writes stopped part way, as by a kill ----

struct Stop {
    const char* label;
    std::function<void(SaveStore::Faults&)> set;
    bool newSaveSurvives;  // the stopped write's document is the one the restart reads
    friend void PrintTo(const Stop& s, std::ostream* os) { *os << s.label; }
};

const Stop kStops[] = {
    {"MidTmpWrite", [](SaveStore::Faults& f) { f.stopMidWrite = true; }, false},
    {"BeforeRename", [](SaveStore::Faults& f) { f.stopBeforeRename = true; }, false},
    {"FolderSyncFails", [](SaveStore::Faults& f) { f.failFolderSync = true; }, true},
    {"BeforeRemovingOld", [](SaveStore::Faults& f) { f.stopBeforeRemovingOld = true; }, true},
};

class SaveStopTest : public SaveTest, public ::testing::WithParamInterface<Stop> {};

TEST_P(SaveStopTest, RestartReadsTheLastCompleteSaveAndLeavesOneFile) {
    for (const std::string& folder : {std::string(), std::string("levels/")}) {
        SCOPED_TRACE(folder.empty() ? "main" : folder);
        useFreshData();
        auto set = [&](int v) { folder.empty() ? Save::SetEntry("counter", v) : Save::SetEntry(folder, "counter", v); };
        auto get = [&] { return folder.empty() ? Save::GetEntry<int>("counter") : Save::GetEntry<int>(folder, "counter"); };
        const fs::path dir = folder.empty() ? saveFolder() : data_ / "levels";
        // a restart between the writes: the number must come from the file, not memory
        set(1);
        ASSERT_TRUE(Save::SaveData());
        SaveStore::ResetForTests();
        set(2);
        ASSERT_TRUE(Save::SaveData());
        SaveStore::ResetForTests();
        set(3);
        GetParam().set(SaveStore::FaultsForTests());
        EXPECT_FALSE(Save::SaveData());
        EXPECT_TRUE(engine::log::contains("Save might be corrupted", engine::LogLevel::Info));

        SaveStore::ResetForTests();
        engine::log::clear();
        EXPECT_EQ(get(), GetParam().newSaveSurvives ? 3 : 2);
        std::vector<std::string> left;
        for (const auto& e : fs::directory_iterator(dir)) left.push_back(e.path().filename().string());
        EXPECT_EQ(left.size(), 1u) << ::testing::PrintToString(left);
        EXPECT_EQ(storeNames(dir).size(), 1u);
        EXPECT_FALSE(engine::log::contains("unreadable"));
    }
}

INSTANTIATE_TEST_SUITE_P(Kill, SaveStopTest, ::testing::ValuesIn(kStops),
                         [](const auto& info) { return std::string(info.param.label); });

TEST_F(SaveTest, FolderIsFlushedAfterTheRenameAndAfterTheRemoval) {
    Save::Load();
    const std::string first = onlyStore(saveFolder());
    StepLog log;
    log.attach();
    Save::SetEntryBool("flag", true);
    ASSERT_TRUE(Save::SaveData());
    const std::string second = onlyStore(saveFolder());
    EXPECT_EQ(log.steps, (std::vector<std::string>{"write " + second + ".tmp", "rename " + second, "sync save",
                                                   "remove " + first, "sync save"}));
}

TEST_F(SaveTest, FailedFolderFlushKeepsTheOldFile) {
    Save::SetEntry("counter", 1);
    ASSERT_TRUE(Save::SaveData());
    const std::string old = onlyStore(saveFolder());
    SaveStore::FaultsForTests().failFolderSync = true;
    Save::SetEntry("counter", 2);
    EXPECT_FALSE(Save::SaveData());
    EXPECT_TRUE(engine::log::contains("cannot sync folder", engine::LogLevel::Error));
    // The new name may not survive a power loss, so the old file must still be there.
    std::vector<std::string> names = storeNames(saveFolder());
    EXPECT_EQ(names.size(), 2u);
    EXPECT_NE(std::find(names.begin(), names.end(), old), names.end());
}

// ---- unfinished temporary files ----

TEST_F(SaveTest, UnfinishedWritesAreRemovedAtLoad) {
    Save::SetEntryBool("flag", true);
    ASSERT_TRUE(Save::SaveData());
    SaveStore::ResetForTests();
    const std::vector<std::string> leftovers = {"5.tmp", "-2147483648.tmp", "0.tmp", "temp", "temp.tmp"};
    const std::vector<std::string> others = {"x.tmp", "007.tmp", "5.tmp.tmp", "notes"};
    for (const std::string& n : leftovers) std::ofstream(saveFolder() / n) << "half a save";
    for (const std::string& n : others) std::ofstream(saveFolder() / n) << "not ours";
    fs::create_directories(saveFolder() / "9.tmp");
    fs::create_symlink(data_ / "nowhere", saveFolder() / "6.tmp");
    StepLog log;
    log.attach();

    EXPECT_TRUE(Save::GetEntryBool("flag"));
    for (const std::string& n : leftovers) EXPECT_FALSE(fs::exists(saveFolder() / n)) << n;
    EXPECT_FALSE(fs::exists(fs::symlink_status(saveFolder() / "6.tmp"))) << "a link is removed, not followed";
    for (const std::string& n : others) EXPECT_TRUE(fs::exists(saveFolder() / n)) << n;
    EXPECT_TRUE(fs::is_directory(saveFolder() / "9.tmp"));
    ASSERT_FALSE(log.kinds().empty());
    EXPECT_EQ(log.kinds().back(), "sync");
    EXPECT_EQ(storeNames(saveFolder()).size(), 1u);
}

// ---- folder stores through symbolic links ----

TEST_F(SaveTest, FolderStoresThroughSymbolicLinksStayInside) {
    const fs::path outside = root_ / "outside";
    fs::create_directories(outside / "deep");
    fs::create_directories(data_ / "real" / "inner");
    fs::create_directories(saveFolder());
    fs::create_symlink(outside, data_ / "out");
    fs::create_symlink(root_ / "missing" / "place", data_ / "dangling");
    fs::create_symlink(data_ / "out", data_ / "chain");      // a link to a link that leaves
    fs::create_symlink(data_ / "real", data_ / "alias");     // stays inside: fine
    fs::create_symlink(data_, data_ / "real" / "up");        // back to the data folder itself
    fs::create_symlink(saveFolder(), data_ / "mainlink");    // the main store's folder
    fs::create_symlink("../outside", data_ / "relative");    // relative target

    struct Case {
        std::string path;
        bool allowed;
    } cases[] = {
        {"out/", false},         {"out/deep/", false},      {"out/new/", false}, {"dangling/", false},
        {"dangling/x/", false},  {"chain/", false},         {"real/up/", false}, {"mainlink/", false},
        {"relative/", false},    {"alias/inner/", true},    {"alias/new/", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        engine::log::clear();
        EXPECT_EQ(Save::Load(c.path), c.allowed);
        if (c.allowed) continue;
        Save::SetEntry(c.path, "flag", true);
        EXPECT_FALSE(Save::IsLoaded(c.path));
        EXPECT_TRUE(engine::log::contains("Save folder '" + c.path + "'", engine::LogLevel::Error));
    }
    ASSERT_TRUE(Save::SaveData());
    EXPECT_TRUE(fs::is_empty(outside / "deep"));
    EXPECT_EQ(std::distance(fs::directory_iterator(outside), fs::directory_iterator()), 1);
    EXPECT_FALSE(fs::exists(root_ / "missing"));
    EXPECT_EQ(storeNames(saveFolder()).size(), 1u);
    EXPECT_EQ(storeNames(data_ / "real" / "inner").size(), 1u);
    EXPECT_EQ(storeNames(data_ / "real" / "new").size(), 1u);
}

// ---- a data folder that cannot be written ----

TEST_F(SaveTest, MemoryOnlyStoreReadsWhatIsThereAndTouchesNothing) {
    fs::create_directories(saveFolder());
    writeStoreFile(saveFolder() / "4", defaultKey("4"), valueDocument(2, 2));
    writeStoreFile(saveFolder() / "9", defaultKey("9"), valueDocument(1, 1));
    std::ofstream(saveFolder() / "4.tmp") << "half";
    SaveStore::KeepInMemoryOnly();
    StepLog log;
    log.attach();

    EXPECT_EQ(Save::GetEntry<int>("counter"), 2);
    EXPECT_EQ(Save::GetEntry<int>("levels/", "counter"), 0);
    Save::SetEntry("counter", 3);
    EXPECT_FALSE(Save::SaveData());
    Save::SaveClear();
    EXPECT_TRUE(log.steps.empty()) << ::testing::PrintToString(log.steps);
    EXPECT_EQ(storeNames(saveFolder()), (std::vector<std::string>{"4", "9"}));
    EXPECT_TRUE(fs::exists(saveFolder() / "4.tmp"));
    EXPECT_FALSE(fs::exists(data_ / "levels"));
    EXPECT_FALSE(engine::log::contains("Save", engine::LogLevel::Error));
}

}  // namespace
}  // namespace savetest
