#pragma once
// Moves a marker to every new touch: its child is hidden and shown again there, so that
// the child's animation starts anew at the touch point.
#include "engine/gameobject.h"
#include "engine/reflect.h"

class ConstantClick : public engine::Component {
    WW_TYPE(ConstantClick)
public:
    void visit(engine::Visitor& v) override;
    void update() override;

    engine::Ref<engine::GameObject> child;
};
