#pragma once
// One effect set in content: an animator trigger, state or bool, or objects switched on or off.
#include <string>
#include <vector>

#include "engine/anim/animator.h"
#include "engine/gameobject.h"
#include "engine/reflect.h"

namespace Moonfern::Tools {

class Consequence {
public:
    enum class Etype { AnimatorTrigger = 0, AnimatorToPlay = 1, AnimatorBoolean = 2, GameobjectToEnable = 3, GameobjectToDisable = 4 };

    Etype _type = Etype::AnimatorTrigger;
    std::vector<engine::Ref<engine::GameObject>> _gameObjects;
    std::string _name;  // trigger, state or parameter name
    engine::Ref<engine::Animator> _animator;
    bool _boolValue = false;

    void visit(engine::Visitor& v);
    // Applies the effect; without the animator it needs, nothing happens.
    void Resolve();
};

}  // namespace Moonfern::Tools

WW_ENUM(Moonfern::Tools::Consequence::Etype, {"AnimatorTrigger", 0}, {"AnimatorToPlay", 1}, {"AnimatorBoolean", 2},
        {"GameobjectToEnable", 3}, {"GameobjectToDisable", 4})
