#pragma once
// A scratch-off surface: a picture the child rubs to reveal (or, reversed, to paint in).
// A low-resolution mask, one cell per 2 x 2 picture pixels, goes to the sprite's material
// as its "_Mask" texture; every touch and drag clears (or paints) a disc of cells around
// the finger, and once `threshold` percent of the picture's visible cells are done the
// surface is won. The picture itself never moves: the drag's pick-up, drag and release
// are replaced, only its first-frame step and reactions are kept.
#include <memory>
#include <vector>

#include "engine/math.h"
#include "engine/render/material.h"
#include "engine/render/sprite_renderer.h"
#include "engine/render/texture.h"
#include "story/drag_script.h"

class TouchScratch : public DragScript {
    WW_TYPE(TouchScratch)
public:
    void visit(engine::Visitor& v) override;

    void OnPointerDown(engine::ui::PointerEventData& eventData) override;
    void OnDrag(engine::ui::PointerEventData& eventData) override;
    void OnPointerUp(engine::ui::PointerEventData& eventData) override;

    // Counts the visible cells of a w x h picture (`col` row by row from the bottom) into
    // `total` and sets every cell of `cache`: shown (or, reversed, waiting to be painted)
    // where some pixel of its block is visible, `transparent` elsewhere.
    void GetUncovered(const std::vector<engine::Color>& col, int w, int h);

    // False when the first frame could not make a mask (unreadable or too small picture):
    // the surface then ignores every touch.
    bool HasMask() const { return tex != nullptr; }

    // --- fields, after the base's ---
    engine::Ref<engine::SpriteRenderer> sr;
    engine::Ref<engine::Material> mat;
    std::unique_ptr<engine::Texture> tex;  // the mask, textPrecisionX x textPrecisionY cells
    int textPrecisionX = 480;
    int textPrecisionY = 480;
    int radius = 20;
    int radX = 0;
    int radY = 0;
    std::vector<engine::Color> cache;  // the mask's cells, column + textPrecisionX x row
    int threshold = 95;
    int total = 0;
    int uncovered = 0;
    engine::Color transparent{0, 0, 0, 0};
    engine::Color fullTransparent{1, 1, 1, 0};
    engine::Color full{0, 0, 0, 1};
    bool reverse = false;
    engine::Vec2 scaleImg;

protected:
    void FirstFrame() override;
    // The picture stays on its layers: no layer switch is needed.
    bool NeedsLayerSwitch() const override { return false; }

private:
    // The brush at mask cell `pos`: the disc of its block, then the block into `tex`.
    void SetPixelAtPoint(engine::Vec2 pos);
    // Scene point to mask cell coordinates, through the object's rotation about z.
    engine::Vec2 GetPixelPositionFromWorldPos(engine::Vec3 pos) const;
    // A touch at a screen point: the brush where it falls on the mask.
    void Scratch(engine::Vec2 screen);
    void WinTest();

    std::vector<engine::Color> block_;  // one brush block, reused
};
