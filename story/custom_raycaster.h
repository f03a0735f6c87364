#pragma once
// Lets the UI event system find the 2D colliders under the finger, so that pointer
// handlers on scene objects hear touches. Its event camera is the main camera.
#include <vector>

#include "engine/ui/event_data.h"
#include "engine/ui/raycaster.h"

class CustomRaycaster : public engine::ui::BaseRaycaster {
    WW_TYPE(CustomRaycaster)
public:
    void raycast(engine::Vec2 screenPoint, std::vector<engine::ui::RaycastResult>& out) override;
    engine::Camera* eventCamera() const override;

    // Appends the hits under the pointer of `e` to `re`.
    void Raycast(const engine::ui::PointerEventData& e, std::vector<engine::ui::RaycastResult>& re) {
        raycast(e.position, re);
    }
};
