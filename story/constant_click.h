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
    // Acts on presses, which come with device events (a held one keeps frames coming).
    engine::FrameNeed frameNeed() const override { return engine::FrameNeed::onEvent(); }

    engine::Ref<engine::GameObject> child;
};
