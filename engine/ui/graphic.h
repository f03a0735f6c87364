#pragma once
// Base of the UI components that draw: a colour and a way to add quads for one frame.
#include "engine/gameobject.h"
#include "engine/math.h"
#include "engine/ui/layout.h"

struct SDL_Renderer;

namespace engine::render {
class Batch;
}

namespace engine::ui {

struct DrawContext {
    render::Batch& batch;
    SDL_Renderer* renderer;
};

// Abstract component "Engine.UI.Graphic".
class Graphic : public Component {
    WW_TYPE(Graphic)
public:
    void visit(Visitor& v) override;
    bool wantsUpdate() const override { return false; }

    Color color = Color::white();
    // Run-time tint that multiplies `color` when drawn (a button's state feedback); not
    // content, so it is not among the declared fields.
    Color tint = Color::white();

    // Adds this graphic's quads for `node` (its object's place on the screen).
    virtual void draw(DrawContext& ctx, const UiNode& node) = 0;
    // Whether a pointer at `screenPoint` hits this graphic (for raycasts).
    virtual bool hit(const UiNode&, Vec2) const { return false; }

    // color x tint, with the alpha of the canvas groups on the way.
    Color drawColor(const UiNode& node) const {
        return {color.r * tint.r, color.g * tint.g, color.b * tint.b, color.a * tint.a * node.alpha};
    }
};

}  // namespace engine::ui
