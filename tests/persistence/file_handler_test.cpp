/*
 * Checks reading and writing of whole files, as bytes and as text, in the test's own folder.
 * Missing files read as empty, and writes that cannot succeed return false and log an error.
 */
#include "persistence/file_handler.h"

#include "persistence/save_fixture.h"

namespace savetest {
namespace {

using Moonfern::Tools::FileHandler;

TEST_F(SaveTest, FileHandlerBytesRoundTripAndMissingIsEmpty) {
    fs::path file = root_ / "deep" / "blob.bin";
    // Zero bytes in the middle and at the end would be lost if the data were handled as a C
    // string.
    Bytes bytes = {0, 1, 2, 0xFF, 0};
    ASSERT_TRUE(FileHandler::WriteFile(file, bytes));
    EXPECT_EQ(FileHandler::ReadBytes(file), bytes);
    EXPECT_TRUE(FileHandler::ReadBytes(root_ / "missing").empty());
}

TEST_F(SaveTest, FileHandlerTextDropsBomAndAppends) {
    fs::path file = root_ / "notes.txt";
    // The hex escape ends at the W because W is no hex digit; a word starting with A to F would be
    // swallowed by it.
    ASSERT_TRUE(FileHandler::WriteFile(file, std::string("\xEF\xBB\xBFWald"), false));
    EXPECT_EQ(FileHandler::ReadFile(file), "Wald");
    ASSERT_TRUE(FileHandler::WriteFile(file, std::string(" und Wiese"), true));
    EXPECT_EQ(FileHandler::ReadFile(file), "Wald und Wiese");
    ASSERT_TRUE(FileHandler::WriteFile(file, std::string("neu"), false));
    EXPECT_EQ(FileHandler::ReadFile(file), "neu");
    EXPECT_EQ(FileHandler::ReadFile(root_ / "missing.txt"), "");
}

TEST_F(SaveTest, FileHandlerWriteFailuresAreReported) {
    // A plain file stands where a folder is needed, so no path below it can be created.
    fs::path blocker = root_ / "plain-file";
    ASSERT_TRUE(FileHandler::WriteFile(blocker, std::string("x"), false));
    EXPECT_FALSE(FileHandler::WriteFile(blocker / "inside.bin", Bytes{1}));
    EXPECT_FALSE(FileHandler::WriteFile(blocker / "inside.txt", std::string("t"), true));
    EXPECT_FALSE(FileHandler::WriteFile(blocker / "inside.txt", std::string("t"), false));
    EXPECT_TRUE(engine::log::contains("inside", engine::LogLevel::Error));
}

}  // namespace
}  // namespace savetest
