#pragma once
// Pointer events for scene objects with 2D colliders.
#include "engine/physics/physics.h"
#include "engine/reflect.h"
#include "engine/ui/raycaster.h"

namespace engine::ui {

// Component "Engine.UI.Physics2DRaycaster", usually on a camera: hits the 2D colliders along
// the camera's press ray through the pointer (engine/physics/physics2d.h), on the layers of
// eventMask, triggers too unless hitTriggers is off. Its camera is the Camera on its own
// object, else the main one. Hits sort by their object's SpriteRenderer (sorting layer, then
// order), then nearest first; all of them below every canvas (see raycaster.h).
class Physics2DRaycaster final : public BaseRaycaster {
    WW_TYPE(Physics2DRaycaster)
public:
    void visit(Visitor& v) override;
    void raycast(Vec2 screenPoint, std::vector<RaycastResult>& out) override;
    Camera* eventCamera() const override;

    int eventMask = physics::kAllLayers;
    bool hitTriggers = true;
};

}  // namespace engine::ui
