#pragma once
// A picture (or a plain coloured rectangle) filling its RectTransform's rectangle.
#include "engine/reflect.h"
#include "engine/render/sprite.h"
#include "engine/ui/graphic.h"
#include "engine/ui/layout_element.h"

namespace engine::ui {

// Component "Engine.UI.Image". No sprite: a rectangle of `color`.
// imageType:
//   Simple: the picture stretched over the rectangle; with preserveAspect it keeps its
//     proportions inside the rectangle, placed by the pivot.
//   Sliced: the sprite's border parts (Sprite::border) keep their size, the edges stretch
//     along their length and the centre (unless fillCenter is off) both ways. A rectangle
//     smaller than both borders together shrinks them in proportion.
//   Tiled: borders as Sliced; the edges and the centre repeat at their own size from the
//     bottom-left, the last tile cut.
// One sprite pixel is 100 / (sprite.pixelsPerUnit * pixelsPerUnitMultiplier) canvas units.
// Its preferred size for layouts is the sprite's size in those units.
class Image : public Graphic, public ILayoutElement {
    WW_TYPE(Image)
public:
    enum class Type { Simple, Sliced, Tiled };

    void visit(Visitor& v) override;
    void draw(DrawContext& ctx, const UiNode& node) override;
    bool hit(const UiNode& node, Vec2 screenPoint) const override;
    LayoutSize layoutSize(int axis) const override;

    Ref<Sprite> sprite;
    bool preserveAspect = false;
    bool raycastTarget = true;
    Type imageType = Type::Simple;  // "type" is taken by the run-time type
    bool fillCenter = true;
    float pixelsPerUnitMultiplier = 1;

    // The rectangle drawn in, in the object's own space.
    Rect drawRect(const Rect& rect) const;
    // Canvas units per sprite pixel.
    float unitsPerSpritePixel() const;
};

namespace detail {
// A quad of `r` (object space) showing the picture part [u0, u1] x [v0, v1] (0..1 from the
// picture's bottom-left), through the node's transform.
void uiQuad(DrawContext& ctx, const UiNode& node, SDL_Texture* tex, const Rect& r, float u0, float v0, float u1, float v1,
            Color c);
}  // namespace detail

}  // namespace engine::ui

WW_ENUM(engine::ui::Image::Type, {"Simple", 0}, {"Sliced", 1}, {"Tiled", 2})
