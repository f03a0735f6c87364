#pragma once
// Where UI objects are on the screen. Each object with a RectTransform under a canvas takes
// its rectangle from its parent's with RectTransform::rectIn; then its localScale applies to
// it and everything below about its pivot (rotation is not used). An object with a plain
// Transform passes its parent's rectangle on unchanged.
#include <functional>
#include <optional>
#include <vector>

#include "engine/gameobject.h"
#include "engine/math.h"

namespace engine::ui {

class Canvas;

// Per-axis scale and offset from an object's own (unscaled) space to screen pixels.
struct UiTransform {
    float sx = 1, sy = 1, tx = 0, ty = 0;
    Vec2 apply(Vec2 p) const { return {p.x * sx + tx, p.y * sy + ty}; }
    // The mapped rectangle, with a positive width and height even under a mirroring scale.
    Rect apply(const Rect& r) const;
    // Screen pixels back to the object's space; false under a zero scale.
    bool invert(Vec2 screen, Vec2& out) const;
};

struct UiNode {
    GameObject* object = nullptr;
    Canvas* canvas = nullptr;   // the root canvas it is drawn with
    Rect rect;                  // in the object's own space, before its scale
    UiTransform toScreen;       // own space -> screen pixels from the bottom-left
    float canvasScale = 1;      // the canvas's scale factor
    float alpha = 1;            // product of the canvas groups on the way
    bool interactable = true;
    bool blocksRaycasts = true;
    Rect screenRect() const { return toScreen.apply(rect); }
};

// Enabled root canvases in draw order: camera canvases, then overlays, each by sortingOrder,
// then scene order.
std::vector<Canvas*> rootCanvases();
// Every active object under the root canvases in draw order: canvases in turn, each object
// before its children, children in sibling order.
void forEachNode(const std::function<void(const UiNode&)>& fn);
// The same under one root canvas.
void forEachNode(Canvas* root, const std::function<void(const UiNode&)>& fn);
// The node of one object, when it is active under an enabled root canvas.
std::optional<UiNode> nodeOf(GameObject* object);
// Its rectangle in screen pixels from the bottom-left.
std::optional<Rect> screenRect(GameObject* object);

// World position of a screen point on the node's canvas: on the plane of a camera canvas,
// else the screen point itself with z 0 (overlay canvases live in screen pixels).
Vec3 screenToWorld(const UiNode& node, Vec2 screenPoint);
// The four corners of the object's rectangle in world space (as screenToWorld places them):
// bottom-left, bottom-right, top-right, top-left. False when it is not on a canvas.
bool worldCorners(GameObject* object, Vec3 out[4]);
// A screen point in the object's own rectangle space (the space of UiNode::rect).
std::optional<Vec2> screenToLocal(GameObject* object, Vec2 screenPoint);

}  // namespace engine::ui
