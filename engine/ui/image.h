#pragma once
// A picture (or a plain coloured rectangle) filling its RectTransform's rectangle.
#include "engine/render/sprite.h"
#include "engine/ui/graphic.h"

namespace engine::ui {

// Component "Engine.UI.Image". No sprite: a rectangle of `color`. With preserveAspect the
// picture keeps its proportions inside the rectangle, placed by the pivot.
class Image final : public Graphic {
    WW_TYPE(Image)
public:
    void visit(Visitor& v) override;
    void draw(DrawContext& ctx, const UiNode& node) override;
    bool hit(const UiNode& node, Vec2 screenPoint) const override;

    Ref<Sprite> sprite;
    bool preserveAspect = false;
    bool raycastTarget = true;

    // The rectangle drawn in, in the object's own space.
    Rect drawRect(const Rect& rect) const;
};

}  // namespace engine::ui
