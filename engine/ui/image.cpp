#include "engine/ui/image.h"

#include "engine/reflect.h"
#include "engine/render/batch.h"
#include "engine/render/renderer.h"

namespace engine::ui {

WW_REGISTER_ABSTRACT(Graphic, "Engine.UI.Graphic", Component)
WW_REGISTER(Image, "Engine.UI.Image", Graphic)

void Graphic::visit(Visitor& v) { WW_FIELD(v, color); }

void Image::visit(Visitor& v) {
    Graphic::visit(v);
    WW_FIELD(v, sprite);
    WW_FIELD(v, preserveAspect);
    WW_FIELD(v, raycastTarget);
}

Rect Image::drawRect(const Rect& r) const {
    Sprite* s = sprite.get();
    if (!preserveAspect || !s || s->width() <= 0 || s->height() <= 0 || r.w <= 0 || r.h <= 0) return r;
    Vec2 pv{0.5f, 0.5f};
    if (auto* rt = gameObject()->rectTransform()) pv = rt->pivot;
    float aspect = float(s->width()) / float(s->height());
    Rect out = r;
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
    Rect screen = node.toScreen.apply(r);
    if (screen.w <= 0 || screen.h <= 0) return;
    if (screen.x > render::screenWidth() || screen.y > render::screenHeight() || screen.x + screen.w < 0 || screen.y + screen.h < 0)
        return;
    SDL_Texture* tex = nullptr;
    if (Sprite* s = sprite.get()) {
        tex = s->texture(ctx.renderer);
        if (!tex) return;  // a broken picture draws nothing rather than a white box
    }
    Color c = color;
    c.a *= node.alpha;
    // Corners through the transform, so a mirroring scale mirrors the picture.
    Vec2 pos[4] = {node.toScreen.apply(Vec2{r.x, r.y}), node.toScreen.apply(Vec2{r.x + r.w, r.y}),
                   node.toScreen.apply(Vec2{r.x + r.w, r.y + r.h}), node.toScreen.apply(Vec2{r.x, r.y + r.h})};
    static const Vec2 uv[4] = {{0, 1}, {1, 1}, {1, 0}, {0, 0}};
    ctx.batch.quad(tex, pos, uv, c);
}

bool Image::hit(const UiNode& node, Vec2 p) const {
    if (!raycastTarget) return false;
    Rect r = node.screenRect();
    return r.w > 0 && r.h > 0 && r.contains(p);
}

}  // namespace engine::ui
