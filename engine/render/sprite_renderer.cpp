/*
 * Works out which texture stands for a sprite and where its corners lie in the world. drawTexture
 * prefers the picture cut by the material's mask, kept in Masked, over the sprite's own texture;
 * with a mask interaction set, SpriteMaskCut does the cutting instead. maskedPicture builds the
 * cut once, then compares the versions of picture and mask with those it last saw and recomposes
 * only the rectangles they recorded. Texture::Apply makes those records, so writes not yet applied
 * trigger no redo.
 */
#include "engine/render/sprite_renderer.h"

#include <algorithm>
#include <vector>

#include "engine/reflect.h"
#include "engine/render/sorting.h"

namespace engine {

WW_REGISTER(SpriteRenderer, "Engine.SpriteRenderer", Component)

// The picture cut by the mask, one pixel per sprite pixel.
struct SpriteRenderer::Masked {
    std::unique_ptr<Texture> texture;
    Ref<Sprite> sprite;
    Ref<Texture> picture, mask;
    PixelRect rect;
    int maskW = 0, maskH = 0;
    std::uint64_t pictureVersion = 0, maskVersion = 0;
    std::vector<int> columns;  // reused by compose

    // Versions are not compared here: a changed version leads to a partial redo, while a false
    // result throws the whole cut away.
    bool matches(Sprite* s, Texture* pic, Texture* m) const {
        return texture && sprite.get() == s && picture.get() == pic && mask.get() == m && rect == s->rect() &&
               maskW == m->width() && maskH == m->height();
    }

    // Redoes the pixels of `local` (sprite pixels from the rectangle's bottom-left): picture
    // alpha times the alpha of the mask cell at the same relative place, nearest cell.
    void compose(const PixelRect& local) {
        const Texture& pic = *picture.get();
        const Texture& m = *mask.get();
        const int W = rect.w, H = rect.h;
        // The mask column of each pixel column, worked out once for all rows.
        columns.resize(std::size_t(local.w));
        // The column is x * maskW / W rounded down: with a sprite 10 wide and a mask 4 wide, pixel
        // 5 reads cell 2 and pixel 8 cell 3. The 64-bit product keeps large sizes from
        // overflowing.
        for (int i = 0; i < local.w; ++i) columns[std::size_t(i)] = int(std::int64_t(local.x + i) * maskW / W);
        for (int j = local.y; j < local.y + local.h; ++j) {
            const std::uint32_t* src = pic.row(rect.y + j) + rect.x + local.x;
            const std::uint32_t* mrow = m.row(int(std::int64_t(j) * maskH / H));
            std::uint32_t* dst = texture->row(j) + local.x;
            for (int i = 0; i < local.w; ++i) {
                const std::uint32_t p = src[i];
                const std::uint32_t ma = mrow[columns[std::size_t(i)]] >> 24;
                // Adding 127 rounds to nearest: alpha 200 under mask 128 gives 25727 / 255 = 100,
                // and mask 255 leaves the alpha as it was.
                const std::uint32_t a = ((p >> 24) * ma + 127) / 255;
                dst[i] = (p & 0x00ffffffu) | (a << 24);
            }
        }
    }

    // The sprite pixels whose nearest mask cell lies in `cells`.
    PixelRect fromMask(const PixelRect& cells) const {
        // Inverse of the rounding in compose: the first pixel of cell c is c * size / count
        // rounded up. With size 10 and count 4, cell 2 starts at pixel 5 and cell 3 at 8, so cell
        // 2 owns pixels 5 to 7. With a mask finer than the sprite a cell may own no pixel, which
        // gives an empty rectangle.
        auto first = [](std::int64_t c, int size, int count) { return int((c * size + count - 1) / count); };
        int x0 = first(cells.x, rect.w, maskW), x1 = first(cells.x + cells.w, rect.w, maskW);
        int y0 = first(cells.y, rect.h, maskH), y1 = first(cells.y + cells.h, rect.h, maskH);
        return PixelRect{x0, y0, x1 - x0, y1 - y0}.intersected({0, 0, rect.w, rect.h});
    }
};

// Defined here, where Masked is complete: the header only declares it, and unique_ptr needs the
// full type to destroy one.
SpriteRenderer::SpriteRenderer() = default;
SpriteRenderer::~SpriteRenderer() = default;

Material* SpriteRenderer::material() {
    if (!material_) {
        material_ = std::make_unique<Material>();
        material_->setName(gameObject() ? gameObject()->name() : std::string("SpriteRenderer"));
    }
    return material_.get();
}

Texture* SpriteRenderer::maskedPicture() {
    Sprite* s = sprite.get();
    Texture* pic = s ? s->texture() : nullptr;
    // Reads material_ rather than calling material(), so asking for the masked picture does not
    // create a material.
    Texture* m = material_ ? material_->GetTexture(kMaskTexture) : nullptr;
    // Composing reads both pictures' pixels on the CPU (surface() keeps them for it).
    if (!pic || !m || m->width() <= 0 || m->height() <= 0 || s->width() <= 0 || s->height() <= 0 || !pic->surface() ||
        !m->surface()) {
        masked_.reset();
        return nullptr;
    }
    if (!masked_ || !masked_->matches(s, pic, m)) {
        masked_ = std::make_unique<Masked>();
        Masked& k = *masked_;
        k.texture = std::make_unique<Texture>(s->width(), s->height());
        k.texture->setName(s->name() + " masked");
        k.sprite = s;
        k.picture = pic;
        k.mask = m;
        k.rect = s->rect();
        k.maskW = m->width();
        k.maskH = m->height();
        k.pictureVersion = pic->version();
        k.maskVersion = m->version();
        // No Apply is needed after the first composition: gpuTexture uploads the whole surface
        // when it makes the GPU copy.
        k.compose({0, 0, k.rect.w, k.rect.h});
        return k.texture.get();
    }
    Masked& k = *masked_;
    std::vector<PixelRect> changed;
    const PixelRect all{0, 0, k.rect.w, k.rect.h};
    bool whole = false;
    if (k.pictureVersion != pic->version()) {
        std::vector<PixelRect> rects;
        if (pic->changesSince(k.pictureVersion, rects))
            for (const PixelRect& r : rects) {
                // Changes come in picture pixels, but compose wants them relative to the sprite:
                // with the sprite at x 32 and 16 wide, a change at x 40 and 20 wide is clipped to
                // 8 and becomes local x 8.
                PixelRect in = r.intersected(k.rect);
                if (!in.empty()) changed.push_back({in.x - k.rect.x, in.y - k.rect.y, in.w, in.h});
            }
        else
            whole = true;
        k.pictureVersion = pic->version();
    }
    if (k.maskVersion != m->version()) {
        std::vector<PixelRect> rects;
        if (m->changesSince(k.maskVersion, rects))
            for (const PixelRect& r : rects) changed.push_back(k.fromMask(r));
        else
            whole = true;
        k.maskVersion = m->version();
    }
    // A record did not reach back far enough, so one full pass replaces the partial rectangles
    // gathered so far.
    if (whole) changed.assign(1, all);
    for (const PixelRect& r : changed) {
        if (r.empty()) continue;
        k.compose(r);
        // One upload per change: far-apart dabs must not cost the box around them.
        k.texture->markWritten(r);
        k.texture->Apply();
    }
    return k.texture.get();
}

SDL_Texture* SpriteRenderer::drawTexture(SDL_Renderer* renderer) {
    if (Texture* t = maskedPicture()) return t->gpuTexture(renderer);
    Sprite* s = sprite.get();
    return s ? s->texture(renderer) : nullptr;
}

SDL_Texture* SpriteRenderer::drawTexture(SDL_Renderer* renderer, const std::vector<SpriteMask*>& masks, PixelRect* part) {
    if (part) *part = {};
    if (maskInteraction == SpriteMaskInteraction::None) {
        maskCut_.reset();
        return drawTexture(renderer);
    }
    if (!maskCut_) maskCut_ = std::make_unique<SpriteMaskCut>();
    return maskCut_->draw(*this, masks, renderer, part);
}

bool Bounds::contains(Vec3 p) const {
    Vec3 a = min(), b = max();
    return p.x >= a.x && p.x <= b.x && p.y >= a.y && p.y <= b.y;
}

void SpriteRenderer::visit(Visitor& v) {
    WW_FIELD(v, sprite);
    WW_FIELD(v, color);
    WW_FIELD(v, sortingLayerName);
    WW_FIELD(v, sortingOrder);
    WW_FIELD(v, flipX);
    WW_FIELD(v, flipY);
    WW_FIELD(v, maskInteraction);
}

int SpriteRenderer::sortingLayerId() const { return render::sortingLayerId(sortingLayerName); }

// The pivot is a fraction of the size and lands on the local origin: size (4, 2) with pivot (0.25,
// 0) spans x -1 to 3 and y 0 to 2. Without a sprite the size is 0 and the four corners coincide.
// flipX and flipY play no part.
void SpriteRenderer::worldCorners(Vec3 out[4]) const {
    Sprite* s = sprite.get();
    Vec2 size = s ? s->worldSize() : Vec2{0, 0};
    Vec2 pv = s ? s->pivot : Vec2{0.5f, 0.5f};
    float x0 = -pv.x * size.x, x1 = x0 + size.x;
    float y0 = -pv.y * size.y, y1 = y0 + size.y;
    Mat4 m = transform()->localToWorld();
    out[0] = m.point({x0, y0, 0});
    out[1] = m.point({x1, y0, 0});
    out[2] = m.point({x1, y1, 0});
    out[3] = m.point({x0, y1, 0});
}

// Taken from the transformed corners, so the box grows with rotation: a unit square turned by 45
// degrees gets extents of about 0.71 in x and y.
Bounds SpriteRenderer::bounds() const {
    Vec3 c[4];
    worldCorners(c);
    Vec3 lo = c[0], hi = c[0];
    for (const Vec3& p : c) {
        lo = {std::min(lo.x, p.x), std::min(lo.y, p.y), std::min(lo.z, p.z)};
        hi = {std::max(hi.x, p.x), std::max(hi.y, p.y), std::max(hi.z, p.z)};
    }
    return {(lo + hi) * 0.5f, (hi - lo) * 0.5f};
}

}  // namespace engine
