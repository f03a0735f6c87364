#pragma once
// A picture asset: a rectangle of a texture with a pivot and a scale to world units.
// Pictures of the resources folder (PNG, or SVG rasterised at its own width and height)
// own their texture; sprites made from a texture at run time only look at it.
#include <cstdint>
#include <filesystem>
#include <memory>

#include "engine/asset.h"
#include "engine/math.h"
#include "engine/render/texture.h"

struct SDL_Surface;
struct SDL_Texture;
struct SDL_Renderer;

namespace engine {

// Settings of one picture file, read from "<picture>.picture.json" beside it when there
// is one: {"type": "Engine.PictureSettings", "fields": {"readable": false, ...}}.
class PictureSettings final : public ScriptableObject {
    WW_TYPE(PictureSettings)
public:
    void visit(Visitor& v) override;
    bool readable = true;          // code may read and write the picture's pixels
    Vec2 pivot{0.5f, 0.5f};        // 0..1 from the bottom-left of the picture
    float pixelsPerUnit = 100;
};

class Sprite final : public Asset {
    WW_TYPE(Sprite)
public:
    Sprite();
    ~Sprite() override;
    void visit(Visitor& v) override;

    // Takes ownership of `surface` (converted to 32-bit ARGB) as the sprite's own texture;
    // null when the surface is null.
    static std::unique_ptr<Sprite> fromSurface(SDL_Surface* surface);
    // The stand-in for a missing picture: a 128 x 128 checker-board that cannot be missed.
    static std::unique_ptr<Sprite> checkerBoard();
    // Reads a PNG or SVG file; logs an error naming the file and gives null when it cannot.
    static std::unique_ptr<Sprite> loadFile(const std::filesystem::path& file);
    // The part `rect` of `texture` (clipped to it), its pivot `pivotPixels` from the
    // rectangle's bottom-left. The texture stays its owner's: once it is gone the sprite
    // draws nothing. Null without a texture or when nothing of `rect` lies inside it.
    static std::unique_ptr<Sprite> create(Texture* texture, PixelRect rect, Vec2 pivotPixels, float pixelsPerUnit = 100);

    // The rectangle's size in pixels. Every reader of a sprite whose picture is still being
    // decoded waits for it first.
    int width() const { return ready().rect_.w; }
    int height() const { return ready().rect_.h; }
    // Where the sprite lies in its texture.
    PixelRect rect() const { return ready().rect_; }
    Vec2 pivotPixels() const { return {pivot.x * float(width()), pivot.y * float(height())}; }
    // Size in world units: pixels / pixelsPerUnit.
    Vec2 worldSize() const;
    // The texture the sprite is cut from (none once it is gone).
    Texture* texture() const { return ready().texture_.get(); }

    // Decoder side (pictures::load): the pixels come later; then they come (null: the file
    // could not be read, the sprite shows the missing-picture board), with the
    // pixelsPerUnit that keeps its world size and the frame they came in at.
    void markPending() { pending_ = true; }
    void takePixels(SDL_Surface* surface, float pixelsPerUnit, bool readable, std::uint64_t frame);
    bool pending() const { return pending_; }
    std::uint64_t arrivedFrame() const { return arrivedFrame_; }
    // The file a picture of the resources came from, and its settings (empty file: made in code).
    struct Source {
        std::filesystem::path file;
        float pixelsPerUnit = 100;
        bool readable = true;
    };
    void setSource(Source source) { source_ = std::move(source); }
    const Source& source() const { return source_; }
    // Frees the pixels of a picture read from a file; the next reader decodes it again, so
    // references to the sprite stay good. False (nothing freed) for sprites made in code.
    bool releasePixels();
    // The whole texture's pixels.
    SDL_Surface* surface() const;
    // A GPU texture showing exactly the sprite's rectangle for `renderer`: the texture's own
    // copy when the sprite covers all of it, else one kept by the sprite and brought up to
    // date with the texture's applied changes.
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
    const Sprite& ready() const {
        if (pending_) waitForPixels();
        return *this;
    }
    void waitForPixels() const;
    bool coversTexture() const;
    void uploadPart(const PixelRect& part);

    std::unique_ptr<Texture> owned_;
    Ref<Texture> texture_;
    PixelRect rect_;
    // The copy of a part of a texture.
    SDL_Texture* part_ = nullptr;
    std::uint64_t partGeneration_ = 0;  // renderer generation the copy belongs to
    std::uint64_t partVersion_ = 0;     // texture version the copy shows
    bool pending_ = false;              // the decoder still has the picture (or will again)
    Source source_;
    std::uint64_t arrivedFrame_ = 0;
};

}  // namespace engine
