// Folder stores: documents kept beside the main one, keyed by the folder text.
#include "persistence/save.h"
#include "persistence/save_fixture.h"
#include "persistence/save_scripts.h"

namespace savetest {
namespace {

using Moonfern::Wispwood::Workshop::Save;
using persistence::SaveStore;

TEST_F(SaveTest, FolderStoreLivesInsideTheDataFolder) {
    EXPECT_FALSE(Save::IsLoaded("levels/"));
    // Loading a folder with no store creates its file at once, before any entry is set or saved,
    // as the count below shows.
    ASSERT_TRUE(Save::Load("levels/"));
    EXPECT_TRUE(Save::IsLoaded("levels/"));
    EXPECT_EQ(storeNames(data_ / "levels").size(), 1u);

    // One entry is written through Save and the other through SaveScripts, and after the restart
    // each is read through the opposite class. Both must reach the same document.
    Save::SetEntry("levels/", "stars", 3);
    SaveScripts::SetEntry("levels/", "title", "Owl Hill");
    EXPECT_EQ(Save::GetEntry<int>("stars"), 0);  // not the main document
    ASSERT_TRUE(Save::SaveData());
    EXPECT_EQ(storeNames(data_ / "levels").size(), 1u);

    SaveStore::ResetForTests();
    // Asking whether a folder is loaded does not load it; the read that follows does, without a
    // call to Load.
    EXPECT_FALSE(Save::IsLoaded("levels/"));
    EXPECT_EQ(SaveScripts::GetEntry<int>("levels/", "stars"), 3);
    EXPECT_EQ(Save::GetEntry<std::string>("levels/", "title"), "Owl Hill");
    EXPECT_TRUE(Save::IsLoaded("levels/"));
}

TEST_F(SaveTest, UnloadDropsUnwrittenChanges) {
    Save::SetEntry("levels/", "kept", true);
    ASSERT_TRUE(Save::SaveData());
    Save::SetEntry("levels/", "lost", true);
    Save::Unload("levels/");
    EXPECT_FALSE(Save::IsLoaded("levels/"));
    // This read loads the folder again from its file. "lost" is gone because Unload did not write
    // it, and "kept" shows that the file itself survived.
    EXPECT_FALSE(Save::GetEntry<bool>("levels/", "lost"));
    EXPECT_TRUE(Save::GetEntry<bool>("levels/", "kept"));
    EXPECT_TRUE(Save::IsLoaded("levels/"));
}

TEST_F(SaveTest, FolderPathsOutsideTheDataFolderAreRefused) {
    // Lies under the test's own root, so anything created there by mistake is removed by TearDown.
    const std::string outside = (root_ / "elsewhere").string() + "/";
    // Covers paths that climb out of the data folder, the data folder itself, and spellings of the
    // main store's folder: "x/../save/" comes down to "save/".
    for (const std::string& path : {std::string("../outside/"), std::string("a/../../outside/"), outside,
                                   std::string("/"), std::string(""), std::string("./"), std::string("save/"),
                                   std::string("./save/"), std::string("x/../save/")}) {
        SCOPED_TRACE(path);
        // Without this, an error logged for an earlier path could be taken for one about a later
        // path.
        engine::log::clear();
        EXPECT_FALSE(Save::Load(path));
        Save::SetEntry(path, "flag", true);
        EXPECT_FALSE(Save::GetEntry<bool>(path, "flag"));
        EXPECT_FALSE(Save::IsLoaded(path));
        EXPECT_TRUE(engine::log::contains("Save folder '" + path + "'", engine::LogLevel::Error));
    }
    // Refused paths must not make a later save fail, nor leave a folder behind.
    ASSERT_TRUE(Save::SaveData());
    EXPECT_FALSE(fs::exists(root_ / "outside"));
    EXPECT_FALSE(fs::exists(root_ / "elsewhere"));
    // The main store kept only its own entries.
    EXPECT_FALSE(Save::GetEntryBool("flag"));
    EXPECT_EQ(storeNames(saveFolder()).size(), 1u);

    // An absolute path that stays inside is fine.
    const std::string inside = (data_ / "inside").string() + "/";
    EXPECT_TRUE(Save::Load(inside));
    EXPECT_EQ(storeNames(data_ / "inside").size(), 1u);
}

TEST_F(SaveTest, UnreadableFolderStoreIsMovedBesideItsFolder) {
    Save::SetEntry("worlds/forest/", "flag", true);
    ASSERT_TRUE(Save::SaveData());
    fs::path folder = data_ / "worlds" / "forest";
    // The name has to be known first, as it is part of the key and the replacement must sit under
    // the same name.
    std::string name = onlyStore(folder);
    // The content is a valid document, but encrypted under another domain text, so the default key
    // turns it into noise.
    writeStoreFile(folder / name, md5Key("Another", name, ".Domain"), plainDocument({}));

    SaveStore::ResetForTests();
    EXPECT_FALSE(Save::GetEntry<bool>("worlds/forest/", "flag"));
    EXPECT_TRUE(engine::log::contains("unreadable", engine::LogLevel::Warning));
    EXPECT_EQ(storeNames(folder).size(), 1u);
    // is_empty throws for a missing folder, so this also fails if the unreadable file was not
    // moved there.
    EXPECT_FALSE(fs::is_empty(data_ / "worlds" / "forest-unreadable"));
}

}  // namespace
}  // namespace savetest
