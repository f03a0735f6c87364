#pragma once
// Draws the loaded scenes each frame, in a window or headless into an off-screen picture
// through the same software drawing path, and takes screenshots.
//
// Draw order of a frame:
//   1. clear to the main camera's background colour (black without a camera; always opaque);
//   2. world sprites (only with a main camera): enabled SpriteRenderers on active objects,
//      by sorting layer (the "sortingLayers" setting), then sortingOrder, then farther z
//      first, then creation order;
//   3. screen-space canvases above all sprites: by Canvas.sortingOrder (lower first, then
//      scene order); inside a canvas each object before its children, children in sibling
//      order, an object's graphics in component order;
//   4. present (in a window).
// Quads in a row that share a texture go to SDL_RenderGeometry in one call.
#include <cstdint>
#include <filesystem>

#include "engine/engine.h"

struct SDL_Renderer;
struct SDL_Window;

namespace engine::render {

// In a window: SDL video, a resizable window of options.width x options.height titled
// options.title, and an accelerated renderer (software when there is none). Headless: no
// video at all, a 32-bit off-screen picture of that size and a software renderer. Adds the
// Render hook and starts input (input::init). Calling it again starts over.
bool init(const EngineOptions& options);
void shutdown();
bool initialized();

// Screen size in pixels: the window's drawable size, else the off-screen picture's, else
// the last options given (1280 x 800 before any init).
int screenWidth();
int screenHeight();

// One frame as the Render hook draws it (tests call it directly).
void renderFrame();

// Writes the current frame as a PNG. In a window the frame is drawn again first, since a
// presented frame cannot be read back. False (logged) when it cannot.
bool screenshot(const std::filesystem::path& file);

struct Pixel {
    std::uint8_t r = 0, g = 0, b = 0, a = 0;
    bool operator==(const Pixel&) const = default;
};
// One pixel of the last frame drawn, x and y from the bottom-left like every screen point.
// Meant for headless runs and tests; outside the screen gives all zeros.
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
