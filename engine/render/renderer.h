#pragma once
// Draws the loaded scenes each frame into the platform's render target (a window, or an
// off-screen picture) and takes screenshots read back from it.
//
// Draw order of a frame:
//   1. clear to the main camera's background colour (black without a camera; always opaque);
//   2. world sprites (only with a main camera): enabled SpriteRenderers on active objects,
//      by sorting layer (the "sortingLayers" setting), then sortingOrder, then farther z
//      first, then creation order;
//   3. screen-space canvases above all sprites: by Canvas.sortingOrder (lower first, then
//      scene order); inside a canvas each object before its children, children in sibling
//      order, an object's graphics in component order;
//   4. present (the platform's; nothing to do off-screen).
// Quads in a row that share a texture go to SDL_RenderGeometry in one call.
#include <cstdint>
#include <filesystem>

#include "engine/engine.h"

struct SDL_Renderer;
struct SDL_Window;

namespace engine::render {

// Opens the target of the platform chosen at start-up (platform::current()) at
// options.width x options.height, titled options.title, and the font and picture libraries.
// Adds the Render hook and starts input (input::init). Calling it again starts over.
bool init(const EngineOptions& options);
void shutdown();
bool initialized();

// Screen size in pixels: the target's output size while it is open, else the last options
// given (1280 x 800 before any init).
int screenWidth();
int screenHeight();

// One frame as the Render hook draws it (tests call it directly).
void renderFrame();

// Writes the current frame as a PNG. On a target that cannot read back a presented frame
// (a window) the frame is drawn again first. False (logged) when it cannot.
bool screenshot(const std::filesystem::path& file);

struct Pixel {
    std::uint8_t r = 0, g = 0, b = 0, a = 0;
    bool operator==(const Pixel&) const = default;
};
// One pixel of the last frame drawn, x and y from the bottom-left like every screen point.
// Meant for off-screen runs and tests; outside the screen gives all zeros.
Pixel readPixel(int x, int y);

struct FrameStats {
    int sprites = 0;    // sprites drawn
    int drawCalls = 0;  // SDL_RenderGeometry calls
};
const FrameStats& lastFrameStats();

SDL_Renderer* sdlRenderer();
SDL_Window* window();

namespace detail {
// Changes with every renderer made, so textures of an earlier one are never used.
std::uint64_t generation();
long long frameNumber();
}  // namespace detail

}  // namespace engine::render
