#pragma once
// The command line of the wispwood program: a public interface that tests and users rely on.
#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace wispwood {

struct Options {
    std::string content = "content";
    std::string dataDir;
    std::string scene;
    bool headless = false;
    double fixedDt = 1.0 / 60.0;
    std::optional<double> seconds;
    std::optional<long long> frames;
    std::string input;
    std::string screenshot;
    std::vector<std::pair<double, std::string>> screenshotsAt;
    std::string dump;
    std::string lang;
    // "YYYY-MM-DD": the local date the run believes it is (seasons, the parental gate's year).
    std::string date;
    // Seed of the shared random generator; headless runs use 1 unless told, so they repeat.
    std::optional<unsigned long long> seed;
    bool help = false;
    bool version = false;
};

// Parses the arguments; on a bad one returns nullopt and sets `error`.
std::optional<Options> parseArguments(const std::vector<std::string>& args, std::string& error);
std::string usage();
// Why progress cannot be kept in `folder` (created when missing), or "" when it can be written.
std::string dataFolderProblem(const std::filesystem::path& folder);
int run(const Options& options);
int runMain(int argc, char** argv);

}  // namespace wispwood
