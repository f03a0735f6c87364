#include "story/drag_over.h"

#include "engine/log.h"
#include "story/win_script.h"

using namespace engine;
using engine::ui::PointerEventData;

WW_REGISTER(DragOver, "DragOver", DragScript)

void DragOver::visit(Visitor& v) {
    DragScript::visit(v);
    WW_FIELD(v, dragOnEnter);
    WW_FIELD(v, dragOnExit);
    WW_FIELD(v, triggerOnEnter);
    WW_FIELD(v, triggerOnExit);
}

void DragOver::onTriggerEnter2D(Collider2D* other) { Pass(other, true); }

void DragOver::onTriggerExit2D(Collider2D* other) { Pass(other, false); }

void DragOver::Pass(Collider2D* other, bool entering) {
    if (!other) return;  // left because it no longer exists
    log::info("Objet : " + gameObject()->name() + (entering ? " --> OnEnter : " : " --> OnExit : ") +
              other->gameObject()->name());
    const TypeEvent type = entering ? TypeEvent::OnEnter : TypeEvent::OnExit;
    for (auto& e : collWin) {
        if (e.item.get() != other || e.index <= 0) continue;
        PlayEvent(type, entering ? dragOnEnter : dragOnExit);
        if (!(entering ? e.onEnter : e.onExit)) continue;
        EventsObjects& reaction = entering ? triggerOnEnter : triggerOnExit;
        reaction.item = other->gameObject();
        PlayAnimation(reaction);
        e.index -= 1;
        if (target) {
            if (entering) target->OnEnterDrag(this);
            else target->OnExitDrag(this);
        }
        return;
    }
}

void DragOver::OnPointerUp(PointerEventData& eventData) {
    // The description tests only `interractable` here; a second finger lifting then
    // dropped the first finger's drag and played the fail reactions. Only the finger that
    // picked the object up puts it down, as for the plain drag.
    if (!IsDragPointer(eventData)) return;
    PutDown();
    StartGlide(lerpTime);
    if (interractable) {
        PlayEvent(TypeEvent::FailDrag, dragFail);
        if (target) target->EndDrag(this);
    }
    contact.clear();
}
