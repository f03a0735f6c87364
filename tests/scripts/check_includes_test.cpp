// scripts/check-includes: run on small planted source trees, and on this repository.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <ostream>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

namespace fs = std::filesystem;

namespace {

struct RunResult {
    // Stays -1 when the shell could not be started or was ended by a signal, so it cannot be
    // mistaken for an exit code of the script.
    int status = -1;
    std::string output;
};

// Error output is merged into the captured text, so one string holds all the script printed. The
// single quotes keep a path with spaces in one argument.
RunResult RunCheck(const fs::path& root) {
    const std::string cmd =
        std::string("bash '") + WISPWOOD_SOURCE_DIR + "/scripts/check-includes' '" + root.string() + "' 2>&1";
    RunResult r;
    FILE* p = popen(cmd.c_str(), "r");
    if (!p) return r;
    std::array<char, 512> buf{};
    while (std::fgets(buf.data(), int(buf.size()), p)) r.output += buf.data();
    // Called once the pipe has been read to its end, so the script is not stopped by a closed
    // pipe. The result is a wait status that still has to be unpacked.
    const int raw = pclose(p);
    r.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    return r;
}

// The graph line of `folder`, without its leading spaces and padding.
std::string GraphLine(const std::string& output, const std::string& folder) {
    // The line break and two spaces in front and the space behind make this a match for the whole
    // folder name at the start of a line: `story` does not find `storybook` or a mention further
    // along.
    std::size_t at = output.find("\n  " + folder + " ");
    if (at == std::string::npos) return {};
    std::size_t end = output.find('\n', at + 1);
    // Skips the line break and the two spaces, three characters in all, and stops before the next
    // line break.
    std::string line = output.substr(at + 3, end - at - 3);
    std::string squeezed;
    for (char c : line)
        if (c != ' ' || (squeezed.size() && squeezed.back() != ' ')) squeezed += c;
    // Runs of spaces are now single, so `story     -> engine:1  shell:2` compares equal to `story
    // -> engine:1 shell:2` whatever the column width.
    return squeezed;
}

struct TreeCase {
    // Used both as the test's name and in its folder's name, so it has to be unique and made of
    // letters, digits or underscores.
    const char* name;
    std::vector<std::pair<const char*, const char*>> files;  // path, contents
    bool passes;
    const char* mentions;  // a back edge reported, or a graph line when it passes
};

// googletest finds this by argument type and prints the case's name instead of its raw bytes.
void PrintTo(const TreeCase& c, std::ostream* os) { *os << c.name; }

class CheckIncludesTree : public ::testing::TestWithParam<TreeCase> {
protected:
    void SetUp() override {
        // The process id and the case name keep tests that run side by side out of each other's
        // trees.
        root_ = fs::temp_directory_path() / ("ww-check-includes-" + std::to_string(::getpid()) + "-" + GetParam().name);
        // Clears what a crashed run with the same process id may have left.
        fs::remove_all(root_);
        for (auto& [path, text] : GetParam().files) {
            fs::path file = root_ / path;
            fs::create_directories(file.parent_path());
            std::ofstream(file) << text;
        }
    }
    void TearDown() override { fs::remove_all(root_); }
    fs::path root_;
};

TEST_P(CheckIncludesTree, ReportsIncludesAgainstTheFolderOrder) {
    const TreeCase& c = GetParam();
    RunResult r = RunCheck(root_);
    // A rejected tree must give exactly 1, so a script that is missing or cannot run does not pass
    // for a reported back edge.
    EXPECT_EQ(r.status, c.passes ? 0 : 1) << r.output;
    if (c.passes) {
        // The first word of the expected line names the folder to look up: `story` for `story ->
        // engine:1 shell:2`.
        const std::string folder = std::string(c.mentions).substr(0, std::string(c.mentions).find(' '));
        EXPECT_EQ(GraphLine(r.output, folder), c.mentions) << r.output;
    } else {
        EXPECT_NE(r.output.find(c.mentions), std::string::npos) << r.output;
    }
}

// Passing trees give the whole graph line, failing ones a part of the report. Includes are counted
// one by one, so the same header twice gives `shell:2`, and a header that does not exist still
// counts for its folder, as `engine/none.h` does.
const TreeCase kTrees[] = {
    {"ForwardIncludesPassAndAreCounted",
     {{"engine/e.h", "#pragma once\n"},
      {"shell/s.h", "#include \"engine/e.h\"\n"},
      {"story/a.cpp", "#include \"shell/s.h\"\n#include \"engine/e.h\"\n#include \"shell/s.h\"\n"}},
     true,
     "story -> engine:1 shell:2"},
    {"TheEngineIncludesNoOtherFolder",
     {{"services/r.h", "#pragma once\n"}, {"engine/e.cpp", "#include <vector>\n\n#include \"services/r.h\"\n"}},
     false,
     "engine/e.cpp:3 includes services/r.h (the engine includes no other folder)"},
    {"ALowerFolderIncludingAHigherOneFails",
     {{"shell/transition.h", "#pragma once\n"}, {"toolkit/actions/c.cpp", "  #  include \"shell/transition.h\"\n"}},
     false,
     "toolkit/actions/c.cpp:1 includes shell/transition.h (toolkit comes before shell)"},
    {"ARelativePathIsResolved",
     {{"menu/home.h", "#pragma once\n"}, {"shell/scenes.cpp", "#include \"../menu/home.h\"\n"}},
     false,
     "shell/scenes.cpp:1 includes ../menu/home.h (shell comes before menu)"},
    {"AHeaderBesideTheFileIsItsOwnFolder",
     {{"menu/x.h", "#pragma once\n"}, {"story/menu/x.h", "#pragma once\n"}, {"story/a.cpp", "#include \"menu/x.h\"\n"}},
     true,
     "story -> (none)"},
    {"CommentsAndSystemIncludesAreNotIncludes",
     {{"menu/x.h", "#pragma once\n"},
      {"shell/a.cpp", "// #include \"menu/x.h\"\n#include <menu/x.h>\n#include \"engine/none.h\"\n"}},
     true,
     "shell -> engine:1"},
    {"TestsAndBenchmarksMayIncludeAnything",
     {{"menu/x.h", "#pragma once\n"},
      {"engine/e.h", "#pragma once\n"},
      {"tests/t.cpp", "#include \"menu/x.h\"\n"},
      {"bench/b.cpp", "#include \"menu/x.h\"\n"}},
     true,
     "engine -> (none)"},
};

// The lambda makes the case name the suffix of the test name, in place of a bare index.
INSTANTIATE_TEST_SUITE_P(Trees, CheckIncludesTree, ::testing::ValuesIn(kTrees),
                         [](const ::testing::TestParamInfo<TreeCase>& info) { return std::string(info.param.name); });

TEST(CheckIncludes, ThisRepositoryFollowsTheFolderOrder) {
    RunResult r = RunCheck(WISPWOOD_SOURCE_DIR);
    EXPECT_EQ(r.status, 0) << r.output;
}

}  // namespace
