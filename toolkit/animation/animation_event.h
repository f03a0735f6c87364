#pragma once
// Fires selectors from animation events placed in clips ("FireAll", or "FireEvent" with the
// event's int argument as the index).
#include <string>
#include <vector>

#include "engine/anim/animation_event.h"
#include "engine/gameobject.h"
#include "toolkit/animation/selector.h"

namespace Moonfern::Tools {

class AnimationEvent : public engine::Component, public engine::IAnimationEventReceiver {
    WW_TYPE(AnimationEvent)
public:
    std::vector<Selector> onAnimationEvent;

    void visit(engine::Visitor& v) override;
    bool wantsUpdate() const override { return false; }

    void FireAll();
    // The selector at `index` clamped into the array; nothing for an empty array.
    void FireEvent(int index);

    bool OnAnimationEvent(const std::string& function, const engine::AnimationEventArg& arg) override;
};

}  // namespace Moonfern::Tools
