#pragma once
// Draws the loaded scenes each frame into the platform's render target (a window, or an
// off-screen picture) and takes screenshots read back from it.
//
// A content pack made for one shape says so in its settings, "playArea": [1280, 800]. In a
// target of any other shape the play area is then the largest rectangle of that shape
// centred in it, and bars of barColor fill the rest, so no picture is stretched or cut.
// Without the setting the play area is the whole target. Screen points, cameras, canvases
// and input all live in the play area; only screenshots and readOutputPixel see the whole
// target.
//
// Draw order of a frame:
//   0. clear the whole target to barColor;
//   1. fill the play area with the main camera's background colour (black without a
//      camera; always opaque);
//   2. world sprites (only with a main camera): enabled SpriteRenderers on active objects,
//      by sorting layer (the "sortingLayers" setting), then sortingOrder, then farther z
//      first, then creation order;
//   3. screen-space canvases above all sprites: by Canvas.sortingOrder (lower first, then
//      scene order); inside a canvas each object before its children, children in sibling
//      order, an object's graphics in component order;
//   4. present (the platform's; nothing to do off-screen).
// Quads in a row that share a texture go to SDL_RenderGeometry in one call.
//
// A frame is recorded first and compared with the last one submitted: when its commands and
// every texture's contents are the same, nothing is drawn and nothing presented (the target
// still shows that frame). Texture contents are tracked through the detail:: texture calls
// below, which every texture the engine makes, fills or destroys goes through.
#include <cstdint>
#include <filesystem>

#include "engine/engine.h"
#include "engine/math.h"

struct SDL_Renderer;
struct SDL_Window;
struct SDL_Texture;
struct SDL_Surface;
struct SDL_Rect;

namespace engine::render {

// Opens the target of the platform chosen at start-up (platform::current()) at
// options.width x options.height, titled options.title, and the font and picture libraries.
// Reads the "playArea" setting.
// Adds the Render hook and starts input (input::init). Calling it again starts over.
bool init(const EngineOptions& options);
void shutdown();
bool initialized();

// A rectangle of target pixels, from the bottom-left.
struct PlayArea {
    int x = 0, y = 0, w = 0, h = 0;
    bool operator==(const PlayArea&) const = default;
};
// The play area of a target of width x height pixels for content of shape shapeW x shapeH:
// as large as fits, centred (bars on the short side, the odd spare pixel below or left).
// The whole target when the shape has no area.
PlayArea fitPlayArea(int width, int height, int shapeW, int shapeH);
// The shape the loaded content asks for ("playArea", read by init), or 0 x 0 for none.
Vec2 playAreaShape();

// Whole target in pixels: its output size while it is open, else the last options given
// (1280 x 800 before any init).
int outputWidth();
int outputHeight();
// The play area of the current target.
PlayArea playArea();
// Screen size in pixels: the play area's.
int screenWidth();
int screenHeight();

// Window points (from the top-left, in the units of the device's pointer events) to screen
// points (play area pixels from its bottom-left, y up), and back. Points on the bars fall
// outside 0..screenWidth / 0..screenHeight.
Vec2 windowToScreen(Vec2 window);
Vec2 screenToWindow(Vec2 screen);
// A touch's position, 0..1 across the window from its top-left, to screen points.
Vec2 normalizedWindowToScreen(Vec2 normalized);

// Gives the target a new size (a window is resized, an off-screen picture made again); the
// play area follows. False, logged, when it cannot.
bool resize(int width, int height);

// Colour of the bars around the play area.
inline constexpr Color barColor{0.035f, 0.035f, 0.05f, 1};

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
// The same in target pixels from the bottom-left, bars included.
Pixel readOutputPixel(int x, int y);

struct FrameStats {
    int sprites = 0;    // sprites drawn
    int drawCalls = 0;  // geometry, copy and fill calls of the sprites and canvases
};
const FrameStats& lastFrameStats();
// Whether the last renderFrame drew and presented; false when its picture was unchanged.
bool lastFrameDrawn();

SDL_Renderer* sdlRenderer();
SDL_Window* window();

struct FrameRecord;

namespace detail {
// Changes with every renderer made, so textures of an earlier one are never used.
std::uint64_t generation();
// Frames recorded (drawn or found unchanged).
long long frameNumber();

// The engine's texture calls: they keep the content epoch that unchanged frames are
// compared by, and whether each texture is wholly opaque (then drawn without blending).
SDL_Texture* createTexture(SDL_Renderer* renderer, std::uint32_t format, int access, int w, int h);
SDL_Texture* createTextureFromSurface(SDL_Renderer* renderer, SDL_Surface* surface);
// ARGB8888 pixels.
int updateTexture(SDL_Texture* texture, const SDL_Rect* rect, const void* pixels, int pitch);
void destroyTexture(SDL_Texture* texture);
std::uint64_t contentEpoch();
bool textureOpaque(SDL_Texture* texture);
// The next frame is drawn even if unchanged (a window shown again after being covered).
void invalidateFrame();
// Unchanged frames skipped (the default), or all drawn.
void setSkipUnchanged(bool on);
// The fast paths of the batch on (the default), or every quad through SDL_RenderGeometry and
// the clear and background fill under everything as before; kept for the benchmark.
void setFastPaths(bool on);
bool fastPaths();
// The commands of the last frame submitted (empty before any).
const FrameRecord& lastSubmittedFrame();
}  // namespace detail

}  // namespace engine::render
