/*
 * Works out which camera a canvas belongs to, how the screen size becomes a scale factor, and
 * whether canvas groups permit interaction. Canvas::scaleFactor hands the renderer's screen size
 * to a CanvasScaler on the same object. The root and group checks walk up the parents on every
 * call and cache nothing.
 */
#include "engine/ui/canvas.h"

#include <cmath>

#include "engine/reflect.h"
#include "engine/render/camera.h"
#include "engine/render/renderer.h"

namespace engine::ui {

WW_REGISTER(Canvas, "Engine.UI.Canvas", Component)
WW_REGISTER(CanvasScaler, "Engine.UI.CanvasScaler", Component)
WW_REGISTER(CanvasGroup, "Engine.UI.CanvasGroup", Component)

void Canvas::visit(Visitor& v) {
    WW_FIELD(v, sortingOrder);
    WW_FIELD(v, renderMode);
    WW_FIELD(v, worldCamera);
    WW_FIELD(v, planeDistance);
}

Camera* Canvas::eventCamera() const {
    if (renderMode != RenderMode::ScreenSpaceCamera) return nullptr;
    Camera* c = worldCamera.get();
    return c && c->isActiveAndEnabled() ? c : nullptr;
}

float Canvas::scaleFactor() const {
    auto* s = getComponent<CanvasScaler>();
    if (!s || !s->enabled()) return 1;
    return s->scaleFactorFor(float(render::screenWidth()), float(render::screenHeight()));
}

bool Canvas::isRootCanvas() const {
    if (!enabled() || !gameObject()) return false;
    // Starts at the parent, so a second canvas on the same object does not count.
    for (GameObject* g = gameObject()->parent(); g; g = g->parent())
        for (Canvas* c : g->getComponents<Canvas>())
            if (c->enabled()) return false;
    return true;
}

void CanvasScaler::visit(Visitor& v) {
    WW_FIELD(v, referenceResolution);
    WW_FIELD(v, matchWidthOrHeight);
}

float CanvasScaler::scaleFactorFor(float w, float h) const {
    // The logarithms below need positive ratios.
    if (referenceResolution.x <= 0 || referenceResolution.y <= 0 || w <= 0 || h <= 0) return 1;
    // Log space so that doubling one side and halving the other cancel out at match 0.5.
    float lw = std::log2(w / referenceResolution.x), lh = std::log2(h / referenceResolution.y);
    // With reference 1280x800, a 2560x800 screen and match 0.5, lw is 1 and lh is 0, giving 2^0.5,
    // about 1.41.
    return std::exp2(lerp(lw, lh, clamp01(matchWidthOrHeight)));
}

void CanvasGroup::visit(Visitor& v) {
    WW_FIELD(v, alpha);
    WW_FIELD(v, interactable);
    WW_FIELD(v, blocksRaycasts);
}

bool groupsAllowInteraction(const GameObject* object) {
    for (const GameObject* g = object; g; g = g->parent())
        for (CanvasGroup* cg : g->getComponents<CanvasGroup>())
            if (cg->enabled() && !cg->interactable) return false;
    return true;
}

}  // namespace engine::ui
