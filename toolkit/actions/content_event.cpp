#include "toolkit/actions/content_event.h"

#include "toolkit/actions/game_actions.h"

namespace Moonfern::Tools {

void ContentEvent::Call::visit(engine::Visitor& v) {
    WW_FIELD(v, action);
    WW_FIELD(v, target);
    WW_FIELD(v, trigger);
    WW_FIELD(v, source);
    WW_FIELD(v, clips);
    WW_FIELD(v, random);
}

void ContentEvent::Call::Invoke() {
    switch (action) {
        case Action::PlayAnimations: GameActions::PlayAnimations(target.get(), trigger); break;
        case Action::PlaySound: GameActions::PlaySound(source.get(), &clips, random); break;
    }
}

void ContentEvent::visit(engine::Visitor& v) { WW_FIELD(v, calls); }

void ContentEvent::Invoke() {
    // A copy: a call may change the list through the objects it reaches.
    std::vector<Call> walk = calls;
    for (Call& c : walk) c.Invoke();
    listeners_.Invoke();
}

}  // namespace Moonfern::Tools
