// The demo menu's promotion stamp, end to end: the program on a copy of the demo pack whose
// server setting points at the loopback server; the stamp appears once the cache is full and
// opens the panel behind the gate.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdlib>

#include <nlohmann/json.hpp>

#include "promo_fixture.h"

namespace {

namespace fs = std::filesystem;
using nlohmann::json;

// Searches depth first and tests an object before its children, so the first match in document
// order wins. The result points into `objects` and is good only while that document lives. Each
// object must carry `name` and `children`.
const json* findByPrefix(const json& objects, const std::string& prefix) {
    for (auto& o : objects) {
        if (o["name"].get<std::string>().rfind(prefix, 0) == 0) return &o;
        if (auto* f = findByPrefix(o["children"], prefix)) return f;
    }
    return nullptr;
}
// Looks only at the direct children of the popup. A popup missing from the dump reads as not
// shown, so a false answer does not tell a hidden panel from one that was never made.
bool panelShown(const json& d, const std::string& popup) {
    const json* root = findByPrefix(d["objects"], popup);
    if (!root) return false;
    for (auto& c : (*root)["children"])
        if (c["name"] == "Panel") return c["activeInHierarchy"].get<bool>();
    return false;
}

class MenuPromoRun : public ww::test::PromoFixture {
protected:
    void SetUp() override {
        // The base set-up has to come first: it starts the server whose address goes into the
        // settings below.
        PromoFixture::SetUp();
        pack_ = dataDir_ / "pack";
        fs::copy(fs::path(WISPWOOD_SOURCE_DIR) / "content", pack_, fs::copy_options::recursive);
        json settings = json::parse(ww::test::ReadFile(pack_ / "settings.json"));
        settings["promotionServer"] = server_.url("/promo");
        // The temporary stream closes at the end of the statement, so the file is complete before
        // the program is started.
        std::ofstream(pack_ / "settings.json") << settings.dump(1);
        const std::string gate = "[SINGLETON]ParentalCheckManager<ParentalCheckManager>/Panel/Card/Keys/";
        json input = json::array({{{"t", 3.0}, {"tap", "Menu Canvas/PromoStamp"}}});
        double t = 3.6;
        // The keys spell 1980 and fall at 3.8, 4.0, 4.2 and 4.4 seconds, after the tap on the
        // stamp at 3.0.
        for (const char* k : {"1", "9", "8", "0"}) input.push_back({{"t", t += 0.2}, {"tap", gate + k}});
        std::ofstream(dataDir_ / "input.json") << input.dump();
    }

    // The data folder is the same for each run of one test and is not emptied between them, so a
    // later run starts with the cache an earlier one left.
    json runFor(double seconds, bool withInput) {
        const fs::path dump = dataDir_ / "dump.json";
        std::string cmd = std::string(WISPWOOD_BINARY) + " --content " + pack_.string() + " --data-dir " + (dataDir_ / "data").string() +
                          " --headless --date 2026-12-24 --seconds " + std::to_string(seconds) + " --dump " + dump.string();
        if (withInput) cmd += " --input " + (dataDir_ / "input.json").string();
        cmd += " >/dev/null 2>&1";
        int status = std::system(cmd.c_str());
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << cmd;
        return json::parse(ww::test::ReadFile(dump));
    }

    fs::path pack_;
};

TEST_F(MenuPromoRun, StampOpensThePanelBehindTheGate) {
    json before = runFor(4.0, false);  // headless, each download ends by the frame after it starts
    const json* stamp = findByPrefix(before["objects"], "PromoStamp");
    ASSERT_NE(stamp, nullptr);
    EXPECT_TRUE((*stamp)["activeInHierarchy"].get<bool>()) << "the stamp shows once the cache is full";
    EXPECT_FALSE(panelShown(before, "[SINGLETON]AdsDownloader"));
    for (auto& l : before["log"]) EXPECT_NE(l["level"], "error") << l["text"];
    EXPECT_EQ(ww::test::FilesIn(dataDir_ / "data/AdsContent").size(), 8u);

    // The tap asks the gate first; only a grown-up's year opens the panel.
    json asked = runFor(3.4, true);
    // The run stopped at 3.4 seconds, between the tap at 3.0 and the first key at 3.8, so the gate
    // is still waiting for an answer.
    EXPECT_TRUE(panelShown(asked, "[SINGLETON]ParentalCheckManager"));
    EXPECT_FALSE(panelShown(asked, "[SINGLETON]AdsDownloader"));

    // By 5.5 seconds all four keys are in, the last one at 4.4.
    json after = runFor(5.5, true);
    EXPECT_FALSE(panelShown(after, "[SINGLETON]ParentalCheckManager"));
    EXPECT_TRUE(panelShown(after, "[SINGLETON]AdsDownloader"));
    for (auto& l : after["log"]) EXPECT_NE(l["level"], "error") << l["text"];
    const json* icons = findByPrefix(after["objects"], "[SINGLETON]AdsDownloader");
    ASSERT_NE(icons, nullptr);
    // Our own row is the first: the other three applications show, the last icons stay hidden.
    int shownIcons = 0;
    // A `std::function` rather than `auto`, because the lambda has to call itself by name.
    std::function<void(const json&)> count = [&](const json& o) {
        if (o["name"].get<std::string>().rfind("Icon", 0) == 0 && o["activeInHierarchy"].get<bool>()) ++shownIcons;
        for (auto& c : o["children"]) count(c);
    };
    count(*icons);
    EXPECT_EQ(shownIcons, 3);
}

TEST_F(MenuPromoRun, WithoutServerTheStampStaysHidden) {
    // The settings already hold the server's address, so the program asks a server that no longer
    // answers.
    server_.stop();
    json d = runFor(2.9, false);
    const json* stamp = findByPrefix(d["objects"], "PromoStamp");
    ASSERT_NE(stamp, nullptr);
    EXPECT_FALSE((*stamp)["activeInHierarchy"].get<bool>());
    int promoLines = 0;
    for (auto& l : d["log"]) {
        EXPECT_NE(l["level"], "error") << l["text"];
        EXPECT_NE(l["level"], "warning") << l["text"];
        if (l["text"].get<std::string>().find("manifest") != std::string::npos) ++promoLines;
    }
    // Exactly one line may mention the manifest: the failure is reported, but not repeated, and
    // below warning level.
    EXPECT_EQ(promoLines, 1);
}

}  // namespace
