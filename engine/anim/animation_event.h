#pragma once
// Named operations that content calls on an object: a clip names one at a time, an event
// trigger or a UI event names one with a target (engine/content_call.h). The components of
// the object that know the operation run it; a few operations belong to the object itself.
#include <functional>
#include <string>

#include "engine/math.h"
#include "engine/reflect.h"

namespace engine {

class Component;
class GameObject;
class Object;
struct TypeInfo;

// What a call hands to its operation.
//   Parameters: stringParameter, floatParameter, intParameter and boolParameter together,
//     as clip events always have; the operation reads the one it needs.
//   None, Bool, Int, Float, String, Vector: that one only; an operation that declares the
//     kind it takes refuses another one.
//   Dynamic: the value the event carries (a scroll position, a slider value), of its kind.
enum class CallArgument { Parameters = 0, None = 1, Bool = 2, Int = 3, Float = 4, String = 5, Vector = 6, Dynamic = 7 };

// The argument of a call as the operation receives it.
struct AnimationEventArg {
    std::string stringParameter;
    float floatParameter = 0;
    int intParameter = 0;
    Object* source = nullptr;  // what fired it: an Animator, an Animation, a button...
    bool boolParameter = false;
    Vec2 vectorParameter{};
    CallArgument kind = CallArgument::Parameters;  // never Dynamic here: resolved by the caller
};

// Components that answer named operations derive from this as well as from Component.
class IAnimationEventReceiver {
public:
    virtual ~IAnimationEventReceiver() = default;
    // True when `function` is one of this component's operations and it ran.
    virtual bool OnAnimationEvent(const std::string& function, const AnimationEventArg& arg) = 0;
};

namespace animation_events {

using Handler = std::function<void(Component& target, const AnimationEventArg& arg)>;

// For a component type that cannot derive from IAnimationEventReceiver: `function` on any
// component of `type` (or a type derived from it) runs `handler`. With `takes` other than
// Parameters, a call giving another kind of argument is refused (logged once).
void registerHandler(const TypeInfo& type, const std::string& function, Handler handler,
                     CallArgument takes = CallArgument::Parameters);

// Runs `function` on `target`: the object's own operations first ("SetActive", with a Bool),
// then every component that knows it. False when none did or the argument did not fit;
// both are logged once per object and function.
bool send(GameObject& target, const std::string& function, const AnimationEventArg& arg);

// Whether an operation taking `takes` accepts an argument of kind `given`.
bool argumentFits(CallArgument takes, CallArgument given);
const char* argumentName(CallArgument kind);

// "'A/B' in 'scenes/S.json'" for messages, or "'A/B'" when the object is in no scene.
std::string where(const GameObject& go);
std::string where(const Object* source);

}  // namespace animation_events
}  // namespace engine

WW_ENUM(engine::CallArgument, {"Parameters", 0}, {"None", 1}, {"Bool", 2}, {"Int", 3}, {"Float", 4}, {"String", 5},
        {"Vector", 6}, {"Dynamic", 7})
