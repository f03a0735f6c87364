#pragma once
// Animation events: a clip names an operation at a time, and the components of the
// animated object that know that operation run it.
#include <functional>
#include <string>

namespace engine {

class Component;
class GameObject;
class Object;
struct TypeInfo;

// The optional argument of an event, as the clip gives it.
struct AnimationEventArg {
    std::string stringParameter;
    float floatParameter = 0;
    int intParameter = 0;
    Object* source = nullptr;  // the Animator or Animation that fired it
};

// Components that answer animation events derive from this as well as from Component.
class IAnimationEventReceiver {
public:
    virtual ~IAnimationEventReceiver() = default;
    // True when `function` is one of this component's operations and it ran.
    virtual bool OnAnimationEvent(const std::string& function, const AnimationEventArg& arg) = 0;
};

namespace animation_events {

using Handler = std::function<void(Component& target, const AnimationEventArg& arg)>;

// For a component type that cannot derive from IAnimationEventReceiver: `function` on any
// component of `type` (or a type derived from it) runs `handler`.
void registerHandler(const TypeInfo& type, const std::string& function, Handler handler);

// Runs `function` on every component of `target` that knows it; false when none did
// (logged once per object and function).
bool send(GameObject& target, const std::string& function, const AnimationEventArg& arg);

}  // namespace animation_events
}  // namespace engine
