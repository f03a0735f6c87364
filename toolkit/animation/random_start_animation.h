#pragma once
// Starts the object's current animation at a random point, so copies of one object do not
// move in step.
#include "engine/gameobject.h"
#include "engine/reflect.h"

namespace Moonfern::Tools {

class RandomStartAnimation : public engine::Component {
    WW_TYPE(RandomStartAnimation)
public:
    bool PlayOnWake = false;

    void visit(engine::Visitor& v) override;
    bool wantsUpdate() const override { return false; }
    void onEnable() override;

    // Animator: the current state of layer 0 again from a normalised time in [0.1, 1].
    // Older single-clip animation: its clip's time set within [0, length].
    void PlayCurrentAnimationAtRandomTime();
};

}  // namespace Moonfern::Tools
