#pragma once
// Automatic layout: groups that place their children in a row, a column or a grid, a fitter
// that sizes an object to its content, and an element that overrides sizes. The pass that
// runs them is described in engine/ui/layout_element.h.
//
// Children of a group are its active children with a RectTransform whose LayoutElement does
// not ignore layout, in sibling order. A group anchors each child it places at its own
// top-left on the axis it places it on and sets its anchoredPosition (and, when it controls
// the child's size, its sizeDelta) there. Positions run from the group's top-left corner.
#include <vector>

#include "engine/gameobject.h"
#include "engine/reflect.h"
#include "engine/ui/layout_element.h"
#include "engine/ui/text.h"

namespace engine::ui {

struct RectOffset {
    int left = 0, right = 0, top = 0, bottom = 0;
    int horizontal() const { return left + right; }
    int vertical() const { return top + bottom; }
    void visit(Visitor& v);
};

// Component "Engine.UI.LayoutElement". Negative sizes leave the say to the object's other
// elements (an image's or a text's own size, a group's totals).
class LayoutElement final : public Component, public ILayoutElement, public ILayoutIgnorer {
    WW_TYPE(LayoutElement)
public:
    void visit(Visitor& v) override;
    bool wantsUpdate() const override { return false; }
    LayoutSize layoutSize(int axis) const override;
    int priority() const override { return layoutPriority; }
    bool ignoresLayout() const override { return ignoreLayout; }

    bool ignoreLayout = false;
    float minWidth = -1, minHeight = -1;
    float preferredWidth = -1, preferredHeight = -1;
    float flexibleWidth = -1, flexibleHeight = -1;
    int layoutPriority = 1;
};

// Abstract component "Engine.UI.LayoutGroup". As an element its sizes are the totals of its
// children plus padding.
class LayoutGroup : public Component, public ILayoutElement, public ILayoutController {
    WW_TYPE(LayoutGroup)
public:
    void visit(Visitor& v) override;
    void onEnable() override;
    void onDisable() override;
    bool wantsUpdate() const override { return false; }
    LayoutSize layoutSize(int axis) const override { return totals_[axis & 1]; }

    RectOffset padding;
    TextAnchor childAlignment = TextAnchor::UpperLeft;

    std::vector<RectTransform*> rectChildren() const;

protected:
    void setLayoutInputForAxis(float min, float preferred, float flexible, int axis);
    float totalMin(int axis) const { return totals_[axis].min; }
    float totalPreferred(int axis) const { return totals_[axis].preferred; }
    float totalFlexible(int axis) const { return totals_[axis].flexible; }
    // 0, 0.5 or 1 along the axis (y: from the top).
    float alignmentOnAxis(int axis) const;
    // Where content of that size (padding left out) starts, from the top-left.
    float startOffset(int axis, float requiredSpaceWithoutPadding) const;
    // The group's own rectangle size now.
    Vec2 size() const;
    // Places a child along the axis keeping its current size there, or with `size`.
    void setChildAlongAxis(RectTransform* child, int axis, float pos, float scaleFactor = 1) const;
    void setChildAlongAxis(RectTransform* child, int axis, float pos, float size, float scaleFactor) const;
    float paddingAlong(int axis) const { return float(axis == 0 ? padding.horizontal() : padding.vertical()); }

private:
    LayoutSize totals_[2] = {{0, 0, 0}, {0, 0, 0}};
};

// Abstract component "Engine.UI.HorizontalOrVerticalLayoutGroup". Children follow each other
// `spacing` apart. With childControlWidth / childControlHeight the group sets the children's
// sizes from their layout sizes (min, preferred, then flexible share of what is left), else
// it keeps them. childForceExpand makes every child flexible (at least 1) on that axis, so
// spare room is shared out (or, without size control, the slots spread). childScale counts
// the children's localScale in their sizes.
class HorizontalOrVerticalLayoutGroup : public LayoutGroup {
    WW_TYPE(HorizontalOrVerticalLayoutGroup)
public:
    void visit(Visitor& v) override;

    float spacing = 0;
    bool childForceExpandWidth = true;
    bool childForceExpandHeight = true;
    bool childControlWidth = false;
    bool childControlHeight = false;
    bool childScaleWidth = false;
    bool childScaleHeight = false;

protected:
    void calcAlongAxis(int axis, bool isVertical);
    void setChildrenAlongAxis(int axis, bool isVertical);

private:
    void childSizes(RectTransform* child, int axis, bool controlSize, bool forceExpand, float& min, float& preferred,
                    float& flexible) const;
};

// Component "Engine.UI.HorizontalLayoutGroup": children left to right.
class HorizontalLayoutGroup final : public HorizontalOrVerticalLayoutGroup {
    WW_TYPE(HorizontalLayoutGroup)
public:
    void calculateLayoutInput(int axis) override { calcAlongAxis(axis, false); }
    void setLayout(int axis) override { setChildrenAlongAxis(axis, false); }
};

// Component "Engine.UI.VerticalLayoutGroup": children top to bottom.
class VerticalLayoutGroup final : public HorizontalOrVerticalLayoutGroup {
    WW_TYPE(VerticalLayoutGroup)
public:
    void calculateLayoutInput(int axis) override { calcAlongAxis(axis, true); }
    void setLayout(int axis) override { setChildrenAlongAxis(axis, true); }
};

// Component "Engine.UI.GridLayoutGroup": every child gets cellSize; cells `spacing` apart fill
// rows (startAxis Horizontal) or columns from startCorner. Flexible: as many columns (or rows)
// as fit the group's width (height); FixedColumnCount / FixedRowCount: constraintCount of them.
// Its preferred width (Flexible) is that of a square-ish grid; its height follows the width.
class GridLayoutGroup final : public LayoutGroup {
    WW_TYPE(GridLayoutGroup)
public:
    enum class Corner { UpperLeft, UpperRight, LowerLeft, LowerRight };
    enum class Axis { Horizontal, Vertical };
    enum class Constraint { Flexible, FixedColumnCount, FixedRowCount };

    void visit(Visitor& v) override;
    void calculateLayoutInput(int axis) override;
    void setLayout(int axis) override;

    Corner startCorner = Corner::UpperLeft;
    Axis startAxis = Axis::Horizontal;
    Vec2 cellSize{100, 100};
    Vec2 spacing{0, 0};
    Constraint constraint = Constraint::Flexible;
    int constraintCount = 2;

private:
    void setCells(int axis);
};

// Component "Engine.UI.ContentSizeFitter": sizes its own object to its min or preferred size
// (of its layout group, image, text or layout element) on each fitted axis.
class ContentSizeFitter final : public Component, public ILayoutSelfController {
    WW_TYPE(ContentSizeFitter)
public:
    enum class FitMode { Unconstrained, MinSize, PreferredSize };

    void visit(Visitor& v) override;
    void onEnable() override;
    void onDisable() override;
    bool wantsUpdate() const override { return false; }
    void setLayout(int axis) override;

    FitMode horizontalFit = FitMode::Unconstrained;
    FitMode verticalFit = FitMode::Unconstrained;
};

// Sets a rectangle's size along the axis (0 width, 1 height), whatever its anchors.
void setSizeWithCurrentAnchors(RectTransform* rt, int axis, float size);

namespace layout {
// Runs the layout pass over every root canvas now.
void rebuild();
}  // namespace layout

}  // namespace engine::ui

WW_ENUM(engine::ui::GridLayoutGroup::Corner, {"UpperLeft", 0}, {"UpperRight", 1}, {"LowerLeft", 2}, {"LowerRight", 3})
WW_ENUM(engine::ui::GridLayoutGroup::Axis, {"Horizontal", 0}, {"Vertical", 1})
WW_ENUM(engine::ui::GridLayoutGroup::Constraint, {"Flexible", 0}, {"FixedColumnCount", 1}, {"FixedRowCount", 2})
WW_ENUM(engine::ui::ContentSizeFitter::FitMode, {"Unconstrained", 0}, {"MinSize", 1}, {"PreferredSize", 2})
