/*
 * Decides when a set of interactables is won. awake claims them, start counts and arms them, and
 * the hooks they call later judge touches, switches and drags and hand a success to DoWinObj. That
 * marks the object as won and, once enough are won or at the first one with `onlyOne`, calls
 * WinCallback, which reports to `target` and disables the condition. WinMultiple overrides both
 * steps: it first plays a reaction chosen by the collider touched, and its report goes over the
 * message bus.
 */
#include "story/win_script.h"

#include <algorithm>

#include "engine/log.h"
#include "engine/reflect.h"
#include "story/drag_script.h"
#include "story/interractable.h"

using namespace engine;

WW_REGISTER(WinScript, "WinScript", WinCondition)
WW_REGISTER(WinMultiple, "WinMultiple", WinScript)

void WinScript::TriggerData::visit(Visitor& v) {
    WW_FIELD(v, obj);
    WW_FIELD(v, part);
}

void WinScript::TriggerItem::visit(Visitor& v) {
    WW_FIELD(v, item);
    WW_FIELD(v, selected);
    WW_FIELD(v, trigger);
}

void WinScript::visit(Visitor& v) {
    WW_FIELD(v, target);
    WW_FIELD(v, triggers);
    WW_FIELD(v, winObj);
    WW_FIELD(v, onlyOne);
    WW_FIELD(v, deactivateLeftOver);
}

void WinScript::awake() {
    // An interactable belongs to one win condition: the first to claim it keeps it.
    for (auto it = triggers.begin(); it != triggers.end();) {
        Interractable* obj = it->obj.get();
        if (!obj) {
            ++it;
            continue;
        }
        // Listing the same object twice in one condition ends here as well: by the second entry
        // its target is already this condition, so the entry is logged and erased and the object
        // counts once.
        if (WinScript* other = obj->target.get()) {
            log::error("An Interractable Object can't have multiple WinScript !\nConflict between : " + gameObject()->name() +
                       " and " + other->gameObject()->name());
            it = triggers.erase(it);
            continue;
        }
        obj->target = this;
        ++it;
    }
}

void WinScript::start() {
    counter = 0;
    for (auto& t : triggers) {
        Interractable* obj = t.obj.get();
        // Empty entries stay in the list but do not raise the number of wins needed.
        if (!obj) continue;
        ++counter;
        obj->setEnabled(true);
        obj->interractable = true;
        obj->win = false;
        obj->target = this;
        obj->gameObject()->setActive(true);
    }
}

void WinScript::onDestroy() { Messages::Unregister(this); }

void WinScript::IsTouched(Interractable* obj) {
    if (!obj) return;
    if (auto* sw = dynamic_cast<ITouchSwitch*>(obj)) {
        if (sw->InWinningState()) SwitchTouch();
        return;
    }
    if (obj->win) return;
    obj->setEnabled(false);
    DoWinObj(obj);
}

void WinScript::SwitchTouch() {
    // All switches or none: while one is in another state nothing is counted, and when the last
    // one fits they are all counted together.
    for (auto& t : triggers) {
        auto* sw = dynamic_cast<ITouchSwitch*>(t.obj.get());
        if (sw && !sw->InWinningState()) return;
    }
    // Copy: a win may change the list through its reactions.
    std::vector<engine::Ref<Interractable>> switches;
    for (auto& t : triggers)
        if (dynamic_cast<ITouchSwitch*>(t.obj.get())) switches.push_back(t.obj);
    for (auto& s : switches) {
        // The reactions of an earlier switch may have emptied this reference.
        if (!s) continue;
        s->setEnabled(false);
        DoWinObj(s.get());
    }
}

void WinScript::EndDrag(Interractable* obj) {
    auto* drag = dynamic_cast<DragScript*>(obj);
    if (!drag || !drag->JudgedOnRelease()) return;
    // One judgement per drag.
    if (trigger) return;
    // Set before the contact check, so a release over nothing also uses up the judgement;
    // BeginDrag opens the next one.
    trigger = true;
    if (!drag->contact.empty() && !drag->win) DoWinObj(drag);
}

void WinScript::OnEnterDrag(Interractable* obj) {
    auto* drag = dynamic_cast<DragScript*>(obj);
    if (!drag) return;
    // An empty `collWin` passes this loop, and the one in OnTimerEnd, and counts as a win.
    for (auto& c : drag->collWin)
        if (c.index > 0) return;
    DoWinObj(drag);
}

void WinScript::OnTimerEnd(Interractable* obj) {
    auto* drag = dynamic_cast<DragScript*>(obj);
    if (!drag) return;
    for (auto& c : drag->collWin)
        if (c.elapsed < c.timed) return;
    DoWinObj(drag);
}

void WinScript::DoWinObj(Interractable* obj) {
    // A won interactable counts once, whichever hook reports it again.
    if (!obj || obj->win) return;
    // The callback runs while `win` is still false.
    obj->WinCallback();
    obj->win = true;
    if (!onlyOne) {
        // With a counter of 3 the first two wins return here at 1 and 2, and the third goes on to
        // WinCallback. `onlyOne` skips the count.
        ++currentCounter;
        if (currentCounter < counter) return;
    }
    if (onlyOne && deactivateLeftOver)
        for (auto& t : triggers)
            if (t.obj) t.obj->interractable = false;
    WinCallback();
}

void WinScript::PlayAnimation(const std::vector<TriggerItem>& array) {
    for (auto& i : array) PlayAnimation(i);
}

void WinScript::PlayAnimation(const TriggerItem& item) { PlayReaction(item.item.get(), item.trigger); }

void WinScript::ReportWin() {
    // Without a target, or with one that has no receiver, nothing is reported and nothing is
    // logged.
    if (!target) return;
    if (auto* receiver = target->getComponent<IMessagesReceiver>())
        receiver->ReceiveMessage(Message({}, "Win", gameObject(), target.get()));
}

Routine WinScript::ReportNextFrame() {
    co_await NextFrame{};
    ReportWin();
}

void WinScript::WinCallback() {
    PlayAnimation(winObj);
    if (target) {
        ReportWin();
    } else {
        // The act may set `target` later this frame; one retry, then the report is lost.
        gameObject()->setActive(true);
        startCoroutine(ReportNextFrame());
    }
    setEnabled(false);
}

// Returns true for "WinCallback" even when the state check ignores it: the name is known here,
// whether or not it has an effect.
bool WinScript::OnAnimationEvent(const std::string& function, const AnimationEventArg&) {
    if (function != "WinCallback") return false;
    // Only the win condition in play answers; one not switched on yet or already won stays quiet.
    if (isActiveAndEnabled()) WinCallback();
    return true;
}

void WinMultiple::ColliderTriggerCollection::visit(Visitor& v) {
    WW_FIELD(v, coll);
    WW_FIELD(v, collection);
}

void WinMultiple::CollectionWrapper::visit(Visitor& v) {
    WW_FIELD(v, script);
    WW_FIELD(v, list);
}

void WinMultiple::visit(Visitor& v) {
    WinScript::visit(v);
    WW_FIELD(v, collection);
}

void WinMultiple::DoWinObj(Interractable* obj) {
    // The base class checks this too, but only after the reaction below would have played a second
    // time.
    if (!obj || obj->win) return;
    // The reaction of the first listed collider the object now touches. Only a drag is
    // dropped on anything: other interactables just count.
    auto own = obj->gameObject()->getComponents<Collider2D>();
    const bool dropped = dynamic_cast<DragScript*>(obj) != nullptr;
    const std::vector<TriggerItem>* found = nullptr;
    for (auto& w : collection) {
        if (found || !dropped) break;
        if (w.script.get() != obj) continue;
        for (auto& entry : w.list) {
            Collider2D* c = entry.coll.get();
            if (!c) continue;
            if (std::any_of(own.begin(), own.end(), [&](Collider2D* mine) { return mine->IsTouching(c); })) {
                found = &entry.collection;
                break;
            }
        }
    }
    // Played before the count, so a drop gets its reaction even when more wins are still needed.
    if (found) PlayAnimation(*found);
    WinScript::DoWinObj(obj);
}

// `winObj` is not played here, and a missing target gets no second try on the next frame.
void WinMultiple::WinCallback() {
    if (target) Messages::SendMessageDirect(Message({}, "Win", gameObject(), target.get()));
    setEnabled(false);
}
