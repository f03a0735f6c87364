/*
 * Applies a single effect chosen by _type: either drives the animator with _name, or switches a
 * list of objects. The fields that visit exposes are the only input.
 */
#include "toolkit/actions/consequence.h"

namespace Moonfern::Tools {

void Consequence::visit(engine::Visitor& v) {
    WW_FIELD(v, _type);
    WW_FIELD(v, _gameObjects);
    WW_FIELD(v, _name);
    WW_FIELD(v, _animator);
    WW_FIELD(v, _boolValue);
}

void Consequence::Resolve() {
    // May be null; only the animator cases test it, so the object cases work without one.
    engine::Animator* an = _animator.get();
    switch (_type) {
        case Etype::AnimatorTrigger:
            if (an) an->SetTrigger(_name);
            break;
        case Etype::AnimatorToPlay:
            if (an) an->Play(_name);
            break;
        case Etype::AnimatorBoolean:
            if (an) an->SetBool(_name, _boolValue);
            break;
        case Etype::GameobjectToEnable:
        case Etype::GameobjectToDisable: {
            // Both object types share this branch, so GameobjectToDisable arrives here with on
            // false.
            const bool on = _type == Etype::GameobjectToEnable;
            // A copy: switching an object may run hooks that change this record.
            std::vector<engine::Ref<engine::GameObject>> walk = _gameObjects;
            for (auto& go : walk)
                if (go) go->setActive(on);
            break;
        }
    }
}

}  // namespace Moonfern::Tools
