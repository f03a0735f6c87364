/*
 * Keeps a picture as an SDL surface on the CPU and as a GPU texture, and carries writes from the
 * first to the second. Writers change the surface and grow dirty_; Apply uploads that box, raises
 * version_ and records the change, so a reader holding an older version can ask changesSince what
 * to redo. gpuTexture may free the surface after its upload, and fetchPixels brings it back from
 * source_. Pixel access from code goes through pixelsForCode, which sets keep_, so an edited
 * surface is not dropped and refetched without its edits.
 */
#include "engine/render/texture.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>

#include "engine/log.h"
#include "engine/reflect.h"
#include "engine/render/renderer.h"

namespace engine {

WW_REGISTER(Texture, "Engine.Texture", Asset)

namespace {
// Enough for every dab of a fast stroke between two frames; older readers redo everything.
constexpr std::size_t kChangeRecord = 64;
}  // namespace

// Empty ones are tested first: the corner of a default rectangle at (0, 0) would otherwise stretch
// the box to the origin.
PixelRect PixelRect::united(const PixelRect& o) const {
    if (o.empty()) return *this;
    if (empty()) return o;
    int x0 = std::min(x, o.x), y0 = std::min(y, o.y);
    int x1 = std::max(x + w, o.x + o.w), y1 = std::max(y + h, o.y + o.h);
    return {x0, y0, x1 - x0, y1 - y0};
}

PixelRect PixelRect::intersected(const PixelRect& o) const {
    int x0 = std::max(x, o.x), y0 = std::max(y, o.y);
    int x1 = std::min(x + w, o.x + o.w), y1 = std::min(y + h, o.y + o.h);
    if (x1 <= x0 || y1 <= y0) return {};
    return {x0, y0, x1 - x0, y1 - y0};
}

Texture::Texture() = default;

Texture::Texture(int width, int height) {
    width_ = std::max(0, width);
    height_ = std::max(0, height);
    if (width_ > 0 && height_ > 0) {
        surface_ = SDL_CreateRGBSurfaceWithFormat(0, width_, height_, 32, SDL_PIXELFORMAT_ARGB8888);
        if (!surface_) {
            log::error(std::string("Cannot make a ") + std::to_string(width_) + " x " + std::to_string(height_) +
                       " texture: " + SDL_GetError());
            // With zero sizes GetPixel, SetPixel and gpuTexture refuse early instead of reaching a
            // null surface.
            width_ = height_ = 0;
        } else {
            SDL_FillRect(surface_, nullptr, 0);
        }
    }
}

Texture::~Texture() {
    // GPU copies of an earlier renderer went with it.
    if (gpu_ && gpuGeneration_ == render::detail::generation()) render::detail::destroyTexture(gpu_);
    if (surface_) SDL_FreeSurface(surface_);
}

void Texture::visit(Visitor& v) {
    visitField(v, "readable", readable_);
}

// The given surface is used up on each path: adopted when already ARGB, otherwise freed after the
// conversion, even a failed one.
std::unique_ptr<Texture> Texture::fromSurface(SDL_Surface* surface) {
    if (!surface) return nullptr;
    SDL_Surface* argb = surface;
    if (surface->format->format != SDL_PIXELFORMAT_ARGB8888) {
        argb = SDL_ConvertSurfaceFormat(surface, SDL_PIXELFORMAT_ARGB8888, 0);
        SDL_FreeSurface(surface);
        if (!argb) return nullptr;
    }
    auto t = std::make_unique<Texture>();
    t->surface_ = argb;
    t->width_ = argb->w;
    t->height_ = argb->h;
    return t;
}

std::uint32_t Texture::pack(Color c) {
    // Rounds half up like lround for these non-negative values, without the library call:
    // brush blocks pack thousands of colours a dab.
    // Not-a-number counts as 0.
    auto b = [](float v) { return std::uint32_t((v > 0 ? (v < 1 ? v : 1.0f) : 0.0f) * 255.0f + 0.5f); };
    // 0.5 becomes 127.5 + 0.5 = 128, and 1 stays 255 because the cast cuts 255.5 down; (1, 0.5, 0,
    // 1) packs to 0xffff8000.
    return (b(c.a) << 24) | (b(c.r) << 16) | (b(c.g) << 8) | b(c.b);
}

// Packing the result gives the same bytes back, but a colour stored through pack may return
// changed: 0.5 comes back as 128 / 255, about 0.502.
Color Texture::unpack(std::uint32_t v) {
    constexpr float k = 1.0f / 255.0f;
    return {float((v >> 16) & 0xff) * k, float((v >> 8) & 0xff) * k, float(v & 0xff) * k, float(v >> 24) * k};
}

std::size_t Texture::cpuBytes() const {
    return surface_ ? std::size_t(surface_->pitch) * std::size_t(surface_->h) : 0;
}

bool Texture::fetchPixels() const {
    if (surface_) return true;
    if (!source_ || width_ <= 0 || height_ <= 0) return false;
    SDL_Surface* raw = source_();
    if (!raw) {
        log::error("Texture " + name() + ": cannot read its pixels again");
        return false;
    }
    SDL_Surface* argb = raw;
    if (raw->format->format != SDL_PIXELFORMAT_ARGB8888) {
        argb = SDL_ConvertSurfaceFormat(raw, SDL_PIXELFORMAT_ARGB8888, 0);
        SDL_FreeSurface(raw);
        if (!argb) {
            log::error("Texture " + name() + ": cannot convert its pixels read again: " + SDL_GetError());
            return false;
        }
    }
    // row, Apply and the GPU copy compute with width_ and height_, so a surface of another size
    // would be read out of place or past its end.
    if (argb->w != width_ || argb->h != height_) {
        log::error("Texture " + name() + ": its pixels read again are " + std::to_string(argb->w) + " x " +
                   std::to_string(argb->h) + ", not " + std::to_string(width_) + " x " + std::to_string(height_));
        SDL_FreeSurface(argb);
        return false;
    }
    surface_ = argb;
    return true;
}

bool Texture::pixelsForCode() const {
    if (!fetchPixels()) return false;
    keep_ = true;
    return true;
}

void Texture::dropPixels() {
    // Without a source the pixels could not be fetched again, and a pending dirty_ still needs
    // them for the next Apply.
    if (!surface_ || keepsPixels() || !dirty_.empty()) return;
    SDL_FreeSurface(surface_);
    surface_ = nullptr;
}

SDL_Surface* Texture::surface() const { return pixelsForCode() ? surface_ : nullptr; }

SDL_Surface* Texture::uploadSurface() const { return fetchPixels() ? surface_ : nullptr; }

// SDL stores the top row first, so in a texture 4 high y 0 is stored row 3. The pitch is in bytes
// and may exceed 4 * width, hence the step through uint8_t. y is not checked here.
std::uint32_t* Texture::row(int y) {
    pixelsForCode();
    return reinterpret_cast<std::uint32_t*>(static_cast<std::uint8_t*>(surface_->pixels) +
                                            std::size_t(height_ - 1 - y) * std::size_t(surface_->pitch));
}

const std::uint32_t* Texture::row(int y) const { return const_cast<Texture*>(this)->row(y); }

std::optional<Color> Texture::GetPixel(int x, int y) const {
    // The bounds are tested before the pixels, so a call refused for its position neither fetches
    // nor keeps them.
    if (!readable_ || x < 0 || y < 0 || x >= width_ || y >= height_ || !pixelsForCode()) return std::nullopt;
    return unpack(row(y)[x]);
}

std::vector<Color> Texture::GetPixels() const {
    std::vector<Color> out;
    if (!readable_ || !pixelsForCode()) return out;
    out.reserve(std::size_t(width_) * std::size_t(height_));
    for (int y = 0; y < height_; ++y) {
        const std::uint32_t* r = row(y);
        for (int x = 0; x < width_; ++x) out.push_back(unpack(r[x]));
    }
    return out;
}

bool Texture::SetPixel(int x, int y, Color c) {
    if (!readable_ || x < 0 || y < 0 || x >= width_ || y >= height_ || !pixelsForCode()) return false;
    row(y)[x] = pack(c);
    markDirty({x, y, 1, 1});
    return true;
}

bool Texture::SetPixels(const std::vector<Color>& colors) {
    if (colors.size() != std::size_t(width_) * std::size_t(height_)) return false;
    return SetPixels(0, 0, width_, height_, colors.data());
}

// A block that sticks out is refused whole, not clipped. `colors` must hold w * h entries, since a
// pointer cannot tell its length.
bool Texture::SetPixels(int x, int y, int w, int h, const Color* colors) {
    if (!readable_ || w <= 0 || h <= 0 || x < 0 || y < 0 || x + w > width_ || y + h > height_ || !pixelsForCode())
        return false;
    for (int j = 0; j < h; ++j) {
        std::uint32_t* r = row(y + j) + x;
        const Color* src = colors + std::size_t(j) * std::size_t(w);
        for (int i = 0; i < w; ++i) r[i] = pack(src[i]);
    }
    markDirty({x, y, w, h});
    return true;
}

// One box covers the pending writes: pixels set at (0, 0) and (99, 99) make the next Apply send
// 100 x 100. Writers of far-apart spots keep uploads small by applying after each.
void Texture::markDirty(const PixelRect& r) { dirty_ = dirty_.united(r); }

void Texture::Apply() {
    if (dirty_.empty()) return;
    // Without a live GPU copy there is nothing to update, as gpuTexture uploads the whole surface
    // when it makes one. The change is recorded all the same, for readers of the CPU pixels.
    if (gpu_ && gpuGeneration_ == render::detail::generation() && surface_) {
        // SDL rows run from the top: the block's top row is height - (y + h).
        SDL_Rect r{dirty_.x, height_ - (dirty_.y + dirty_.h), dirty_.w, dirty_.h};
        // For height 100 and dirty {10, 20, 30, 5} the top row is 75, and the source starts 75
        // pitches and 40 bytes into the surface.
        const std::uint8_t* first = static_cast<const std::uint8_t*>(surface_->pixels) +
                                    std::size_t(r.y) * std::size_t(surface_->pitch) + std::size_t(r.x) * 4;
        if (render::detail::updateTexture(gpu_, &r, first, surface_->pitch) != 0)
            log::error("Texture " + name() + ": cannot update the GPU copy: " + SDL_GetError());
    }
    ++version_;
    changes_.push_back({version_, dirty_});
    if (changes_.size() > kChangeRecord) changes_.pop_front();
    dirty_ = {};
}

// At version 100 with 64 records the oldest is 37: a `since` of 36 still works, while 35 returns
// false and leaves `out` untouched.
bool Texture::changesSince(std::uint64_t since, std::vector<PixelRect>& out) const {
    if (since >= version_) return true;
    // Changes after `since` are versions since + 1 .. version_; all must still be recorded.
    if (changes_.empty() || changes_.front().version > since + 1) return false;
    for (const Change& c : changes_)
        if (c.version > since) out.push_back(c.rect);
    return true;
}

SDL_Texture* Texture::gpuTexture(SDL_Renderer* renderer) {
    if (!renderer || width_ <= 0 || height_ <= 0) return nullptr;
    std::uint64_t gen = render::detail::generation();
    if (gpuGeneration_ == gen) return gpu_;  // null after a failure: logged once
    // Stored before the attempt, so a failure leaves a null gpu_ that is returned until the
    // renderer generation changes.
    gpuGeneration_ = gen;
    gpu_ = nullptr;
    if (!fetchPixels()) return nullptr;
    gpu_ = render::detail::createTexture(renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STATIC, width_, height_);
    if (!gpu_) {
        log::error("Texture " + name() + ": cannot make the GPU copy: " + SDL_GetError());
        return nullptr;
    }
    // The full upload includes writes not yet applied; dirty_ stays set, so the next Apply still
    // sends and records them.
    if (render::detail::updateTexture(gpu_, nullptr, surface_->pixels, surface_->pitch) != 0)
        log::error("Texture " + name() + ": cannot fill the GPU copy: " + SDL_GetError());
    SDL_SetTextureBlendMode(gpu_, SDL_BLENDMODE_BLEND);
    SDL_SetTextureScaleMode(gpu_, SDL_ScaleModeLinear);
    // Nothing reads the pixels on the CPU: the GPU copy is all that drawing needs.
    dropPixels();
    return gpu_;
}

}  // namespace engine
