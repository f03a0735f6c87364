/*
 * Turns the command line into options and does what they ask: print a text, check a content pack,
 * or play. runMain parses first and lets help, version, component list and check return before any
 * game starts. Otherwise run finds the pack, starts the engine, loads the first scene and steps
 * frames until a quit or a limit, then writes the requested files and shuts down. Exit code 2
 * stands for arguments, a pack, a scene or an input script that cannot be used, 1 for a failed
 * start or write or a pack with problems. What was asked for is printed on standard output,
 * complaints on standard error.
 */
#include "app/cli.h"

#include <SDL.h>

#include <algorithm>
#include <charconv>
#include <chrono>
#include <tuple>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <nlohmann/json.hpp>

#include <unistd.h>

#include "engine/audio/audio.h"
#include "engine/content_check.h"
#include "engine/dump.h"
#include "engine/engine.h"
#include "engine/files.h"
#include "engine/input/input.h"
#include "engine/local_clock.h"
#include "engine/locale.h"
#include "engine/log.h"
#include "engine/net/web.h"
#include "engine/platform/platform.h"
#include "engine/prefs.h"
#include "engine/render/picture_decoder.h"
#include "engine/render/renderer.h"
#include "engine/scene.h"
#include "engine/settings.h"
#include "engine/time.h"
#include "persistence/save_store.h"
#include "services/random.h"

namespace wispwood {

namespace {
// Finite numbers only: "inf", "nan" and out-of-range texts such as "1e999" would make a
// run last for ever or a time never come.
bool parseDouble(const std::string& s, double& out) {
    // strtod converts nothing from an empty text and leaves `end` on the terminator, so the test
    // below would take it for a valid 0.
    if (s.empty()) return false;
    char* end = nullptr;
    out = std::strtod(s.c_str(), &end);
    // The whole text must be used up: "1.5s" stops at the "s" and is refused. `out` is written
    // even then, so callers use it only after a true result.
    return end && *end == '\0' && std::isfinite(out);
}
bool parseInt(const std::string& s, long long& out) {
    // from_chars takes no leading space or plus sign, reports a number too big for long long as an
    // error, and stops at the first foreign character, so "12x" fails the end test. A minus sign
    // does pass; callers check the range themselves.
    auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
    return ec == std::errc() && p == s.data() + s.size();
}
}  // namespace

// Finds out by creating a real file, which also catches a read-only file system that permission
// bits would not reveal. Each failure names the folder and the system's reason.
std::string dataFolderProblem(const std::filesystem::path& folder) {
    namespace fs = std::filesystem;
    std::error_code ec;
    // A folder that already exists is not an error here.
    fs::create_directories(folder, ec);
    if (ec) return "the data folder " + folder.string() + " cannot be created (" + ec.message() + ")";
    // The save store writes into its own subfolder; probe that too when it is already there.
    for (const fs::path& dir : {folder, folder / "save"}) {
        // The error_code overload answers false for a missing save folder, which is then skipped
        // rather than reported. The data folder itself is probed in any case.
        if (dir != folder && !fs::is_directory(dir, ec)) continue;
        std::string probe = (dir / ".wispwood-write-check-XXXXXX").string();
        // mkstemp replaces the six X in `probe` itself, hence the writable data(). The name it
        // picks is new, so no existing file is overwritten, and `probe` then holds the name to
        // unlink.
        int fd = ::mkstemp(probe.data());
        if (fd < 0) return "the data folder " + dir.string() + " cannot be written (" + std::strerror(errno) + ")";
        ::close(fd);
        ::unlink(probe.c_str());
    }
    return "";
}

// Returned rather than printed, since --help sends it to standard output and a bad argument sends
// it to standard error.
std::string usage() {
    return "usage: wispwood [--content DIR] [--data-dir DIR] [--scene NAME] [--headless]\n"
           "                [--fixed-dt SECONDS] [--seconds S | --frames N] [--input FILE] [--record FILE]\n"
           "                [--screenshot FILE] [--screenshot-at SECONDS=FILE ...] [--dump FILE]\n"
           "                [--lang CODE] [--date YYYY-MM-DD] [--seed N] [--mute | --unmute]\n"
           "                [--volume PERCENT] [--size WIDTHxHEIGHT] [--fullscreen | --windowed]\n"
           "                [--verbose] [--help] [--version]\n"
           "       wispwood --check [--content DIR]\n"
           "       wispwood --list-components\n"
           "\n"
           "  --content DIR        content pack folder (default: next to the program, then the\n"
           "                       installed one, then ./content)\n"
           "  --data-dir DIR       persistent data folder (default: $XDG_DATA_HOME/wispwood)\n"
           "  --scene NAME         first scene to open (default: the first of the build list)\n"
           "  --headless           no window and no audio device; fixed time step\n"
           "  --fixed-dt SECONDS   time step of a headless frame (default: 1/60)\n"
           "  --seconds S          stop after S seconds of game time\n"
           "  --frames N           stop after N frames\n"
           "  --input FILE         JSON array of timed input events\n"
           "  --record FILE        write what the run received (pointer, touches, keys, window\n"
           "                       size) as an input script that --input plays back\n"
           "  --screenshot FILE    PNG of the last frame\n"
           "  --screenshot-at S=F  PNG of the first frame at or after S seconds (repeatable)\n"
           "  --dump FILE          JSON state dump at exit\n"
           "  --lang CODE          device language: a two-letter code (fr, en, ...) or zh_CN,\n"
           "                       zh_SG, zh_TW, zh_HK (default: the system locale's)\n"
           "  --date YYYY-MM-DD    the local date (default: the machine's)\n"
           "  --seed N             seed of the random choices (default: 1 when headless, else\n"
           "                       the clock), so a run can be repeated\n"
           "  --mute, --unmute     sound off or on, kept for the next runs\n"
           "  --volume PERCENT     volume from 0 to 100, kept for the next runs\n"
           "  --size WxH           window size in pixels, or the off-screen picture's when\n"
           "                       headless (default: 1280x800); the picture keeps its shape\n"
           "                       with bars on the short side\n"
           "  --fullscreen, --windowed\n"
           "                       fullscreen or in a window, kept for the next runs; F11 and\n"
           "                       Alt+Enter switch while playing\n"
           "  --verbose            every log line on the console (default: warnings, errors\n"
           "                       and a few plain lines)\n"
           "  --check              load every scene, template and asset of the pack without\n"
           "                       playing and print each problem as 'file: JSON path (object\n"
           "                       path): what'; exits 1 when there is any\n"
           "  --list-components    every component and data asset type with its fields, their\n"
           "                       types and defaults (Markdown)\n";
}

// One pass from left to right: a flag sets its field, an option with a value also consumes the
// next argument. When an option is repeated the last one counts, so "--mute --unmute" leaves the
// sound on; only --screenshot-at adds up. The first bad argument ends the parse, even when --help
// came before it.
std::optional<Options> parseArguments(const std::vector<std::string>& args, std::string& error) {
    Options o;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        auto value = [&](std::string& out) {
            // A following text that starts with two dashes counts as the next option, so "--scene
            // --headless" is reported instead of opening a scene named "--headless". A single dash
            // goes through, which lets "--seconds -1" reach its own range message.
            if (i + 1 >= args.size() || args[i + 1].rfind("--", 0) == 0) {
                error = a + " needs a value";
                return false;
            }
            // Stepping `i` here keeps the loop from reading the value as an option. `a` still
            // refers to the option itself, so later messages name the right one.
            out = args[++i];
            return true;
        };
        // An empty path would quietly mean the current folder or the default.
        auto path = [&](std::string& out) {
            if (!value(out)) return false;
            if (out.empty()) {
                error = a + " needs a path, not an empty text";
                return false;
            }
            return true;
        };
        std::string v;
        if (a == "--help" || a == "-h") o.help = true;
        else if (a == "--version") o.version = true;
        else if (a == "--check") o.check = true;
        else if (a == "--list-components") o.listComponents = true;
        else if (a == "--headless") o.headless = true;
        else if (a == "--verbose") o.verbose = true;
        else if (a == "--mute") o.mute = true;
        else if (a == "--unmute") o.mute = false;
        else if (a == "--fullscreen") o.fullscreen = true;
        else if (a == "--windowed") o.fullscreen = false;
        else if (a == "--size") {
            if (!value(v)) return std::nullopt;
            // "1280x800" splits at index 4 into "1280" and "800". In "1280x800x2" the second part
            // is "800x2", which parseInt refuses. The limits are tested on the long long values,
            // before they are narrowed to int.
            auto x = v.find('x');
            long long w = 0, h = 0;
            if (x == std::string::npos || !parseInt(v.substr(0, x), w) || !parseInt(v.substr(x + 1), h) || w < 1 || h < 1 ||
                w > 16384 || h > 16384) {
                error = "--size takes WIDTHxHEIGHT in whole pixels from 1 to 16384, e.g. 1280x800, not '" + v + "'";
                return std::nullopt;
            }
            o.size = std::pair{int(w), int(h)};
        }
        else if (a == "--content") { if (!path(o.content)) return std::nullopt; }
        else if (a == "--data-dir") { if (!path(o.dataDir)) return std::nullopt; }
        else if (a == "--scene") { if (!value(o.scene)) return std::nullopt; }
        else if (a == "--input") { if (!path(o.input)) return std::nullopt; }
        else if (a == "--record") { if (!path(o.record)) return std::nullopt; }
        else if (a == "--screenshot") { if (!path(o.screenshot)) return std::nullopt; }
        else if (a == "--dump") { if (!path(o.dump)) return std::nullopt; }
        else if (a == "--lang") {
            if (!value(o.lang)) return std::nullopt;
            // Checked here because run dereferences the parsed code without testing it again.
            if (!engine::locale::parseLanguageCode(o.lang)) {
                error = "--lang takes a two-letter language code (fr, en, ...) or zh_CN, zh_SG, zh_TW, zh_HK, not '" + o.lang + "'";
                return std::nullopt;
            }
        } else if (a == "--date") {
            if (!value(o.date)) return std::nullopt;
            if (!engine::local_clock::parseDate(o.date)) {
                error = "--date takes a day as YYYY-MM-DD, not '" + o.date + "'";
                return std::nullopt;
            }
        }
        else if (a == "--fixed-dt") {
            if (!value(v)) return std::nullopt;
            // parseDouble writes straight into the option, over its default. That does no harm on
            // a refusal, as the whole Options value is then dropped.
            if (!parseDouble(v, o.fixedDt) || !(o.fixedDt > 0) || o.fixedDt > 1) {
                error = "--fixed-dt takes a finite number of seconds above 0 and at most 1, not '" + v + "'";
                return std::nullopt;
            }
        } else if (a == "--seconds") {
            if (!value(v)) return std::nullopt;
            double s;
            if (!parseDouble(v, s) || !(s >= 0)) {
                error = "--seconds takes a finite number of seconds, 0 or more, not '" + v + "'";
                return std::nullopt;
            }
            o.seconds = s;
        } else if (a == "--frames") {
            if (!value(v)) return std::nullopt;
            long long n;
            // 0 is allowed: run tests the limit before each step, so "--frames 0" loads the first
            // scene and ends without stepping a frame.
            if (!parseInt(v, n) || n < 0) {
                error = "--frames takes a whole number of frames, not '" + v + "'";
                return std::nullopt;
            }
            o.frames = n;
        } else if (a == "--volume") {
            if (!value(v)) return std::nullopt;
            long long n;
            if (!parseInt(v, n) || n < 0 || n > 100) {
                error = "--volume takes a whole percentage from 0 to 100, not '" + v + "'";
                return std::nullopt;
            }
            o.volume = int(n);
        } else if (a == "--seed") {
            if (!value(v)) return std::nullopt;
            long long n;
            if (!parseInt(v, n) || n < 0) {
                error = "--seed takes a whole number, 0 or more, not '" + v + "'";
                return std::nullopt;
            }
            o.seed = static_cast<unsigned long long>(n);
        } else if (a == "--screenshot-at") {
            if (!value(v)) return std::nullopt;
            auto eq = v.find('=');
            double s;
            // "2.5=shot.png" gives 2.5 and "shot.png". Only the first "=" splits, so the file name
            // may contain more of them. A missing time fails in parseDouble and a missing file
            // name fails the last test.
            if (eq == std::string::npos || !parseDouble(v.substr(0, eq), s) || s < 0 || eq + 1 >= v.size()) {
                error = "--screenshot-at takes SECONDS=FILE with a finite number of seconds, 0 or more, not '" + v + "'";
                return std::nullopt;
            }
            o.screenshotsAt.emplace_back(s, v.substr(eq + 1));
        } else {
            error = "unknown argument '" + a + "'";
            return std::nullopt;
        }
    }
    // Tested after the loop because the two may come in either order. Both are optionals, so a
    // limit of 0 counts as given too.
    if (o.seconds && o.frames) {
        error = "--seconds and --frames cannot be used together";
        return std::nullopt;
    }
    return o;
}

namespace {
// A folder that cannot be read counts as no pack; the error_code overload keeps the search from
// ending in an exception.
bool isPack(const std::filesystem::path& dir) {
    std::error_code ec;
    return std::filesystem::is_regular_file(dir / "settings.json", ec);
}
}  // namespace

// On Linux /proc/self/exe links to the running binary, so the result depends neither on the
// current folder nor on how the program was called.
std::filesystem::path programDir() {
    std::error_code ec;
    std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    return ec ? std::filesystem::path() : exe.parent_path();
}

// The order is the priority, since locateContent takes the first pack. For /usr/bin it gives
// /usr/bin/content, /usr/content and /usr/share/wispwood, then the built-in folder if one was
// defined, then "content" under the current folder. An empty `dir` leaves out the first three. The
// ".." parts are folded as text, without touching the disk.
std::vector<std::filesystem::path> contentSearchPath(const std::filesystem::path& dir) {
    std::vector<std::filesystem::path> out;
    if (!dir.empty()) {
        out.push_back(dir / "content");
        out.push_back((dir / ".." / "content").lexically_normal());
        out.push_back((dir / ".." / "share" / "wispwood").lexically_normal());
    }
#ifdef WISPWOOD_DATADIR
    out.emplace_back(WISPWOOD_DATADIR);
#endif
    out.emplace_back("content");
    return out;
}

std::optional<std::filesystem::path> locateContent(const std::string& given,
                                                   const std::vector<std::filesystem::path>& searchPath,
                                                   std::string& error) {
    if (!given.empty()) {
        // A given folder that is no pack is an error and does not fall back to the search, which
        // would quietly play a different pack.
        if (isPack(given)) return std::filesystem::path(given);
        error = given + " is not a content pack (no settings.json)";
        return std::nullopt;
    }
    std::string looked;
    for (const auto& dir : searchPath) {
        if (isPack(dir)) return dir;
        looked += (looked.empty() ? "" : ", ") + dir.string();
    }
    error = "no content pack found (looked in " + looked + "); give one with --content DIR";
    return std::nullopt;
}

namespace {
// Written by run and read through lastCloseSeconds; negative until a run has ended by a quit.
double g_closeSeconds = -1;
}  // namespace

int run(const Options& given) {
    // Set before anything else, so the lines logged during start-up already follow the chosen
    // level.
    engine::log::setConsoleLevel(given.verbose ? engine::LogLevel::Debug : engine::LogLevel::Warning);
    if (given.verbose) SDL_LogSetAllPriority(SDL_LOG_PRIORITY_VERBOSE);
    std::string problem;
    auto pack = locateContent(given.content, contentSearchPath(programDir()), problem);
    if (!pack) {
        std::fprintf(stderr, "wispwood: %s\n", problem.c_str());
        return 2;
    }
    // The caller's options stay as they were; the copy carries the pack that was found, and later
    // messages name that one.
    Options o = given;
    o.content = pack->string();
    // Must come before the probe below, which asks the engine for the folder now in force.
    if (!o.dataDir.empty()) engine::files::setDataFolder(o.dataDir);
    // Playing matters more than saving: a folder that cannot be written is said once, and the
    // run goes on.
    std::string unwritable = dataFolderProblem(engine::files::dataFolder());
    engine::EngineOptions eo;
    eo.content = o.content;
    eo.headless = o.headless;
    eo.fixedDt = o.fixedDt;
    // Without --size the width and height keep the defaults of EngineOptions.
    if (o.size) std::tie(eo.width, eo.height) = *o.size;
    if (!engine::app::init(eo)) {
        std::fprintf(stderr, "wispwood: the content pack %s cannot be used\n", o.content.c_str());
        return 1;
    }
    if (!o.lang.empty()) {
        engine::settings::set("language", o.lang);
        // Relies on parseArguments having accepted the code. A caller that fills in Options by
        // hand must give a valid code or leave it empty.
        engine::locale::setDeviceLanguage(*engine::locale::parseLanguageCode(o.lang));
    }
    engine::log::notice("language: " + engine::locale::languageName(engine::locale::deviceLanguage()));
    if (!o.date.empty()) engine::local_clock::setToday(engine::local_clock::parseDate(o.date));
    // Seeded before the first scene loads, so random choices made while loading repeat as well. A
    // headless run without --seed gets 1; a windowed run without it is not seeded here.
    if (o.seed || o.headless) Moonfern::Tools::Random::Shared().Seed(o.seed.value_or(1));
    engine::net::setFinishEachPoll(o.headless);
    if (!unwritable.empty()) {
        engine::log::warning("Progress will not be kept: " + unwritable);
        // Decided before any scene is loaded, so game code does not meet the store in its other
        // mode first.
        persistence::SaveStore::KeepInMemoryOnly();
    } else {
        engine::log::notice("progress is kept in " + engine::files::dataFolder().string());
    }
    // Sound and window choices given here are kept for the next runs; written once the
    // window is up, since writing the file safely waits for the disk.
    if (o.mute) engine::prefs::setInt("muted", *o.mute ? 1 : 0);
    if (o.volume) engine::prefs::setInt("volume", *o.volume);
    if (o.fullscreen) engine::prefs::setInt("fullscreen", *o.fullscreen ? 1 : 0);
    const bool keepChoices = o.mute || o.volume || o.fullscreen;
    // Read back from the preferences rather than from the options, so a choice from an earlier run
    // holds when none is given now. "--volume 40" alone does not lift a stored mute: the 40 is
    // kept, but the master volume stays 0.
    const bool muted = engine::prefs::getInt("muted", 0) != 0;
    // The clamp covers a stored number outside the range: 250 plays as 1.0, while 40 gives 0.4.
    engine::audio::setMasterVolume(muted ? 0.f : std::clamp(engine::prefs::getInt("volume", 100), 0, 100) / 100.f);
    if (muted) engine::log::notice("the sound is off (--unmute turns it on)");
    // Asked before the window opens, so it opens that way rather than flashing a window first.
    engine::platform::current().setFullscreen(engine::prefs::getInt("fullscreen", 0) != 0);
    const bool rendering = engine::render::init(eo);
    if (keepChoices) engine::prefs::save();
    if (!rendering) {
        std::fprintf(stderr, "wispwood: cannot start the renderer: %s\n", SDL_GetError());
        return 1;
    }
    if (engine::platform::current().fullscreen()) engine::log::notice("fullscreen (F11 or --windowed for a window)");
    // Off-screen: the null device, which still records what played. A window's device opens
    // once the first frame is on the screen (opening it takes a while); what plays before
    // moves to it from where it is.
    bool deviceDue = !o.headless;
    if (deviceDue) engine::audio::initWithoutDevice();
    else engine::audio::init();
    if (!o.input.empty() && !engine::input::loadScript(o.input)) {
        std::fprintf(stderr, "wispwood: cannot read the input script %s\n", o.input.c_str());
        // The renderer is already up, so the early returns from here on shut it down first.
        engine::render::shutdown();
        return 2;
    }
    // --scene wins over the build list. With neither, the name is empty, and the test below turns
    // that into an error before anything is loaded.
    const std::string first = !o.scene.empty() ? o.scene
                              : engine::scenes::buildList().empty() ? std::string() : engine::scenes::buildList()[0].name;
    if (first.empty() || engine::scenes::buildIndexOf(first) < 0) {
        std::fprintf(stderr, "wispwood: no scene '%s' in the build list of %s\n", first.c_str(), o.content.c_str());
        engine::render::shutdown();
        return 2;
    }
    // Started before the first scene and frame, so that the script covers the run from its
    // beginning.
    if (!o.record.empty()) engine::input::startRecording(o.record);
    // Pictures decode on worker threads; headless runs take them at fixed frames.
    engine::pictures::configure({o.headless ? engine::pictures::Pace::Frames : engine::pictures::Pace::Budget});
    engine::scenes::loadScene(first, engine::LoadSceneMode::Single);

    // A working copy: entries are erased as their pictures are taken, and what remains after the
    // loop is taken at the end.
    auto pending = o.screenshotsAt;
    int failures = 0;
    auto shoot = [&](const std::string& file) {
        if (!engine::render::screenshot(file)) {
            engine::log::error("Screenshot " + file + " could not be written");
            // A failed picture does not stop the run; it only turns the exit code into 1.
            ++failures;
        }
    };
    while (!engine::app::quitRequested()) {
        if (o.frames && engine::Time::frameCount >= *o.frames) break;
        // Adding up many small steps can land a hair below the wanted time. The slack keeps
        // "--seconds 1" from running one frame more when sixty steps of 1/60 come to just under 1.
        if (o.seconds && engine::Time::unscaledTime + 1e-9 >= *o.seconds) break;
        engine::app::step();
        if (deviceDue) {
            deviceDue = false;
            engine::audio::openDevice();
        }
        handleWindowKeys();
        // The list need not be sorted, and one frame may serve several entries: two times that
        // fall between the same two frames both get the later one. erase returns the following
        // entry, so only the other branch advances.
        for (auto it = pending.begin(); it != pending.end();) {
            if (engine::Time::unscaledTime + 1e-9 >= it->first) {
                shoot(it->second);
                it = pending.erase(it);
            } else {
                ++it;
            }
        }
        // A window sleeps until something needs a frame; the run's own limits are due too.
        engine::FrameNeed due = o.frames ? engine::FrameNeed::now() : engine::FrameNeed::onEvent();
        // At 9.2 seconds of "--seconds 10" this asks for a frame in 0.8 seconds, so an idle window
        // still ends on time.
        if (o.seconds) due |= engine::FrameNeed::after(*o.seconds - engine::Time::unscaledTime);
        for (auto& [t, file] : pending) due |= engine::FrameNeed::after(t - engine::Time::unscaledTime);
        engine::app::waitForNextFrame(due);
    }
    using Clock = std::chrono::steady_clock;
    const bool quitting = engine::app::quitRequested();
    const Clock::time_point quitAt = Clock::now();
    // Cleared so that a run ending at its limit does not report the time of an earlier one.
    g_closeSeconds = -1;
    // The window goes at once; what follows is only the winding down.
    if (quitting) engine::platform::current().hideWindow();
    for (auto& [t, file] : pending) shoot(file);  // the run ended before their time
    // Pictures have to be taken before the shutdown calls below, while the renderer still holds
    // the last frame.
    if (!o.screenshot.empty()) shoot(o.screenshot);
    // From here a failed write sets the code to 1 and carries on, so one bad path does not cost
    // the other outputs or the orderly shutdown.
    int rc = failures ? 1 : 0;
    if (engine::input::recording()) {
        std::string err;
        if (!engine::input::stopRecording(&err)) {
            std::fprintf(stderr, "wispwood: cannot write the recorded input %s: %s\n", o.record.c_str(), err.c_str());
            rc = 1;
        }
    }
    if (!o.dump.empty()) {
        // Taken before app::shutdown, while there is still a running state to describe.
        std::string text = engine::dumpState().dump(1);
        std::string err;
        if (!engine::files::writeAtomic(o.dump, text, &err)) {
            std::fprintf(stderr, "wispwood: cannot write the dump: %s\n", err.c_str());
            rc = 1;
        }
    }
    engine::app::shutdown();
    engine::pictures::reset();
    // Preferences changed in play are only in memory until saved (a failure is logged).
    if (unwritable.empty()) engine::prefs::save();
    engine::audio::shutdown();
    engine::render::shutdown();
    // Measured last, so it includes the dump, the saving and the closing of the audio and the
    // renderer.
    if (quitting) g_closeSeconds = std::chrono::duration<double>(Clock::now() - quitAt).count();
    return rc;
}

// Works on the pack's files without calling app::init or opening a window. Gives 2 when there is
// no pack to check, which a script can tell from the 1 for a pack with problems.
int checkContent(const Options& o) {
    std::string problem;
    auto pack = locateContent(o.content, contentSearchPath(programDir()), problem);
    if (!pack) {
        std::fprintf(stderr, "wispwood: %s\n", problem.c_str());
        return 2;
    }
    // The problems go to standard output, once each, not also as echoed log lines.
    engine::log::setEcho(false);
    const auto problems = engine::content::checkPack(*pack);
    for (auto& p : problems) std::printf("%s\n", p.c_str());
    // Standard output is buffered when it goes to a file or pipe. Flushing it first keeps the
    // summary below the list when both streams end in the same place.
    std::fflush(stdout);
    // The summary goes to standard error, so standard output holds nothing but the problems and
    // stays empty for a good pack.
    if (problems.empty()) std::fprintf(stderr, "wispwood: %s: no problems\n", pack->string().c_str());
    else std::fprintf(stderr, "wispwood: %s: %zu problem%s\n", pack->string().c_str(), problems.size(), problems.size() == 1 ? "" : "s");
    return problems.empty() ? 0 : 1;
}

// Saved at once rather than at the end of the run, so the choice survives a run that does not
// close normally. What is stored is the state asked for, not one read back from the platform.
void setFullscreen(bool on) {
    engine::platform::current().setFullscreen(on);
    engine::prefs::setInt("fullscreen", on ? 1 : 0);
    engine::prefs::save();
    engine::log::notice(on ? "fullscreen on" : "fullscreen off");
}

void handleWindowKeys() {
    namespace input = engine::input;
    // Alt is read as held and the other keys as newly pressed, so Alt may go down frames earlier,
    // while a key that stays down does not switch back and forth.
    const bool alt = input::getKey("left alt") || input::getKey("right alt");
    if (input::getKeyDown("f11") || (alt && (input::getKeyDown("return") || input::getKeyDown("keypad enter"))))
        setFullscreen(!engine::platform::current().fullscreen());
}

double lastCloseSeconds() { return g_closeSeconds; }

int runMain(int argc, char** argv) {
    // argv[0], the program's own name, is left out; parseArguments would refuse it as an unknown
    // argument.
    std::vector<std::string> args(argv + 1, argv + argc);
    std::string error;
    auto o = parseArguments(args, error);
    if (!o) {
        std::fprintf(stderr, "wispwood: %s\n%s", error.c_str(), usage().c_str());
        return 2;
    }
    // The order of these tests decides when several are given: help, then version, then the
    // component list, then the check.
    if (o->help) {
        std::printf("%s", usage().c_str());
        return 0;
    }
    if (o->version) {
        std::printf("wispwood %s\n", WISPWOOD_VERSION);
        return 0;
    }
    if (o->listComponents) {
        // Default instances may complain about their empty fields; that is not the list.
        engine::log::setEcho(false);
        std::printf("%s", engine::content::componentList().c_str());
        return 0;
    }
    if (o->check) return checkContent(*o);
    // Neither X11 nor Wayland has announced a display. Changing the option itself, not just
    // leaving out the window, gives the run all that --headless brings: seed 1 unless told,
    // pictures at fixed frames and no audio device opened later.
    if (!o->headless && !std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY")) {
        std::fprintf(stderr, "wispwood: no display, running headless\n");
        o->headless = true;
    }
    return run(*o);
}

}  // namespace wispwood
