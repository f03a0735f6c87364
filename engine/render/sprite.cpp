#include "engine/render/sprite.h"

#include <SDL.h>
#include <SDL_image.h>

#include "engine/log.h"
#include "engine/reflect.h"
#include "engine/render/renderer.h"

namespace engine {

WW_REGISTER(Sprite, "Engine.Sprite", Asset)

namespace {
bool registeredLoader = [] {
    resources::registerLoader(Sprite::staticType(), {".png", ".svg"},
                              [](const std::filesystem::path& file, const std::string&) -> std::unique_ptr<Asset> {
                                  return Sprite::loadFile(file);
                              });
    return true;
}();
}  // namespace

Sprite::Sprite() = default;

Sprite::~Sprite() {
    // Textures of an earlier renderer went with it.
    if (texture_ && textureGeneration_ == render::detail::generation()) SDL_DestroyTexture(texture_);
    if (surface_) SDL_FreeSurface(surface_);
}

void Sprite::visit(Visitor& v) {
    WW_FIELD(v, pivot);
    WW_FIELD(v, pixelsPerUnit);
}

std::unique_ptr<Sprite> Sprite::fromSurface(SDL_Surface* surface) {
    if (!surface) return nullptr;
    SDL_Surface* argb = surface;
    if (surface->format->format != SDL_PIXELFORMAT_ARGB8888) {
        argb = SDL_ConvertSurfaceFormat(surface, SDL_PIXELFORMAT_ARGB8888, 0);
        SDL_FreeSurface(surface);
        if (!argb) return nullptr;
    }
    auto s = std::make_unique<Sprite>();
    s->surface_ = argb;
    s->width_ = argb->w;
    s->height_ = argb->h;
    return s;
}

std::unique_ptr<Sprite> Sprite::loadFile(const std::filesystem::path& file) {
    SDL_Surface* raw = IMG_Load(file.string().c_str());
    if (!raw) {
        log::error(file.string() + ": cannot load picture: " + IMG_GetError());
        return nullptr;
    }
    if (raw->w <= 0 || raw->h <= 0) {
        SDL_FreeSurface(raw);
        log::error(file.string() + ": picture has no pixels");
        return nullptr;
    }
    auto s = fromSurface(raw);
    if (!s) {
        log::error(file.string() + ": cannot convert picture: " + SDL_GetError());
        return nullptr;
    }
    s->setName(file.stem().string());
    return s;
}

Vec2 Sprite::worldSize() const {
    float ppu = pixelsPerUnit > 0 ? pixelsPerUnit : 100;
    return {float(width_) / ppu, float(height_) / ppu};
}

SDL_Texture* Sprite::texture(SDL_Renderer* renderer) {
    if (!renderer || !surface_) return nullptr;
    std::uint64_t gen = render::detail::generation();
    if (textureGeneration_ == gen) return texture_;  // null after a failure: logged once
    texture_ = SDL_CreateTextureFromSurface(renderer, surface_);
    textureGeneration_ = gen;
    if (!texture_) {
        log::error("Sprite " + name() + ": cannot make a texture: " + SDL_GetError());
        return nullptr;
    }
    SDL_SetTextureBlendMode(texture_, SDL_BLENDMODE_BLEND);
    SDL_SetTextureScaleMode(texture_, SDL_ScaleModeLinear);
    return texture_;
}

}  // namespace engine
