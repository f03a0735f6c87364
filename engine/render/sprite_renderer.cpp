#include "engine/render/sprite_renderer.h"

#include <algorithm>

#include "engine/reflect.h"
#include "engine/render/sorting.h"

namespace engine {

WW_REGISTER(SpriteRenderer, "Engine.SpriteRenderer", Component)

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
}

int SpriteRenderer::sortingLayerId() const { return render::sortingLayerId(sortingLayerName); }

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
