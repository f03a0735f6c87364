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

// Enabled root canvases in draw order (sortingOrder, then scene order).
std::vector<Canvas*> rootCanvases();
// Every active object under the root canvases in draw order: canvases in turn, each object
// before its children, children in sibling order.
void forEachNode(const std::function<void(const UiNode&)>& fn);
// The node of one object, when it is active under an enabled root canvas.
std::optional<UiNode> nodeOf(GameObject* object);
// Its rectangle in screen pixels from the bottom-left.
std::optional<Rect> screenRect(GameObject* object);

}  // namespace engine::ui
