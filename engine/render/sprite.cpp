/*
 * Gives pictures to the resource system and keeps each sprite's pixels, GPU copy and scale in step
 * while decoding may still be under way. A loaded sprite can start out pending: readers pass
 * through ready(), which waits until takePixels() has delivered the texture and rectangle.
 * releasePixels() puts a file's sprite back into that pending state. For drawing, a sprite
 * covering its whole texture uses the texture's GPU copy, and a smaller one keeps its own, tied to
 * a renderer generation and a texture version.
 */
#include "engine/render/sprite.h"

#include <SDL.h>

#include <vector>

#include "engine/log.h"
#include "engine/reflect.h"
#include "engine/render/media_libraries.h"
#include "engine/render/picture_decoder.h"
#include "engine/render/renderer.h"

namespace engine {

WW_REGISTER(PictureSettings, "Engine.PictureSettings", ScriptableObject)
WW_REGISTER(Sprite, "Engine.Sprite", Asset)

namespace {
// The lambda runs while statics are initialised, so the loader is registered without a call from
// elsewhere.
bool registeredLoader = [] {
    resources::registerLoader(Sprite::staticType(), {".png", ".svg"},
                              [](const std::filesystem::path& file, const std::string& rpath) -> std::unique_ptr<Asset> {
                                  auto* set = resources::load<PictureSettings>(rpath + ".picture");
                                  // Without a settings file the picture gets 100 pixels per unit
                                  // and readable pixels, the same defaults as PictureSettings.
                                  auto s = pictures::load(file, set ? set->pixelsPerUnit : 100, set ? set->readable : true);
                                  if (!s) return nullptr;
                                  s->setName(file.stem().string());
                                  // texture() on a pending sprite would block until the decode
                                  // ends. A pending sprite's texture gets its name in
                                  // takePixels(), from the sprite name set just above.
                                  if (!s->pending())
                                      if (Texture* t = s->texture()) t->setName(file.stem().string());
                                  if (set) s->pivot = set->pivot;
                                  return s;
                              });
    return true;
}();

// A picture that could not be found shows as a magenta and white checker-board.
bool registeredStandIn = [] {
    resources::setStandIn(Sprite::staticType(), []() -> Asset* {
        static Ref<Sprite> made;
        // The reference is taken before ownership moves to the resources. Should that sprite ever
        // be destroyed, the reference is empty and the next request makes a new board.
        if (!made) {
            auto s = Sprite::checkerBoard();
            if (!s) return nullptr;
            made = Ref<Sprite>(s.get());
            resources::add(std::move(s));
        }
        return made.get();
    });
    return true;
}();
}  // namespace

std::unique_ptr<Sprite> Sprite::checkerBoard() {
    constexpr int kSize = 128, kSquare = 16;
    SDL_Surface* surf = SDL_CreateRGBSurfaceWithFormat(0, kSize, kSize, 32, SDL_PIXELFORMAT_ARGB8888);
    if (!surf) return nullptr;
    SDL_FillRect(surf, nullptr, SDL_MapRGBA(surf->format, 255, 255, 255, 255));
    const Uint32 magenta = SDL_MapRGBA(surf->format, 230, 0, 200, 255);
    // Every other row of squares starts one square further right: the row at y = 0 paints x = 0,
    // 32, 64, 96 and the row at y = 16 paints 16, 48, 80, 112.
    for (int y = 0; y < kSize; y += kSquare)
        for (int x = (y / kSquare % 2) * kSquare; x < kSize; x += 2 * kSquare) {
            SDL_Rect r{x, y, kSquare, kSquare};
            SDL_FillRect(surf, &r, magenta);
        }
    // fromSurface() takes the surface over, so it is not freed here.
    auto s = fromSurface(surf);
    if (!s) return nullptr;
    s->setName("missing picture");
    s->owned_->setName("missing picture");
    return s;
}

void PictureSettings::visit(Visitor& v) {
    WW_FIELD(v, readable);
    WW_FIELD(v, pivot);
    WW_FIELD(v, pixelsPerUnit);
}

Sprite::Sprite() = default;

Sprite::~Sprite() {
    // The decoder works with a plain pointer to this sprite, so it has to drop it before the
    // sprite goes.
    if (pending_) pictures::forget(this);
    // Textures of an earlier renderer went with it.
    if (part_ && partGeneration_ == render::detail::generation()) render::detail::destroyTexture(part_);
}

void Sprite::visit(Visitor& v) {
    WW_FIELD(v, pivot);
    WW_FIELD(v, pixelsPerUnit);
}

std::unique_ptr<Sprite> Sprite::fromSurface(SDL_Surface* surface) {
    auto t = Texture::fromSurface(surface);
    if (!t) return nullptr;
    auto s = std::make_unique<Sprite>();
    s->rect_ = t->bounds();
    // The reference is set before the move, which leaves `t` empty.
    s->texture_ = t.get();
    s->owned_ = std::move(t);
    return s;
}

std::unique_ptr<Sprite> Sprite::loadFile(const std::filesystem::path& file) {
    pictures::Decoded d = pictures::decodeFile(file, 1);
    if (!d.surface) {
        log::error(file.string() + ": cannot load picture: " + d.error);
        return nullptr;
    }
    auto s = fromSurface(d.surface);
    if (!s) {
        log::error(file.string() + ": cannot convert picture: " + SDL_GetError());
        return nullptr;
    }
    s->setName(file.stem().string());
    s->owned_->setName(file.stem().string());
    // Read again when code wants the pixels after the upload dropped them.
    s->owned_->setPixelSource([file] {
        const media::ImageLibrary* img = media::images();
        SDL_Surface* again = img ? img->Load(file.string().c_str()) : nullptr;
        if (!again) log::error(file.string() + ": cannot load picture: " + (img ? SDL_GetError() : media::imageProblem()));
        return again;
    });
    return s;
}

void Sprite::waitForPixels() const {
    // Readers are const, yet the first of them may have to trigger the decode that fills the
    // sprite in. After releasePixels() the sprite is pending with no request under way, so one is
    // made before joining.
    auto* self = const_cast<Sprite*>(this);
    // Released pixels are asked for again.
    if (!pictures::isPending(self)) pictures::request(self);
    pictures::join(self);
}

bool Sprite::releasePixels() {
    // Only a settled picture that came from a file and owns its texture can be given up, since
    // nothing else could be decoded again.
    if (source_.file.empty() || pending_ || !owned_) return false;
    if (part_ && partGeneration_ == render::detail::generation()) render::detail::destroyTexture(part_);
    part_ = nullptr;
    partGeneration_ = 0;
    texture_ = nullptr;
    owned_.reset();
    rect_ = {};
    // Back to the scale from the file's settings, because takePixels() may have replaced it with
    // the one matching the decoded size.
    pixelsPerUnit = source_.pixelsPerUnit;
    pending_ = true;
    return true;
}

void Sprite::takePixels(SDL_Surface* surface, float ppu, bool readable, std::uint64_t frame) {
    // Cleared before anything can fail: if not even the board can be made, readers get an empty
    // rectangle and no texture instead of waiting again.
    pending_ = false;
    arrivedFrame_ = frame;
    std::unique_ptr<Sprite> made = surface ? fromSurface(surface) : checkerBoard();
    if (!made) return;
    owned_ = std::move(made->owned_);
    owned_->setName(name());
    owned_->setReadable(readable);
    texture_ = owned_.get();
    rect_ = made->rect_;
    // The board keeps the sprite's present scale, as `ppu` belongs to the decoded picture.
    if (surface) pixelsPerUnit = ppu;
}

std::unique_ptr<Sprite> Sprite::create(Texture* texture, PixelRect rect, Vec2 pivotPixels, float pixelsPerUnit) {
    if (!texture) return nullptr;
    PixelRect r = rect.intersected(texture->bounds());
    if (r.empty()) return nullptr;
    auto s = std::make_unique<Sprite>();
    s->texture_ = texture;
    s->rect_ = r;
    // The pivot is divided by the clipped size: 16 pixels on a 64-wide rectangle clipped to 32
    // give 0.5. The empty check above keeps the divisor from being zero.
    s->pivot = {pivotPixels.x / float(r.w), pivotPixels.y / float(r.h)};
    s->pixelsPerUnit = pixelsPerUnit;
    s->setName(texture->name());
    return s;
}

Vec2 Sprite::worldSize() const {
    // Waiting comes first because the arriving pixels can change pixelsPerUnit as well as the
    // rectangle. A picture 200 pixels wide at 100 per unit is 2 units wide; a scale of zero or
    // less counts as 100.
    ready();
    float ppu = pixelsPerUnit > 0 ? pixelsPerUnit : 100;
    return {float(rect_.w) / ppu, float(rect_.h) / ppu};
}

SDL_Surface* Sprite::surface() const {
    Texture* t = texture();
    return t ? t->surface() : nullptr;
}

bool Sprite::coversTexture() const {
    // Reads the reference without waiting, so callers must have gone through texture() or ready()
    // first.
    Texture* t = texture_.get();
    return t && rect_ == t->bounds();
}

void Sprite::uploadPart(const PixelRect& part) {
    Texture* t = texture_.get();
    PixelRect p = part.intersected(rect_);
    if (p.empty()) return;
    SDL_Surface* src = t->uploadSurface();
    if (!src) return;
    // Rows of SDL textures run from the top.
    SDL_Rect dst{p.x - rect_.x, (rect_.y + rect_.h) - (p.y + p.h), p.w, p.h};
    const std::uint8_t* first = static_cast<const std::uint8_t*>(src->pixels) +
                                std::size_t(t->height() - (p.y + p.h)) * std::size_t(src->pitch) + std::size_t(p.x) * 4;
    render::detail::updateTexture(part_, &dst, first, src->pitch);
}

SDL_Texture* Sprite::texture(SDL_Renderer* renderer) {
    Texture* t = texture();
    if (!renderer || !t) return nullptr;
    if (coversTexture()) return t->gpuTexture(renderer);
    std::uint64_t gen = render::detail::generation();
    // A copy from another generation is overwritten without being destroyed, as it went with its
    // renderer. The generation is stored before the attempt, so a failure is not retried until the
    // renderer changes.
    if (partGeneration_ != gen) {
        partGeneration_ = gen;
        part_ = render::detail::createTexture(renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STATIC, rect_.w, rect_.h);
        if (!part_) {
            log::error("Sprite " + name() + ": cannot make a texture: " + SDL_GetError());
            return nullptr;
        }
        SDL_SetTextureBlendMode(part_, SDL_BLENDMODE_BLEND);
        SDL_SetTextureScaleMode(part_, SDL_ScaleModeLinear);
        uploadPart(rect_);
        partVersion_ = t->version();
        return part_;
    }
    if (!part_) return nullptr;  // a failure is logged once
    if (partVersion_ != t->version()) {
        std::vector<PixelRect> changed;
        // When the texture can list its changes since the copied version, only those rectangles
        // are uploaded, each clipped to the sprite; otherwise the whole part is.
        if (t->changesSince(partVersion_, changed))
            for (const PixelRect& c : changed) uploadPart(c);
        else
            uploadPart(rect_);
        partVersion_ = t->version();
    }
    return part_;
}

}  // namespace engine
