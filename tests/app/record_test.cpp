// --record: a headless run driven by a script records what it received; playing the
// recording instead of the script ends in the same state.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;
using nlohmann::json;

namespace {

struct Recorded {
    const char* name;
    const char* script;  // in content/input
    double seconds;
    const char* recordArgs;  // extra arguments of the recorded run only
    std::vector<std::string> kinds;  // event kinds the recording must hold
    std::vector<int> size;           // the size recorded first
};

void PrintTo(const Recorded& r, std::ostream* os) { *os << r.name; }

class RecordRun : public ::testing::TestWithParam<Recorded> {
protected:
    void SetUp() override {
        dir = fs::temp_directory_path() / ("wispwood-record-" + std::to_string(::getpid()));
        fs::remove_all(dir);
        fs::create_directories(dir);
    }
    void TearDown() override { fs::remove_all(dir); }
    // One run from a fresh data folder (always the same path, so the log reads alike).
    json play(const std::string& input, double seconds, const std::string& extra) {
        fs::remove_all(dir / "data");
        const fs::path dump = dir / "dump.json";
        const std::string cmd = std::string(WISPWOOD_BINARY) + " --content " + WISPWOOD_SOURCE_DIR + "/content --data-dir " +
                                (dir / "data").string() + " --headless --seconds " + std::to_string(seconds) + " --input " + input +
                                " --dump " + dump.string() + " " + extra + " >/dev/null 2>" + (dir / "err.txt").string();
        const int status = std::system(cmd.c_str());
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << cmd;
        std::ifstream in(dump);
        return in ? json::parse(in) : json();
    }
    fs::path dir;
};

TEST_P(RecordRun, TheRecordingReplaysToTheSameDump) {
    const Recorded& c = GetParam();
    const fs::path recording = dir / "recording.json";
    const std::string script = std::string(WISPWOOD_SOURCE_DIR) + "/content/input/" + c.script;
    const json original = play(script, c.seconds, "--record " + recording.string() + " " + c.recordArgs);
    ASSERT_TRUE(fs::exists(recording));
    const json again = play(recording.string(), c.seconds, "");
    ASSERT_FALSE(original.is_null());
    ASSERT_FALSE(again.is_null());
    for (const char* part : {"scenes", "objects", "openedUrls"}) EXPECT_EQ(again[part], original[part]) << part;
    // The network library's own wording carries wall-clock milliseconds ("after 6 ms"), which no
    // replay can repeat; every other log line must be the same.
    auto logOf = [](const json& d) {
        json out = json::array();
        for (const auto& l : d["log"]) {
            json line = l;
            line["text"] = std::regex_replace(l["text"].get<std::string>(), std::regex("after [0-9]+ ms"), "after N ms");
            out.push_back(line);
        }
        return out;
    };
    EXPECT_EQ(logOf(again), logOf(original));
    // The script's taps, drags and wheel came through as plain device events.
    std::ifstream in(recording);
    const json events = json::parse(in);
    ASSERT_FALSE(events.empty());
    EXPECT_EQ(events[0]["resize"], json(c.size));
    for (const std::string& kind : c.kinds) {
        bool found = false;
        for (auto& e : events) found = found || e.contains(kind);
        EXPECT_TRUE(found) << kind;
    }
}

INSTANTIATE_TEST_SUITE_P(Scripts, RecordRun,
                         ::testing::Values(Recorded{"StoryFromTheMenu", "menu_story.json", 26, "", {"wheel", "down", "up"}, {1280, 800}},
                                           Recorded{"DragAndWheel", "menu_filter.json", 8, "", {"down", "move", "up", "wheel"}, {1280, 800}},
                                           Recorded{"OtherWindowSize", "menu_filter.json", 8, "--size 1000x700", {"move"}, {1000, 700}}),
                         [](const ::testing::TestParamInfo<Recorded>& i) { return std::string(i.param.name); });

TEST(RecordOption, AFolderThatCannotHoldTheRecordingFailsTheRun) {
    const fs::path dir = fs::temp_directory_path() / ("wispwood-record-bad-" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    std::ofstream(dir / "file") << "not a folder";
    const fs::path err = dir / "err.txt";
    const std::string cmd = std::string(WISPWOOD_BINARY) + " --content " + WISPWOOD_SOURCE_DIR + "/content --data-dir " +
                            (dir / "data").string() + " --headless --frames 3 --record " + (dir / "file" / "rec.json").string() +
                            " >/dev/null 2>" + err.string();
    const int status = std::system(cmd.c_str());
    EXPECT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 1);
    std::ifstream in(err);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_NE(text.find("cannot write the recorded input"), std::string::npos) << text;
    EXPECT_NE(text.find("rec.json"), std::string::npos) << text;
    fs::remove_all(dir);
}

}  // namespace
