#pragma once
// A picture's pixels kept on the CPU next to the GPU copy drawn from them. Readable
// textures can be read and written pixel by pixel; Apply() sends only the rectangle
// written since the last Apply to the GPU copy (in a window and headless alike).
// Coordinates are in pixels with x, y from the bottom-left, like every world and screen
// point; whole-texture pixel arrays run row by row from the bottom row.
// A texture that can fetch its pixels again (a picture read from a file) drops its CPU
// copy once the GPU copy is made, until code reads or writes its pixels: from then on it
// keeps them.
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "engine/asset.h"
#include "engine/math.h"

struct SDL_Surface;
struct SDL_Texture;
struct SDL_Renderer;

namespace engine {

// A rectangle of whole pixels, x, y its bottom-left pixel.
struct PixelRect {
    int x = 0, y = 0, w = 0, h = 0;
    bool empty() const { return w <= 0 || h <= 0; }
    bool operator==(const PixelRect&) const = default;
    // The smallest rectangle holding both (an empty one adds nothing).
    PixelRect united(const PixelRect& o) const;
    PixelRect intersected(const PixelRect& o) const;
};

class Texture final : public Asset {
    WW_TYPE(Texture)
public:
    Texture();
    // A readable width x height texture, every pixel (0, 0, 0, 0). Negative sizes give 0.
    Texture(int width, int height);
    ~Texture() override;
    void visit(Visitor& v) override;

    // Takes ownership of `surface` (converted to 32-bit ARGB); null when the surface is null.
    static std::unique_ptr<Texture> fromSurface(SDL_Surface* surface);

    int width() const { return width_; }
    int height() const { return height_; }
    PixelRect bounds() const { return {0, 0, width_, height_}; }

    // Whether the pixels may be read and written from code. A picture whose content says
    // "readable": false is drawn like any other but refuses every read and write.
    bool isReadable() const { return readable_; }
    void setReadable(bool readable) { readable_ = readable; }

    // None when the texture is not readable or (x, y) is outside it.
    std::optional<Color> GetPixel(int x, int y) const;
    // Every pixel, bottom row first; empty when the texture is not readable.
    std::vector<Color> GetPixels() const;
    // False (nothing written) when not readable or outside.
    bool SetPixel(int x, int y, Color c);
    // The whole texture, bottom row first; false unless `colors` has one entry per pixel.
    bool SetPixels(const std::vector<Color>& colors);
    // The w x h block at (x, y), `colors` row by row from its bottom row; false (nothing
    // written) when the block does not lie inside the texture.
    bool SetPixels(int x, int y, int w, int h, const Color* colors);

    // Where the pixels come from again after the CPU copy was dropped (a new surface of the
    // same size, or null after logging why not). Without one the CPU copy is always kept.
    using PixelSource = std::function<SDL_Surface*()>;
    void setPixelSource(PixelSource source) { source_ = std::move(source); }
    // Whether the CPU copy is held right now.
    bool hasPixels() const { return surface_ != nullptr; }
    // Whether the CPU copy stays after an upload: set once code reads or writes pixels.
    bool keepsPixels() const { return keep_ || !source_; }
    void keepPixels() { keep_ = true; }
    // Frees the CPU copy unless it stays (see keepsPixels) or holds unapplied writes.
    void dropPixels();
    // Bytes of the CPU copy held right now.
    std::size_t cpuBytes() const;

    // Sends what was written since the last Apply to the GPU copy and records it as one
    // change (see changesSince). Nothing written: nothing happens.
    void Apply();
    // Written since the last Apply (empty when nothing was).
    PixelRect dirtyRect() const { return dirty_; }
    // Counts the Apply calls that changed something.
    std::uint64_t version() const { return version_; }
    // Appends to `out` the rectangles applied after version `since`; false when the record
    // does not reach back that far (the caller then takes the whole texture as changed).
    bool changesSince(std::uint64_t since, std::vector<PixelRect>& out) const;

    // The GPU copy for `renderer`, made on first use (and again for a new renderer) from
    // the current CPU pixels, fetched again first when they were dropped.
    SDL_Texture* gpuTexture(SDL_Renderer* renderer);
    // The CPU pixels, top row first as SDL keeps them (for engine code that reads them fast);
    // fetched again when they were dropped, and kept from then on. Null when they cannot be.
    SDL_Surface* surface() const;
    // The CPU pixels for a one-off upload: fetched again when dropped but not kept for it.
    SDL_Surface* uploadSurface() const;
    // The 32-bit ARGB values of row `y` (from the bottom); engine code only. Callers check
    // surface() first when the pixels may have been dropped.
    std::uint32_t* row(int y);
    const std::uint32_t* row(int y) const;
    // Engine code that wrote `r` through row() says so, for the next Apply.
    void markWritten(const PixelRect& r) { markDirty(r.intersected(bounds())); }

    static std::uint32_t pack(Color c);
    static Color unpack(std::uint32_t v);

private:
    void markDirty(const PixelRect& r);
    // Brings the dropped CPU copy back from the source; false (logged) when it cannot.
    bool fetchPixels() const;
    // Whether the pixels are here for code to read, fetching them and keeping them if need be.
    bool pixelsForCode() const;

    mutable SDL_Surface* surface_ = nullptr;
    PixelSource source_;
    mutable bool keep_ = false;
    SDL_Texture* gpu_ = nullptr;
    std::uint64_t gpuGeneration_ = 0;  // renderer generation the GPU copy belongs to
    int width_ = 0, height_ = 0;
    bool readable_ = true;
    PixelRect dirty_;
    std::uint64_t version_ = 0;
    struct Change {
        std::uint64_t version;
        PixelRect rect;
    };
    std::deque<Change> changes_;  // the latest applied changes, oldest first
};

}  // namespace engine
