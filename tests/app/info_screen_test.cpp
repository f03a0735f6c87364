// The demo menu's information button: the gate first, then the information screen, closed
// again by its close button; the committed script plays it through.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include <nlohmann/json.hpp>

namespace fs = std::filesystem;
using nlohmann::json;

namespace {

const json* findByPrefix(const json& objects, const std::string& prefix) {
    for (auto& o : objects) {
        if (o["name"].get<std::string>().rfind(prefix, 0) == 0) return &o;
        if (auto* f = findByPrefix(o["children"], prefix)) return f;
    }
    return nullptr;
}

class InfoScreenRun : public ::testing::Test {
protected:
    void SetUp() override {
        dir = fs::temp_directory_path() / ("wispwood-info-" + std::to_string(::getpid()));
        fs::remove_all(dir);
        fs::create_directories(dir);
    }
    void TearDown() override { fs::remove_all(dir); }

    // The dump after `seconds` of the committed script on the stock pack.
    json runFor(double seconds, const std::string& extra = "") {
        fs::path dump = dir / ("d" + std::to_string(int(seconds * 10)) + ".json");
        std::string cmd = std::string(WISPWOOD_BINARY) + " --content " + WISPWOOD_SOURCE_DIR + "/content --data-dir " +
                          (dir / "data").string() + " --headless --seconds " + std::to_string(seconds) +
                          " --input " + WISPWOOD_SOURCE_DIR + "/content/input/menu_info.json --dump " + dump.string() +
                          " " + extra + " >/dev/null 2>&1";
        int status = std::system(cmd.c_str());
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << cmd;
        std::ifstream in(dump);
        return json::parse(in);
    }
    static bool shown(const json& d, const std::string& popup) {
        const json* root = findByPrefix(d["objects"], popup);
        if (!root) return false;
        for (auto& c : (*root)["children"])
            if (c["name"] == "Panel") return c["activeInHierarchy"].get<bool>();
        return false;
    }
    fs::path dir;
};

TEST_F(InfoScreenRun, GateThenInformationScreenThenBackToTheMenu) {
    struct Step {
        double at;
        bool gate, info;
    } steps[] = {
        {2.0, false, false},  // the menu alone
        {3.0, true, false},   // the button asked the gate
        {5.0, false, true},   // a grown-up's year opened the information screen
        {7.5, false, false},  // its close button took it away
    };
    for (const Step& s : steps) {
        json d = runFor(s.at, "--date 2026-12-24");
        EXPECT_EQ(shown(d, "[SINGLETON]ParentalCheckManager"), s.gate) << "at " << s.at << " s";
        EXPECT_EQ(shown(d, "[SINGLETON]InfoMenu"), s.info) << "at " << s.at << " s";
        for (auto& l : d["log"]) EXPECT_NE(l["level"], "error") << l["text"];
    }
}

TEST_F(InfoScreenRun, AChildsYearKeepsTheInformationScreenShut) {
    json d = runFor(5.0, "--date 1995-06-01");  // 1980 is only 15 years back
    EXPECT_TRUE(shown(d, "[SINGLETON]ParentalCheckManager"));
    EXPECT_FALSE(shown(d, "[SINGLETON]InfoMenu"));
}

}  // namespace
