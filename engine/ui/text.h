#pragma once
// A text label laid out in its RectTransform's rectangle.
#include <string>

#include "engine/reflect.h"
#include "engine/ui/font.h"
#include "engine/ui/graphic.h"
#include "engine/ui/layout_element.h"

namespace engine::ui {

enum class TextAnchor { UpperLeft, UpperCenter, UpperRight, MiddleLeft, MiddleCenter, MiddleRight, LowerLeft, LowerCenter, LowerRight };

// Component "Engine.UI.Text". Font: its `font` asset, else the setting "font" (a file path),
// else Andika Regular.
// fontSize is in canvas units; the text is rasterised at fontSize times the canvas scale and
// then follows the objects' scales. Lines break at "\n", and with `wrap` at the rectangle's
// width. Text larger than its rectangle overflows around the aligned side. For layouts its
// preferred width is the unwrapped text's, its preferred height the text's at the current
// width; both in canvas units.
class Text final : public Graphic, public ILayoutElement {
    WW_TYPE(Text)
public:
    void visit(Visitor& v) override;
    void draw(DrawContext& ctx, const UiNode& node) override;
    LayoutSize layoutSize(int axis) const override;

    std::string text;
    int fontSize = 32;
    TextAnchor alignment = TextAnchor::MiddleCenter;
    bool wrap = false;
    Ref<Font> font;

    // The font file this text is drawn with.
    std::string fontFile() const;
};

// The font file used for texts without a font of their own.
std::string fontPath();
// Size in pixels of `text` rasterised at `pixelSize`, broken at `wrapWidth` pixels when that
// is above 0; zero when the font cannot be used.
Vec2 measureText(const std::string& text, int pixelSize, int wrapWidth);
// The same with the font file `fontFile`.
Vec2 measureText(const std::string& fontFile, const std::string& text, int pixelSize, int wrapWidth);

namespace detail {
// Drops rendered text and open fonts (renderer shutdown).
void clearTextCache();
std::size_t textCacheSize();
}  // namespace detail

}  // namespace engine::ui

WW_ENUM(engine::ui::TextAnchor, {"UpperLeft", 0}, {"UpperCenter", 1}, {"UpperRight", 2}, {"MiddleLeft", 3},
        {"MiddleCenter", 4}, {"MiddleRight", 5}, {"LowerLeft", 6}, {"LowerCenter", 7}, {"LowerRight", 8})
