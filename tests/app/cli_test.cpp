// The wispwood command line: argument checking and a headless run of the demo content.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <set>
#include <tuple>
#include <nlohmann/json.hpp>
#include <sys/wait.h>
#include <unistd.h>

#include <SDL.h>

#include <chrono>

#include "app/cli.h"
#include "engine/files.h"
#include "engine/input/input.h"
#include "engine/platform/platform.h"
#include "engine/prefs.h"
#include "engine/settings.h"
#include "persistence/save_store.h"

namespace fs = std::filesystem;
using nlohmann::json;

namespace {

// Parses one long command line without starting the application. --seconds is left out because it
// may not stand together with --frames, which the next test checks. The date is a real leap day,
// the counterpart of the rejected 2023-02-29.
TEST(CommandLine, AcceptsTheDocumentedArguments) {
    std::string err;
    auto o = wispwood::parseArguments({"--content", "c", "--data-dir", "d", "--scene", "S", "--headless", "--fixed-dt", "0.02",
                                       "--frames", "10", "--input", "i.json", "--screenshot", "a.png", "--screenshot-at",
                                       "1.5=b.png", "--screenshot-at", "2=c.png", "--dump", "d.json", "--lang", "fr", "--seed", "42",
                                       "--mute", "--volume", "35", "--verbose",
                                       "--date", "2024-02-29"},
                                      err);
    // An ASSERT, since the lines below dereference `o`; with an EXPECT a parse failure would go on
    // into undefined behaviour instead of printing `err`.
    ASSERT_TRUE(o) << err;
    EXPECT_EQ(o->content, "c");
    EXPECT_EQ(o->dataDir, "d");
    EXPECT_EQ(o->scene, "S");
    EXPECT_TRUE(o->headless);
    EXPECT_DOUBLE_EQ(o->fixedDt, 0.02);
    // value_or turns a missing option into a number that cannot match, so an unset `frames` shows
    // up as an ordinary mismatch.
    EXPECT_EQ(o->frames.value_or(-1), 10);
    // The size is asserted before the elements are indexed. A repeated --screenshot-at adds to the
    // list, in the order given, instead of replacing the earlier one.
    ASSERT_EQ(o->screenshotsAt.size(), 2u);
    EXPECT_DOUBLE_EQ(o->screenshotsAt[0].first, 1.5);
    EXPECT_EQ(o->screenshotsAt[1].second, "c.png");
    EXPECT_EQ(o->lang, "fr");
    EXPECT_EQ(o->seed.value_or(0), 42u);
    EXPECT_EQ(o->mute, std::optional<bool>(true));
    EXPECT_EQ(o->volume, std::optional<int>(35));
    EXPECT_TRUE(o->verbose);
    // The last of --mute and --unmute wins; unsaid, the kept choice stays.
    EXPECT_EQ(wispwood::parseArguments({"--mute", "--unmute"}, err)->mute, std::optional<bool>(false));
    // On an optional, EXPECT_FALSE asks whether a value is present, not what it is. An optional
    // holding false would fail here, which is how "not said" is told apart from --unmute.
    EXPECT_FALSE(wispwood::parseArguments({}, err)->mute);
    EXPECT_EQ(o->date, "2024-02-29");
}

// Each row must give no options and an error containing the given fragment. 1e999 is beyond the
// range of a double, so it stands for numbers that are well formed but not finite. The row with
// --content followed by --headless shows that an option is not swallowed as the value of the one
// before it. 2023 is not a leap year, so its 29 February has the right shape but is no day.
TEST(CommandLine, RejectsBadArgumentsWithAMessage) {
    struct Case {
        std::vector<std::string> args;
        const char* mentions;
    } cases[] = {
        {{"--frobnicate"}, "unknown argument"},
        {{"--seconds"}, "needs a value"},
        {{"--seconds", "soon"}, "--seconds"},
        {{"--seconds", "-1"}, "--seconds"},
        {{"--frames", "2.5"}, "--frames"},
        {{"--fixed-dt", "0"}, "--fixed-dt"},
        {{"--screenshot-at", "later.png"}, "SECONDS=FILE"},
        {{"--screenshot-at", "1="}, "SECONDS=FILE"},
        {{"--seconds", "1", "--frames", "3"}, "together"},
        {{"--content", "--headless"}, "needs a value"},
        // numbers that never come to an end
        {{"--seconds", "1e999"}, "finite"},
        {{"--seconds", "inf"}, "finite"},
        {{"--seconds", "nan"}, "finite"},
        {{"--seconds", "-nan"}, "finite"},
        {{"--fixed-dt", "nan"}, "finite"},
        {{"--fixed-dt", "-1e999"}, "finite"},
        {{"--frames", "-3"}, "--frames"},
        {{"--frames", "1e999"}, "--frames"},
        {{"--seed", "-1"}, "--seed"},
        {{"--seed", "many"}, "--seed"},
        {{"--volume", "101"}, "--volume"},
        {{"--volume", "-5"}, "--volume"},
        {{"--volume", "half"}, "--volume"},
        {{"--screenshot-at", "nan=a.png"}, "finite"},
        {{"--screenshot-at", "1e999=a.png"}, "finite"},
        {{"--screenshot-at", "-1=a.png"}, "SECONDS=FILE"},
        // empty paths would quietly mean the default or the current folder
        {{"--data-dir", ""}, "--data-dir needs a path"},
        {{"--content", ""}, "--content needs a path"},
        {{"--input", ""}, "--input needs a path"},
        {{"--screenshot", ""}, "--screenshot needs a path"},
        {{"--dump", ""}, "--dump needs a path"},
        // languages and days that do not exist
        {{"--lang", "xx"}, "--lang takes"},
        {{"--lang", "french"}, "--lang takes"},
        {{"--lang", ""}, "--lang takes"},
        {{"--lang", "zh_XX"}, "--lang takes"},
        {{"--lang"}, "needs a value"},
        {{"--date", "2023-02-29"}, "--date takes"},
        {{"--date", "2024-13-01"}, "--date takes"},
        {{"--date", "24-01-01"}, "--date takes"},
        {{"--date", "2024-1-1"}, "--date takes"},
        {{"--date", "today"}, "--date takes"},
    };
    for (auto& c : cases) {
        // Fresh for each row, so a message left by an earlier row cannot satisfy the check.
        std::string err;
        auto o = wispwood::parseArguments(c.args, err);
        // Some rows have one argument, so the second is printed only when it exists.
        EXPECT_FALSE(o) << c.args[0] << " " << (c.args.size() > 1 ? c.args[1] : "");
        EXPECT_NE(err.find(c.mentions), std::string::npos) << err;
    }
}

// dataFolderProblem answers with an empty string when the folder can be used and with a message
// otherwise. It also has an effect: it creates the folder with its missing parents, which the
// first case relies on.
TEST(CommandLine, DataFolderProblems) {
    // The process id keeps test processes that run side by side out of each other's folders.
    // remove_all clears what an earlier run with the same id may have left.
    fs::path dir = fs::temp_directory_path() / ("wispwood-cli-data-" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    EXPECT_EQ(wispwood::dataFolderProblem(dir / "new" / "deeper"), "");
    EXPECT_TRUE(fs::is_directory(dir / "new" / "deeper"));
    EXPECT_TRUE(fs::is_empty(dir / "new" / "deeper")) << "the write probe is removed";

    // A plain file in the place of a parent folder makes creation impossible for any user, root
    // included, so this case needs no check of the user id.
    std::ofstream(dir / "plain") << "a file";
    std::string problem = wispwood::dataFolderProblem(dir / "plain" / "data");
    EXPECT_NE(problem.find("cannot be created"), std::string::npos) << problem;
    EXPECT_NE(problem.find((dir / "plain" / "data").string()), std::string::npos) << problem;

    // Permissions do not hold root back, so this case only means something for other users.
    if (::geteuid() != 0) {
        fs::create_directories(dir / "locked" / "save");
        // Read and execute without write: the folder can be entered and listed, but no file can be
        // created in it. The problem is found in `save`, although the call names the folder above
        // it.
        fs::permissions(dir / "locked" / "save", fs::perms::owner_read | fs::perms::owner_exec);
        problem = wispwood::dataFolderProblem(dir / "locked");
        EXPECT_NE(problem.find("cannot be written"), std::string::npos) << problem;
        // Given back before the clean-up, because entries inside a folder without write permission
        // cannot be deleted.
        fs::permissions(dir / "locked" / "save", fs::perms::owner_all);
    }
    fs::remove_all(dir);
}

struct RunResult {
    int code;
    std::string err;
};

// Runs the built program through the shell and waits for it. Standard error goes to a file and is
// returned, standard output is dropped. `args` is pasted in as it stands, so a space splits
// arguments and shell quotes work: a pair of single quotes passes an empty argument. A path with a
// space in it would need quoting by the caller.
RunResult runBinary(const std::string& args) {
    fs::path errFile = fs::temp_directory_path() / ("wispwood-cli-" + std::to_string(::getpid()) + ".err");
    std::string cmd = std::string(WISPWOOD_BINARY) + " " + args + " 2>" + errFile.string() + " >/dev/null";
    int status = std::system(cmd.c_str());
    std::ifstream in(errFile);
    std::string err((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    fs::remove(errFile);
    // std::system gives a wait status, not an exit code, and WEXITSTATUS means something only
    // after a normal exit. A run ended by a signal becomes -1, which fails the checks for 0 and
    // for 2.
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, err};
}

// Gives each test an empty folder of its own for data, scripts and dumps. The name depends only on
// the process id, so tests in one process use the same path one after another, and SetUp clears it
// before use. Runs within one test that name the same data folder see each other's saves and
// preferences, and several tests depend on that.
class DemoRun : public ::testing::Test {
protected:
    void SetUp() override {
        dir = fs::temp_directory_path() / ("wispwood-demo-" + std::to_string(::getpid()));
        fs::remove_all(dir);
        fs::create_directories(dir);
    }
    void TearDown() override { fs::remove_all(dir); }
    std::string content() const { return std::string(WISPWOOD_SOURCE_DIR) + "/content"; }
    // A copy of the demo pack whose start-up opens `scene` instead of the menu.
    std::string packStartingOn(const std::string& scene) const {
        // The pack is copied so that the edit to its boot scene does not touch the source tree.
        fs::path copy = dir / (scene + "-pack");
        fs::remove_all(copy);
        fs::copy(content(), copy, fs::copy_options::recursive);
        fs::path boot = copy / "scenes" / "Boot.json";
        std::ifstream in(boot);
        std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        // Closed before the same file is opened again for writing below.
        in.close();
        // Matched as plain text, with the single space after the colon. Reformatting Boot.json
        // breaks the match, and the check below reports it.
        const std::string from = "\"firstSceneToLoad\": \"MainMenu\"";
        auto at = text.find(from);
        EXPECT_NE(at, std::string::npos);
        // The test framework's ASSERT macros need a void function, so the failure is recorded with
        // EXPECT and this guard is still needed: replace at npos would throw. The rewritten file
        // is complete once the temporary stream on the next line is destroyed, before the program
        // is started on the copy.
        if (at != std::string::npos) text.replace(at, from.size(), "\"firstSceneToLoad\": \"" + scene + "\"");
        std::ofstream(boot) << text;
        return copy.string();
    }
    std::string gardenContent() const { return packStartingOn("MoonGarden"); }
    std::string lanternContent() const { return packStartingOn("LostLantern"); }
    // Which menu buttons show their "new" mark when the stock pack starts again on the same
    // data folder.
    std::map<std::string, bool> marksOnTheNextStart() const;
    fs::path dir;
};

// Searches depth first, a parent before its children, and returns the first match. Names need not
// be unique, so a caller that wants one inside a certain object passes that object's children. The
// pointer leads into the parsed dump and is valid only while that dump lives.
const json* findObject(const json& objects, const std::string& name) {
    for (auto& o : objects) {
        if (o["name"] == name) return &o;
        if (auto* f = findObject(o["children"], name)) return f;
    }
    return nullptr;
}

// Starts on the garden story and checks the end state in the dump: the simulated time, the scenes
// loaded, the manager's scene stack, one file in the save folder and no error in the log. Boot
// must be gone by then, so the start-up scene has really handed over.
TEST_F(DemoRun, HeadlessRunLoadsTheStoryAndKeepsOneSaveFile) {
    fs::path dump = dir / "d.json";
    RunResult r = runBinary("--content " + gardenContent() + " --data-dir " + (dir / "data").string() + " --headless --seconds 3 --dump " +
                      dump.string() + " --screenshot " + (dir / "end.png").string());
    ASSERT_EQ(r.code, 0) << r.err;
    std::ifstream in(dump);
    json d = json::parse(in);
    // The tolerance leaves room for a run that ends on a whole frame and not exactly at 3 seconds.
    EXPECT_NEAR(d["time"].get<double>(), 3.0, 0.02);
    std::vector<std::string> names = d["scenes"];
    EXPECT_NE(std::find(names.begin(), names.end(), "MoonGarden"), names.end());
    EXPECT_EQ(std::find(names.begin(), names.end(), "Boot"), names.end());
    const json* root = findObject(d["objects"], "GameManager");
    ASSERT_TRUE(root);
    const json* gm = nullptr;
    // Components are found by type, not by position, so adding one to the object does not break
    // the test.
    for (auto& c : (*root)["components"])
        if (c["type"] == "GameManager") gm = &c;
    ASSERT_TRUE(gm);
    EXPECT_EQ((*gm)["fields"]["stack"], json::array({"MoonGarden"}));
    int files = 0;
    for (auto& e : fs::directory_iterator(dir / "data" / "save")) files += e.is_regular_file();
    EXPECT_EQ(files, 1);
    EXPECT_TRUE(fs::file_size(dir / "end.png") > 0);
    // The log is part of the dump, so a run that ends well but logged an error still fails, with
    // the line as the message.
    for (auto& l : d["log"]) EXPECT_NE(l["level"], "error") << l["text"];
}

// The stock pack opens the menu: one row of each story with its grid of workshops, and a
// filter bar that redisplays the row and tints the sky. Pressing a story opens it.
TEST_F(DemoRun, TheMenuRowFollowsTheFilters) {
    using Row = std::vector<std::string>;  // the row's shown objects; a grid lists its buttons after "|"
    // The buttons are listed in the order the grid must show them. The comparison below is exact,
    // so a new, renamed or moved workshop in the content has to be entered here as well.
    const std::string kGarden =
        "[CONTAINER]|BT_Workshop Memory 2x2|BT_Workshop Night Memory|BT_Workshop Connect Star|BT_Workshop Garden Differences"
        "|BT_Workshop Owl Strips|BT_Workshop Moon Order|BT_Workshop Mix the Friends|BT_Workshop Garden Puzzle"
        "|BT_Workshop Moon Shapes|BT_Workshop Colouring Snail|BT_Workshop Counting Seeds|BT_Workshop Sorting Night";
    const std::string kLantern =
        "[CONTAINER]|BT_Workshop Memory 4x3|BT_Workshop Memory 2x2|BT_Workshop Connect Moon|BT_Workshop Pond Differences"
        "|BT_Workshop Lantern Strips|BT_Workshop Flower Order|BT_Workshop Garden Mix|BT_Workshop Owl Puzzle"
        "|BT_Workshop Garden Shapes|BT_Workshop Colouring Moon|BT_Workshop Counting Stars|BT_Workshop Sorting Garden";
    // One row per filter. The cases share a data folder but each starts the application anew, so
    // the first filter is the one in force until the scripted tap.
    struct Case {
        const char* name;
        const char* tap;  // nothing: the first filter, chosen on arrival
        Row row;
        const char* sky;
    } cases[] = {
        {"everything", nullptr,
         {"MoonGarden", kGarden, "[SEPARATOR]", "LostLantern", kLantern},
         "#2a2350"},
        {"stories", "Filter_Stories", {"MoonGarden", "[SEPARATOR]", "LostLantern"}, "#1f3a5e"},
        {"the fox", "Filter_Renard", {"LostLantern", kLantern}, "#4a2b3a"},
        {"memory games", "Filter_Memory",
         {"[CONTAINER]|BT_Workshop Memory 2x2|BT_Workshop Night Memory|BT_Workshop Memory 4x3|BT_Workshop Memory 2x2"},
         "#173f45"},
    };
    // Reads two hex digits past the '#': for "#2a2350" channel 0 is 2a, which is 42, or about
    // 0.165 of 255.
    auto channel = [](const char* hex, int i) { return std::stoi(std::string(hex + 1 + 2 * i, 2), nullptr, 16) / 255.0; };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fs::path script = dir / "menu.json", dump = dir / "menu-dump.json";
        // Without a tap the script is an empty list and the menu stays as it came up. Otherwise
        // the filter is pressed at 2.5 s, which leaves 1.5 s of the run for the row and the sky to
        // settle.
        std::ofstream(script) << (c.tap ? std::string(R"([{"t": 2.5, "tap": "Menu Canvas/FilterBar/Filters/)") + c.tap + "\"}]"
                                        : std::string("[]"));
        RunResult r = runBinary("--content " + content() + " --data-dir " + (dir / "data").string() +
                                " --headless --seconds 4 --input " + script.string() + " --dump " + dump.string());
        ASSERT_EQ(r.code, 0) << r.err;
        std::ifstream in(dump);
        json d = json::parse(in);
        const json* menu = findObject(d["objects"], "Menu");
        ASSERT_TRUE(menu);
        Row row;
        for (auto& o : (*menu)["children"]) {
            // The row is compared as the player sees it: hidden entries are skipped here, and
            // hidden buttons of a grid below.
            if (!o["activeSelf"].get<bool>()) continue;
            std::string entry = o["name"];
            if (entry == "[CONTAINER]")
                for (auto& b : o["children"])
                    if (b["activeSelf"].get<bool>()) entry += "|" + b["name"].get<std::string>();
            row.push_back(entry);
        }
        EXPECT_EQ(row, c.row);
        const json* camera = findObject(d["objects"], "Main Camera");
        ASSERT_TRUE(camera);
        for (auto& comp : (*camera)["components"]) {
            if (comp["type"] != "Engine.Camera") continue;
            // A step of one in an 8-bit channel is about 0.004, so 0.01 accepts rounding of up to
            // two steps but not another filter's colour.
            for (int i = 0; i < 3; ++i) EXPECT_NEAR(comp["fields"]["backgroundColor"][i].get<double>(), channel(c.sky, i), 0.01);
        }
        for (auto& l : d["log"]) EXPECT_NE(l["level"], "error") << l["text"];
    }

    fs::path script = dir / "press.json", dump = dir / "press-dump.json";
    // The wheel is turned 0.3 s before the tap, since the second story stands behind the whole
    // grid of the first in the row. The script names the tapped object by its path in the scene,
    // so moving or renaming the button breaks this step.
    std::ofstream(script) << R"([{"t": 2.2, "wheel": [0, -24], "x": 640, "y": 400}, {"t": 2.5, "tap": "Menu Canvas/Row/Menu/LostLantern"}])";
    RunResult r = runBinary("--content " + content() + " --data-dir " + (dir / "data").string() +
                            " --headless --seconds 7 --input " + script.string() + " --dump " + dump.string());
    ASSERT_EQ(r.code, 0) << r.err;
    std::ifstream in(dump);
    json d = json::parse(in);
    EXPECT_EQ(d["scenes"][0], "LostLantern");
    for (auto& l : d["log"]) EXPECT_NE(l["level"], "error") << l["text"];
}

// The decrypted text of the one save file under `data`/save, read with the pack's domain text.
std::string decryptedSave(const fs::path& data) {
    // The test process has not loaded the pack itself, so the domain text is taken from the pack's
    // settings and set here before the key is made and the data decrypted.
    std::ifstream settingsIn(std::string(WISPWOOD_SOURCE_DIR) + "/content/settings.json");
    engine::settings::set("saveDomainText", json::parse(settingsIn)["saveDomainText"].get<std::string>());
    std::vector<fs::path> files;
    for (auto& e : fs::directory_iterator(data / "save"))
        if (e.is_regular_file()) files.push_back(e.path());
    // EXPECT and not ASSERT, as the function returns a string. The early return below then keeps
    // files[0] valid when the folder is empty.
    EXPECT_EQ(files.size(), 1u);
    if (files.empty()) return "";
    std::ifstream in(files[0], std::ios::binary);
    std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The key is asked for with the file's own name, so a save file that was copied under another
    // name could not be expected to decrypt.
    auto plain = persistence::SaveStore::DecryptData(bytes, persistence::SaveStore::KeyFor(files[0].filename().string()));
    return std::string(plain.begin(), plain.end());
}

// Which buttons of the menu in a dump still show their "new" mark.
std::map<std::string, bool> newMarks(const json& d) {
    // The key is the name of the object that holds Visuals and, under it, NewBadge. Where two
    // objects share a name, as the Memory 2x2 buttons of the two grids do, the one visited last
    // decides.
    std::map<std::string, bool> marks;
    // A std::function because the lambda has to call itself for the children.
    std::function<void(const json&)> walk = [&](const json& objects) {
        for (auto& o : objects) {
            for (auto& c : o["children"])
                if (c["name"] == "Visuals")
                    for (auto& v : c["children"])
                        if (v["name"] == "NewBadge") marks[o["name"].get<std::string>()] = v["activeSelf"].get<bool>();
            walk(o["children"]);
        }
    };
    walk(d["objects"]);
    return marks;
}

// Starts the stock pack again on the folder the test has just played in, without input, so a
// changed mark can only come from what was kept on disk. It writes its own dump file and leaves
// the test's first dump alone.
std::map<std::string, bool> DemoRun::marksOnTheNextStart() const {
    fs::path again = dir / "again.json";
    RunResult r = runBinary("--content " + content() + " --data-dir " + (dir / "data").string() + " --headless --seconds 3 --dump " + again.string());
    EXPECT_EQ(r.code, 0) << r.err;
    std::ifstream in(again);
    return newMarks(json::parse(in));
}

// The committed script opens the lantern story from the menu, plays it through and comes
// back to the menu; the next start of the application no longer marks that story as new.
TEST_F(DemoRun, AStoryOpenedFromTheMenuComesBackToItAndStaysMarkedPlayed) {
    // The script is timed against this content, so --seconds must cover it to the end: the last
    // checks need the way back to the menu, not just the end of the story.
    fs::path dump = dir / "story.json";
    RunResult r = runBinary("--content " + content() + " --data-dir " + (dir / "data").string() + " --headless --seconds 26 --input " +
                            content() + "/input/menu_story.json --dump " + dump.string());
    ASSERT_EQ(r.code, 0) << r.err;
    std::ifstream in(dump);
    json d = json::parse(in);
    EXPECT_EQ(d["scenes"][0], "MainMenu");
    std::vector<std::string> lines;
    for (auto& l : d["log"]) {
        lines.push_back(l["text"]);
        EXPECT_NE(l["level"], "error") << l["text"];
    }
    // Compared as whole log lines, so the wording and the numbers are part of what is checked. The
    // order of the three lines is not.
    for (const char* want : {"Win 2/2 in act Act3 by Payoff", "Story finished: Story", "BTN_Home.CallHome(0)"})
        EXPECT_NE(std::find(lines.begin(), lines.end(), want), lines.end()) << want;
    EXPECT_NE(decryptedSave(dir / "data").find("LostLantern_PLAYED"), std::string::npos);

    // Reading a name that is missing from the map gives false, the same as a cleared mark. The
    // second check, which expects true, shows that the marks were found at all.
    auto marks = marksOnTheNextStart();
    EXPECT_EQ(marks["LostLantern"], false);
    EXPECT_EQ(marks["MoonGarden"], true);
}

// The committed script picks the memory games' filter and opens the first of them: its
// playlist plays the four memory boards of the grid (one wrong pair first on the night
// board, turned back) and comes back to the menu. All three records are marked played in
// the save file, and the next start shows it.
TEST_F(DemoRun, AMemoryPlaylistOpenedFromTheMenuIsWonAndMarkedPlayed) {
    fs::path dump = dir / "memory.json";
    RunResult r = runBinary("--content " + content() + " --data-dir " + (dir / "data").string() + " --headless --seconds 54 --input " +
                            content() + "/input/menu_memory.json --dump " + dump.string());
    ASSERT_EQ(r.code, 0) << r.err;
    std::ifstream in(dump);
    json d = json::parse(in);
    EXPECT_EQ(d["scenes"][0], "MainMenu");
    std::vector<std::string> lines;
    for (auto& l : d["log"]) {
        // rfind with position 0 looks at the start of the text only, so it means "begins with".
        // Lines that mention a load further on are left out.
        if (l["text"].get<std::string>().rfind("Load ", 0) == 0) lines.push_back(l["text"]);
        EXPECT_NE(l["level"], "error") << l["text"];
        // Stricter than most runs here: a warning fails this one too.
        EXPECT_NE(l["level"], "warning") << l["text"];
    }
    // An exact list: four boards, in the order the filtered grid shows them. Memory 2x2 stands
    // twice because both grids hold it, which is why four boards leave only three records.
    EXPECT_EQ(lines, (std::vector<std::string>{"Load Memory 2x2", "Load Night Memory", "Load Memory 4x3", "Load Memory 2x2"}));
    // Both cards of every found pair sing (16 pairs), the last pair of a board at the top of
    // the record's range.
    std::vector<double> chimes;
    for (auto& p : d["audio"]["played"])
        if (p["clip"] == "chime") chimes.push_back(p["pitch"].get<double>());
    // Two cards for each of 16 pairs make 32. At least, not exactly, so a further chime is
    // allowed; as an ASSERT it also protects back() from an empty list.
    ASSERT_GE(chimes.size(), 32u);
    EXPECT_NEAR(chimes.back(), 1.25, 1e-3);
    const std::string save = decryptedSave(dir / "data");
    for (const char* mark : {"Memory2x2_PLAYED", "NightMemory_PLAYED", "Memory4x3_PLAYED"})
        EXPECT_NE(save.find(mark), std::string::npos) << mark;
    // A workshop outside the filter serves as the control: its mark must be missing from the save,
    // and its badge must still show on the next start.
    EXPECT_EQ(save.find("ConnectStar_PLAYED"), std::string::npos);

    auto marks = marksOnTheNextStart();
    EXPECT_EQ(marks["BT_Workshop Night Memory"], false);
    EXPECT_EQ(marks["BT_Workshop Memory 4x3"], false);
    EXPECT_EQ(marks["BT_Workshop Connect Star"], true);
}

// Every other kind of workshop, opened from the menu: its committed script solves it (the
// player goes on to the next game of the grid) and the home button brings the child back.
TEST_F(DemoRun, EachWorkshopKindIsSolvedFromTheMenu) {
    // `next` is the workshop the player must reach by itself after `name` is solved. The rows
    // follow the garden grid, and the last one wraps from Sorting Night round to Memory 2x2 at its
    // start. `seconds` differs because the scripts take different times to finish and return home.
    struct Case {
        const char* script;
        const char* name;
        const char* next;
        int seconds;
    } cases[] = {
        {"menu_connect.json", "Connect Star", "Garden Differences", 18},
        {"menu_difference.json", "Garden Differences", "Owl Strips", 18},
        {"menu_tidying.json", "Owl Strips", "Moon Order", 18},
        {"menu_ordering.json", "Moon Order", "Mix the Friends", 18},
        {"menu_mixer.json", "Mix the Friends", "Garden Puzzle", 18},
        {"menu_puzzle.json", "Garden Puzzle", "Moon Shapes", 22},
        {"menu_shapes.json", "Moon Shapes", "Colouring Snail", 20},
        {"menu_colouring.json", "Colouring Snail", "Counting Seeds", 18},
        {"menu_counting.json", "Counting Seeds", "Sorting Night", 19},
        {"menu_sorting.json", "Sorting Night", "Memory 2x2", 18},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.script);
        // Each case starts without a save, so the mark found at the end was written by this case
        // and not by the one before.
        fs::remove_all(dir / "data");
        fs::path dump = dir / "kind.json";
        RunResult r = runBinary("--content " + content() + " --data-dir " + (dir / "data").string() + " --headless --seconds " +
                                std::to_string(c.seconds) + " --input " + content() + "/input/" + c.script + " --dump " + dump.string());
        ASSERT_EQ(r.code, 0) << r.err;
        std::ifstream in(dump);
        json d = json::parse(in);
        EXPECT_EQ(d["scenes"][0], "MainMenu");
        std::vector<std::string> loads;
        for (auto& l : d["log"]) {
            if (l["text"].get<std::string>().rfind("Load ", 0) == 0) loads.push_back(l["text"]);
            EXPECT_NE(l["level"], "error") << l["text"];
        }
        // Exactly two loads: the workshop that was tapped and the one that follows once it is
        // solved. A puzzle that stays unsolved stops at one entry and fails here, even if the way
        // home works.
        EXPECT_EQ(loads, (std::vector<std::string>{std::string("Load ") + c.name, std::string("Load ") + c.next}));
        std::string mark = std::string(c.name) + "_PLAYED";
        // The mark has no spaces: "Garden Differences_PLAYED" becomes "GardenDifferences_PLAYED".
        // std::remove only moves the kept characters forward, and erase cuts off the tail.
        mark.erase(std::remove(mark.begin(), mark.end(), ' '), mark.end());
        EXPECT_NE(decryptedSave(dir / "data").find(mark), std::string::npos) << mark;
    }
}

// Nothing is open on the menu, so the back key leaves the application.
TEST_F(DemoRun, TheBackKeyOnTheMenuLeavesTheApplication) {
    fs::path script = dir / "back.json", dump = dir / "back-dump.json";
    std::ofstream(script) << R"([{"t": 2.5, "key": "escape"}])";
    RunResult r = runBinary("--content " + content() + " --data-dir " + (dir / "data").string() + " --headless --seconds 5 --input " +
                            script.string() + " --dump " + dump.string());
    ASSERT_EQ(r.code, 0) << r.err;
    std::ifstream in(dump);
    json d = json::parse(in);
    // --seconds allows 5, so a time close to 2.5 shows that the key press ended the run. The last
    // log line then tells that it was the ordinary way out.
    EXPECT_NEAR(d["time"].get<double>(), 2.5, 0.05);
    EXPECT_EQ(d["log"].back()["text"], "Exit application by user request.");
}

TEST_F(DemoRun, TapsPlayTheStoryToTheMenuWithReactionsAndSounds) {
    // Starts directly on the lantern story, from the altered pack, so the script needs no steps on
    // the menu. The script itself is read from the source tree's content folder, not from the
    // copy.
    fs::path dump = dir / "taps.json";
    RunResult r = runBinary("--content " + lanternContent() + " --data-dir " + (dir / "data").string() +
                            " --headless --seconds 19 --input " + content() + "/input/lost_lantern.json --dump " + dump.string());
    ASSERT_EQ(r.code, 0) << r.err;
    std::ifstream in(dump);
    json d = json::parse(in);
    std::vector<std::string> names = d["scenes"];
    EXPECT_NE(std::find(names.begin(), names.end(), "MainMenu"), names.end());
    std::vector<std::string> lines;
    for (auto& l : d["log"]) lines.push_back(l["text"]);
    // A sample of the wins in the acts, then the end of the story and the call home. They are
    // looked up one by one, so other lines may stand between them.
    for (const char* want : {"Win 1/3 in act Act1 by Fox", "Win 2/3 in act Act1 by Wisp", "Win 2/3 in act Act2 by Wisp",
                             "Win 1/2 in act Act3 by Lantern",
                             "Story finished: Story", "BTN_Home.CallHome(0)"})
        EXPECT_NE(std::find(lines.begin(), lines.end(), want), lines.end()) << want;
    // Every tap played the pop from the pool, each at a pitch drawn from its range.
    int pops = 0;
    for (auto& p : d["audio"]["played"]) {
        if (p["clip"] != "tap_pop") continue;
        ++pops;
        // The small margin keeps a pitch that sits on the edge of the range from failing through
        // rounding.
        EXPECT_GE(p["pitch"].get<double>(), 0.8 - 1e-6);
        EXPECT_LE(p["pitch"].get<double>(), 1.3 + 1e-6);
    }
    // An exact count: a tap that plays no sound, or one that plays it twice, both fail.
    EXPECT_EQ(pops, 5);
    for (auto& l : d["log"]) EXPECT_NE(l["level"], "error") << l["text"];
}

TEST_F(DemoRun, ATapMakesTheCharacterHopAndWobble) {
    fs::path dump = dir / "hop.json";
    fs::path script = dir / "tap.json";
    // The run is cut off 0.2 s after the tap, because hop and wobble are passing movements: a
    // longer run could find the character at rest again and prove nothing.
    std::ofstream(script) << R"([{"t": 2.0, "tap": "Story/Act1/Fox"}])";
    RunResult r = runBinary("--content " + lanternContent() + " --data-dir " + (dir / "data").string() +
                            " --headless --seconds 2.2 --input " + script.string() + " --dump " + dump.string());
    ASSERT_EQ(r.code, 0) << r.err;
    std::ifstream in(dump);
    json d = json::parse(in);
    const json* fox = findObject(d["objects"], "Fox");
    ASSERT_TRUE(fox);
    const json* tf = nullptr;
    for (auto& c : (*fox)["components"])
        if (c["type"] == "Engine.Transform") tf = &c;
    ASSERT_TRUE(tf);
    // 0.2 s into the hop the fox is up in the air and its scale wobbles.
    EXPECT_GT((*tf)["fields"]["localPosition"][1].get<double>(), -2.2 + 0.2);
    EXPECT_NE((*tf)["fields"]["localScale"][0].get<double>(), 1.0);
}

// The committed script plays the garden story through its nine acts: drags onto targets,
// over targets, held on a target and along a vine, taps, a shake, two switches, the fog
// rubbed away, the carousel, then the timed and cinematic acts, and the way back to the menu.
TEST_F(DemoRun, TheGardenScriptPlaysEveryActToTheMenu) {
    // The longest run of the set. Two screenshots are taken on the way, at 12.5 s and 32.5 s; only
    // their presence and a size above zero are checked, not what they show.
    fs::path dump = dir / "garden.json";
    RunResult r = runBinary("--content " + gardenContent() + " --data-dir " + (dir / "data").string() + " --headless --seconds 59 --input " +
                            content() + "/input/moon_garden.json --dump " + dump.string() + " --screenshot-at 12.5=" +
                            (dir / "pond.png").string() + " --screenshot-at 32.5=" + (dir / "fog.png").string());
    ASSERT_EQ(r.code, 0) << r.err;
    std::ifstream in(dump);
    json d = json::parse(in);
    std::vector<std::string> names = d["scenes"];
    EXPECT_NE(std::find(names.begin(), names.end(), "MainMenu"), names.end());
    // The story scene must be gone, so the menu has replaced it and was not just loaded on top.
    EXPECT_EQ(std::find(names.begin(), names.end(), "MoonGarden"), names.end());
    std::vector<std::string> lines;
    for (auto& l : d["log"]) lines.push_back(l["text"]);
    for (const char* want : {"Win 1/2 in act Act1 by Start", "Win 1/3 in act Act2 by SeedWin", "Win 2/3 in act Act2 by BirdWin",
                             "Objet : Can --> OnEnter : Bud1", "Objet : Can --> OnEnter : Bud2", "Win 1/3 in act Act3 by WaterWin",
                             "Win 2/3 in act Act3 by LampWin", "Win 1/2 in act Act4 by VineWin", "Win 3/4 in act Act5 by TulipWin",
                             "Win 1/2 in act Act6 by FogWin", "Win 1/2 in act Act7 by StarWin", "Story finished: Story",
                             "BTN_Home.CallHome(0)"})
        EXPECT_NE(std::find(lines.begin(), lines.end(), want), lines.end()) << want;
    // The vine's sound follows the ladybug: its pitch stays in the vine's range and rises.
    std::vector<double> pitches;
    // A set, because for most sounds only the fact that they were played matters. The pitches of
    // the vine's sound are gathered separately, in the order of the log.
    std::set<std::string> clips;
    for (auto& p : d["audio"]["played"]) {
        clips.insert(p["clip"].get<std::string>());
        if (p["clip"] == "line_draw") pitches.push_back(p["pitch"].get<double>());
    }
    // Without this the range checks below would pass with no pitch to look at.
    ASSERT_FALSE(pitches.empty());
    for (double p : pitches) {
        EXPECT_GE(p, 0.7 - 1e-6);
        EXPECT_LE(p, 1.6 + 1e-6);
    }
    for (const char* clip : {"drag_pick", "win_jingle", "hoot", "squash", "scratch", "crickets"}) EXPECT_TRUE(clips.count(clip)) << clip;
    for (auto& l : d["log"]) EXPECT_NE(l["level"], "error") << l["text"];
    EXPECT_GT(fs::file_size(dir / "pond.png"), 0u);
    EXPECT_GT(fs::file_size(dir / "fog.png"), 0u);
}

// The back key closes the open help bubble first; the next one acts as a first tap on the
// home button, which only shows it. One more tap after it hid itself shows it again, and a
// second tap while it is shown takes the child home through the story transition.
TEST_F(DemoRun, TheHomeButtonTakesTwoTapsAndTheBackKeyClosesThePanelFirst) {
    // Two scripts with opposite ends. In the first, the tap at 5.5 s comes 3.2 s after the back
    // key showed the button, so it counts as a first tap again. In the second, the taps are 0.4 s
    // apart and the second one goes home.
    struct Case {
        const char* name;
        const char* script;
        bool home;
    } cases[] = {
        {"back key, back key, one tap after it hid",
         R"([{"t": 2.0, "key": "escape"}, {"t": 2.3, "key": "escape"}, {"t": 5.5, "tap": "HUD/HomeButton"}])", false},
        {"two taps within the delay",
         R"([{"t": 2.0, "tap": "HUD/HomeButton"}, {"t": 2.4, "tap": "HUD/HomeButton"}])", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fs::path script = dir / "home.json", dump = dir / "home-dump.json";
        std::ofstream(script) << c.script;
        RunResult r = runBinary("--content " + gardenContent() + " --data-dir " + (dir / "data").string() +
                                " --headless --seconds 8 --input " + script.string() + " --dump " + dump.string());
        ASSERT_EQ(r.code, 0) << r.err;
        std::ifstream in(dump);
        json d = json::parse(in);
        std::vector<std::string> names = d["scenes"];
        // Both lines compare "found" with the expected outcome, so each case checks that one scene
        // is there and also that the other is not.
        EXPECT_EQ(std::find(names.begin(), names.end(), "MainMenu") != names.end(), c.home);
        EXPECT_EQ(std::find(names.begin(), names.end(), "MoonGarden") != names.end(), !c.home);
        if (!c.home) {
            const json* help = findObject(d["objects"], "Help");
            ASSERT_TRUE(help);
            // Looked at only when the child stays in the story, as the help bubble belongs to the
            // garden scene.
            EXPECT_FALSE((*help)["activeSelf"].get<bool>());
        }
        for (auto& l : d["log"]) {
            EXPECT_NE(l["level"], "error") << l["text"];
            // Within a story the back key must not leave the application, unlike on the menu.
            EXPECT_NE(l["text"], "Exit Application");
        }
    }
}

// The menu's texts follow --lang through both tables; a language the tables lack shows
// English and says so once per table.
TEST_F(DemoRun, TheLanguageChoosesTheMenuTextsAndTheDumpRecordsIt) {
    // `value` is the language's number in the dump, checked next to its name so that a reordering
    // of the enumeration is noticed. German stands for a language the tables lack: English texts
    // and two fallback lines, one from the story table and one from the shared table.
    struct Case {
        const char* lang;
        const char* deviceLanguage;
        int value;
        const char* title;   // the Moonlit Garden button, story table
        const char* lantern;  // the Lost Lantern button, shared table
        int fallbackLines;
    } cases[] = {
        {"fr", "French", 14, "Le Jardin au clair de lune", "La Lanterne perdue", 0},
        {"en", "English", 10, "The Moonlit Garden", "The Lost Lantern", 0},
        {"de", "German", 15, "The Moonlit Garden", "The Lost Lantern", 2},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.lang);
        fs::path dump = dir / (std::string(c.lang) + ".json");
        // Each language has its own data folder, so nothing kept by one run reaches the next. The
        // fixed date makes the run independent of the day it is started on.
        RunResult r = runBinary("--content " + content() + " --data-dir " + (dir / c.lang).string() + " --headless --seconds 2.5 --lang " +
                                c.lang + " --date 2026-12-24 --dump " + dump.string());
        ASSERT_EQ(r.code, 0) << r.err;
        std::ifstream in(dump);
        json d = json::parse(in);
        EXPECT_EQ(d["deviceLanguage"]["name"], c.deviceLanguage);
        EXPECT_EQ(d["deviceLanguage"]["value"], c.value);
        EXPECT_EQ(d["date"], "2026-12-24");
        // Returns a bracketed text in place of a missing button, title or component, so the
        // comparison fails with a message that says which one was not there.
        auto textOf = [&](const std::string& button) -> std::string {
            const json* b = findObject(d["objects"], button);
            if (!b) return "<no " + button + ">";
            // Searched from the button's children, not from the top of the dump, so the title
            // found belongs to this button.
            const json* title = findObject((*b)["children"], "Title");
            if (!title) return "<no title>";
            for (auto& comp : (*title)["components"])
                if (comp["type"] == "Engine.UI.Text") return comp["fields"]["text"];
            return "<no text>";
        };
        EXPECT_EQ(textOf("MoonGarden"), c.title);
        EXPECT_EQ(textOf("LostLantern"), c.lantern);
        int fallbacks = 0;
        for (auto& l : d["log"]) {
            EXPECT_NE(l["level"], "error") << l["text"];
            const std::string text = l["text"];
            // The table's name at the start of the line is left out of the search, so the lines of
            // both tables are counted with one pattern.
            if (l["level"] == "info" && text.find("no texts in German, showing English") != std::string::npos) ++fallbacks;
        }
        EXPECT_EQ(fallbacks, c.fallbackLines) << "one line per table";
    }
}

TEST_F(DemoRun, NonFiniteNumbersAndEmptyPathsExitWithTwo) {
    // The quotes in the last two entries are for the shell in runBinary: they arrive as an empty
    // argument, which is not the same as leaving the value out.
    for (const std::string& args : {std::string("--seconds 1e999"), std::string("--seconds nan"),
                                    std::string("--fixed-dt inf"), std::string("--screenshot-at nan=x.png"),
                                    std::string("--data-dir ''"), std::string("--dump ''")}) {
        RunResult r = runBinary("--content " + content() + " --headless " + args);
        // Exit code 2 with the usage text is the answer to a bad command line. The exact code
        // matters here, since -1 or 1 would point to a different kind of failure.
        EXPECT_EQ(r.code, 2) << args << "\n" << r.err;
        EXPECT_NE(r.err.find("usage:"), std::string::npos) << args;
    }
}

TEST_F(DemoRun, UnwritableDataFolderIsSaidOnceAndThePlayGoesOn) {
    // With a file as its parent the data folder cannot be created, whoever runs the test.
    std::ofstream(dir / "plain") << "a file where the data folder should be";
    fs::path dump = dir / "d.json";
    RunResult r = runBinary("--content " + content() + " --data-dir " + (dir / "plain" / "data").string() +
                            " --headless --seconds 1 --dump " + dump.string());
    ASSERT_EQ(r.code, 0) << r.err;
    const std::string warning = "Progress will not be kept: the data folder " + (dir / "plain" / "data").string();
    std::size_t at = r.err.find(warning);
    ASSERT_NE(at, std::string::npos) << r.err;
    // Looks again from one character past the first hit, so a second copy of the warning anywhere
    // later would be found.
    EXPECT_EQ(r.err.find("Progress will not be kept", at + 1), std::string::npos) << r.err;
    EXPECT_EQ(r.err.find("[error]"), std::string::npos) << "said once, not at every save:\n" << r.err;
    std::ifstream in(dump);
    json d = json::parse(in);
    // The run must reach its full second: a data folder that cannot be used costs the progress,
    // not the play.
    EXPECT_NEAR(d["time"].get<double>(), 1.0, 0.02);
}

TEST_F(DemoRun, TheConsoleShowsWarningsAndPlainLinesWhileTheDumpKeepsEveryLine) {
    fs::path dump = dir / "d.json";
    // Both runs use the same arguments, data folder and dump file, so --verbose is the only option
    // that differs. The dump is read between the two, before the second run writes over it.
    const std::string args = "--content " + content() + " --data-dir " + (dir / "data").string() +
                             " --headless --seconds 2 --dump " + dump.string();
    RunResult quiet = runBinary(args);
    ASSERT_EQ(quiet.code, 0) << quiet.err;
    EXPECT_NE(quiet.err.find("wispwood: progress is kept in " + (dir / "data").string()), std::string::npos) << quiet.err;
    EXPECT_EQ(quiet.err.find("[info]"), std::string::npos) << quiet.err;
    std::ifstream in(dump);
    json d = json::parse(in);
    int infos = 0;
    // A comparison gives 0 or 1, so the sum is the number of info lines.
    for (auto& l : d["log"]) infos += l["level"] == "info";
    EXPECT_GT(infos, 1) << "the dump keeps the lines the console leaves out";

    RunResult verbose = runBinary(args + " --verbose");
    ASSERT_EQ(verbose.code, 0) << verbose.err;
    EXPECT_NE(verbose.err.find("[info]"), std::string::npos) << verbose.err;
}

TEST_F(DemoRun, SoundChoicesAreKeptForTheNextRuns) {
    fs::path dump = dir / "d.json";
    // Each call starts a new process on the same data folder, so whatever carries over has been
    // written to disk. The calls below build on one another and cannot be reordered: a fresh
    // folder gives 1, then 0.4, then 0 twice, then 0.4 twice.
    auto volumeAfter = [&](const std::string& extra, std::string* err = nullptr) {
        RunResult r = runBinary("--content " + content() + " --data-dir " + (dir / "data").string() +
                                " --headless --frames 2 --dump " + dump.string() + " " + extra);
        EXPECT_EQ(r.code, 0) << r.err;
        if (err) *err = r.err;
        std::ifstream in(dump);
        return json::parse(in)["audio"]["masterVolume"].get<double>();
    };
    EXPECT_DOUBLE_EQ(volumeAfter(""), 1.0);
    // 0.4 has no exact binary form and is compared with a margin; 0 and 1 are exact and can be
    // compared directly.
    EXPECT_NEAR(volumeAfter("--volume 40"), 0.4, 1e-6);
    EXPECT_DOUBLE_EQ(volumeAfter("--mute"), 0.0);
    std::string err;
    EXPECT_DOUBLE_EQ(volumeAfter("", &err), 0.0) << "the mute is kept";
    EXPECT_NE(err.find("the sound is off"), std::string::npos) << err;
    // Muting must therefore not write 0 over the volume: the 40 from two runs earlier has to be
    // kept next to the mute, or there would be nothing to give back.
    EXPECT_NEAR(volumeAfter("--unmute"), 0.4, 1e-6) << "unmuting gives back the kept volume";
    EXPECT_NEAR(volumeAfter(""), 0.4, 1e-6);
}


// The rejected forms cover a missing side, a zero, a sign, a third number, a capital X, a leading
// space and a width that is too large. So the text has to match as a whole; reading two numbers
// and ignoring the rest would let some of these through.
TEST(CommandLine, SizeTakesWidthByHeightInWholePixels) {
    std::string err;
    auto o = wispwood::parseArguments({"--size", "600x800", "--fullscreen"}, err);
    ASSERT_TRUE(o) << err;
    EXPECT_EQ(o->size, (std::optional<std::pair<int, int>>{{600, 800}}));
    EXPECT_EQ(o->fullscreen, std::optional<bool>(true));
    EXPECT_EQ(wispwood::parseArguments({"--fullscreen", "--windowed"}, err)->fullscreen, std::optional<bool>(false));
    EXPECT_FALSE(wispwood::parseArguments({}, err)->fullscreen) << "unsaid, the kept choice stays";
    for (const char* bad : {"600", "0x800", "600x", "x800", "600x800x2", "-600x800", "600X800", "99999x800", "axb", " 600x800"}) {
        EXPECT_FALSE(wispwood::parseArguments({"--size", bad}, err)) << bad;
        EXPECT_NE(err.find("--size takes WIDTHxHEIGHT"), std::string::npos) << bad << ": " << err;
    }
}

TEST_F(DemoRun, ABadSizeExitsWithTwo) {
    // The same refusal seen from outside: the parser's message must reach standard error together
    // with the usage text.
    RunResult r = runBinary("--content " + content() + " --headless --frames 1 --size 0x800");
    EXPECT_EQ(r.code, 2) << r.err;
    EXPECT_NE(r.err.find("--size takes WIDTHxHEIGHT"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("usage:"), std::string::npos);
}

TEST_F(DemoRun, TheSizeIsTheScreenshotsSize) {
    // One size taller than wide and one much wider than tall, so swapped sides or a fixed shape
    // would be noticed.
    for (const auto& [size, w, h] : {std::tuple{"600x800", 600, 800}, std::tuple{"2560x1080", 2560, 1080}}) {
        fs::path shot = dir / (std::string(size) + ".png");
        RunResult r = runBinary("--content " + content() + " --data-dir " + (dir / "data").string() + " --headless --frames 3 --size " +
                                size + " --screenshot " + shot.string());
        ASSERT_EQ(r.code, 0) << r.err;
        std::ifstream in(shot, std::ios::binary);
        // A PNG file starts with an 8-byte signature, then 4 bytes of length and 4 of type for the
        // header chunk. Width and height follow at offsets 16 and 20, so 24 bytes are enough and
        // no image library is needed.
        unsigned char head[24] = {};
        in.read(reinterpret_cast<char*>(head), sizeof head);
        // PNG stores numbers with the highest byte first. 600 is stored as 0, 0, 2, 88, and 2 *
        // 256 + 88 gives 600 again.
        auto be32 = [&](int at) { return int(head[at]) << 24 | int(head[at + 1]) << 16 | int(head[at + 2]) << 8 | int(head[at + 3]); };
        EXPECT_EQ(be32(16), w) << size;  // the PNG header's width and height
        EXPECT_EQ(be32(20), h) << size;
    }
}

TEST_F(DemoRun, TheFullscreenChoiceIsKeptAndF11SwitchesIt) {
    fs::path prefs = dir / "data" / "prefs.json";
    // Separate processes share one data folder, so the steps below depend on their order: on by
    // option, on by memory, off by F11, off by memory.
    auto runWith = [&](const std::string& extra) {
        RunResult r = runBinary("--content " + content() + " --data-dir " + (dir / "data").string() + " --headless --seconds 0.5 " + extra);
        EXPECT_EQ(r.code, 0) << r.err;
        return r.err;
    };
    auto kept = [&] {
        std::ifstream in(prefs);
        // -1 stands for a preference that is not in the file, which differs from both 0 and 1.
        return json::parse(in).value("fullscreen", -1);
    };
    EXPECT_NE(runWith("--fullscreen").find("wispwood: fullscreen"), std::string::npos);
    EXPECT_EQ(kept(), 1);
    EXPECT_NE(runWith("").find("wispwood: fullscreen"), std::string::npos) << "kept for the next run";
    fs::path script = dir / "f11.json";
    std::ofstream(script) << R"([{"t": 0.1, "key": "f11"}])";
    // This run starts in fullscreen because of the kept choice, so one press of F11 turns it off.
    EXPECT_NE(runWith("--input " + script.string()).find("wispwood: fullscreen off"), std::string::npos);
    EXPECT_EQ(kept(), 0);
    // The searched text is also the beginning of the "off" message, so its absence means that
    // neither message was printed.
    EXPECT_EQ(runWith("").find("wispwood: fullscreen"), std::string::npos);
    runWith("--fullscreen");
    // An option on the command line replaces the choice that the run before it kept.
    runWith("--windowed");
    EXPECT_EQ(kept(), 0);
}


// A quit request (the window's close) ends the run quickly, the preferences written.
TEST_F(DemoRun, AQuitEndsTheRunWithinAFifthOfASecondAndSaves) {
    // Runs the application inside the test process, so that an event can be posted to its
    // platform. The unique_ptr hands the platform over to the engine; `p` is just a way to reach
    // it and must not be used after another platform is installed at the end.
    auto* p = new engine::platform::HeadlessPlatform();
    engine::platform::install(std::unique_ptr<engine::platform::Platform>(p));
    SDL_Event quit{};
    quit.type = SDL_QUIT;
    p->post(quit, 30);
    std::string err;
    // --seconds is the upper limit in case the quit is not noticed, so a failure shows as a long
    // run and not as a test that hangs.
    auto o = wispwood::parseArguments({"--content", content(), "--data-dir", (dir / "data").string(), "--headless", "--seconds", "30"}, err);
    ASSERT_TRUE(o) << err;
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(wispwood::run(*o), 0);
    const double total = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    EXPECT_LT(total, 20.0) << "ended by the quit, not by --seconds";
    // Two different times are checked: the whole run against the clock above, and here the closing
    // step alone, as the application measured it.
    EXPECT_GE(wispwood::lastCloseSeconds(), 0.0);
    EXPECT_LT(wispwood::lastCloseSeconds(), 0.2);
    EXPECT_TRUE(fs::exists(dir / "data" / "prefs.json")) << "the preferences are saved at close";
    // Takes the test's platform out again, so later tests in this process do not work with it.
    engine::platform::install(nullptr);
}

TEST_F(DemoRun, AltEnterAndF11ToggleFullscreen) {
    // Folder, preferences, platform and input are global to the process, so each is put into a
    // known state first. The folder is set before the reload, so that preferences are read from
    // this test's empty folder and not from one used earlier.
    engine::files::setDataFolder(dir / "data");
    engine::prefs::reload();
    engine::platform::install(nullptr);
    engine::input::reset();
    // Feeds a made-up SDL event straight to the input code, so no window or keyboard is needed.
    // Only the type and the key code are filled in; the rest of the event stays zero.
    auto key = [](SDL_Keycode k, bool down) {
        SDL_Event e{};
        e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
        e.key.keysym.sym = k;
        engine::input::handleEvent(e);
    };
    auto frame = [] {
        // The keys are looked at before update, which clears the presses; the other way round no
        // press would be seen.
        wispwood::handleWindowKeys();
        engine::input::update();  // ends this frame's presses
    };
    key(SDLK_RETURN, true);
    frame();
    key(SDLK_RETURN, false);
    EXPECT_FALSE(engine::platform::current().fullscreen()) << "Enter alone does nothing";
    key(SDLK_LALT, true);
    key(SDLK_RETURN, true);
    frame();
    EXPECT_TRUE(engine::platform::current().fullscreen());
    EXPECT_EQ(engine::prefs::getInt("fullscreen", -1), 1);
    // A second frame without new events: both keys are still down, but the press belongs to the
    // frame before.
    frame();
    EXPECT_TRUE(engine::platform::current().fullscreen()) << "a held key toggles once";
    // Both keys are released first, so the next change can only come from F11.
    key(SDLK_RETURN, false);
    key(SDLK_LALT, false);
    key(SDLK_F11, true);
    frame();
    EXPECT_FALSE(engine::platform::current().fullscreen());
    // Read from the file while the process is still running, so the choice does not depend on an
    // orderly close.
    std::ifstream in(dir / "data" / "prefs.json");
    EXPECT_EQ(json::parse(in).value("fullscreen", -1), 0) << "written at once";
    // The F11 key is still held at this point; the reset keeps it from reaching a later test.
    engine::input::reset();
}

// These are problems of different kinds: a folder that is no pack, an unknown scene, a missing
// input script and an unknown option. Only a code other than 0 is asked for, which -1 from a crash
// would meet too, so the message check is what shows that the program refused in an orderly way.
// --frames 1 keeps the run short should a case be accepted.
TEST_F(DemoRun, BadInvocationsExitNonZeroWithAClearMessage) {
    struct Case {
        std::string args;
        const char* mentions;
    } cases[] = {
        {"--content " + (dir / "nothing").string() + " --headless --frames 1", "not a content pack"},
        {"--content " + content() + " --headless --frames 1 --scene NoSuchScene", "NoSuchScene"},
        {"--content " + content() + " --headless --frames 1 --input " + (dir / "missing.json").string(), "input script"},
        {"--bogus", "unknown argument"},
    };
    for (auto& c : cases) {
        RunResult r = runBinary(c.args);
        EXPECT_NE(r.code, 0) << c.args;
        EXPECT_NE(r.err.find(c.mentions), std::string::npos) << r.err;
    }
}

}  // namespace
