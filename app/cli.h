#pragma once
// The command line of the wispwood program: a public interface that tests and users rely on.
#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace wispwood {

struct Options {
    // Empty: looked for (see `locateContent`).
    std::string content;
    std::string dataDir;
    std::string scene;
    bool headless = false;
    double fixedDt = 1.0 / 60.0;
    std::optional<double> seconds;
    std::optional<long long> frames;
    std::string input;
    // Where to write what the run received (pointer, touches, keys, window size) as an input script.
    std::string record;
    std::string screenshot;
    std::vector<std::pair<double, std::string>> screenshotsAt;
    std::string dump;
    std::string lang;
    // "YYYY-MM-DD": the local date the run believes it is (seasons, the parental gate's year).
    std::string date;
    // Seed of the shared random generator; headless runs use 1 unless told, so they repeat.
    std::optional<unsigned long long> seed;
    // Console lines of every level, and the libraries' own.
    bool verbose = false;
    // Kept in the preferences: sound off or on, and the volume in percent.
    std::optional<bool> mute;
    std::optional<int> volume;
    // Window size, or the off-screen picture's when headless (default 1280 x 800).
    std::optional<std::pair<int, int>> size;
    // Kept in the preferences: fullscreen or windowed.
    std::optional<bool> fullscreen;
    bool help = false;
    bool version = false;
    // Load the whole pack without playing and report every problem; no window.
    bool check = false;
    // Print every component and data asset type content can name, with fields and defaults.
    bool listComponents = false;
};

// Parses the arguments; on a bad one returns nullopt and sets `error`.
std::optional<Options> parseArguments(const std::vector<std::string>& args, std::string& error);
std::string usage();
// Why progress cannot be kept in `folder` (created when missing), or "" when it can be written.
std::string dataFolderProblem(const std::filesystem::path& folder);
// Where the content pack is: `given` when set (it must be a pack), else the first pack of
// `contentSearchPath`. On failure returns nullopt and says in `error` where it looked.
std::optional<std::filesystem::path> locateContent(const std::string& given,
                                                   const std::vector<std::filesystem::path>& searchPath,
                                                   std::string& error);
// Next to the program (an unpacked or build tree), then the installed data folder relative to
// the program and the one it was built for, then the current folder.
std::vector<std::filesystem::path> contentSearchPath(const std::filesystem::path& programDir);
// The folder holding the running program, or "" when it cannot be told.
std::filesystem::path programDir();
int run(const Options& options);
// --check: every problem of the pack on standard output, one a line; 1 when there is any.
int checkContent(const Options& options);
// Fullscreen on or off now, kept in the preferences for the next runs.
void setFullscreen(bool on);
// F11 and Alt+Enter of this frame toggle fullscreen; the loop calls it after each frame.
void handleWindowKeys();
// Wall-clock seconds the last run took from the quit request to its end (saving included);
// negative when it did not end by a quit.
double lastCloseSeconds();
int runMain(int argc, char** argv);

}  // namespace wispwood
