#include "engine/render/batch.h"

#include <cmath>

namespace engine::render {

SDL_Color toSdl(Color c) {
    auto b = [](float v) { return Uint8(std::lround(clamp01(v) * 255.0f)); };
    return {b(c.r), b(c.g), b(c.b), b(c.a)};
}

void Batch::quad(SDL_Texture* texture, const Vec2 pos[4], const Vec2 uv[4], Color color) {
    SDL_Color c = toSdl(color);
    if (c.a == 0) return;
    if (texture != texture_ && !vertices_.empty()) flush();
    texture_ = texture;
    int base = int(vertices_.size());
    for (int i = 0; i < 4; ++i)
        vertices_.push_back({{pos[i].x, height_ - pos[i].y}, c, {uv[i].x, uv[i].y}});
    // Split along bottom-right to top-left: the software renderer then sees an upright
    // rectangle and copies it exactly; its triangle path samples one texel off.
    for (int i : {0, 1, 3, 1, 2, 3}) indices_.push_back(base + i);
}

void Batch::rect(SDL_Texture* texture, const Rect& r, Color color, bool flipX, bool flipY) {
    Vec2 pos[4] = {{r.x, r.y}, {r.x + r.w, r.y}, {r.x + r.w, r.y + r.h}, {r.x, r.y + r.h}};
    float u0 = flipX ? 1.f : 0.f, u1 = 1 - u0;
    float vTop = flipY ? 1.f : 0.f, vBottom = 1 - vTop;
    Vec2 uv[4] = {{u0, vBottom}, {u1, vBottom}, {u1, vTop}, {u0, vTop}};
    quad(texture, pos, uv, color);
}

void Batch::flush() {
    if (vertices_.empty()) return;
    if (renderer_)
        SDL_RenderGeometry(renderer_, texture_, vertices_.data(), int(vertices_.size()), indices_.data(), int(indices_.size()));
    ++calls_;
    vertices_.clear();
    indices_.clear();
    texture_ = nullptr;
}

}  // namespace engine::render
