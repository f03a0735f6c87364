#pragma once
// Collects quads and hands them to SDL_RenderGeometry: quads in a row that share a texture
// (or have none) go out in one call. Draw order is kept: a texture change flushes first.
#include <SDL.h>

#include <vector>

#include "engine/math.h"

namespace engine::render {

class Batch {
public:
    // `screenHeight` turns the callers' bottom-left coordinates into SDL's top-left ones.
    Batch(SDL_Renderer* renderer, int screenHeight) : renderer_(renderer), height_(float(screenHeight)) {}
    ~Batch() { flush(); }
    Batch(const Batch&) = delete;
    Batch& operator=(const Batch&) = delete;

    // Corners in screen pixels from the bottom-left, in order bottom-left, bottom-right,
    // top-right, top-left; uv in the same order (0,0 is the picture's top-left).
    void quad(SDL_Texture* texture, const Vec2 pos[4], const Vec2 uv[4], Color color);
    // A plain axis-aligned rectangle with texture coordinates covering the whole picture.
    void rect(SDL_Texture* texture, const Rect& r, Color color, bool flipX = false, bool flipY = false);
    void flush();
    int calls() const { return calls_; }

private:
    SDL_Renderer* renderer_;
    float height_;
    SDL_Texture* texture_ = nullptr;
    std::vector<SDL_Vertex> vertices_;
    std::vector<int> indices_;
    int calls_ = 0;
};

SDL_Color toSdl(Color c);

}  // namespace engine::render
