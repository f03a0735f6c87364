// Where the program finds its content pack, and an install into a staging folder that runs from
// anywhere.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>

#include "app/cli.h"

namespace fs = std::filesystem;

namespace {

class InstallFolder : public ::testing::Test {
protected:
    void SetUp() override {
        dir = fs::temp_directory_path() /
              ("wispwood-install-" + std::to_string(::getpid()) + "-" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir);
        fs::create_directories(dir);
    }
    void TearDown() override { fs::remove_all(dir); }
    fs::path pack(const std::string& name) {
        fs::create_directories(dir / name);
        std::ofstream(dir / name / "settings.json") << "{}";
        return dir / name;
    }
    fs::path dir;
};

TEST_F(InstallFolder, TheContentIsTheGivenPackOrTheFirstPackOfTheSearchPath) {
    fs::path a = pack("a"), b = pack("b");
    fs::create_directories(dir / "empty");  // a folder that is not a pack is passed over
    std::string error;

    auto found = wispwood::locateContent("", {dir / "missing", dir / "empty", b, a}, error);
    ASSERT_TRUE(found);
    EXPECT_EQ(*found, b);

    // A pack named on the command line wins over the search path, and must be a pack.
    found = wispwood::locateContent(a.string(), {b}, error);
    ASSERT_TRUE(found);
    EXPECT_EQ(*found, a);
    EXPECT_FALSE(wispwood::locateContent((dir / "empty").string(), {b}, error));
    EXPECT_NE(error.find("empty is not a content pack"), std::string::npos) << error;

    // Nothing found: the message says where it looked and how to give one.
    EXPECT_FALSE(wispwood::locateContent("", {dir / "missing", dir / "empty"}, error));
    EXPECT_NE(error.find((dir / "missing").string()), std::string::npos) << error;
    EXPECT_NE(error.find((dir / "empty").string()), std::string::npos) << error;
    EXPECT_NE(error.find("--content"), std::string::npos) << error;
}

TEST(ContentSearchPath, LooksNextToTheProgramThenInTheInstalledDataFolderThenHere) {
    auto path = wispwood::contentSearchPath("/opt/ww/bin");
    ASSERT_GE(path.size(), 4u);
    EXPECT_EQ(path[0], fs::path("/opt/ww/bin/content"));
    EXPECT_EQ(path[1], fs::path("/opt/ww/content"));
    EXPECT_EQ(path[2], fs::path("/opt/ww/share/wispwood"));
    EXPECT_EQ(path.back(), fs::path("content"));
    // Without the program's folder only the built-in data folder and the current one are left.
    EXPECT_EQ(wispwood::contentSearchPath("").size(), path.size() - 3);
}

int shell(const std::string& cmd) {
    int status = std::system(cmd.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST_F(InstallFolder, AnInstallIntoAStagingFolderRunsFromAnotherFolderWithoutBeingTold) {
    fs::path stage = dir / "stage";
    ASSERT_EQ(shell("DESTDIR=" + stage.string() + " " + WISPWOOD_CMAKE + " --install " + WISPWOOD_BUILD_DIR +
                    " --prefix /usr >" + (dir / "install.log").string() + " 2>&1"),
              0);
    fs::path usr = stage / "usr";
    for (const char* file : {"bin/wispwood", "share/wispwood/settings.json", "share/wispwood/scenes/MainMenu.json",
                             "share/applications/wispwood.desktop", "share/icons/hicolor/scalable/apps/wispwood.svg",
                             "share/man/man6/wispwood.6"})
        EXPECT_TRUE(fs::is_regular_file(usr / file)) << file;

    std::ifstream desktop(usr / "share/applications/wispwood.desktop");
    std::string entry((std::istreambuf_iterator<char>(desktop)), std::istreambuf_iterator<char>());
    EXPECT_NE(entry.find("Exec=wispwood"), std::string::npos);
    EXPECT_NE(entry.find("Icon=wispwood"), std::string::npos);

    // From the root folder, with no --content: the pack beside the installed program is found.
    fs::path dump = dir / "dump.json";
    ASSERT_EQ(shell("cd / && " + (usr / "bin/wispwood").string() + " --headless --seconds 3 --data-dir " +
                    (dir / "data").string() + " --dump " + dump.string() + " >/dev/null 2>" +
                    (dir / "err.txt").string()),
              0);
    std::ifstream in(dump);
    nlohmann::json d = nlohmann::json::parse(in, nullptr, false);
    ASSERT_FALSE(d.is_discarded());
    bool sawMenu = false;
    for (const auto& s : d["scenes"]) sawMenu = sawMenu || s == "MainMenu";
    EXPECT_TRUE(sawMenu) << d["scenes"].dump();
}

TEST_F(InstallFolder, WithNoPackAnywhereTheProgramSaysWhereItLooked) {
    // A copy of the program alone in a folder, run from an empty folder.
    fs::create_directories(dir / "bin");
    fs::copy_file(WISPWOOD_BINARY, dir / "bin/wispwood");
    fs::permissions(dir / "bin/wispwood", fs::perms::owner_all);
    fs::path err = dir / "err.txt";
    int code = shell("cd " + dir.string() + " && bin/wispwood --headless --frames 1 --data-dir data >/dev/null 2>" +
                     err.string());
    std::ifstream in(err);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The built-in data folder may hold an installed pack on a developer's machine.
    if (text.find("no content pack found") == std::string::npos) GTEST_SKIP() << "a pack is installed here";
    EXPECT_EQ(code, 2);
    EXPECT_NE(text.find((dir / "bin/content").string()), std::string::npos) << text;
}

}  // namespace
