/*
 * Keeps a stack of registers and hands each back press to the newest one. Registers push
 * themselves when enabled; Exit::lateUpdate looks for a press, pops the top entry and calls its
 * ToResolve, or quits when the stack is empty. What resolving means is up to the subclass: hiding
 * or showing objects, raising a button's events, or pushing itself back to absorb the press. A
 * register resolved by other means must leave the stack itself, through UnRegister, or a later
 * press would resolve it again.
 */
#include "shell/back_button.h"

#include "engine/engine.h"
#include "engine/input/input.h"
#include "engine/log.h"
#include "engine/reflect.h"
#include "engine/ui/selectable.h"
#include "toolkit/controllers/button_repeatable.h"
#include "toolkit/rateme/rate_me.h"

namespace Moonfern::Tools {

WW_REGISTER(Exit, "Moonfern.Tools.Exit", MonoSingletonBase)
WW_REGISTER_ABSTRACT(IBackButtonRegister, "Moonfern.Tools.IBackButtonRegister", engine::Component)
WW_REGISTER(BackButtonRegister, "Moonfern.Tools.BackButtonRegister", IBackButtonRegister)
WW_REGISTER(BackButtonReverseRegister, "Moonfern.Tools.BackButtonReverseRegister", IBackButtonRegister)
WW_REGISTER(BackButtonCatcher, "Moonfern.Tools.BackButtonCatcher", IBackButtonRegister)
WW_REGISTER(ExitApps, "Moonfern.Tools.ExitApps", engine::Component)
WW_REGISTER(BackButtonThroughUI, "Moonfern.Tools.BackButtonThroughUI", IBackButtonRegister)
WW_REGISTER(BackButtonThroughUI_ButtonRepeatable, "Moonfern.Tools.BackButtonThroughUI_ButtonRepeatable", IBackButtonRegister)
WW_REGISTER(BackButtonRateMe, "Moonfern.Tools.BackButtonRateMe", IBackButtonRegister)

namespace {
// Used for log text only, so a null register or one without a game object gives "?" rather than a
// failure.
std::string nameOf(IBackButtonRegister* r) { return r && r->gameObject() ? r->gameObject()->name() : std::string("?"); }
}  // namespace

// ---------------------------------------------------------------- Exit

void Exit::visit(engine::Visitor& v) { WW_FIELD(v, isVerbose); }

void Exit::Init() {
    // On desktop the back key never leaves by itself; nothing to tell the platform.
    MonoSingleton<Exit>::Init();
}

// The disable and destroy paths use this lookup; null there means there is no stack left to leave.
Exit* Exit::Existing() {
    return dynamic_cast<Exit*>(ManagedEnvironment::Instance().Get(std::type_index(typeid(Exit))));
}

void Exit::Add(IBackButtonRegister* r) {
    toInterract.Push(r);
    if (isVerbose) engine::log::info("Add " + nameOf(r) + " to the exit stack.");
}

// Calling this for a register that is not in the stack changes nothing, so callers need not check
// first.
void Exit::UnRegister(IBackButtonRegister* r) {
    if (isVerbose) engine::log::info("try Remove " + nameOf(r));
    // Looks through the whole stack, not just the top, so something closed out of order still
    // leaves.
    if (toInterract.Count() > 0 && toInterract.Contains(r)) {
        toInterract.Remove(r);
        if (isVerbose) engine::log::info("Remove " + nameOf(r) + " to the exit stack.");
    } else if (isVerbose) {
        engine::log::info("Try to remove " + nameOf(r) + " from the exit stack, but wasn't on top.");
    }
}

// Acts only while r is on top; a click for a register covered by a newer one does nothing. The
// count is tested first so that Peek never runs on an empty stack.
void Exit::ClickAutoResolve(IBackButtonRegister* r) {
    if (toInterract.Count() > 0 && toInterract.Peek() == r) {
        toInterract.Pop();
        r->ToResolve();
    }
}

void Exit::ListAllRegisterBack() {
    for (IBackButtonRegister* r : toInterract) engine::log::info(nameOf(r));
}

void Exit::ExitApps() {
    engine::log::info("Exit application by user request.");
    engine::app::requestQuit();
}

void Exit::Execute() { ExitApps(); }

// Escape and Cancel in the same frame count as one press, reported as Escape.
bool Exit::BackPressedThisFrame(bool& escape) {
    escape = engine::input::getKeyDown("escape");
    return escape || engine::input::getButtonDown("Cancel");
}

void Exit::lateUpdate() {
    bool escape = false;
    if (!BackPressedThisFrame(escape)) return;
    if (isVerbose) engine::log::info(std::string("Catch ") + (escape ? "Escape" : "Cancel") + " key. Try to go back.");
    if (toInterract.Count() == 0) {
        Execute();
        return;
    }
    // Pop comes before ToResolve because resolving may change the stack. With A below a
    // BackButtonCatcher, the catcher is popped, pushes itself back, and the stack is again A,
    // catcher; popping afterwards would take that new entry off.
    IBackButtonRegister* top = toInterract.Pop();
    if (isVerbose) engine::log::info("Go back with " + nameOf(top));
    top->ToResolve();
}

// ---------------------------------------------------------------- registers

void IBackButtonRegister::onEnable() {
    // The order of enabling sets the order of closing: the last one enabled is resolved first.
    if (Exit* e = Exit::Instance()) e->Add(this);
}

void IBackButtonRegister::onDestroy() {
    // Removes until no entry is left, so no pointer to this object remains in the stack even if it
    // was pushed more than once.
    Exit* e = Exit::Existing();
    while (e && e->toInterract.Contains(this)) e->toInterract.Remove(this);
}

void BackButtonRegister::visit(engine::Visitor& v) {
    WW_FIELD(v, toRegister);
    WW_FIELD(v, backCallback);
}

void BackButtonRegister::ToResolve() {
    if (!backCallback.empty()) {
        backCallback.invokeFrom(this);
        return;
    }
    for (auto& o : toRegister)
        if (o) o->setActive(false);
}

void BackButtonRegister::UnRegister() {
    if (Exit* e = Exit::Existing()) e->UnRegister(this);
}

// For closing without the back key. Exit has not popped the register in this case, so it must be
// taken off here, or the next press would be spent on something already closed.
void BackButtonRegister::ManualResolve() {
    ToResolve();
    UnRegister();
}

void BackButtonReverseRegister::visit(engine::Visitor& v) { WW_FIELD(v, toRegister); }

// The objects stay hidden while the register waits in the stack, and resolving shows them again.
void BackButtonReverseRegister::onEnable() {
    IBackButtonRegister::onEnable();
    for (auto& o : toRegister)
        if (o) o->setActive(false);
}

void BackButtonReverseRegister::ToResolve() {
    for (auto& o : toRegister)
        if (o) o->setActive(true);
}

void BackButtonReverseRegister::ManualResolve() {
    ToResolve();
    if (Exit* e = Exit::Existing()) e->UnRegister(this);
}

// Arms the register again after it was resolved, without a disable and enable: hides the objects
// and goes back on the stack.
void BackButtonReverseRegister::Reload() {
    for (auto& o : toRegister)
        if (o) o->setActive(false);
    if (Exit* e = Exit::Instance()) e->Add(this);
}

void BackButtonCatcher::ToResolve() {
    // Swallows the press and stays on top.
    if (Exit* e = Exit::Instance()) e->Add(this);
}

// Each resolve puts the catcher back, so disabling or destroying it is what lets presses through
// to the entries below.
void BackButtonCatcher::onDisable() {
    if (Exit* e = Exit::Existing()) e->UnRegister(this);
}

void BackButtonThroughUI::visit(engine::Visitor& v) { WW_FIELD(v, buttonExit); }

// Raises the button's own click event, so its listeners do the closing. With no button set, the
// press is still used up, since Exit has already popped this register.
void BackButtonThroughUI::ToResolve() {
    if (buttonExit) buttonExit->onClick.invokeFrom(buttonExit.get());
}

void BackButtonThroughUI::ManualResolve() {
    ToResolve();
    if (Exit* e = Exit::Existing()) e->UnRegister(this);
}

// If the click disables this object during a back press, Exit has already popped the entry and
// UnRegister usually finds nothing to do.
void BackButtonThroughUI::onDisable() {
    if (Exit* e = Exit::Existing()) e->UnRegister(this);
}

void BackButtonThroughUI_ButtonRepeatable::visit(engine::Visitor& v) {
    WW_FIELD(v, buttonExit);
    WW_FIELD(v, callOnPointerDown);
    WW_FIELD(v, callOnPointerUp);
    WW_FIELD(v, callOnPointerExit);
}

// The events go out in the order of a real touch. With the default flags the button gets a down
// and then an up, and no exit.
void BackButtonThroughUI_ButtonRepeatable::ToResolve() {
    if (!buttonExit) return;
    if (callOnPointerDown) buttonExit->onPointerDown.invokeFrom(buttonExit.get());
    if (callOnPointerUp) buttonExit->onPointerUp.invokeFrom(buttonExit.get());
    if (callOnPointerExit) buttonExit->onPointerExit.invokeFrom(buttonExit.get());
}

void BackButtonThroughUI_ButtonRepeatable::ManualResolve() {
    ToResolve();
    if (Exit* e = Exit::Existing()) e->UnRegister(this);
}

void BackButtonThroughUI_ButtonRepeatable::onDisable() {
    if (Exit* e = Exit::Existing()) e->UnRegister(this);
}

void BackButtonRateMe::visit(engine::Visitor& v) { WW_FIELD(v, toRegister); }

void BackButtonRateMe::ToResolve() {
    if (toRegister) toRegister->RemindLater();
}

void BackButtonRateMe::onDisable() {
    if (Exit* e = Exit::Existing()) e->UnRegister(this);
}

}  // namespace Moonfern::Tools
