#pragma once
// Pictures decoded off the main thread. A picture asked for while loading is handed out
// at once as a sprite without pixels; worker threads turn its file into an ARGB surface
// and the main thread puts the pixels into the sprite: a few each frame (pump), or at once
// when anything reads the sprite (its size, its texture), so nobody ever sees one half made.
//
// How the frames take the decoded pictures is the pace:
//   Immediate  no workers: every picture is read where it is asked for (tests, --check)
//   Frames     a fixed count per frame, waiting for the workers when needed: headless runs
//              see each picture arrive at the same frame every time
//   Budget     the ones already decoded, a few milliseconds' worth per frame: a window keeps
//              drawing while a scene's pictures come in
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

struct SDL_Surface;

namespace engine {

class Sprite;

namespace pictures {

enum class Pace { Immediate, Frames, Budget };

struct Decoded {
    SDL_Surface* surface = nullptr;  // ARGB8888, owned by whoever takes it
    int intrinsicWidth = 0;          // the file's own size (an SVG's, before any scaling)
    int intrinsicHeight = 0;
    std::string error;               // why there is no surface
};
// Turns a file into pixels; `scale` (below 1 makes it smaller) applies to SVG files. Runs on a
// worker thread: it must touch nothing but the file and its own surface.
using DecodeFn = std::function<Decoded(const std::filesystem::path& file, float scale)>;

// The real decoder: SDL_image, an SVG rasterised at `scale` times its own size.
Decoded decodeFile(const std::filesystem::path& file, float scale);

struct Options {
    Pace pace = Pace::Immediate;
    int workers = 2;
    int perFrame = 4;        // Frames: pictures taken each frame
    double budgetMs = 4.0;   // Budget: main-thread time spent on them each frame
};
// Starts (or restarts) the workers; every picture still waiting is taken first.
void configure(const Options& options);
const Options& options();
// Tests: a decoder in place of decodeFile (empty: decodeFile again).
void setDecoder(DecodeFn fn);

// How many screen pixels a world unit covers where pictures are drawn (the play area's
// height over the main camera's height in units, times the display's scale), and the most
// screen pixels a picture pixel may take (the display scale). Zero: pictures keep their size.
void setDrawnPixelsPerUnit(float pixelsPerUnit, float displayScale = 1.0f);
// The scale an SVG of `pixelsPerUnit` is rasterised at: its drawn size, never above its own
// size times the display scale; 1 when no drawn size is set.
float rasterScale(float pixelsPerUnit);

// A sprite for `file` whose pixels come later (Immediate: now); null when the file cannot
// be read in Immediate pace. `readable` goes to its texture.
std::unique_ptr<Sprite> load(const std::filesystem::path& file, float pixelsPerUnit, bool readable);

// Asks again for the pixels of a sprite whose pixels were released (Sprite::releasePixels);
// nothing for one already waiting or not read from a file.
void request(Sprite* sprite);

// Once a frame (the scene loop calls it): takes decoded pictures into their sprites.
void pump();
// The sprite's pixels now (decoding it on this thread when no worker has begun it).
void join(Sprite* sprite);
// Every picture asked for so far.
void joinAll();
// Whether `sprite` still waits for its pixels.
bool isPending(const Sprite* sprite);
// Whether any picture is still waiting: the frame loop must keep running frames.
bool pendingWork();
std::size_t pendingCount();
// A sprite going away forgets its picture.
void forget(Sprite* sprite);

// Frames pumped so far; each sprite remembers the frame its pixels came in (tests, logs).
std::uint64_t frame();
std::uint64_t arrivedAt(const Sprite* sprite);

// Stops the workers and drops every waiting picture (shutdown, tests).
void reset();

}  // namespace pictures
}  // namespace engine
