// The main store's life: first start, writes, restarts, corruption and the failure paths.
#include <fstream>
#include <functional>
#include <random>
#include <nlohmann/json.hpp>

#include "persistence/save.h"
#include "persistence/save_fixture.h"
#include "support/case_name.h"
#include "persistence/save_scripts.h"

namespace savetest {
namespace {

using Moonfern::Wispwood::Workshop::Save;
using persistence::SaveStore;

// Counts the entries of a stored document. Text that does not parse, or has another root, gives
// -1, so a result of 0 means a proper store with nothing in it.
int rootChildren(const std::string& xml) {
    pugi::xml_document doc;
    if (!doc.load_string(xml.c_str())) return -1;
    // The default parse drops the declaration and comments, which leaves the root as the last
    // child.
    pugi::xml_node root = doc.last_child();
    if (std::string(root.name()) != "saves") return -1;
    return int(std::distance(root.children().begin(), root.children().end()));
}

TEST_F(SaveTest, FirstStartCreatesOneStoreAndFlagsReadFalse) {
    ASSERT_FALSE(fs::exists(saveFolder()));
    Save::Load();
    ASSERT_TRUE(fs::is_directory(saveFolder()));
    EXPECT_EQ(storeNames(saveFolder()).size(), 1u);
    // The loader uses this name for its scratch file, so none may be left once the store is in
    // place.
    EXPECT_FALSE(fs::exists(saveFolder() / "temp"));
    // A first start already writes a complete, empty document, before any entry is set.
    EXPECT_EQ(rootChildren(storedText(saveFolder())), 0);
    EXPECT_FALSE(Save::GetEntryBool("flag"));
}

TEST_F(SaveTest, WriteRenamesTheStoreAndSurvivesRestart) {
    Save::Load();
    // Taken before the write, because a write puts the store under a new name and removes the old
    // file.
    std::string first = onlyStore(saveFolder());
    Save::SetEntryBool("flag", true);
    ASSERT_TRUE(Save::SaveData());
    std::string second = onlyStore(saveFolder());
    EXPECT_NE(second, first);

    // Stands for a restart: what was in memory is gone, so the flag can only come from the file.
    SaveStore::ResetForTests();
    EXPECT_TRUE(Save::GetEntryBool("flag"));
}

TEST_F(SaveTest, SettingAnEntryTwiceKeepsOneElementWithTheLastValue) {
    Save::SetEntry("count", 1);
    Save::SetEntry("count", 2);
    ASSERT_TRUE(Save::SaveData());
    pugi::xml_document doc;
    ASSERT_TRUE(doc.load_string(storedText(saveFolder()).c_str()));
    // Counted in the file, since a lookup returns one value and would not show a second element.
    EXPECT_EQ(doc.select_nodes("/saves/count").size(), 1u);
    SaveStore::ResetForTests();
    EXPECT_EQ(Save::GetEntry<int>("count"), 2);
}

TEST_F(SaveTest, WriteBeforeAnyReadKeepsStoredEntries) {
    Save::SetEntryBool("flag", true);
    ASSERT_TRUE(Save::SaveData());
    SaveStore::ResetForTests();
    // A restart that writes first must not replace the stored entries with an empty document.
    ASSERT_TRUE(Save::SaveData());
    // Without this second restart the flag could come from memory, and nothing would be learnt
    // about the file just written.
    SaveStore::ResetForTests();
    EXPECT_TRUE(Save::GetEntryBool("flag"));
}

// ---- unreadable store files ----

struct Corruption {
    const char* name;
    // Damages the one store file. The name is passed by reference because a case may rename the
    // file, and the test needs the name it ends up with.
    std::function<void(const fs::path& folder, std::string& name)> apply;
    friend void PrintTo(const Corruption& c, std::ostream* os) { *os << c.name; }
};

// A failed ASSERT leaves only this function; the test that called it goes on with the file as it
// was.
void rewrite(const fs::path& file, const Bytes& bytes) {
    ASSERT_TRUE(engine::files::writeAtomic(file, bytes.data(), bytes.size()));
}

// Each case leaves a file whose name still counts as a store name, so the loader has to open it
// and find the damage itself.
const Corruption kCorruptions[] = {
    {"Renamed",
     [](const fs::path& folder, std::string& name) {
         // Picks a name that differs from the present one: 1 becomes 2, anything else becomes 1.
         // The bytes stay the same, but the key is made from the name, so they no longer decrypt.
         std::string other = name == "1" ? "2" : "1";
         fs::rename(folder / name, folder / other);
         name = other;
     }},
    {"TruncatedMidBlock",
     [](const fs::path& folder, std::string& name) {
         Bytes b = readAll(folder / name);
         // Five bytes are less than the 16 the next case takes off as a block, so the file now
         // ends inside one.
         b.resize(b.size() - 5);
         rewrite(folder / name, b);
     }},
    {"TruncatedWholeBlock",
     [](const fs::path& folder, std::string& name) {
         Bytes b = readAll(folder / name);
         // The length is still a whole number of blocks, so the damage cannot be told from the
         // size alone.
         b.resize(b.size() - 16);
         rewrite(folder / name, b);
     }},
    {"OtherDomainText",
     [](const fs::path& folder, std::string& name) {
         std::string xml = plainDocument({{"flag", boolText(true)}});
         // The document is well formed and the name is unchanged; only the domain text behind the
         // key differs.
         writeStoreFile(folder / name, md5Key("Another", name, ".Domain"), xml);
     }},
    {"RandomBytes",
     [](const fs::path& folder, std::string& name) {
         // The seed is fixed, so each run gets the same bytes. Their number, 96, is six whole
         // blocks of 16, which again rules out a check by length.
         std::mt19937 rng(7);
         Bytes b(96);
         for (auto& x : b) x = std::uint8_t(rng());
         rewrite(folder / name, b);
     }},
    {"Empty", [](const fs::path& folder, std::string& name) { rewrite(folder / name, {}); }},
};

class SaveCorruptionTest : public SaveTest, public ::testing::WithParamInterface<Corruption> {};

TEST_P(SaveCorruptionTest, UnreadableFileIsMovedAsideAndStoreStartsEmpty) {
    Save::SetEntryBool("flag", true);
    ASSERT_TRUE(Save::SaveData());
    std::string name = onlyStore(saveFolder());
    GetParam().apply(saveFolder(), name);
    // Read before the restart, as the next load moves the file away.
    Bytes damaged = readAll(saveFolder() / name);

    SaveStore::ResetForTests();
    // Cleared so that the warning found below comes from this load.
    engine::log::clear();
    EXPECT_FALSE(Save::GetEntryBool("flag"));
    EXPECT_TRUE(engine::log::contains("unreadable", engine::LogLevel::Warning));

    std::string fresh = onlyStore(saveFolder());
    // The replacement is on disk at once, without a call to SaveData.
    EXPECT_EQ(rootChildren(storedText(saveFolder())), 0);
    std::vector<fs::path> aside;
    for (const auto& e : fs::directory_iterator(data_ / "save-unreadable")) aside.push_back(e.path());
    ASSERT_EQ(aside.size(), 1u);
    // A match of rfind at position 0 means "starts with": the file set aside keeps its old name,
    // followed by a dash and more text.
    EXPECT_EQ(aside[0].filename().string().rfind(name + "-", 0), 0u) << aside[0];
    // The damaged bytes are kept exactly as they were, so nothing that might still be recovered is
    // lost.
    EXPECT_EQ(readAll(aside[0]), damaged);
}

INSTANTIATE_TEST_SUITE_P(Damage, SaveCorruptionTest, ::testing::ValuesIn(kCorruptions),
                         ww::test::CaseName);

TEST_F(SaveTest, FileThatCannotBeReadIsNeverReplaced) {
    // A store entry that exists but cannot be read: a link to a file on a missing disk.
    // Case 1 retries after the disk is back; case 2 clears while it is away.
    for (bool clearWhileAway : {false, true}) {
        SCOPED_TRACE(clearWhileAway);
        useFreshData();
        fs::create_directories(saveFolder());
        fs::path away = data_ / "away-disk" / "file";
        // The target's folder does not exist, so the folder lists a store named 123 that cannot be
        // opened.
        fs::create_symlink(away, saveFolder() / "123");

        Save::Load();
        EXPECT_TRUE(engine::log::contains("Cannot read save file", engine::LogLevel::Error));
        EXPECT_FALSE(Save::GetEntryBool("old"));
        if (clearWhileAway) Save::SaveClear();
        Save::SetEntryBool("new", true);
        // A write would replace a file whose entries nobody has seen, so it is refused and the
        // change stays in memory.
        EXPECT_FALSE(Save::SaveData());
        EXPECT_TRUE(fs::is_symlink(saveFolder() / "123"));
        EXPECT_EQ(storeNames(saveFolder()), std::vector<std::string>{"123"});
        // Setting aside is for files that were read and made no sense; this one was not read at
        // all.
        EXPECT_FALSE(fs::exists(data_ / "save-unreadable"));

        fs::create_directories(away.parent_path());
        // Encrypted for the name 123, which is how the store sees the file, not for the name of
        // the link's target.
        writeStoreFile(away, defaultKey("123"), plainDocument({{"old", boolText(true)}}));
        // The same session tries again: the file can now be read, and the waiting change goes in
        // with it.
        ASSERT_TRUE(Save::SaveData());
        EXPECT_NE(onlyStore(saveFolder()), "123");
        // The link gives way to the new store file, while the file it pointed to stays where it
        // is.
        EXPECT_TRUE(fs::exists(away));

        SaveStore::ResetForTests();
        // Without the clear, the entry from the returned file joins the new one. With it, the
        // clear still holds although the file was unreadable at the time, so the old entry must
        // not come back.
        EXPECT_EQ(Save::GetEntryBool("old"), !clearWhileAway);
        EXPECT_TRUE(Save::GetEntryBool("new"));
    }
}

TEST_F(SaveTest, UnreadableFileThatCannotBeMovedAsideIsKept) {
    fs::create_directories(saveFolder());
    writeStoreFile(saveFolder() / "9", md5Key("Another", "9", ".Domain"), plainDocument({}));
    Bytes damaged = readAll(saveFolder() / "9");
    // a plain file where the folder for unreadable saves would go
    std::ofstream(data_ / "save-unreadable") << "in the way";

    Save::SetEntryBool("new", true);
    // Setting an entry loads the store first, which is when moving the file fails.
    EXPECT_TRUE(engine::log::contains("cannot be moved aside", engine::LogLevel::Error));
    // Refused because a write removes the previous file, and here that is the only copy of the
    // damaged bytes.
    EXPECT_FALSE(Save::SaveData());
    EXPECT_EQ(storeNames(saveFolder()), std::vector<std::string>{"9"});
    EXPECT_EQ(readAll(saveFolder() / "9"), damaged);

    // With the obstacle gone, the next write moves the file aside by itself; no restart is needed.
    fs::remove(data_ / "save-unreadable");
    ASSERT_TRUE(Save::SaveData());
    EXPECT_NE(onlyStore(saveFolder()), "9");
    EXPECT_FALSE(fs::is_empty(data_ / "save-unreadable"));
    SaveStore::ResetForTests();
    EXPECT_TRUE(Save::GetEntryBool("new"));
}

// ---- failed writes ----

TEST_F(SaveTest, StopBetweenWriteAndRemoveLeavesReadableStores) {
    Save::SetEntryBool("a", true);
    ASSERT_TRUE(Save::SaveData());
    std::string old = onlyStore(saveFolder());
    Save::SetEntryBool("b", true);
    // Stops after the new file is complete and before the old one goes, so two stores stay behind.
    SaveStore::FaultsForTests().stopBeforeRemovingOld = true;
    EXPECT_FALSE(Save::SaveData());

    // Both the old and the new file are complete stores.
    std::vector<std::string> names = storeNames(saveFolder());
    ASSERT_EQ(names.size(), 2u);
    for (const std::string& n : names) {
        pugi::xml_document doc;
        // Each file is decrypted with the key for its own name, since the two names give different
        // keys.
        ASSERT_TRUE(doc.load_string(decryptFile(saveFolder() / n, defaultKey(n)).c_str())) << n;
        EXPECT_TRUE(doc.child("saves").child("a")) << n;
        // The entry b was set after the first write, so only the new file may have it.
        EXPECT_EQ(bool(doc.child("saves").child("b")), n != old) << n;
    }

    SaveStore::ResetForTests();
    engine::log::clear();
    EXPECT_TRUE(Save::GetEntryBool("a"));
    // the newer of the two, whichever name sorts first
    EXPECT_TRUE(Save::GetEntryBool("b"));
    EXPECT_FALSE(engine::log::contains("unreadable"));
    EXPECT_EQ(storeNames(saveFolder()).size(), 1u);
    // Loading also tidies up: the older file is gone and the one with both entries remains.
    EXPECT_NE(onlyStore(saveFolder()), old);
}

TEST_F(SaveTest, FailedWriteKeepsOldFileAndMemory) {
    Save::SetEntryBool("a", true);
    ASSERT_TRUE(Save::SaveData());
    std::string old = onlyStore(saveFolder());
    Bytes oldBytes = readAll(saveFolder() / old);

    Save::SetEntryBool("b", true);
    SaveStore::FaultsForTests().failWrite = true;
    engine::log::clear();
    EXPECT_FALSE(Save::SaveData());
    EXPECT_TRUE(engine::log::contains("simulated write failure", engine::LogLevel::Error));
    EXPECT_TRUE(engine::log::contains("Save might be corrupted", engine::LogLevel::Info));
    EXPECT_EQ(storeNames(saveFolder()), std::vector<std::string>{old});
    EXPECT_EQ(readAll(saveFolder() / old), oldBytes);
    // A failed write must not undo the change in memory.
    EXPECT_TRUE(Save::GetEntryBool("b"));

    SaveStore::FaultsForTests().failWrite = false;
    // Nothing is set again before this second try, so b can reach the file only if the failed
    // write left it pending.
    ASSERT_TRUE(Save::SaveData());
    SaveStore::ResetForTests();
    EXPECT_TRUE(Save::GetEntryBool("b"));
}

TEST_F(SaveTest, MissingStoreFileIsWrittenAgain) {
    const std::pair<const char*, std::function<void(const fs::path&)>> removals[] = {
        {"file deleted", [](const fs::path& folder) { fs::remove(folder / storeNames(folder).at(0)); }},
        {"folder deleted", [](const fs::path& folder) { fs::remove_all(folder); }},
    };
    for (const auto& [label, remove] : removals) {
        SCOPED_TRACE(label);
        useFreshData();
        Save::Load();
        // The file disappears while the store is loaded. The next write must cope with having no
        // old file to remove and, in the second case, with having no folder either.
        remove(saveFolder());
        Save::SetEntryBool("flag", true);
        ASSERT_TRUE(Save::SaveData());
        onlyStore(saveFolder());
        SaveStore::ResetForTests();
        EXPECT_TRUE(Save::GetEntryBool("flag"));
    }
}

TEST_F(SaveTest, SaveAndSaveScriptsShareOneDocument) {
    Save::SetEntryBool("a", true);
    SaveScripts::SetEntry("b", 5);
    // Checked before any write, so the two classes must share the document in memory and not
    // merely the file.
    EXPECT_TRUE(SaveScripts::GetEntry<bool>("a"));
    EXPECT_EQ(Save::GetEntry<int>("b"), 5);
    ASSERT_TRUE(SaveScripts::SaveData());

    // Cleared through one class, and the other must see it at once.
    Save::SaveClear();
    EXPECT_FALSE(SaveScripts::GetEntry<bool>("a"));
    SaveScripts::SetEntry("c", std::string("after"));
    ASSERT_TRUE(SaveScripts::SaveData());
    EXPECT_EQ(storeNames(saveFolder()).size(), 1u);

    SaveStore::ResetForTests();
    EXPECT_FALSE(Save::GetEntryBool("a"));
    EXPECT_EQ(SaveScripts::GetEntry<int>("b"), 0);
    EXPECT_EQ(Save::GetEntry<std::string>("c"), "after");
}

TEST_F(SaveTest, InvalidEntryNamesAreRefused) {
    // Refused are an empty name, a digit, dash or dot at the start, a space, an angle bracket or a
    // colon, and a name starting with "xml" in any mix of case, which XML reserves.
    for (const std::string name : {"", "1abc", "-x", ".x", "a b", "a<b", "a:b", "xmlThing", "XMLdata"}) {
        SCOPED_TRACE(name);
        engine::log::clear();
        Save::SetEntryBool(name, true);
        // Both classes have to refuse the name, as either would put it into the same document.
        SaveScripts::SetEntry(name, 3);
        EXPECT_FALSE(Save::GetEntryBool(name));
        EXPECT_EQ(SaveScripts::GetEntry<int>(name), 0);
        EXPECT_TRUE(engine::log::contains("'" + name + "' is not a valid XML element name", engine::LogLevel::Error));
    }
    ASSERT_TRUE(Save::SaveData());
    EXPECT_EQ(rootChildren(storedText(saveFolder())), 0);
}

TEST_F(SaveTest, LoaderIgnoresFilesThatAreNotStores) {
    auto addJunk = [this] {
        // The name is a proper store number, but it belongs to a folder.
        fs::create_directories(saveFolder() / "42");
        // a plain document named "temp" left by a crash must not be taken as the store (the
        // loader reuses that name for its own scratch file)
        std::ofstream(saveFolder() / "temp") << plainDocument({{"flag", boolText(true)}});
        // The number 99999999999 does not fit in 32 bits, while 007 and -0 are not how a number is
        // printed. Names like these must not pass for stores.
        for (const char* n : {"x.txt", "123abc", "99999999999", "007", "-0", "x.tmp"})
            std::ofstream(saveFolder() / n) << "junk";
    };
    // The file "temp" is left out, because the loader may overwrite or remove that one.
    auto junkIntact = [this] {
        for (const char* n : {"42", "x.txt", "123abc", "99999999999", "007", "-0", "x.tmp"})
            EXPECT_TRUE(fs::exists(saveFolder() / n)) << n;
    };

    // Only junk: a new store is made and the junk left alone.
    fs::create_directories(saveFolder());
    addJunk();
    // Would be true if the planted "temp" were taken for the store, as its document sets the flag.
    EXPECT_FALSE(Save::GetEntryBool("flag"));
    EXPECT_FALSE(engine::log::contains("unreadable"));
    EXPECT_FALSE(fs::exists(data_ / "save-unreadable"));
    Save::SetEntryBool("mine", true);
    ASSERT_TRUE(Save::SaveData());
    junkIntact();

    // A real store among the junk is the one read.
    SaveStore::ResetForTests();
    EXPECT_TRUE(Save::GetEntryBool("mine"));
    EXPECT_FALSE(Save::GetEntryBool("flag"));
    ASSERT_TRUE(Save::SaveData());
    EXPECT_EQ(storeNames(saveFolder()).size(), 1u);
    junkIntact();
}

TEST_F(SaveTest, SaveClearEmptiesMainAndFolderFiles) {
    Save::SetEntryBool("a", true);
    Save::SetEntry("levels/", "b", 4);
    ASSERT_TRUE(Save::SaveData());

    Save::SaveClear();
    // SaveClear writes the emptied files itself: there is no SaveData between it and this check.
    // The folder store is emptied along with the main one.
    EXPECT_EQ(rootChildren(storedText(saveFolder())), 0);
    EXPECT_EQ(rootChildren(storedText(data_ / "levels")), 0);
    EXPECT_EQ(Save::GetEntry<int>("levels/", "b"), 0);
    SaveStore::ResetForTests();
    EXPECT_FALSE(Save::GetEntryBool("a"));
    EXPECT_EQ(Save::GetEntry<int>("levels/", "b"), 0);
}

// The buffer holds two digits and the closing NUL. The zero in the format keeps small values at
// two digits, so 10 becomes 0a or 0A.
std::string hex(const Bytes& b, bool upper) {
    std::string out;
    for (std::uint8_t x : b) {
        char buf[3];
        std::snprintf(buf, sizeof buf, upper ? "%02X" : "%02x", x);
        out += buf;
    }
    return out;
}

TEST_F(SaveTest, DomainTextAndKeysNeverReachTheLog) {
    const std::string domain = "Secret-Domain-Text-42";  // 21 characters: halves of 10 and 11
    // Set before the first use of the store, so that its files are written with keys from this
    // text.
    engine::settings::set("saveDomainText", domain);
    Save::SetEntryBool("flag", true);
    ASSERT_TRUE(Save::SaveData());
    std::string before = onlyStore(saveFolder());
    std::string renamed = before == "1" ? "2" : "1";
    // The key depends on the name, so the renamed file fails to decrypt and the load takes the
    // path that logs about it.
    fs::rename(saveFolder() / before, saveFolder() / renamed);
    SaveStore::ResetForTests();
    Save::Load();  // reads with the wrong key, sets the file aside, starts afresh
    ASSERT_TRUE(engine::log::contains("unreadable", engine::LogLevel::Warning));
    std::string fresh = onlyStore(saveFolder());

    // The halves are searched for on their own as well, since either one in the log would give
    // part of the text away.
    std::vector<std::string> secrets = {domain, "Secret-Dom", "ain-Text-42"};
    // Three names were in use, each with its own key: the first file, its renamed form and the
    // fresh store.
    for (const std::string& n : {before, renamed, fresh}) {
        Bytes key = md5Key("Secret-Dom", n, "ain-Text-42");
        secrets.push_back(hex(key, false));
        secrets.push_back(hex(key, true));
        // The raw bytes are included in case a key was logged without being turned into hex.
        secrets.push_back(std::string(key.begin(), key.end()));
        secrets.push_back("Secret-Dom" + n + "ain-Text-42");
    }
    // Goes through the whole log, not only the warning about the unreadable file.
    for (const engine::LogLine& line : engine::log::lines())
        for (const std::string& s : secrets) EXPECT_EQ(line.text.find(s), std::string::npos) << line.text;
}

}  // namespace
}  // namespace savetest
