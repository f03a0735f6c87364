#pragma once
// Collects quads and turns them into drawing commands: quads in a row that share a texture
// (or have none) go out in one SDL_RenderGeometry call. Draw order is kept: a texture change
// flushes first.
//
// With the fast paths on (the default) a quad the software renderer would copy or fill as a
// plain rectangle anyway goes straight to SDL_RenderFillRectsF / SDL_RenderCopyF, and one
// that is opaque is drawn without blending; the pixels are the same as the geometry path's.
//
// A Batch either draws at once (made on a renderer) or records into a FrameRecord, which
// the renderer compares with the last frame it submitted before drawing anything.
#include <SDL.h>

#include <functional>
#include <string>
#include <vector>

#include "engine/math.h"

namespace engine::render {

// One drawing call of a frame.
struct DrawCommand {
    enum class Kind : std::uint8_t { Viewport, Clear, Fills, Geometry, Copy, ErrorScreen };
    Kind kind = Kind::Clear;
    SDL_BlendMode blend = SDL_BLENDMODE_BLEND;
    SDL_RendererFlip flip = SDL_FLIP_NONE;
    SDL_Texture* texture = nullptr;
    SDL_Color color{};
    SDL_Rect rect{};   // Viewport (w 0: the whole target), ErrorScreen (its size)
    SDL_FRect dst{};   // Copy
    int first = 0, count = 0;            // Fills: rects; Geometry: vertices
    int firstIndex = 0, indexCount = 0;  // Geometry
    bool operator==(const DrawCommand& o) const;
};

// Every drawing call of one frame, with the data they point into.
struct FrameRecord {
    std::vector<DrawCommand> commands;
    std::vector<SDL_Vertex> vertices;
    std::vector<int> indices;
    std::vector<SDL_FRect> rects;
    std::string errorText;
    int outputW = 0, outputH = 0;

    void clear();
    bool operator==(const FrameRecord& o) const;
    // Draw calls it makes (viewport changes not counted).
    int drawCalls() const;
    // Makes the calls on `renderer`; the error screen is drawn by `errorScreen`.
    void submit(SDL_Renderer* renderer,
                const std::function<void(SDL_Renderer*, const std::string&, int, int)>& errorScreen = {}) const;
};

class Batch {
public:
    // Draws at once on `renderer`. `screenHeight` turns the callers' bottom-left coordinates
    // into SDL's top-left ones.
    Batch(SDL_Renderer* renderer, int screenHeight) : renderer_(renderer), record_(&own_), height_(float(screenHeight)) {}
    // Records into `record` (appending); nothing is drawn.
    Batch(FrameRecord& record, int screenHeight) : record_(&record), height_(float(screenHeight)) {}
    ~Batch() { flush(); }
    Batch(const Batch&) = delete;
    Batch& operator=(const Batch&) = delete;

    // Corners in screen pixels from the bottom-left, in order bottom-left, bottom-right,
    // top-right, top-left; uv in the same order (0,0 is the picture's top-left).
    void quad(SDL_Texture* texture, const Vec2 pos[4], const Vec2 uv[4], Color color);
    // A plain axis-aligned rectangle with texture coordinates covering the whole picture.
    void rect(SDL_Texture* texture, const Rect& r, Color color, bool flipX = false, bool flipY = false);
    // Triangles as they stand, in SDL's top-left coordinates.
    void geometry(SDL_Texture* texture, const SDL_Vertex* vertices, int vertexCount, const int* indices, int indexCount);
    void flush();
    // Draw calls made so far.
    int calls() const { return calls_; }

private:
    void emitGeometry(SDL_Texture* texture, const SDL_Vertex* v, int n, const int* idx, int ni, bool merge);
    void emitFill(const SDL_FRect& r, SDL_Color c);
    void emitCopy(SDL_Texture* texture, const SDL_FRect& dst, SDL_RendererFlip flip, SDL_BlendMode blend);
    void done();

    SDL_Renderer* renderer_ = nullptr;
    FrameRecord own_;
    FrameRecord* record_;
    float height_;
    SDL_Texture* texture_ = nullptr;
    std::vector<SDL_Vertex> vertices_;
    int calls_ = 0;
};

SDL_Color toSdl(Color c);

}  // namespace engine::render
