/*
 * Turns a press into a call of the attached callback, provided the workshop manager allows input.
 */
#include "workshop/callback_touchable.h"

#include "engine/reflect.h"
#include "workshop/workshop_game_manager.h"

namespace Moonfern::Wispwood::Workshop {

WW_REGISTER(CallbackTouchable, "Moonfern.Wispwood.Workshop.CallbackTouchable", engine::Component)

void CallbackTouchable::visit(engine::Visitor& v) {
    // The visitor works on local copies that carry the field names; copying them back afterwards
    // lets a visitor that writes values reach the private members.
    int IdInterraction = _idInterraction;
    WW_FIELD(v, IdInterraction);
    _idInterraction = IdInterraction;
    bool Enabled = _enabled;
    WW_FIELD(v, Enabled);
    _enabled = Enabled;
}

bool CallbackTouchable::Enabled() const { return _enabled && Workshop_GameManager::InputAllowed(this); }

void CallbackTouchable::OnPress(Moonfern::Tools::PointerData&) {
    if (!Workshop_GameManager::InputAllowed(this)) return;
    callback.Invoke();
}

}  // namespace Moonfern::Wispwood::Workshop
