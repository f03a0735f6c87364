/*
 * Works out where UI objects lie on the screen by deriving each node from its parent's, starting
 * at a root canvas. A node carries rectangle, transform and canvas group state, so parents must be
 * resolved before children. Whole trees are walked downwards, while a single object is resolved
 * along its own chain of parents. Nodes are rebuilt on each call, so none goes stale here.
 */
#include "engine/ui/layout.h"

#include <algorithm>
#include <cmath>

#include "engine/render/camera.h"
#include "engine/render/renderer.h"
#include "engine/ui/canvas.h"
#include "engine/world.h"

namespace engine::ui {

Rect UiTransform::apply(const Rect& r) const {
    // Two corners are enough because the transform only scales and shifts; a negative scale swaps
    // them, hence min and fabs.
    Vec2 a = apply(Vec2{r.x, r.y}), b = apply(Vec2{r.x + r.w, r.y + r.h});
    return {std::min(a.x, b.x), std::min(a.y, b.y), std::fabs(b.x - a.x), std::fabs(b.y - a.y)};
}

bool UiTransform::invert(Vec2 p, Vec2& out) const {
    if (sx == 0 || sy == 0) return false;
    out = {(p.x - tx) / sx, (p.y - ty) / sy};
    return true;
}

namespace {

// Alphas multiply, so 0.5 inside 0.5 gives 0.25. The flags can only turn off on the way down.
void applyGroups(GameObject* go, UiNode& n) {
    for (CanvasGroup* g : go->getComponents<CanvasGroup>()) {
        if (!g->enabled()) continue;
        n.alpha *= clamp01(g->alpha);
        n.interactable = n.interactable && g->interactable;
        n.blocksRaycasts = n.blocksRaycasts && g->blocksRaycasts;
    }
}

UiNode rootNode(Canvas* c) {
    UiNode n;
    n.object = c->gameObject();
    n.canvas = c;
    float f = c->scaleFactor();
    // Written this way round so that NaN is caught as well as zero and negatives.
    if (!(f > 0)) f = 1;
    n.canvasScale = f;
    n.rect = {0, 0, float(render::screenWidth()) / f, float(render::screenHeight()) / f};
    n.toScreen = {f, f, 0, 0};
    applyGroups(n.object, n);
    return n;
}

UiNode childNode(const UiNode& parent, GameObject* child) {
    // Starting from a copy lets an object without a RectTransform pass its parent's rectangle and
    // transform on unchanged.
    UiNode n = parent;
    n.object = child;
    if (RectTransform* rt = child->rectTransform()) {
        Rect r = rt->rectIn(parent.rect);
        // Scale about the pivot: p -> parent(P + (p - P) * s).
        float px = r.x + r.w * rt->pivot.x, py = r.y + r.h * rt->pivot.y;
        float sx = rt->localScale.x, sy = rt->localScale.y;
        const UiTransform& m = parent.toScreen;
        // The shift keeps the pivot in place: with px = 100, scale 2 and an identity parent it is
        // -100, so 100 stays at 100 and 110 lands on 120.
        n.toScreen = {m.sx * sx, m.sy * sy, m.sx * (px - px * sx) + m.tx, m.sy * (py - py * sy) + m.ty};
        n.rect = r;
    }
    applyGroups(child, n);
    return n;
}

void walk(const UiNode& n, const std::function<void(const UiNode&)>& fn) {
    fn(n);
    for (std::size_t i = 0; i < n.object->childCount(); ++i) {
        GameObject* c = n.object->child(i);
        if (c && c->activeInHierarchy()) walk(childNode(n, c), fn);
    }
}

}  // namespace

std::vector<Canvas*> rootCanvases() {
    std::vector<Canvas*> out;
    world::forEachObject([&](GameObject* go) {
        for (Canvas* c : go->getComponents<Canvas>())
            if (c->isRootCanvas()) {
                out.push_back(c);
                break;
            }
    }, false);
    // A stable sort keeps canvases of equal order in the order the world listed them.
    std::stable_sort(out.begin(), out.end(), [](Canvas* a, Canvas* b) {
        bool oa = a->isOverlay(), ob = b->isOverlay();
        if (oa != ob) return ob;  // overlays last, so on top
        return a->sortingOrder < b->sortingOrder;
    });
    return out;
}

void forEachNode(const std::function<void(const UiNode&)>& fn) {
    for (Canvas* c : rootCanvases()) walk(rootNode(c), fn);
}

void forEachNode(Canvas* root, const std::function<void(const UiNode&)>& fn) {
    if (root && root->isRootCanvas() && root->gameObject()->activeInHierarchy()) walk(rootNode(root), fn);
}

std::optional<UiNode> nodeOf(GameObject* object) {
    if (!object || !object->activeInHierarchy()) return std::nullopt;
    std::vector<GameObject*> chain;  // object up to its root canvas
    Canvas* root = nullptr;
    std::size_t rootAt = 0;
    // The climb does not stop at the first canvas, so the outermost enabled one wins over nested
    // ones.
    for (GameObject* g = object; g; g = g->parent()) {
        chain.push_back(g);
        for (Canvas* c : g->getComponents<Canvas>())
            if (c->enabled()) {
                root = c;
                rootAt = chain.size() - 1;
            }
    }
    if (!root) return std::nullopt;
    UiNode n = rootNode(root);
    // Runs from just below the root down to the object, and not at all when the object is the
    // root.
    for (std::size_t i = rootAt; i-- > 0;) n = childNode(n, chain[i]);
    return n;
}

std::optional<Rect> screenRect(GameObject* object) {
    auto n = nodeOf(object);
    if (!n) return std::nullopt;
    return n->screenRect();
}

Vec3 screenToWorld(const UiNode& node, Vec2 p) {
    Camera* cam = node.canvas ? node.canvas->eventCamera() : nullptr;
    if (!cam) return {p.x, p.y, 0};
    return cam->screenToWorldPoint({p.x, p.y, node.canvas->planeDistance});
}

bool worldCorners(GameObject* object, Vec3 out[4]) {
    auto n = nodeOf(object);
    if (!n) return false;
    const Rect& r = n->rect;
    Vec2 c[4] = {{r.x, r.y}, {r.x + r.w, r.y}, {r.x + r.w, r.y + r.h}, {r.x, r.y + r.h}};
    for (int i = 0; i < 4; ++i) out[i] = screenToWorld(*n, n->toScreen.apply(c[i]));
    return true;
}

std::optional<Vec2> screenToLocal(GameObject* object, Vec2 p) {
    auto n = nodeOf(object);
    Vec2 out;
    if (!n || !n->toScreen.invert(p, out)) return std::nullopt;
    return out;
}

}  // namespace engine::ui
