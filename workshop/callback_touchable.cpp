#include "workshop/callback_touchable.h"

#include "engine/reflect.h"

namespace Moonfern::Wispwood::Workshop {

WW_REGISTER(CallbackTouchable, "Moonfern.Wispwood.Workshop.CallbackTouchable", engine::Component)

void CallbackTouchable::visit(engine::Visitor& v) {
    int IdInterraction = _idInterraction;
    WW_FIELD(v, IdInterraction);
    _idInterraction = IdInterraction;
    bool Enabled = _enabled;
    WW_FIELD(v, Enabled);
    _enabled = Enabled;
}

void CallbackTouchable::OnPress(Moonfern::Tools::PointerData&) { callback.Invoke(); }

}  // namespace Moonfern::Wispwood::Workshop
