/*
 * Places UI children in rows, columns and grids, and sizes objects to their content. Enabled
 * groups and fitters enter a shared list that keeps one AfterUpdate hook alive. The hooked pass
 * walks the canvases axis by axis: elements first total their sizes from the leaves up, then
 * controllers write anchors, sizes and positions from the root down. Groups store their totals in
 * the first step and read them back in the second, so setLayout relies on calculateLayoutInput
 * having run for the same axis. The size queries merge the elements on one object, which lets a
 * nested group's totals feed its parent.
 */
#include "engine/ui/layout_group.h"

#include <algorithm>
#include <climits>
#include <cmath>

#include "engine/engine.h"
#include "engine/ui/canvas.h"
#include "engine/ui/layout.h"

namespace engine::ui {

WW_REGISTER(LayoutElement, "Engine.UI.LayoutElement", Component)
WW_REGISTER_ABSTRACT(LayoutGroup, "Engine.UI.LayoutGroup", Component)
WW_REGISTER_ABSTRACT(HorizontalOrVerticalLayoutGroup, "Engine.UI.HorizontalOrVerticalLayoutGroup", LayoutGroup)
WW_REGISTER(HorizontalLayoutGroup, "Engine.UI.HorizontalLayoutGroup", HorizontalOrVerticalLayoutGroup)
WW_REGISTER(VerticalLayoutGroup, "Engine.UI.VerticalLayoutGroup", HorizontalOrVerticalLayoutGroup)
WW_REGISTER(GridLayoutGroup, "Engine.UI.GridLayoutGroup", LayoutGroup)
WW_REGISTER(ContentSizeFitter, "Engine.UI.ContentSizeFitter", Component)

namespace {

float& along(Vec2& v, int axis) { return axis == 0 ? v.x : v.y; }
float along(const Vec2& v, int axis) { return axis == 0 ? v.x : v.y; }
float sizeOf(const Rect& r, int axis) { return axis == 0 ? r.w : r.h; }

// The rectangle is in the object's own space, before its scale. An object that is not active under
// an enabled root canvas gets a default Rect.
Rect rectOf(const GameObject* go) {
    auto n = nodeOf(const_cast<GameObject*>(go));
    return n ? n->rect : Rect{};
}

// --- the pass ---

struct PassState {
    // runPass does not read this list; it finds controllers by walking the canvases. The list only
    // decides how long the hook stays registered.
    std::vector<Ref<Component>> controllers;  // enabled groups and fitters
    // 0 means no hook is registered.
    int hook = 0;
};
PassState& pass() {
    static PassState s;
    return s;
}

// Parent-first walk that drops inactive subtrees whole. runPass relies on this order: read
// backwards, it gives children before their parents.
void collect(GameObject* go, std::vector<GameObject*>& out) {
    out.push_back(go);
    for (std::size_t i = 0; i < go->childCount(); ++i)
        if (GameObject* c = go->child(i); c && c->activeInHierarchy()) collect(c, out);
}

bool usable(const Component* c) { return c->enabled() && !c->destroyPending(); }

void runPass() {
    for (Canvas* root : rootCanvases()) {
        // The list is taken once per canvas and serves both axes, so an object activated while the
        // pass runs waits for the next pass.
        std::vector<GameObject*> order;
        collect(root->gameObject(), order);
        bool any = false;
        for (GameObject* go : order) {
            for (auto& c : go->components())
                if (usable(c.get()) && dynamic_cast<ILayoutController*>(c.get())) any = true;
            if (any) break;
        }
        // Without a usable controller nothing would be placed, so the size calculation is skipped
        // for this canvas too.
        if (!any) continue;
        // Width is finished for the whole canvas before any height is calculated. A flexible grid,
        // for one, counts its rows from the width it was just given.
        for (int axis = 0; axis < 2; ++axis) {
            for (auto it = order.rbegin(); it != order.rend(); ++it)
                for (auto& c : (*it)->components())
                    if (usable(c.get()))
                        if (auto* e = dynamic_cast<ILayoutElement*>(c.get())) e->calculateLayoutInput(axis);
            for (GameObject* go : order) {
                // Self controllers go first, so a group on the same object as a ContentSizeFitter
                // places its children within the size the fitter has just set.
                for (int self = 1; self >= 0; --self)
                    for (auto& c : go->components()) {
                        if (!usable(c.get())) continue;
                        auto* ctl = dynamic_cast<ILayoutController*>(c.get());
                        if (ctl && (dynamic_cast<ILayoutSelfController*>(ctl) != nullptr) == bool(self)) ctl->setLayout(axis);
                    }
            }
        }
    }
}

// Adding a controller twice has no effect. The first one in registers the hook.
void addController(Component* c) {
    auto& s = pass();
    for (auto& r : s.controllers)
        if (r.get() == c) return;
    s.controllers.emplace_back(c);
    if (!s.hook) s.hook = app::addHook(Phase::AfterUpdate, runPass);
}

void removeController(Component* c) {
    auto& s = pass();
    // References that have become null are dropped along with c, so they cannot keep the hook
    // registered once the last live controller is gone.
    s.controllers.erase(std::remove_if(s.controllers.begin(), s.controllers.end(),
                                       [c](const Ref<Component>& r) { return !r || r.get() == c; }),
                        s.controllers.end());
    if (s.controllers.empty() && s.hook) {
        app::removeHook(s.hook);
        s.hook = 0;
    }
}

enum class Prop { Min, Preferred, Flexible };

// Picks one value among the object's elements. A negative value is skipped before it can claim its
// priority: a LayoutElement of priority 1 with preferredWidth -1 leaves the width to a group of
// priority 0, while one with preferredWidth 0 overrides it with 0.
float property(const GameObject* go, int axis, Prop which, float fallback) {
    float best = fallback;
    int bestPriority = INT_MIN;
    if (!go) return best;
    for (auto& c : go->components()) {
        if (!usable(c.get())) continue;
        auto* e = dynamic_cast<ILayoutElement*>(c.get());
        if (!e) continue;
        int p = e->priority();
        if (p < bestPriority) continue;
        LayoutSize s = e->layoutSize(axis);
        float v = which == Prop::Min ? s.min : which == Prop::Preferred ? s.preferred : s.flexible;
        if (v < 0) continue;
        if (p > bestPriority) {
            best = v;
            bestPriority = p;
        } else if (v > best) {
            best = v;
        }
    }
    return best;
}

}  // namespace

float minSize(const GameObject* go, int axis) { return property(go, axis, Prop::Min, 0); }
float preferredSize(const GameObject* go, int axis) {
    // Min and preferred may come from different components, so preferred is raised here: min 80
    // with preferred 50 gives 80.
    return std::max(minSize(go, axis), property(go, axis, Prop::Preferred, 0));
}
float flexibleSize(const GameObject* go, int axis) { return property(go, axis, Prop::Flexible, 0); }

bool ignoresLayout(const GameObject* go) {
    if (!go) return false;
    for (auto& c : go->components())
        if (usable(c.get()))
            if (auto* i = dynamic_cast<ILayoutIgnorer*>(c.get()); i && i->ignoresLayout()) return true;
    return false;
}

// Inverts the anchor rule that a size is the anchored share of the parent plus sizeDelta. With a
// parent 400 wide and anchors 0 to 1, a size of 100 needs a sizeDelta of -300; with both anchors
// equal, sizeDelta is the size itself. The result holds for the parent's present size, which is
// why parents are laid out first.
void setSizeWithCurrentAnchors(RectTransform* rt, int axis, float size) {
    if (!rt) return;
    float parentSize = 0;
    if (GameObject* p = rt->gameObject()->parent()) parentSize = sizeOf(rectOf(p), axis);
    along(rt->sizeDelta, axis) = size - parentSize * (along(rt->anchorMax, axis) - along(rt->anchorMin, axis));
}

namespace layout {
// Does not depend on the hook, as the pass looks for controllers itself.
void rebuild() { runPass(); }
}  // namespace layout

// --- RectOffset, LayoutElement ---

void RectOffset::visit(Visitor& v) {
    WW_FIELD(v, left);
    WW_FIELD(v, right);
    WW_FIELD(v, top);
    WW_FIELD(v, bottom);
}

void LayoutElement::visit(Visitor& v) {
    WW_FIELD(v, ignoreLayout);
    WW_FIELD(v, minWidth);
    WW_FIELD(v, minHeight);
    WW_FIELD(v, preferredWidth);
    WW_FIELD(v, preferredHeight);
    WW_FIELD(v, flexibleWidth);
    WW_FIELD(v, flexibleHeight);
    WW_FIELD(v, layoutPriority);
}

LayoutSize LayoutElement::layoutSize(int axis) const {
    if (axis == 0) return {minWidth, preferredWidth, flexibleWidth};
    return {minHeight, preferredHeight, flexibleHeight};
}

// --- LayoutGroup ---

void LayoutGroup::visit(Visitor& v) {
    WW_FIELD(v, padding);
    WW_FIELD(v, childAlignment);
}

void LayoutGroup::onEnable() { addController(this); }
void LayoutGroup::onDisable() { removeController(this); }

std::vector<RectTransform*> LayoutGroup::rectChildren() const {
    std::vector<RectTransform*> out;
    GameObject* go = gameObject();
    for (std::size_t i = 0; i < go->childCount(); ++i) {
        GameObject* c = go->child(i);
        if (!c || !c->activeInHierarchy() || c->destroyPending()) continue;
        RectTransform* rt = c->rectTransform();
        if (rt && !ignoresLayout(c)) out.push_back(rt);
    }
    return out;
}

// The totals include padding. layoutSize hands them to whoever sizes this object, and
// setChildrenAlongAxis reads them back to share out space.
void LayoutGroup::setLayoutInputForAxis(float min, float preferred, float flexible, int axis) {
    totals_[axis & 1] = {min, preferred, flexible};
}

// Relies on the anchors being numbered row by row from the upper left: value 5 gives 5 % 3 = 2, so
// 1 (right), and 5 / 3 = 1, so 0.5 (middle).
float LayoutGroup::alignmentOnAxis(int axis) const {
    int a = int(childAlignment);
    return axis == 0 ? float(a % 3) * 0.5f : float(a / 3) * 0.5f;
}

Vec2 LayoutGroup::size() const {
    Rect r = rectOf(gameObject());
    return {r.w, r.h};
}

// In a width of 300 with padding 10 on both sides, content of 200 leaves a surplus of 80, so
// centred content starts at 10 + 40 = 50. The surplus turns negative when content is too large:
// content of 400 starts at 10 - 60 = -50 and overflows both sides evenly.
float LayoutGroup::startOffset(int axis, float requiredSpaceWithoutPadding) const {
    float required = requiredSpaceWithoutPadding + paddingAlong(axis);
    float surplus = along(size(), axis) - required;
    return float(axis == 0 ? padding.left : padding.top) + surplus * alignmentOnAxis(axis);
}

void LayoutGroup::setChildAlongAxis(RectTransform* child, int axis, float pos, float scaleFactor) const {
    // The size is read before the other overload joins the anchors, since a stretched child would
    // lose the size it had from its parent.
    float s = sizeOf(child->rectIn(rectOf(gameObject())), axis);
    setChildAlongAxis(child, axis, pos, s, scaleFactor);
}

// pos is where the child's scaled edge should land, while anchoredPosition places its pivot, hence
// the pivot term. With pos 10, size 100, pivot 0.5 and scale 2 the pivot goes to 110, and the left
// edge, 100 to its left, is at 10. sizeDelta stays unscaled because localScale applies on top of
// it.
void LayoutGroup::setChildAlongAxis(RectTransform* child, int axis, float pos, float s, float scaleFactor) const {
    if (axis == 0) {
        child->anchorMin.x = child->anchorMax.x = 0;
        child->sizeDelta.x = s;
        child->anchoredPosition.x = pos + s * child->pivot.x * scaleFactor;
    } else {
        // Anchored at the parent's top edge. Positions count downwards while y points up, so the
        // sign flips and the pivot is measured from the child's top.
        child->anchorMin.y = child->anchorMax.y = 1;
        child->sizeDelta.y = s;
        child->anchoredPosition.y = -pos - s * (1 - child->pivot.y) * scaleFactor;
    }
}

// --- HorizontalOrVerticalLayoutGroup ---

void HorizontalOrVerticalLayoutGroup::visit(Visitor& v) {
    LayoutGroup::visit(v);
    WW_FIELD(v, spacing);
    WW_FIELD(v, childForceExpandWidth);
    WW_FIELD(v, childForceExpandHeight);
    WW_FIELD(v, childControlWidth);
    WW_FIELD(v, childControlHeight);
    WW_FIELD(v, childScaleWidth);
    WW_FIELD(v, childScaleHeight);
}

void HorizontalOrVerticalLayoutGroup::childSizes(RectTransform* child, int axis, bool controlSize, bool forceExpand,
                                                 float& min, float& preferred, float& flexible) const {
    if (!controlSize) {
        // A child whose size is not controlled reports its current size as both min and preferred,
        // so it cannot be shrunk in the totals.
        min = sizeOf(child->rectIn(rectOf(gameObject())), axis);
        preferred = min;
        flexible = 0;
    } else {
        min = minSize(child->gameObject(), axis);
        preferred = preferredSize(child->gameObject(), axis);
        flexible = flexibleSize(child->gameObject(), axis);
    }
    // Applies to uncontrolled children too: their slots grow and the children are aligned inside
    // them.
    if (forceExpand) flexible = std::max(flexible, 1.0f);
}

void HorizontalOrVerticalLayoutGroup::calcAlongAxis(int axis, bool isVertical) {
    float pad = paddingAlong(axis);
    bool control = axis == 0 ? childControlWidth : childControlHeight;
    bool useScale = axis == 0 ? childScaleWidth : childScaleHeight;
    bool expand = axis == 0 ? childForceExpandWidth : childForceExpandHeight;
    float tMin = pad, tPref = pad, tFlex = 0;
    // True for the width of a vertical group and the height of a horizontal one.
    bool across = isVertical != (axis == 1);  // the axis the children do not follow each other on
    auto children = rectChildren();
    for (RectTransform* c : children) {
        float mn, pf, fx;
        childSizes(c, axis, control, expand, mn, pf, fx);
        if (useScale) {
            float s = axis == 0 ? c->localScale.x : c->localScale.y;
            mn *= s, pf *= s, fx *= s;
        }
        if (across) {
            // Across, children share the same space, so the largest one decides; along, their
            // sizes add up.
            tMin = std::max(mn + pad, tMin);
            tPref = std::max(pf + pad, tPref);
            tFlex = std::max(fx, tFlex);
        } else {
            tMin += mn + spacing;
            tPref += pf + spacing;
            tFlex += fx;
        }
    }
    // The loop added one spacing per child, one more than there are gaps. Padding 20, children of
    // 50 and 70 and spacing 10 give 20 + 60 + 80 - 10 = 150.
    if (!across && !children.empty()) {
        tMin -= spacing;
        tPref -= spacing;
    }
    tPref = std::max(tMin, tPref);
    setLayoutInputForAxis(tMin, tPref, tFlex, axis);
}

void HorizontalOrVerticalLayoutGroup::setChildrenAlongAxis(int axis, bool isVertical) {
    float sz = along(size(), axis);
    bool control = axis == 0 ? childControlWidth : childControlHeight;
    bool useScale = axis == 0 ? childScaleWidth : childScaleHeight;
    bool expand = axis == 0 ? childForceExpandWidth : childForceExpandHeight;
    float align = alignmentOnAxis(axis);
    bool across = isVertical != (axis == 1);
    auto children = rectChildren();
    auto scaleOf = [&](RectTransform* c) { return useScale ? (axis == 0 ? c->localScale.x : c->localScale.y) : 1.0f; };
    if (across) {
        float inner = sz - paddingAlong(axis);
        for (RectTransform* c : children) {
            float mn, pf, fx;
            childSizes(c, axis, control, expand, mn, pf, fx);
            float s = scaleOf(c);
            // The child fills the inner space between its min and an upper bound. With sz 200,
            // inner 180, min 20 and preferred 50, a rigid child gets 50 and a flexible one 180.
            // The inner max keeps the upper bound from falling below mn, which std::clamp
            // requires.
            float required = std::clamp(inner, mn, std::max(mn, fx > 0 ? sz : pf));
            float start = startOffset(axis, required * s);
            if (control) {
                setChildAlongAxis(c, axis, start, required, s);
            } else {
                float own = sizeOf(c->rectIn(rectOf(gameObject())), axis);
                setChildAlongAxis(c, axis, start + (required - own) * align, s);
            }
        }
        return;
    }
    float pos = float(axis == 0 ? padding.left : padding.top);
    float flexMultiplier = 0;
    float surplus = sz - totalPreferred(axis);
    if (surplus > 0) {
        // Nothing can grow, so the whole run is aligned as a block. startOffset adds padding
        // itself, so it is taken out of the total here.
        if (totalFlexible(axis) == 0) pos = startOffset(axis, totalPreferred(axis) - paddingAlong(axis));
        else if (totalFlexible(axis) > 0) flexMultiplier = surplus / totalFlexible(axis);
    }
    float minMaxLerp = 0;
    // Below the preferred total, children shrink towards their min by the same fraction: size 150
    // between totals 100 and 200 gives 0.5. Below the min total it stays 0 and children overflow.
    // The test avoids dividing by zero.
    if (totalMin(axis) != totalPreferred(axis))
        minMaxLerp = clamp01((sz - totalMin(axis)) / (totalPreferred(axis) - totalMin(axis)));
    for (RectTransform* c : children) {
        float mn, pf, fx;
        childSizes(c, axis, control, expand, mn, pf, fx);
        float s = scaleOf(c);
        float childSize = lerp(mn, pf, minMaxLerp) + fx * flexMultiplier;
        if (control) {
            setChildAlongAxis(c, axis, pos, childSize, s);
        } else {
            float own = sizeOf(c->rectIn(rectOf(gameObject())), axis);
            // The child keeps its own size and is aligned within its slot; pos still advances by
            // the slot.
            setChildAlongAxis(c, axis, pos + (childSize - own) * align, s);
        }
        pos += childSize * s + spacing;
    }
}

// --- GridLayoutGroup ---

void GridLayoutGroup::visit(Visitor& v) {
    LayoutGroup::visit(v);
    WW_FIELD(v, startCorner);
    WW_FIELD(v, startAxis);
    WW_FIELD(v, cellSize);
    WW_FIELD(v, spacing);
    WW_FIELD(v, constraint);
    WW_FIELD(v, constraintCount);
}

namespace {
// Rounds up: 7 items in lines of 3 give (7 + 2) / 3 = 3 lines.
int ceilDiv(int a, int b) { return b <= 0 ? a : (a + b - 1) / b; }
// Cells that fit in `space` (padding left out), at least one.
int fitting(float space, float cell, float gap) {
    if (cell + gap <= 0) return INT_MAX;
    // n cells have n - 1 gaps, so one gap is added to the space: 320 with cells of 100 and gaps of
    // 10 gives 330 / 110 = 3. The small tolerance stops float rounding from losing a cell that
    // fits exactly.
    return std::max(1, int(std::floor((space + gap + 0.001f) / (cell + gap))));
}
}  // namespace

void GridLayoutGroup::calculateLayoutInput(int axis) {
    int n = int(rectChildren().size());
    int cc = std::max(1, constraintCount);
    if (axis == 0) {
        int minCols, prefCols;
        if (constraint == Constraint::FixedColumnCount) minCols = prefCols = cc;
        else if (constraint == Constraint::FixedRowCount) minCols = prefCols = ceilDiv(n, cc);
        else minCols = 1, prefCols = int(std::ceil(std::sqrt(float(n))));
        if (n == 0) minCols = prefCols = 0;
        auto space = [&](int cols) { return float(padding.horizontal()) + cellSize.x * cols + spacing.x * std::max(0, cols - 1); };
        setLayoutInputForAxis(space(minCols), space(prefCols), -1, 0);
        return;
    }
    int rows;
    if (constraint == Constraint::FixedColumnCount) rows = ceilDiv(n, cc);
    else if (constraint == Constraint::FixedRowCount) rows = cc;
    else rows = ceilDiv(n, fitting(size().x - float(padding.horizontal()), cellSize.x, spacing.x));
    if (n == 0) rows = 0;
    float s = float(padding.vertical()) + cellSize.y * rows + spacing.y * std::max(0, rows - 1);
    // Min and preferred height are equal, and -1 leaves flexible to other elements.
    setLayoutInputForAxis(s, s, -1, 1);
}

void GridLayoutGroup::setLayout(int axis) { setCells(axis); }

void GridLayoutGroup::setCells(int axis) {
    auto children = rectChildren();
    if (children.empty()) return;
    // The width step sets only the cell width, so that nested layouts see it. Position 0 is
    // provisional; the height step places both axes, since the cell counts may depend on the final
    // height.
    if (axis == 0) {
        for (RectTransform* c : children) setChildAlongAxis(c, 0, 0, cellSize.x, 1);
        return;
    }
    int n = int(children.size());
    int cc = std::max(1, constraintCount);
    Vec2 sz = size();
    int countX = 1, countY = 1;
    if (constraint == Constraint::FixedColumnCount) {
        countX = cc;
        if (n > countX) countY = ceilDiv(n, countX);
    } else if (constraint == Constraint::FixedRowCount) {
        countY = cc;
        if (n > countY) countX = ceilDiv(n, countY);
    } else {
        countX = fitting(sz.x - float(padding.horizontal()), cellSize.x, spacing.x);
        countY = fitting(sz.y - float(padding.vertical()), cellSize.y, spacing.y);
    }
    // Corner values hold the side in the low bit and the top or bottom above it: LowerLeft, 2,
    // gives 0 and 1.
    int cornerX = int(startCorner) % 2, cornerY = int(startCorner) / 2;
    int perMain, actualX, actualY;
    if (startAxis == Axis::Horizontal) {
        perMain = countX;
        // Counts the cells in use rather than those that would fit, so 3 children where 4 columns
        // fit are aligned as a block of 3. The early return for no children keeps these clamp
        // ranges valid.
        actualX = std::clamp(countX, 1, n);
        actualY = std::clamp(countY, 1, ceilDiv(n, perMain));
    } else {
        perMain = countY;
        actualY = std::clamp(countY, 1, n);
        actualX = std::clamp(countX, 1, ceilDiv(n, perMain));
    }
    Vec2 required{actualX * cellSize.x + (actualX - 1) * spacing.x, actualY * cellSize.y + (actualY - 1) * spacing.y};
    Vec2 start{startOffset(0, required.x), startOffset(1, required.y)};
    for (int i = 0; i < n; ++i) {
        int px, py;
        if (startAxis == Axis::Horizontal) px = i % perMain, py = i / perMain;
        else px = i / perMain, py = i % perMain;
        // Mirrors the column within the used block: with 3 columns, the first child moves from
        // column 0 to 2.
        if (cornerX == 1) px = actualX - 1 - px;
        if (cornerY == 1) py = actualY - 1 - py;
        setChildAlongAxis(children[std::size_t(i)], 0, start.x + (cellSize.x + spacing.x) * float(px), cellSize.x, 1);
        setChildAlongAxis(children[std::size_t(i)], 1, start.y + (cellSize.y + spacing.y) * float(py), cellSize.y, 1);
    }
}

// --- ContentSizeFitter ---

void ContentSizeFitter::visit(Visitor& v) {
    WW_FIELD(v, horizontalFit);
    WW_FIELD(v, verticalFit);
}

void ContentSizeFitter::onEnable() { addController(this); }
void ContentSizeFitter::onDisable() { removeController(this); }

void ContentSizeFitter::setLayout(int axis) {
    FitMode fit = axis == 0 ? horizontalFit : verticalFit;
    RectTransform* rt = gameObject()->rectTransform();
    if (fit == FitMode::Unconstrained || !rt) return;
    // On an object with a group, these sizes are the totals the group has just calculated for this
    // axis.
    float s = fit == FitMode::MinSize ? minSize(gameObject(), axis) : preferredSize(gameObject(), axis);
    setSizeWithCurrentAnchors(rt, axis, s);
}

}  // namespace engine::ui
