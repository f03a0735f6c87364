#pragma once
// Web requests for text, pictures and files. Transfers run inside the network library on
// the main thread: each frame's Input phase polls them once (never blocking), and every
// result reaches its callback from that poll, so a test can step frames until it is done.
// Only http and https are spoken, redirects included; certificates are verified; an HTTP
// status of 400 or above is a failure.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/render/texture.h"

namespace engine::net {

using RequestId = std::uint64_t;  // 0 is never a request

struct RequestOptions {
    long connectTimeoutMs = 10000;            // to reach the server
    long totalTimeoutMs = 60000;              // for the whole transfer, redirects included
    long maxRedirects = 5;
    std::int64_t maxBytes = 256ll << 20;      // a larger body is a failure (0: no limit)
    std::string caFile;                       // PEM authorities trusted instead of the system's
};

// What every request ends with. `error` says why when `ok` is false.
struct Outcome {
    RequestId id = 0;
    std::string url;           // as asked
    bool ok = false;
    long status = 0;           // last HTTP status (0 when no answer came)
    std::string error;
};

struct TextResult : Outcome {
    std::string text;
};

struct PictureResult : Outcome {
    std::unique_ptr<Texture> picture;  // decoded, readable; null on failure
};

struct FileResult : Outcome {
    std::filesystem::path file;  // the target; only there (complete) when ok
};

using TextCallback = std::function<void(TextResult&)>;
using PictureCallback = std::function<void(PictureResult&)>;
using FileCallback = std::function<void(FileResult&)>;

// Each starts a request and returns its id; a request that cannot even start (a bad
// address, an unsupported scheme) still gets its failed result, from the next poll.
RequestId getText(const std::string& url, TextCallback done, const RequestOptions& options = {});
RequestId getPicture(const std::string& url, PictureCallback done, const RequestOptions& options = {});
// The body goes to a temporary file beside `target` and is renamed to it once complete,
// so `target` never shows a partial download (an older file there stays until then).
// Missing folders of `target` are made.
RequestId getFile(const std::string& url, const std::filesystem::path& target, FileCallback done,
                  const RequestOptions& options = {});

// Stops a request in flight: its callback is never called and its temporary file goes.
// False when `id` is not in flight (finished, cancelled, unknown).
bool cancel(RequestId id);
void cancelAll();
std::size_t inFlight();

// One step of every transfer and the callbacks of those that ended; the frame loop calls
// it (the hook is added by the first request). Never blocks.
void poll();
// With `on`, every poll waits until each transfer in flight has ended, so a transfer started
// in one frame is answered in the next whatever the network's speed: headless runs, whose
// game time runs free of the wall clock, replay the same way.
void setFinishEachPoll(bool on);
// Blocks up to `ms` until a transfer has something to do (tests and tools; never in a frame).
void waitForActivity(int ms);

// The network library is opened by the first request. When it cannot be, that request and
// every later one fail with the reason (logged once as a warning); the rest runs on.
bool libraryOpened();
// Opens the network library from `file` at the next request instead of the one the program
// was built with (empty: that one again). Drops every request in flight without its callback.
// For tests of a library that is missing.
void useLibraryFile(const std::string& file);

}  // namespace engine::net
