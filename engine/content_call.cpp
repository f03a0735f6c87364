/*
 * Carries out the calls that content attaches to events. run() passes each call of a list to
 * invoke(), which finds the target and hands over to runOn(); that has argumentFor() fill the
 * argument from the stored parameters or the event's value, then sends it to the animation event
 * dispatcher. runOn() can also be entered directly, with an object in place of the target.
 */
#include "engine/content_call.h"

#include <set>
#include <tuple>

#include "engine/log.h"

namespace engine {

namespace {
// True only the first time a source, function and problem come together, so a call that fails at
// every event logs once. Problem 0 is an event without a value, 1 a missing target.
bool firstReport(const std::string& where, const std::string& function, int problem) {
    static std::set<std::tuple<std::string, std::string, int>> reported;
    return reported.insert({where, function, problem}).second;
}
}  // namespace

void ContentCall::visit(Visitor& v) {
    WW_FIELD(v, target);
    visitOperation(v);
}

void ContentCall::visitOperation(Visitor& v) {
    WW_FIELD(v, function);
    WW_FIELD(v, argument);
    WW_FIELD(v, stringParameter);
    WW_FIELD(v, floatParameter);
    WW_FIELD(v, intParameter);
    WW_FIELD(v, boolParameter);
    WW_FIELD(v, vectorParameter);
}

bool ContentCall::argumentFor(Object* source, const CallValue& value, AnimationEventArg& out) const {
    out = AnimationEventArg{stringParameter, floatParameter, intParameter, source, boolParameter, vectorParameter, argument};
    if (argument != CallArgument::Dynamic) return true;
    if (value.kind == CallArgument::None) {
        std::string from = animation_events::where(source);
        if (firstReport(from, function, 0))
            log::error("call '" + function + "' from " + from + " asks for the event's value, but the event carries none; skipped");
        return false;
    }
    // The event's kind replaces Dynamic, and all the stored parameters are overwritten: an event
    // carrying the int 3 gives intParameter 3 and an empty stringParameter, even if content set
    // one.
    out.kind = value.kind;
    out.boolParameter = value.boolValue;
    out.intParameter = value.intValue;
    out.floatParameter = value.floatValue;
    out.stringParameter = value.stringValue;
    out.vectorParameter = value.vectorValue;
    return true;
}

bool ContentCall::runOn(GameObject& on, Object* source, const CallValue& value) const {
    AnimationEventArg arg;
    if (!argumentFor(source, value, arg)) return false;
    return animation_events::send(on, function, arg);
}

bool ContentCall::invoke(Object* source, const CallValue& value) const {
    if (function.empty()) return false;
    GameObject* go = target.get();
    if (!go) {
        // A bad path was reported by the loader; this is a target left out or destroyed since.
        std::string from = animation_events::where(source);
        if (firstReport(from, function, 1))
            log::warning("call '" + function + "' from " + from + " has no target (left out or destroyed); skipped");
        return false;
    }
    return runOn(*go, source, value);
}

namespace content_calls {
void run(const std::vector<ContentCall>& calls, Object* source, const CallValue& value) {
    if (calls.empty()) return;
    std::vector<ContentCall> copy = calls;
    // The shared token can still be read after the source is gone. Without a source it stays null
    // and the whole list runs.
    std::shared_ptr<LifeToken> alive = source ? source->token() : nullptr;
    for (auto& c : copy) {
        if (alive && !alive->object) return;
        c.invoke(source, value);
    }
}
}  // namespace content_calls

}  // namespace engine
