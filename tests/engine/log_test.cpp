// The console shows what its level lets through and the notices; the record keeps every line.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

#include "engine/log.h"

namespace fs = std::filesystem;
using namespace engine;

namespace {

// What `body` prints on standard error.
template <class F>
std::string standardErrorOf(F body) {
    // The process id keeps test processes running side by side from writing to the same file.
    fs::path file = fs::temp_directory_path() / ("wispwood-log-" + std::to_string(::getpid()) + ".txt");
    // Text still buffered belongs to the old target and must leave before descriptor 2 is
    // switched. The flush after the body does the same for the file.
    std::fflush(stderr);
    int saved = ::dup(2);
    FILE* out = std::fopen(file.c_str(), "w");
    ::dup2(::fileno(out), 2);
    body();
    std::fflush(stderr);
    ::dup2(saved, 2);
    ::close(saved);
    std::fclose(out);
    std::ifstream in(file);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    fs::remove(file);
    return text;
}

// The order matters: the test reads the record by position, with debug at 0, info at 1 and the
// notice at 2.
void writeOneOfEach() {
    log::debug("d-line");
    log::info("i-line");
    log::notice("n-line");
    log::warning("w-line");
    log::error("e-line");
}

TEST(Log, TheConsoleLevelChoosesWhatIsShownAndTheRecordKeepsEverything) {
    struct Case {
        const char* name;
        LogLevel console;
        bool echo;
        const char* shown;
        const char* hidden;
    } cases[] = {
        {"default", LogLevel::Warning, true, "wispwood: n-line\n[warning] w-line\n[error] e-line\n", "i-line"},
        {"verbose", LogLevel::Debug, true,
         "[debug] d-line\n[info] i-line\nwispwood: n-line\n[warning] w-line\n[error] e-line\n", ""},
        {"errors only", LogLevel::Error, true, "wispwood: n-line\n[error] e-line\n", "w-line"},
        {"silent", LogLevel::Debug, false, "", "n-line"},
    };
    const LogLevel before = log::consoleLevel();
    for (const Case& c : cases) {
        // The record has to start empty, or the count of five below would include lines from the
        // case before.
        log::clear();
        log::setConsoleLevel(c.console);
        log::setEcho(c.echo);
        std::string text = standardErrorOf(writeOneOfEach);
        EXPECT_EQ(text, c.shown) << c.name;
        // Searching for an empty string finds it at position 0, so a case with nothing to hide
        // must skip this check.
        if (*c.hidden) {
            EXPECT_EQ(text.find(c.hidden), std::string::npos) << c.name;
        }
        ASSERT_EQ(log::lines().size(), 5u) << c.name;
        EXPECT_EQ(log::lines()[0].level, LogLevel::Debug);
        EXPECT_TRUE(log::lines()[2].notice);
        // A notice is recorded at Info level with a flag beside it, and the flag is what gets it
        // past a console set to Error.
        EXPECT_EQ(log::lines()[2].level, LogLevel::Info);
        EXPECT_FALSE(log::lines()[1].notice);
    }
    log::setConsoleLevel(before);
    log::setEcho(true);
    log::clear();
    EXPECT_STREQ(logLevelName(LogLevel::Debug), "debug");
}

}  // namespace
