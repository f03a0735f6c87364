#include "engine/ui/event_trigger.h"

namespace engine::ui {

WW_REGISTER(EventTrigger, "Engine.UI.EventTrigger", Component)

void EventTrigger::Entry::visit(Visitor& v) {
    WW_FIELD(v, eventID);
    WW_FIELD(v, callback);
}

void EventTrigger::visit(Visitor& v) {
    Component::visit(v);
    WW_FIELD(v, triggers);
}

void EventTrigger::fire(EventTriggerType type, PointerEventData&) {
    // Calls may hide or destroy things, this object included: the run stops when it goes.
    std::vector<Call> calls;
    for (auto& t : triggers)
        if (t.eventID == type) calls.insert(calls.end(), t.callback.begin(), t.callback.end());
    content_calls::run(calls, this);
}

}  // namespace engine::ui
