#pragma once
// The root of a UI tree, its scaling to the screen size, and groups that fade or block
// whole sub-trees.
#include "engine/gameobject.h"
#include "engine/math.h"
#include "engine/reflect.h"

namespace engine {
class Camera;
}

namespace engine::ui {

// Component "Engine.UI.Canvas". Its rectangle is the whole screen, that is the play area
// (divided by the CanvasScaler's factor when there is one), and it draws above every sprite.
// ScreenSpaceOverlay canvases draw above ScreenSpaceCamera ones; each kind by sortingOrder,
// lower first; equal orders in scene order. A ScreenSpaceCamera canvas lies on the plane
// planeDistance in front of worldCamera: its points have world positions there, its hits
// come from that camera and sort below overlay UI but above scene objects. Without a camera
// it is an overlay. A canvas below another enabled canvas is drawn as part of that one.
class Canvas final : public Component {
    WW_TYPE(Canvas)
public:
    enum class RenderMode { ScreenSpaceOverlay, ScreenSpaceCamera };
    void visit(Visitor& v) override;
    bool wantsUpdate() const override { return false; }

    int sortingOrder = 0;
    RenderMode renderMode = RenderMode::ScreenSpaceOverlay;
    Ref<Camera> worldCamera;
    float planeDistance = 100;

    // The camera of a ScreenSpaceCamera canvas that has an enabled one, else null.
    Camera* eventCamera() const;
    bool isOverlay() const { return eventCamera() == nullptr; }

    // Screen pixels per canvas unit: the CanvasScaler's factor, else 1.
    float scaleFactor() const;
    // True for an enabled canvas with no enabled canvas above it.
    bool isRootCanvas() const;
};

// Component "Engine.UI.CanvasScaler", beside a Canvas: scales with the screen size. The
// factor is 2^lerp(log2(width / reference width), log2(height / reference height), match).
class CanvasScaler final : public Component {
    WW_TYPE(CanvasScaler)
public:
    void visit(Visitor& v) override;
    bool wantsUpdate() const override { return false; }

    Vec2 referenceResolution{1280, 800};
    float matchWidthOrHeight = 0;  // 0: follow the width, 1: follow the height

    float scaleFactorFor(float screenWidth, float screenHeight) const;
};

// Component "Engine.UI.CanvasGroup": its alpha multiplies every graphic on its object and
// below (nested groups multiply); when it does not block raycasts nothing below is hit.
// A disabled group has no effect.
class CanvasGroup final : public Component {
    WW_TYPE(CanvasGroup)
public:
    void visit(Visitor& v) override;
    bool wantsUpdate() const override { return false; }

    float alpha = 1;
    bool interactable = true;
    bool blocksRaycasts = true;
};

// False when an enabled CanvasGroup on the object or above it is not interactable.
bool groupsAllowInteraction(const GameObject* object);

}  // namespace engine::ui

WW_ENUM(engine::ui::Canvas::RenderMode, {"ScreenSpaceOverlay", 0}, {"ScreenSpaceCamera", 1})
