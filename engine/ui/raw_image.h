#pragma once
// A picture shown through a window of texture coordinates (scrolling or cropped pictures).
#include "engine/reflect.h"
#include "engine/render/sprite.h"
#include "engine/ui/graphic.h"
#include "engine/ui/layout_element.h"

namespace engine::ui {

// Part of a picture in 0..1 picture units from its bottom-left; may go past 0..1 (the
// picture's edge pixels then stretch).
struct UvRect {
    float x = 0, y = 0, width = 1, height = 1;
    void visit(Visitor& v);
};

// Component "Engine.UI.RawImage": `texture` (a picture asset) over the rectangle, showing the
// part uvRect of it; no picture: a rectangle of `color`. Preferred size: the picture's pixels.
class RawImage final : public Graphic, public ILayoutElement {
    WW_TYPE(RawImage)
public:
    void visit(Visitor& v) override;
    void draw(DrawContext& ctx, const UiNode& node) override;
    bool hit(const UiNode& node, Vec2 screenPoint) const override;
    LayoutSize layoutSize(int axis) const override;

    Ref<Sprite> texture;
    UvRect uvRect;
    bool raycastTarget = true;
};

}  // namespace engine::ui
