// Replays the committed fuzz corpus (seeds, finds and every crash reproducer) through the
// same bodies the libFuzzer drivers run, so a crash once found stays fixed.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/files.h"
#include "engine/log.h"
#include "fuzz/fuzz_targets.h"

namespace {

namespace fs = std::filesystem;

struct Target {
    const char* name;
    std::string (*body)(const std::uint8_t*, std::size_t);
};

class CorpusReplay : public ::testing::TestWithParam<Target> {
protected:
    void SetUp() override { engine::log::setEcho(false); }
    // Runs once, after the last target has been replayed, because the targets share one scratch
    // folder. Removing it per test would leave the next target without the folder.
    static void TearDownTestSuite() { fuzz::cleanup(); }
};

TEST_P(CorpusReplay, EveryInputKeepsTheInvariants) {
    const fs::path dir = fs::path(WISPWOOD_SOURCE_DIR) / "tests/fuzz/corpus" / GetParam().name;
    std::vector<fs::path> inputs;
    for (auto& e : fs::directory_iterator(dir))
        if (e.is_regular_file()) inputs.push_back(e.path());
    // A directory iterator gives no fixed order. Sorting makes every run replay the files in the
    // same sequence, so a failure that depends on state left by an earlier input can be repeated.
    std::sort(inputs.begin(), inputs.end());
    // Without this check an empty folder would pass, since the loop below would test nothing.
    ASSERT_FALSE(inputs.empty()) << "no corpus in " << dir;
    for (auto& file : inputs) {
        auto bytes = engine::files::readBytes(file).value_or(std::vector<std::uint8_t>{});
        std::string problem;
        // A throw leaves problem empty, so only this expectation fails for that file, and the loop
        // still goes on to the others.
        EXPECT_NO_THROW(problem = GetParam().body(bytes.data(), bytes.size())) << file.filename();
        EXPECT_EQ(problem, "") << file.filename();
    }
}

INSTANTIATE_TEST_SUITE_P(Fuzz, CorpusReplay,
                         ::testing::Values(Target{"content", fuzz::content}, Target{"save", fuzz::save},
                                           Target{"input", fuzz::input}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
