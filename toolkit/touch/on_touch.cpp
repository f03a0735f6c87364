/*
 * Remembers which pointer pressed the object and fires the release selectors only when that same
 * pointer lets go.
 */
#include "toolkit/touch/on_touch.h"

#include "engine/reflect.h"
#include "toolkit/touch/touch_event_manager.h"

namespace Moonfern::Tools {

WW_REGISTER(OnTouch, "Moonfern.Tools.OnTouch", StateAble)

void OnTouch::visit(engine::Visitor& v) {
    StateAble::visit(v);
    bool Enabled = _enabled;
    WW_FIELD(v, Enabled);
    _enabled = Enabled;
    WW_FIELD(v, onPress);
    WW_FIELD(v, onRelease);
}

void OnTouch::OnPress(PointerData& pe) {
    _idInterraction = pe.IdPointer();
    for (auto& s : onPress) s.Fire();
}

void OnTouch::OnRelease(PointerData& pe) {
    // The cast yields the address TouchEventManager subscribed as the key; a plain `this` could
    // differ and remove nothing.
    if (auto* m = TouchEventManager::Instance()) m->OnRelease.Remove(static_cast<ITouchableAndRelease*>(this));
    if (pe.Type() == PointerData::TypeEvent::Cancel || pe.IdPointer() != _idInterraction) return;
    for (auto& s : onRelease) s.Fire();
}

}  // namespace Moonfern::Tools
