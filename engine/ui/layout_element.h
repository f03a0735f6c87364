#pragma once
// What the layout pass asks of the things it places. Elements tell their minimum, preferred
// and flexible sizes along an axis (0: width, 1: height); controllers set sizes and places.
//
// The pass runs once a frame in the AfterUpdate phase (before rendering) while any layout
// controller is enabled, canvas by canvas: widths first, then heights, so a height may
// depend on a width the layout has just set (wrapped text). For each axis, every element's
// calculateLayoutInput runs with children before their parents, then every controller's
// setLayout with parents before their children (on one object a self controller, such as a
// ContentSizeFitter, before the others).
#include "engine/gameobject.h"

namespace engine::ui {

// Sizes along one axis in canvas units. A negative value means "no say" for that property.
struct LayoutSize {
    float min = -1;
    float preferred = -1;
    float flexible = -1;
};

class ILayoutElement {
public:
    virtual ~ILayoutElement() = default;
    virtual void calculateLayoutInput(int axis) { (void)axis; }
    virtual LayoutSize layoutSize(int axis) const = 0;
    // When several elements on one object have a say, the highest priority wins (the largest
    // value on a tie).
    virtual int priority() const { return 0; }
};

class ILayoutController {
public:
    virtual ~ILayoutController() = default;
    virtual void setLayout(int axis) = 0;
};

// A controller that sizes its own object rather than its children.
class ILayoutSelfController : public ILayoutController {};

// An object whose element says so is left out of its parent's layout group.
class ILayoutIgnorer {
public:
    virtual ~ILayoutIgnorer() = default;
    virtual bool ignoresLayout() const = 0;
};

// The combined sizes of an object's enabled elements: min (0 when none says), preferred (at
// least min), flexible (0 when none says).
float minSize(const GameObject* go, int axis);
float preferredSize(const GameObject* go, int axis);
float flexibleSize(const GameObject* go, int axis);
// True when an enabled ILayoutIgnorer on the object says so.
bool ignoresLayout(const GameObject* go);

}  // namespace engine::ui
