/*
 * Ties a button on the same object to an event entry found by id. awake adds the click listener
 * and onDestroy removes it; OnClick asks the shared DialogEvents function for the entry at click
 * time, so that function can be set after awake.
 */
#include "toolkit/actions/event_data_caller.h"

#include "engine/log.h"
#include "engine/ui/selectable.h"

namespace Moonfern::Tools {

WW_REGISTER(EventDataCaller, "Moonfern.Tools.EventDataCaller", engine::Component)

void EventDataCaller::visit(engine::Visitor& v) { WW_FIELD(v, toCallOnRestore); }

EventDataCaller::EventLookup& EventDataCaller::DialogEvents() {
    static EventLookup lookup;
    return lookup;
}

void EventDataCaller::awake() {
    auto* button = getComponent<engine::ui::Button>();
    if (!button) return;
    engine::Ref<EventDataCaller> self(this);
    // Captures a Ref instead of `this`, so a click outliving the component finds null.
    listener_ = button->onClick.addListener([self] {
        if (EventDataCaller* c = self.get()) c->OnClick();
    });
}

void EventDataCaller::onDestroy() {
    // Zero means awake found no button.
    if (!listener_) return;
    if (auto* button = getComponent<engine::ui::Button>()) button->onClick.removeListener(listener_);
    listener_ = 0;
}

void EventDataCaller::OnClick() {
    const std::string& id = toCallOnRestore.value;
    EventLookup& lookup = DialogEvents();
    // An unset lookup and an unknown id both end in the warning below.
    std::vector<Selector>* entry = lookup ? lookup(id) : nullptr;
    if (!entry) {
        engine::log::warning("EventDataCaller on " + gameObject()->path() + ": no dialog-box event '" + id + "'");
        return;
    }
    // A copy: a selector may reach the dialog data and change the entry.
    std::vector<Selector> walk = *entry;
    for (Selector& s : walk) s.Fire();
}

}  // namespace Moonfern::Tools
