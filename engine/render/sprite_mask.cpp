/*
 * Decides which pixels of a sprite renderer show under the masks and composes the result on the
 * CPU. SpriteMaskCut::draw() takes a list of masks such as activeMasks() gathers, keeps those
 * whose actsOn() accepts the renderer, and describes the sprite, the masks and their relative
 * placement in a State. If that matches the State of the last draw, the earlier outcome is reused;
 * otherwise the picture is cut again. SpriteMask::covers() answers for a single world point with
 * the same pixel mapping and alpha test as the cut.
 */
#include "engine/render/sprite_mask.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>

#include "engine/log.h"
#include "engine/render/sorting.h"
#include "engine/render/sprite_renderer.h"
#include "engine/world.h"

namespace engine {

WW_REGISTER(SpriteMask, "Engine.SpriteMask", Component)

void SpriteMask::visit(Visitor& v) {
    WW_FIELD(v, sprite);
    WW_FIELD(v, alphaCutoff);
    WW_FIELD(v, sortingLayerName);
    WW_FIELD(v, sortingOrder);
    WW_FIELD(v, isCustomRangeActive);
    WW_FIELD(v, frontSortingLayerName);
    WW_FIELD(v, frontSortingOrder);
    WW_FIELD(v, backSortingLayerName);
    WW_FIELD(v, backSortingOrder);
}

bool SpriteMask::actsOn(int layer, int order) const {
    if (!isActiveAndEnabled()) return false;
    if (!isCustomRangeActive) return true;
    // Positions compare by layer first and by order only within one layer. With back (0, 5) and
    // front (1, 0), a renderer at (0, 5) is left out, (0, 6) and (1, 0) are masked, and (1, 1) is
    // left out.
    auto below = [](int l0, int o0, int l1, int o1) { return l0 != l1 ? l0 < l1 : o0 < o1; };
    int backLayer = render::sortingLayerIndex(backSortingLayerName);
    int frontLayer = render::sortingLayerIndex(frontSortingLayerName);
    return below(backLayer, backSortingOrder, layer, order) && !below(frontLayer, frontSortingOrder, layer, order);
}

namespace {

// Where a point of the mask's object space falls in the mask picture, in pixels from the
// picture rectangle's bottom-left.
Vec2 maskPixel(const Sprite& s, Vec3 local) {
    // The pivot is the object's origin: at 100 pixels per unit with the pivot 32 pixels in, local
    // x = 0.5 falls on pixel 82.
    Vec2 pv = s.pivotPixels();
    return {local.x * s.pixelsPerUnit + pv.x, local.y * s.pixelsPerUnit + pv.y};
}

// The mask pixel at picture pixel position (x, y) counts.
bool counts(const Texture& t, const PixelRect& rect, std::uint32_t cutoff, float x, float y) {
    // Written as a negated "inside" test so that NaN coordinates fail too. Past it both values are
    // non-negative, so the int casts below round down to the containing pixel.
    if (!(x >= 0 && y >= 0 && x < float(rect.w) && y < float(rect.h))) return false;
    // Alpha is the top byte of an ARGB pixel. `rect` moves the position from the picture to its
    // place in the texture.
    return (t.row(rect.y + int(y))[rect.x + int(x)] >> 24) > cutoff;
}

// Alpha above `cutoff` (0..1) as a whole-byte threshold.
std::uint32_t byteCutoff(float cutoff) {
    if (!(cutoff >= 0)) return 0;  // NaN and negatives: every pixel with any alpha
    // No byte exceeds 255, so a cutoff of 1 or more makes the mask cover nothing.
    if (cutoff >= 1) return 255;
    // Rounding down suits the strict comparison in counts(): 0.5 becomes 127, so alpha 128 is the
    // first that counts.
    return std::uint32_t(std::floor(cutoff * 255.f));
}

}  // namespace

bool SpriteMask::covers(Vec3 world) const {
    // Looks only at the picture: whether the mask is enabled or has a custom range plays no part
    // here. An unreadable picture covers nothing, whereas draw() then shows the sprite unmasked.
    Sprite* s = sprite.get();
    Texture* t = s ? s->texture() : nullptr;
    if (!t || !t->isReadable() || s->pixelsPerUnit <= 0) return false;
    Vec2 p = maskPixel(*s, transform()->localToWorld().inverse().point(world));
    return counts(*t, s->rect(), byteCutoff(alphaCutoff), p.x, p.y);
}

namespace render {
std::vector<SpriteMask*> activeMasks() {
    std::vector<SpriteMask*> out;
    world::forEachObject([&](GameObject* go) {
        for (SpriteMask* m : go->getComponents<SpriteMask>())
            if (m->enabled()) out.push_back(m);
    }, false);
    return out;
}
}  // namespace render

// What the cut picture was made from. Placement is the affine map from sprite pixel
// (i, j) to mask picture pixel: origin + i * dx + j * dy.
struct MaskUse {
    SpriteMask* mask = nullptr;
    // Compared along with the pointer, since a new mask may be allocated at the address of a
    // destroyed one.
    std::uint64_t id = 0;
    Sprite* sprite = nullptr;
    Texture* texture = nullptr;
    PixelRect rect;
    std::uint64_t version = 0;
    std::uint32_t cutoff = 0;
    Vec2 origin, dx, dy;
    bool readable = true;
};

// Serves both as the description of a draw and as its kept result. matches() compares the key half
// only, because the result follows from it. Pointers left from an earlier draw are compared there
// but not followed, so they may outlive their objects.
struct SpriteMaskCut::State {
    // Key
    Sprite* sprite = nullptr;
    Texture* source = nullptr;
    PixelRect rect;
    std::uint64_t sourceVersion = 0;
    SpriteMaskInteraction mode = SpriteMaskInteraction::None;
    std::vector<MaskUse> masks;
    // Result: the cut of `part` of the sprite's pixels (the rest shows nothing).
    PixelRect part;
    std::unique_ptr<Texture> cut;
    enum class Show { Cut, Plain, Nothing } show = Show::Nothing;

    // The two uses place the mask the same within a hundredth of a pixel anywhere on the sprite.
    static bool samePlace(const MaskUse& a, const MaskUse& b, int w, int h) {
        auto d = [](Vec2 p, Vec2 q) { return std::fabs(p.x - q.x) + std::fabs(p.y - q.y); };
        // The placement is linear in i and j, so step differences grow with the sprite's size. A
        // dx difference of 0.00005 over 100 pixels drifts 0.005 and keeps the cut, while 0.0002
        // drifts 0.02 and forces a new one.
        return d(a.origin, b.origin) + float(w) * d(a.dx, b.dx) + float(h) * d(a.dy, b.dy) < 0.01f;
    }
    bool matches(const State& o) const {
        if (sprite != o.sprite || source != o.source || !(rect == o.rect) || sourceVersion != o.sourceVersion ||
            mode != o.mode || masks.size() != o.masks.size())
            return false;
        for (std::size_t k = 0; k < masks.size(); ++k) {
            const MaskUse &a = masks[k], &b = o.masks[k];
            if (a.mask != b.mask || a.id != b.id || a.sprite != b.sprite || a.texture != b.texture || !(a.rect == b.rect) ||
                a.version != b.version || a.cutoff != b.cutoff || a.readable != b.readable ||
                !samePlace(a, b, rect.w, rect.h))
                return false;
        }
        return true;
    }
};

SpriteMaskCut::SpriteMaskCut() = default;
SpriteMaskCut::~SpriteMaskCut() = default;

// `cut` can still hold an older picture, kept for reuse, while the outcome is Plain or Nothing, so
// `show` has to be asked first.
Texture* SpriteMaskCut::texture() const { return st_ && st_->show == State::Show::Cut ? st_->cut.get() : nullptr; }

SDL_Texture* SpriteMaskCut::draw(SpriteRenderer& r, const std::vector<SpriteMask*>& all, SDL_Renderer* target,
                                  PixelRect* part) {
    Sprite* s = r.sprite.get();
    if (part) *part = {};
    // width() waits for a pending picture, so the scale tested after it is the final one. The
    // scale test also protects the division for `inv` below.
    if (!s || s->width() <= 0 || s->height() <= 0 || s->pixelsPerUnit <= 0) return r.drawTexture(target);

    State key;
    key.sprite = s;
    key.mode = r.maskInteraction;
    // The renderer's own material mask cuts first; this one cuts its result.
    if (Texture* own = r.maskedPicture()) {
        // The pivot and scale still come from the sprite, so this picture has to use the sprite's
        // own pixel grid, with its bottom-left at (0, 0).
        key.source = own;
        key.rect = own->bounds();
    } else {
        key.source = s->texture();
        key.rect = s->rect();
    }
    if (!key.source) return nullptr;
    key.sourceVersion = key.source->version();

    const int layer = render::sortingLayerIndex(r.sortingLayerName);
    const Mat4 spriteToWorld = r.transform()->localToWorld();
    const Vec2 pv = s->pivotPixels();
    const float inv = 1 / s->pixelsPerUnit;
    const int W = key.rect.w, H = key.rect.h;
    // Object-space centre of sprite pixel (i, j), flips included.
    auto local = [&](float i, float j) {
        // The cut is made in unflipped pixels, so a flip only changes where a pixel is looked up:
        // in a picture 64 wide with flipX, pixel 0 shows at column 63. Adding 0.5 samples the
        // pixel's centre rather than its corner.
        float x = r.flipX ? float(W) - 1 - i : i, y = r.flipY ? float(H) - 1 - j : j;
        return Vec3{(x + 0.5f - pv.x) * inv, (y + 0.5f - pv.y) * inv, 0};
    };
    for (SpriteMask* m : all) {
        // Masks out of range or switched off since the list was gathered stay out of the key, so
        // changes to them cause no new cut.
        if (!m->actsOn(layer, r.sortingOrder)) continue;
        Sprite* ms = m->sprite.get();
        Texture* mt = ms ? ms->texture() : nullptr;
        if (!mt || ms->width() <= 0 || ms->height() <= 0 || ms->pixelsPerUnit <= 0) continue;  // covers nothing
        MaskUse u;
        u.mask = m;
        u.id = m->instanceId();
        u.sprite = ms;
        u.texture = mt;
        u.rect = ms->rect();
        u.version = mt->version();
        u.cutoff = byteCutoff(m->alphaCutoff);
        // Part of the key, so making a mask's picture readable leads to a new attempt.
        u.readable = mt->isReadable();
        // From the sprite's object space through the world into the mask's. If both objects move
        // together this product stays the same up to rounding, which samePlace() tolerates.
        Mat4 rel = m->transform()->localToWorld().inverse() * spriteToWorld;
        // Three samples determine the whole affine map: the first pixel gives the origin, and its
        // neighbours along i and j give the two steps. The cutting loop then needs no matrix work
        // per pixel.
        Vec2 p00 = maskPixel(*ms, rel.point(local(0, 0)));
        Vec2 p10 = maskPixel(*ms, rel.point(local(1, 0)));
        Vec2 p01 = maskPixel(*ms, rel.point(local(0, 1)));
        u.origin = p00;
        u.dx = {p10.x - p00.x, p10.y - p00.y};
        u.dy = {p01.x - p00.x, p01.y - p00.y};
        key.masks.push_back(u);
    }

    // Inside the masks only the sprite pixels under a mask's picture can show: the cut
    // keeps just their box, so a piece of a large picture costs the piece's size.
    key.part = {0, 0, W, H};
    // Outside the masks any sprite pixel may show, so only the inside mode can shrink the box.
    if (key.mode == SpriteMaskInteraction::VisibleInsideMask && !key.masks.empty()) {
        PixelRect box;
        for (const MaskUse& u : key.masks) {
            // Sprite pixel (i, j) -> mask pixel is origin + i dx + j dy; invert it at the corners.
            float det = u.dx.x * u.dy.y - u.dy.x * u.dx.y;
            if (!(std::fabs(det) > 1e-12f)) continue;  // a flattened mask covers nothing
            float lo[2] = {1e30f, 1e30f}, hi[2] = {-1e30f, -1e30f};
            // Maps all four corners of the mask picture back to sprite pixels, since under
            // rotation any of them can be the extreme one.
            for (Vec2 c : {Vec2{0, 0}, Vec2{float(u.rect.w), 0}, Vec2{0, float(u.rect.h)}, Vec2{float(u.rect.w), float(u.rect.h)}}) {
                float x = c.x - u.origin.x, y = c.y - u.origin.y;
                float i = (x * u.dy.y - y * u.dy.x) / det, j = (u.dx.x * y - u.dx.y * x) / det;
                lo[0] = std::min(lo[0], i), hi[0] = std::max(hi[0], i);
                lo[1] = std::min(lo[1], j), hi[1] = std::max(hi[1], j);
            }
            // Limits the value while it is still a float, because casting one beyond the range of
            // int is undefined.
            auto clampi = [](float v, int n) { return v < 0 ? 0 : (v > float(n) ? n : int(v)); };
            // Rounding outwards plus one spare pixel keeps rounding errors from trimming an edge:
            // a span of 10.3 to 20.2 becomes columns 10 up to, but not including, 22. A mask
            // wholly beside the sprite ends with both limits equal, a width of zero.
            int x0 = clampi(std::floor(lo[0]), W), x1 = clampi(std::ceil(hi[0]) + 1, W);
            int y0 = clampi(std::floor(lo[1]), H), y1 = clampi(std::ceil(hi[1]) + 1, H);
            box = box.united({x0, y0, x1 - x0, y1 - y0});
        }
        key.part = box;
    }

    // Plain and Nothing outcomes are kept as well, so an unreadable picture is reported once per
    // change of the key and not on every draw.
    if (!st_ || !st_->matches(key)) {
        auto next = std::make_unique<State>(std::move(key));
        // Read from `next` because `key` has been moved from. Inside this block the name hides the
        // pointer parameter, which is filled in by the switch at the end.
        const PixelRect part = next->part;
        // A texture of the same size is taken over to spare an allocation. Its old content does no
        // harm, as the loop below writes every pixel, transparent ones included.
        if (st_ && st_->cut && st_->cut->width() == part.w && st_->cut->height() == part.h) next->cut = std::move(st_->cut);
        st_ = std::move(next);
        State& k = *st_;
        const std::string who = r.gameObject() ? r.gameObject()->path() : std::string("SpriteRenderer");
        bool readable = k.source->isReadable();
        if (!readable)
            log::error("SpriteRenderer '" + who + "': picture '" + s->name() +
                       "' is not readable, so it cannot be masked; drawn unmasked");
        // No early exit, so each unreadable mask gets its own message.
        for (const MaskUse& u : k.masks)
            if (!u.readable) {
                readable = false;
                const std::string mask = u.mask->gameObject() ? u.mask->gameObject()->path() : std::string("SpriteMask");
                log::error("SpriteMask '" + mask + "': picture '" + u.sprite->name() + "' is not readable; '" + who +
                           "' drawn unmasked");
            }
        // Cutting reads the pixels on the CPU (surface() keeps them; a failure is logged).
        if (readable && !k.source->surface()) readable = false;
        for (const MaskUse& u : k.masks)
            if (readable && !u.texture->surface()) readable = false;
        // An unreadable picture takes precedence over the mask mode: the sprite is drawn whole
        // even where it would otherwise be hidden.
        if (!readable) {
            k.show = State::Show::Plain;
        } else if (k.masks.empty() || part.empty()) {
            // With no mask acting, nothing lies inside one and everything lies outside.
            k.show = k.mode == SpriteMaskInteraction::VisibleOutsideMask ? State::Show::Plain : State::Show::Nothing;
        } else {
            k.show = State::Show::Cut;
            if (!k.cut) {
                k.cut = std::make_unique<Texture>(part.w, part.h);
                k.cut->setName(s->name() + " masked");
            }
            const bool inside = k.mode == SpriteMaskInteraction::VisibleInsideMask;
            const Texture& src = *k.source;
            for (int j = part.y; j < part.y + part.h; ++j) {
                const std::uint32_t* in = src.row(k.rect.y + j) + k.rect.x;
                // Shifted back by part.x so that `i` counts sprite pixels for both rows: with
                // part.x = 40, out[40] is the cut's first column.
                std::uint32_t* out = k.cut->row(j - part.y) - part.x;
                for (int i = part.x; i < part.x + part.w; ++i) {
                    bool covered = false;
                    // The masks work as a union, so the first one that covers the pixel settles
                    // it.
                    for (const MaskUse& u : k.masks) {
                        float x = u.origin.x + float(i) * u.dx.x + float(j) * u.dy.x;
                        float y = u.origin.y + float(i) * u.dx.y + float(j) * u.dy.y;
                        if (counts(*u.texture, u.rect, u.cutoff, x, y)) {
                            covered = true;
                            break;
                        }
                    }
                    // Inside mode keeps covered pixels and outside mode uncovered ones; the rest
                    // become fully transparent.
                    out[i] = covered == inside ? in[i] : 0u;
                }
            }
            // The loop wrote straight into the rows, so the whole picture is reported as changed
            // before it is applied; a texture taken over may already have a GPU copy of the
            // previous cut.
            k.cut->markWritten(k.cut->bounds());
            k.cut->Apply();
            ++rebuilds_;
        }
    }
    switch (st_->show) {
    case State::Show::Cut:
        // Reported on every draw, also when the cut was reused. The other outcomes leave the empty
        // rectangle set at the start, which stands for the whole sprite.
        if (part) *part = st_->part;
        return st_->cut->gpuTexture(target);
    case State::Show::Plain: return r.drawTexture(target);
    case State::Show::Nothing: break;
    }
    return nullptr;
}

}  // namespace engine
