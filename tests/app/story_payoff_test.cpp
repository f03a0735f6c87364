// The demo stories played through by their committed scripts: every act's success stays on
// screen a while before the next act, and the finale longer before the way home.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <regex>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;
using nlohmann::json;

namespace {

// Least time in seconds between an act's success and the line that shows the next act. The end of
// the story is held to kFinaleHold instead, because no act follows it.
constexpr double kActHold = 1.5;
constexpr double kFinaleHold = 3.0;
// Logged times are sums of float frame steps.
constexpr double kTimeSlack = 1e-3;

// A file that can't be opened reads as empty input, on which json::parse throws, so the test fails
// there rather than going on with an empty document.
json readJson(const fs::path& p) {
    std::ifstream in(p);
    return json::parse(in);
}

// Seconds after an act is shown at which its last timed step that changes what is seen
// fires, for acts ended by time. A step that shows an object already shown, without a
// trigger, only keeps the act on screen.
std::map<std::string, double> timedActEnds(const json& scene) {
    // Keyed by act name. Acts without one of the two timed components get no entry, and the test
    // relies on that to tell acts ended by time from acts ended by a win.
    std::map<std::string, double> out;
    for (auto& root : scene["objects"])
        for (auto& act : root.value("children", json::array()))
            for (auto& c : act.value("components", json::array())) {
                const std::string type = c["type"];
                if (type != "TimedActivationAct" && type != "CinematiqueAct") continue;
                std::vector<json> steps(c["fields"]["objects"].begin(), c["fields"]["objects"].end());
                // The steps are judged against the state left by the steps before them, so they
                // must be in time order. The stable sort keeps steps with equal timers in file
                // order.
                std::stable_sort(steps.begin(), steps.end(),
                                 [](const json& a, const json& b) { return a["timer"].get<double>() < b["timer"].get<double>(); });
                std::map<std::string, bool> shownState;
                double last = 0;
                for (auto& step : steps) {
                    const std::string obj = step["obj"];
                    const std::string trigger = step.value("trigger", "");
                    // The two act types say "show" differently: one has an enable flag that
                    // defaults to true, the other hides only on the trigger "Disable".
                    const bool show = type == "CinematiqueAct" ? step.value("enable", true) : trigger != "Disable";
                    const bool animates = show && !trigger.empty() && trigger != "Enable" && trigger != "Disable";
                    auto known = shownState.find(obj);
                    // With A shown at 0, B shown at 2 and A shown again at 5 without a trigger,
                    // the first two steps move last to 0 and then 2. The third finds A already
                    // shown and leaves it at 2. The first mention of an object counts even if it
                    // hides it.
                    if (animates || known == shownState.end() || known->second != show) last = step["timer"].get<double>();
                    shownState[obj] = show;
                }
                out[act["name"]] = last;
            }
    return out;
}

struct Story {
    const char* scene;
    const char* script;
    double seconds;
    int acts;
};

// Found by GoogleTest through the namespace of Story, so a failure names the scene instead of
// printing the struct's bytes.
void PrintTo(const Story& s, std::ostream* os) { *os << s.scene; }

class StoryPayoff : public ::testing::TestWithParam<Story> {
protected:
    void SetUp() override {
        // The process id keeps test processes running side by side out of each other's directory.
        // Leftovers under the same name are cleared before use.
        dir = fs::temp_directory_path() / ("wispwood-payoff-" + std::to_string(::getpid()));
        fs::remove_all(dir);
        fs::create_directories(dir);
    }
    void TearDown() override { fs::remove_all(dir); }
    fs::path dir;
};

TEST_P(StoryPayoff, EveryActsSuccessStaysOnScreenBeforeTheNextAct) {
    const Story& s = GetParam();
    const fs::path content = fs::path(WISPWOOD_SOURCE_DIR) / "content";
    // A copy of the pack whose start-up opens the story.
    const fs::path pack = dir / "pack";
    fs::copy(content, pack, fs::copy_options::recursive);
    {
        std::ifstream in(pack / "scenes" / "Boot.json");
        std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        in.close();
        const std::string from = "\"firstSceneToLoad\": \"MainMenu\"";
        auto at = text.find(from);
        // The replacement depends on this exact text, spacing included. If Boot.json changes, the
        // test stops here instead of playing from the main menu.
        ASSERT_NE(at, std::string::npos);
        text.replace(at, from.size(), std::string("\"firstSceneToLoad\": \"") + s.scene + "\"");
        // The temporary stream closes at the end of this statement, so the whole text is on disk
        // before the game is started below.
        std::ofstream(pack / "scenes" / "Boot.json") << text;
    }
    const fs::path dump = dir / "dump.json";
    const std::string cmd = std::string(WISPWOOD_BINARY) + " --content " + pack.string() + " --data-dir " + (dir / "data").string() +
                            " --headless --seconds " + std::to_string(s.seconds) + " --input " + (content / "input" / s.script).string() +
                            " --dump " + dump.string() + " >/dev/null 2>&1";
    // The result is a wait status, not an exit code, so it has to be unpacked before it is
    // compared with 0.
    const int status = std::system(cmd.c_str());
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << cmd;

    const auto timed = timedActEnds(readJson(content / "scenes" / (std::string(s.scene) + ".json")));
    const json d = readJson(dump);
    const std::regex win(R"(Win \d+/\d+ in act (\S+) by (\S+))");
    const std::regex shown(R"(Act shown: (\S+))");

    // Act1 is taken as on screen from time 0. Acts are counted as they end: a story of three acts
    // gives two "Act shown" lines and one finish line, so changes reaches 3.
    std::string act = "Act1";
    double actShownAt = 0;
    std::optional<double> success;  // the child's last win in the act now shown
    int changes = 0;
    bool finished = false;
    for (auto& l : d["log"]) {
        const std::string text = l["text"];
        const double t = l["time"];
        std::smatch m;
        if (std::regex_match(text, m, win)) {
            EXPECT_EQ(m[1], act) << text;
            // A later win replaces an earlier one, so the hold is measured from the last. Wins by
            // "Payoff" are not the child's and leave the time alone.
            if (m[2] != "Payoff") success = t;
            continue;
        }
        const bool isShown = std::regex_match(text, m, shown);
        const bool isEnd = text == "Story finished: Story";
        if (!isShown && !isEnd) continue;
        // A logged win takes precedence over the timetable. A timed act shown at 10 s whose last
        // visible step comes at 4 s succeeds at 14 s, so the next act may not appear before 15.5
        // s, less the slack.
        if (!success && timed.count(act)) success = actShownAt + timed.at(act);
        ++changes;
        const double hold = isEnd ? kFinaleHold : kActHold;
        if (!success) {
            ADD_FAILURE() << act << " ended at " << t << " s without a win of the child";
        } else {
            EXPECT_GE(t - *success, hold - kTimeSlack) << act << ": success at " << *success << " s, gone at " << t << " s";
        }
        if (isEnd) {
            finished = true;
            break;
        }
        // Here m holds the match of the shown pattern, as the finish line has already left the
        // loop. Success is cleared so that a win can't count for the following act.
        act = m[1];
        actShownAt = t;
        success.reset();
    }
    EXPECT_TRUE(finished) << "the script did not finish " << s.scene;
    EXPECT_EQ(changes, s.acts);
}

// The seconds given must be enough for the script to reach the finish line, or finished stays
// false. The scene names double as test names, which may hold only letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(DemoStories, StoryPayoff,
                         ::testing::Values(Story{"MoonGarden", "moon_garden.json", 58, 9}, Story{"LostLantern", "lost_lantern.json", 17, 3}),
                         [](const ::testing::TestParamInfo<Story>& i) { return std::string(i.param.scene); });

}  // namespace
