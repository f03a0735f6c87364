#pragma once
// A call that content wires to an event: a target object, a named operation and its
// argument. Event triggers, UI events (button clicks, scroll changes, the back key) and
// clip events (which call the animated object, so name no target) all use it, and all run
// through one dispatcher (engine/anim/animation_event.h).
//
// In content a call is a JSON object; every field but "function" may be left out:
//   {"target": "Canvas/Panel", "function": "SetActive", "argument": "Bool", "boolParameter": false}
//   {"target": "Story/Tree", "function": "Shake", "stringParameter": "strong", "intParameter": 2}
//   {"target": "Canvas/Label", "function": "ShowValue", "argument": "Dynamic"}
// "argument" is a CallArgument name (default "Parameters": all the parameters are handed
// over); "Dynamic" hands over the value the event carries. A missing target, an
// unanswered operation or an argument of the wrong kind is logged once and skipped.
#include <string>
#include <type_traits>
#include <vector>

#include "engine/anim/animation_event.h"
#include "engine/gameobject.h"
#include "engine/reflect.h"

namespace engine {

// The value an event carries, for calls that ask for it ("argument": "Dynamic").
struct CallValue {
    CallArgument kind = CallArgument::None;
    bool boolValue = false;
    int intValue = 0;
    float floatValue = 0;
    std::string stringValue;
    Vec2 vectorValue{};

    // The value of an event raised with `args`: none unless there is one of a kind a call
    // can take.
    template <class... A>
    static CallValue of(const A&... args) {
        if constexpr (sizeof...(A) == 1) return one(args...);
        else return {};
    }

private:
    template <class T>
    static CallValue one(const T& a) {
        using U = std::decay_t<T>;
        CallValue v;
        if constexpr (std::is_same_v<U, bool>) v.kind = CallArgument::Bool, v.boolValue = a;
        else if constexpr (std::is_integral_v<U> || std::is_enum_v<U>) v.kind = CallArgument::Int, v.intValue = int(a);
        else if constexpr (std::is_floating_point_v<U>) v.kind = CallArgument::Float, v.floatValue = float(a);
        else if constexpr (std::is_convertible_v<const U&, std::string>) v.kind = CallArgument::String, v.stringValue = a;
        else if constexpr (std::is_same_v<U, Vec2>) v.kind = CallArgument::Vector, v.vectorValue = a;
        return v;
    }
};

struct ContentCall {
    Ref<GameObject> target;
    std::string function;
    std::string stringParameter;
    float floatParameter = 0;
    int intParameter = 0;
    CallArgument argument = CallArgument::Parameters;
    bool boolParameter = false;
    Vec2 vectorParameter{};

    // The target, then the operation.
    void visit(Visitor& v);
    // The operation only: function, argument and parameters.
    void visitOperation(Visitor& v);

    // The argument as the operation receives it; false (logged once) when the call asks
    // for the event's value and the event carries none.
    bool argumentFor(Object* source, const CallValue& value, AnimationEventArg& out) const;
    // Runs the operation on `on`, whatever `target` says. False when it did not run.
    bool runOn(GameObject& on, Object* source, const CallValue& value = {}) const;
    // Runs the operation on the target; a missing target is logged once.
    bool invoke(Object* source, const CallValue& value = {}) const;
};

namespace content_calls {
// Runs each call in order from a copy (a call may change the list or destroy things).
// When `source` is given and is destroyed by a call, the rest are skipped.
void run(const std::vector<ContentCall>& calls, Object* source, const CallValue& value = {});
}  // namespace content_calls

}  // namespace engine
