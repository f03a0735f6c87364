#pragma once
// The UI's pointer hub: which event system is current, and what is under a screen point.
#include <vector>

#include "engine/gameobject.h"
#include "engine/math.h"

namespace engine::ui {

class Graphic;

struct RaycastResult {
    GameObject* object = nullptr;
    Graphic* graphic = nullptr;
    bool interactable = true;  // false when a canvas group above says so
};

// Every raycast target under `screenPoint` (pixels from the bottom-left), top-most first.
// Targets are enabled Images with raycastTarget under an enabled root canvas whose canvas
// groups all block raycasts.
std::vector<RaycastResult> raycastAll(Vec2 screenPoint);

// Component "Engine.UI.EventSystem".
class EventSystem final : public Component {
    WW_TYPE(EventSystem)
public:
    void onEnable() override;
    void onDisable() override;
    bool wantsUpdate() const override { return false; }

    // The most recently enabled event system that is still enabled, or null.
    static EventSystem* current();
    // True when some raycast target contains the point.
    bool isPointerOverUI(Vec2 screenPoint) const;
};

}  // namespace engine::ui
