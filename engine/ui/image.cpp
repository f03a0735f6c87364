/*
 * Turns a picture and a rectangle into textured quads, worked out in object space and put through
 * the node's transform last. Drawing fits the rectangle, stops if it misses the screen, then sends
 * either one quad or the combinations of three stretches per axis: low border, middle, high
 * border. Border sizes, tile sizes and the size reported to layouts share one pixel-to-unit scale,
 * so they change together. Pointer hits use the node's whole rectangle, including margins that a
 * kept aspect leaves empty.
 */
#include "engine/ui/image.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "engine/log.h"
#include "engine/reflect.h"
#include "engine/render/batch.h"
#include "engine/render/renderer.h"

namespace engine::ui {

WW_REGISTER_ABSTRACT(Graphic, "Engine.UI.Graphic", Component)
WW_REGISTER(Image, "Engine.UI.Image", Graphic)

namespace {
constexpr float kReferencePixelsPerUnit = 100;
// A tiled image that would need more quads than this gets larger tiles instead.
constexpr int kMaxTiles = 16384;

// One stretch of an axis: where it goes (object space) and which part of the picture
// (0..1) it shows; a repeating one shows that part once per `tile` units.
struct Segment {
    float d0, d1, t0, t1;
    bool repeat;
    float tile;
};

bool offScreen(const Rect& s) {
    return s.w <= 0 || s.h <= 0 || s.x > render::screenWidth() || s.y > render::screenHeight() || s.x + s.w < 0 ||
           s.y + s.h < 0;
}
}  // namespace

namespace detail {
void uiQuad(DrawContext& ctx, const UiNode& node, SDL_Texture* tex, const Rect& r, float u0, float v0, float u1, float v1,
            Color c) {
    if (r.w <= 0 || r.h <= 0) return;
    // Corners through the transform, so a mirroring scale mirrors the picture.
    Vec2 pos[4] = {node.toScreen.apply(Vec2{r.x, r.y}), node.toScreen.apply(Vec2{r.x + r.w, r.y}),
                   node.toScreen.apply(Vec2{r.x + r.w, r.y + r.h}), node.toScreen.apply(Vec2{r.x, r.y + r.h})};
    // Batch texture coordinates run from the picture's top.
    Vec2 uv[4] = {{u0, 1 - v0}, {u1, 1 - v0}, {u1, 1 - v1}, {u0, 1 - v1}};
    ctx.batch.quad(tex, pos, uv, c);
}
}  // namespace detail

void Graphic::visit(Visitor& v) { WW_FIELD(v, color); }

void Image::visit(Visitor& v) {
    Graphic::visit(v);
    WW_FIELD(v, sprite);
    WW_FIELD(v, preserveAspect);
    WW_FIELD(v, raycastTarget);
    WW_FIELD(v, imageType);
    WW_FIELD(v, fillCenter);
    WW_FIELD(v, pixelsPerUnitMultiplier);
}

// Zero or negative settings fall back to 100 and 1, which keeps the division valid. A sprite at
// 200 pixels per unit with multiplier 1 gives 0.5 canvas units per pixel.
float Image::unitsPerSpritePixel() const {
    Sprite* s = sprite.get();
    float ppu = s && s->pixelsPerUnit > 0 ? s->pixelsPerUnit : kReferencePixelsPerUnit;
    float m = pixelsPerUnitMultiplier > 0 ? pixelsPerUnitMultiplier : 1;
    return kReferencePixelsPerUnit / (ppu * m);
}

Rect Image::drawRect(const Rect& r) const {
    Sprite* s = sprite.get();
    if (imageType != Type::Simple || !preserveAspect || !s || s->width() <= 0 || s->height() <= 0 || r.w <= 0 || r.h <= 0)
        return r;
    Vec2 pv{0.5f, 0.5f};
    if (auto* rt = gameObject()->rectTransform()) pv = rt->pivot;
    float aspect = float(s->width()) / float(s->height());
    Rect out = r;
    // The shorter fit wins and the pivot shares out the spare room. A 200x100 picture in a 100x100
    // rectangle becomes 100x50, moved up by 25 with a centred pivot.
    if (r.w / r.h > aspect) {
        out.w = r.h * aspect;
        out.x += (r.w - out.w) * pv.x;
    } else {
        out.h = r.w / aspect;
        out.y += (r.h - out.h) * pv.y;
    }
    return out;
}

void Image::draw(DrawContext& ctx, const UiNode& node) {
    Rect r = drawRect(node.rect);
    if (offScreen(node.toScreen.apply(r))) return;
    Sprite* s = sprite.get();
    SDL_Texture* tex = nullptr;
    if (s) {
        tex = s->texture(ctx.renderer);
        if (!tex) return;  // a broken picture draws nothing rather than a white box
    }
    Color c = drawColor(node);
    // Sprites without a size must leave here, since the code below divides by W and H.
    if (imageType == Type::Simple || !s || s->width() <= 0 || s->height() <= 0) {
        detail::uiQuad(ctx, node, tex, r, 0, 0, 1, 1, c);
        return;
    }

    const float W = float(s->width()), H = float(s->height());
    const float k = unitsPerSpritePixel();
    const Sprite::Border& b = s->border;
    // The low border is clamped first and the high one gets what is left: with W = 10, borders 8
    // and 5 become 8 and 2. The middle part is therefore never negative.
    float bl = std::clamp(b.left, 0.f, W), br = std::clamp(b.right, 0.f, W - bl);
    float bb = std::clamp(b.bottom, 0.f, H), bt = std::clamp(b.top, 0.f, H - bb);
    // Borders in canvas units, shrunk together when the rectangle is too small for them.
    float L = bl * k, R = br * k, B = bb * k, T = bt * k;
    // Borders of 20 + 20 in a width of 30 give f = 0.75, so each becomes 15 and the middle
    // vanishes. Only the drawn size shrinks; the picture parts shown stay whole.
    if (L + R > r.w && L + R > 0) {
        float f = r.w / (L + R);
        L *= f, R *= f;
    }
    if (B + T > r.h && B + T > 0) {
        float f = r.h / (B + T);
        B *= f, T *= f;
    }
    bool tiled = imageType == Type::Tiled;
    float tileW = (W - bl - br) * k, tileH = (H - bb - bt) * k;
    if (tiled && tileW > 0 && tileH > 0) {
        // Counts the centre's tiles. Both sides grow by the square root of the excess, which keeps
        // a tile's proportions: 65536 tiles give f = 2.
        float n = std::ceil((r.w - L - R) / tileW) * std::ceil((r.h - B - T) / tileH);
        if (n > kMaxTiles) {
            float f = std::sqrt(n / float(kMaxTiles));
            tileW *= f, tileH *= f;
        }
    }
    // The middle repeats only with a positive tile size; otherwise it stretches, because the
    // tiling loop would not advance on a zero step.
    std::vector<Segment> xs = {{r.x, r.x + L, 0, bl / W, false, 0},
                               {r.x + L, r.x + r.w - R, bl / W, 1 - br / W, tiled && tileW > 0, tileW},
                               {r.x + r.w - R, r.x + r.w, 1 - br / W, 1, false, 0}};
    std::vector<Segment> ys = {{r.y, r.y + B, 0, bb / H, false, 0},
                               {r.y + B, r.y + r.h - T, bb / H, 1 - bt / H, tiled && tileH > 0, tileH},
                               {r.y + r.h - T, r.y + r.h, 1 - bt / H, 1, false, 0}};
    auto pieces = [](const Segment& s, auto&& fn) {
        if (s.d1 - s.d0 <= 0) return;
        if (!s.repeat) return fn(s.d0, s.d1, s.t0, s.t1);
        // A stretch of 100 with tiles of 40 gives 0-40, 40-80 and 80-100, the last showing half of
        // the picture part. The small tolerance stops rounding from adding a sliver at the end.
        for (float d = s.d0; d < s.d1 - 1e-4f; d += s.tile) {
            float e = std::min(d + s.tile, s.d1);
            fn(d, e, s.t0, s.t0 + (s.t1 - s.t0) * ((e - d) / s.tile));
        }
    };
    for (int iy = 0; iy < 3; ++iy)
        for (int ix = 0; ix < 3; ++ix) {
            if (ix == 1 && iy == 1 && !fillCenter) continue;
            pieces(ys[std::size_t(iy)], [&](float y0, float y1, float v0, float v1) {
                pieces(xs[std::size_t(ix)], [&](float x0, float x1, float u0, float u1) {
                    detail::uiQuad(ctx, node, tex, {x0, y0, x1 - x0, y1 - y0}, u0, v0, u1, v1, c);
                });
            });
        }
}

bool Image::hit(const UiNode& node, Vec2 p) const {
    if (!raycastTarget) return false;
    Rect r = node.screenRect();
    return r.w > 0 && r.h > 0 && r.contains(p);
}

LayoutSize Image::layoutSize(int axis) const {
    Sprite* s = sprite.get();
    LayoutSize out;
    out.min = 0;
    out.preferred = s ? float(axis == 0 ? s->width() : s->height()) * unitsPerSpritePixel() : 0;
    return out;
}

}  // namespace engine::ui
