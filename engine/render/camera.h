#pragma once
// Orthographic camera: what part of the world the screen shows, and the conversions
// between world points and screen pixels (from the bottom-left, y up). The screen is the
// play area (render::playArea), so a camera shows the same part of the world in any window.
#include "engine/gameobject.h"
#include "engine/math.h"

namespace engine {

// Component "Engine.Camera". Looks along +z from its transform's position; its rotation is
// not used. The screen's height shows 2 * orthographicSize world units.
class Camera final : public Component {
    WW_TYPE(Camera)
public:
    void visit(Visitor& v) override;
    bool wantsUpdate() const override { return false; }

    float orthographicSize = 5;  // half the screen height in world units
    Color backgroundColor{0.192f, 0.302f, 0.475f, 1};
    float depth = -1;            // among enabled cameras the highest depth is the main one

    // The enabled camera with the highest depth in the loaded scenes (the first found on a
    // tie), or null.
    static Camera* main();

    // Screen pixels from the bottom-left; z is the distance in front of the camera.
    Vec3 worldToScreenPoint(Vec3 world) const;
    // z of the screen point is the distance in front of the camera.
    Vec3 screenToWorldPoint(Vec3 screen) const;
    // The part of the screen the camera draws to, in pixels from the bottom-left: the whole
    // screen (the play area; bars lie outside it), as cameras here have no viewport of their own.
    Rect pixelRect() const;
    // World units per screen pixel at the current screen size.
    float unitsPerPixel() const;
};

}  // namespace engine
