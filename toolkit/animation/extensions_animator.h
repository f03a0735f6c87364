#pragma once
// Waits on an animator's current state, and the plain record naming an animator state.
#include <functional>
#include <string>

#include "engine/anim/animator.h"
#include "engine/reflect.h"
#include "engine/routine.h"

namespace Moonfern::Tools {

struct Extensions_Animator {
    // Waits the length of the layer's current state (game time). A missing animator waits nothing.
    static engine::Routine WaitAnimationEnd(engine::Animator* animator, int layerIndex = 0);
    // Waits until `predicate` holds or that length has passed, testing every frame.
    static engine::Routine WaitUntilOrAnimationEnd(engine::Animator* animator, std::function<bool()> predicate,
                                                   int layerIndex = 0);
};

struct AnimationSelector {
    engine::Ref<engine::Animator> animator;
    std::string name;
    int index = 0;
    void visit(engine::Visitor& v) {
        WW_FIELD(v, animator);
        WW_FIELD(v, name);
        WW_FIELD(v, index);
    }
};

}  // namespace Moonfern::Tools
