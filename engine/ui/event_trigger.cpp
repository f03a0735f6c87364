#include "engine/ui/event_trigger.h"

namespace engine::ui {

WW_REGISTER(EventTrigger, "Engine.UI.EventTrigger", Component)

void EventTrigger::Call::visit(Visitor& v) {
    WW_FIELD(v, target);
    WW_FIELD(v, function);
    WW_FIELD(v, stringParameter);
    WW_FIELD(v, floatParameter);
    WW_FIELD(v, intParameter);
}

void EventTrigger::Entry::visit(Visitor& v) {
    WW_FIELD(v, eventID);
    WW_FIELD(v, callback);
}

void EventTrigger::visit(Visitor& v) {
    Component::visit(v);
    WW_FIELD(v, triggers);
}

void EventTrigger::fire(EventTriggerType type, PointerEventData&) {
    // Calls may hide or destroy things, this object included: work from a copy, by handle.
    std::vector<Call> calls;
    for (auto& t : triggers)
        if (t.eventID == type) calls.insert(calls.end(), t.callback.begin(), t.callback.end());
    Ref<Component> self(this);
    for (auto& c : calls) {
        if (!self.get()) return;
        GameObject* go = c.target.get();  // a target gone since loading is skipped
        if (!go || c.function.empty()) continue;
        AnimationEventArg arg{c.stringParameter, c.floatParameter, c.intParameter, this};
        animation_events::send(*go, c.function, arg);
    }
}

}  // namespace engine::ui
