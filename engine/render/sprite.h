#pragma once
// A picture asset: pixels loaded from a PNG or an SVG file of the resources folder
// (an SVG is rasterised at its own width and height), with a pivot and a scale to world units.
#include <cstdint>
#include <filesystem>
#include <memory>

#include "engine/asset.h"
#include "engine/math.h"

struct SDL_Surface;
struct SDL_Texture;
struct SDL_Renderer;

namespace engine {

class Sprite final : public Asset {
    WW_TYPE(Sprite)
public:
    Sprite();
    ~Sprite() override;
    void visit(Visitor& v) override;

    // Takes ownership of `surface` (converted to 32-bit ARGB); null when the surface is null.
    static std::unique_ptr<Sprite> fromSurface(SDL_Surface* surface);
    // Reads a PNG or SVG file; logs an error naming the file and gives null when it cannot.
    static std::unique_ptr<Sprite> loadFile(const std::filesystem::path& file);

    int width() const { return width_; }
    int height() const { return height_; }
    // Size in world units: pixels / pixelsPerUnit.
    Vec2 worldSize() const;
    SDL_Surface* surface() const { return surface_; }
    // The texture for `renderer`, made on first use and remade when the renderer changes.
    SDL_Texture* texture(SDL_Renderer* renderer);

    Vec2 pivot{0.5f, 0.5f};      // 0..1 from the bottom-left of the picture
    float pixelsPerUnit = 100;
    // Nine-slice borders in pixels from the picture's edges: sliced and tiled UI images keep
    // these parts unscaled. Set by code (not among the declared fields).
    struct Border {
        float left = 0, bottom = 0, right = 0, top = 0;
    };
    Border border;

private:
    SDL_Surface* surface_ = nullptr;
    SDL_Texture* texture_ = nullptr;
    std::uint64_t textureGeneration_ = 0;  // renderer generation the texture belongs to
    int width_ = 0, height_ = 0;
};

}  // namespace engine
