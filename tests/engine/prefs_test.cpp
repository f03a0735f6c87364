// Preferences: typed values with defaults, deletion, and the file across a restart.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "engine/files.h"
#include "engine/log.h"
#include "engine/prefs.h"

namespace fs = std::filesystem;
using namespace engine;

namespace {

// Runs the preference store against a folder of its own on disk and checks typed reads, defaults,
// deletion and the saved file. The store and its data folder are global, so SetUp points them at
// an emptied directory named after the process id and then reloads, and TearDown reloads before
// removing it. Inside a test, reload() plays the part of a restart: values set but not saved are
// dropped, and those written by save() come back.
class PrefsTest : public ::testing::Test {
protected:
    void SetUp() override {
        log::setEcho(false);
        dir = fs::temp_directory_path() / ("wispwood-prefs-" + std::to_string(::getpid()));
        fs::remove_all(dir);
        fs::create_directories(dir);
        files::setDataFolder(dir);
        prefs::reload();
    }
    void TearDown() override {
        prefs::reload();
        fs::remove_all(dir);
    }
    fs::path dir;
};

TEST_F(PrefsTest, TypedValuesKeepTheirTypeAndDefaults) {
    EXPECT_EQ(prefs::getInt("countState", 7), 7);
    prefs::setInt("countState", 3);
    prefs::setFloat("delay", 1.5f);
    prefs::setString("lastDayPlayed", "2026-12-23");
    EXPECT_EQ(prefs::getInt("countState"), 3);
    EXPECT_FLOAT_EQ(prefs::getFloat("delay"), 1.5f);
    EXPECT_EQ(prefs::getString("lastDayPlayed"), "2026-12-23");
    // A key read as another type gives the default.
    EXPECT_EQ(prefs::getInt("lastDayPlayed", -1), -1);
    EXPECT_EQ(prefs::getString("countState", "none"), "none");
}

TEST_F(PrefsTest, SavedValuesSurviveARestartAndUnsavedOnesDoNot) {
    prefs::setInt("shown", 1);
    ASSERT_TRUE(prefs::save());
    prefs::setInt("rateme", 1);
    prefs::reload();
    EXPECT_EQ(prefs::getInt("shown"), 1);
    EXPECT_FALSE(prefs::hasKey("rateme"));
    // Only the final file is left: the write goes through a temporary that is renamed.
    int entries = 0;
    for (auto& e : fs::directory_iterator(dir)) {
        ++entries;
        EXPECT_EQ(e.path().filename(), "prefs.json");
    }
    EXPECT_EQ(entries, 1);
}

TEST_F(PrefsTest, DeleteOneAndDeleteAll) {
    prefs::setInt("a", 1);
    prefs::setInt("b", 2);
    prefs::deleteKey("a");
    EXPECT_FALSE(prefs::hasKey("a"));
    EXPECT_TRUE(prefs::hasKey("b"));
    prefs::deleteAll();
    EXPECT_FALSE(prefs::hasKey("b"));
    ASSERT_TRUE(prefs::save());
    prefs::reload();
    EXPECT_FALSE(prefs::hasKey("b"));
}

TEST_F(PrefsTest, ABrokenFileIsReportedAndStartsEmpty) {
    // The unnamed stream is destroyed at the end of this statement, which flushes and closes the
    // file before anything reads it.
    std::ofstream(dir / "prefs.json") << "{ not json";
    log::clear();
    // SetUp's reload() ran before the broken file existed, so it is this first read that loads and
    // parses it, after the log was cleared.
    EXPECT_EQ(prefs::getInt("countState", 5), 5);
    EXPECT_TRUE(log::contains("prefs.json", LogLevel::Error));
}

}  // namespace
