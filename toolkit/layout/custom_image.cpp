/*
 * Hit testing for an image that responds within a centred shape instead of its whole rectangle.
 * The node's corners and the pointer go through the same screenToWorld conversion, so distances
 * are compared in one space. The base image still answers in the ordinary mode and when
 * raycastTarget is off.
 */
#include "toolkit/layout/custom_image.h"

#include <algorithm>
#include <cmath>

namespace Moonfern::Tools {

WW_REGISTER(CustomImage, "Moonfern.Tools.CustomImage", engine::ui::Image)

using engine::Vec2;
using engine::Vec3;

void CustomImage::visit(engine::Visitor& v) {
    Image::visit(v);
    WW_FIELD(v, raycastMode);
}

bool CustomImage::hit(const engine::ui::UiNode& node, Vec2 p) const {
    if (raycastMode == RaycastMode::Interractable || !raycastTarget) return Image::hit(node, p);
    const engine::Rect& r = node.rect;
    Vec3 bl = engine::ui::screenToWorld(node, node.toScreen.apply(Vec2{r.x, r.y}));
    Vec3 tr = engine::ui::screenToWorld(node, node.toScreen.apply(Vec2{r.x + r.w, r.y + r.h}));
    Vec3 point = engine::ui::screenToWorld(node, p);
    size = {std::fabs(tr.x - bl.x) * 0.5f, std::fabs(tr.y - bl.y) * 0.5f};
    radius = std::min(size.x, size.y);
    center = {(bl.x + tr.x) * 0.5f, (bl.y + tr.y) * 0.5f};
    Vec2 d{point.x - center.x, point.y - center.y};
    switch (raycastMode) {
        // For a 200 by 100 box the radius is 50: an offset of (30, 30) hits the square and the
        // circle (1800 <= 2500) but misses the diamond (60 > 50).
        case RaycastMode::Square: return std::fabs(d.x) <= radius && std::fabs(d.y) <= radius;
        case RaycastMode::Diamond: return std::fabs(d.x) + std::fabs(d.y) <= radius;
        case RaycastMode::Circle: return d.x * d.x + d.y * d.y <= radius * radius;
        default: return Image::hit(node, p);
    }
}

}  // namespace Moonfern::Tools
