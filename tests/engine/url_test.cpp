// Opening addresses headless, and the device description for the support mail.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "engine/dump.h"
#include "engine/log.h"
#include "engine/url.h"

namespace {

// The list of opened addresses is shared by the whole process, so it is cleared before and after.
// An accepted address returns true, is logged as information and appears in the state dump. The
// ftp one returns false and is logged as an error; comparing the whole array shows it was not
// listed.
TEST(OpenUrl, HeadlessOpensNothingButLogsAndListsTheAddress) {
    engine::log::setEcho(false);
    engine::log::clear();
    engine::url::clearOpened();
    EXPECT_TRUE(engine::url::open("https://wispwood.example/a?b=1"));
    EXPECT_FALSE(engine::url::open("ftp://wispwood.example"));
    EXPECT_TRUE(engine::log::contains("Open URL: https://wispwood.example/a?b=1", engine::LogLevel::Info));
    EXPECT_TRUE(engine::log::contains("ftp://wispwood.example", engine::LogLevel::Error));
    nlohmann::json dump = engine::dumpState();
    EXPECT_EQ(dump["openedUrls"], nlohmann::json::array({"https://wispwood.example/a?b=1"}));
    engine::url::clearOpened();
}

// The pretty name wins even when it comes after `NAME`. Without it, name and version are joined by
// a space, and quotes of either kind are dropped.
TEST(DeviceInfo, OsReleaseNamePrefersThePrettyName) {
    struct Case {
        const char* text;
        const char* name;
    };
    const Case cases[] = {
        {"NAME=\"Debian GNU/Linux\"\nPRETTY_NAME=\"Debian GNU/Linux 12 (bookworm)\"\n", "Debian GNU/Linux 12 (bookworm)"},
        {"NAME=Arch\nVERSION='rolling'\n", "Arch rolling"},
        {"NAME=Plain\n", "Plain"},
        {"# nothing\nID=x\n", ""},
    };
    for (const Case& c : cases) EXPECT_EQ(engine::device::osReleaseName(c.text), c.name) << c.text;
    // These depend on the machine, so only being non-empty can be checked.
    EXPECT_FALSE(engine::device::model().empty());
    EXPECT_FALSE(engine::device::systemDescription().empty());
}

}  // namespace
