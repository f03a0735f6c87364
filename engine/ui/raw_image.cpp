/*
 * Draws one quad over the node's rectangle, textured with the uvRect window of a picture or plain
 * without one, and takes hit tests and preferred size from the same rectangle and picture.
 */
#include "engine/ui/raw_image.h"

#include "engine/render/renderer.h"
#include "engine/ui/image.h"

namespace engine::ui {

WW_REGISTER(RawImage, "Engine.UI.RawImage", Graphic)

void UvRect::visit(Visitor& v) {
    WW_FIELD(v, x);
    WW_FIELD(v, y);
    WW_FIELD(v, width);
    WW_FIELD(v, height);
}

void RawImage::visit(Visitor& v) {
    Graphic::visit(v);
    WW_FIELD(v, texture);
    WW_FIELD(v, uvRect);
    WW_FIELD(v, raycastTarget);
}

void RawImage::draw(DrawContext& ctx, const UiNode& node) {
    Rect s = node.screenRect();
    if (s.w <= 0 || s.h <= 0 || s.x > render::screenWidth() || s.y > render::screenHeight() || s.x + s.w < 0 || s.y + s.h < 0)
        return;
    SDL_Texture* tex = nullptr;
    if (Sprite* sp = texture.get()) {
        tex = sp->texture(ctx.renderer);
        // A picture that yields no texture draws nothing, since passing null on would show the
        // plain rectangle meant for an unset picture.
        if (!tex) return;
    }
    // The window goes in as two corners: x 0.25 with width 0.5 shows 0.25 to 0.75.
    detail::uiQuad(ctx, node, tex, node.rect, uvRect.x, uvRect.y, uvRect.x + uvRect.width, uvRect.y + uvRect.height,
                   drawColor(node));
}

bool RawImage::hit(const UiNode& node, Vec2 p) const {
    if (!raycastTarget) return false;
    Rect r = node.screenRect();
    return r.w > 0 && r.h > 0 && r.contains(p);
}

LayoutSize RawImage::layoutSize(int axis) const {
    Sprite* sp = texture.get();
    LayoutSize out;
    out.min = 0;
    out.preferred = sp ? float(axis == 0 ? sp->width() : sp->height()) : 0;
    return out;
}

}  // namespace engine::ui
