#pragma once
// An image whose touch area is a square, a diamond or a circle around its centre.
#include "engine/reflect.h"
#include "engine/ui/image.h"

namespace Moonfern::Tools {

enum class RaycastMode { Interractable = 0, Square = 1, Diamond = 2, Circle = 3 };

// Component "Moonfern.Tools.CustomImage". The shape's radius is the smaller half side of the
// rectangle, measured in world units on camera canvases (screen pixels on overlays); the
// Interractable mode is the ordinary rectangle test. A test leaves the half size, the radius
// and the centre it used in size, radius and center.
class CustomImage : public engine::ui::Image {
    WW_TYPE(CustomImage)
public:
    void visit(engine::Visitor& v) override;
    bool hit(const engine::ui::UiNode& node, engine::Vec2 screenPoint) const override;

    RaycastMode raycastMode = RaycastMode::Interractable;
    mutable engine::Vec2 size;
    mutable float radius = 0;
    mutable engine::Vec2 center;
};

}  // namespace Moonfern::Tools

WW_ENUM(Moonfern::Tools::RaycastMode, {"Interractable", 0}, {"Square", 1}, {"Diamond", 2}, {"Circle", 3})
