#pragma once
// What lies under a screen point. Each raycaster adds its hits; the event system sorts them
// all so that the top-most comes first. Canvases are raycast by their GraphicRaycaster (a
// root canvas without one is raycast as if it had one; a disabled one takes the canvas out
// of pointer input). Scene objects can be found by another raycaster component, e.g. one
// over 2D colliders: derive BaseRaycaster, and it registers itself while enabled.
//
// Order of hits, first to last:
//   1. both raycasters have an event camera and the cameras' depths differ: higher depth;
//   2. higher renderOrderPriority (overlay canvases: above everything; camera canvases:
//      above scene raycasters, since the UI is drawn above the sprites);
//   3. higher sortOrderPriority (canvases: their sortingOrder);
//   4. higher sorting layer, then higher sortingOrder (scene hits: their sprite's);
//   5. higher depth (drawn later in the same canvas);
//   6. nearer distance; 7. the raycaster's own order.
#include <climits>
#include <vector>

#include "engine/gameobject.h"
#include "engine/ui/event_data.h"

namespace engine::ui {

// Abstract component "Engine.UI.BaseRaycaster".
class BaseRaycaster : public Component {
    WW_TYPE(BaseRaycaster)
public:
    void onEnable() override;
    void onDisable() override;
    bool wantsUpdate() const override { return false; }

    // Adds what lies under `screenPoint` (pixels from the bottom-left) to `out`, in any order.
    virtual void raycast(Vec2 screenPoint, std::vector<RaycastResult>& out) = 0;
    // The camera whose view the hits come from; null for overlay canvases.
    virtual Camera* eventCamera() const { return nullptr; }
    virtual int sortOrderPriority() const { return INT_MIN; }
    virtual int renderOrderPriority() const { return INT_MIN; }
};

// Component "Engine.UI.GraphicRaycaster", beside a root Canvas: hits the graphics of that
// canvas whose raycast test accepts the point, where no canvas group above blocks raycasts.
class GraphicRaycaster final : public BaseRaycaster {
    WW_TYPE(GraphicRaycaster)
public:
    void raycast(Vec2 screenPoint, std::vector<RaycastResult>& out) override;
    Camera* eventCamera() const override;
    int sortOrderPriority() const override;
    int renderOrderPriority() const override;
};

namespace raycasters {
// Enabled raycasters in the order they were enabled.
std::vector<BaseRaycaster*> all();
}  // namespace raycasters

// Every hit of every raycaster (and of root canvases without one) under the point, sorted
// top-most first as above.
std::vector<RaycastResult> raycastEverything(Vec2 screenPoint);

// The graphic hits of one root canvas; `module` is put into each result.
void raycastCanvas(Canvas* canvas, Vec2 screenPoint, BaseRaycaster* module, std::vector<RaycastResult>& out);
// The priorities a canvas's hits sort by (see above).
int canvasSortOrderPriority(const Canvas* canvas);
int canvasRenderOrderPriority(const Canvas* canvas);

}  // namespace engine::ui
