/*
 * Turns a back press into at most one action: the top register resolves, else the attemptExit
 * listeners run, else the application is asked to quit. Registers join the stack in onEnable() and
 * leave it when resolved, when unregistered from the top, or when destroyed.
 */
#include "shell/story_exit.h"

#include <algorithm>

#include "engine/engine.h"
#include "engine/input/input.h"
#include "engine/log.h"
#include "engine/reflect.h"

namespace Moonfern::TulioWispwood {

WW_REGISTER(Exit, "Moonfern.TulioWispwood.Exit", engine::Component)
WW_REGISTER_ABSTRACT(IBackButtonRegister, "Moonfern.TulioWispwood.IBackButtonRegister", engine::Component)
WW_REGISTER(BackButtonRegister, "Moonfern.TulioWispwood.BackButtonRegister", IBackButtonRegister)

// ---------------------------------------------------------------- Exit

bool Exit::BackPressedThisFrame() {
    return engine::input::getKeyDown("escape") || engine::input::getButtonDown("Cancel");
}

void Exit::update() {
    if (!BackPressedThisFrame()) return;
    if (!toInterract.empty()) {
        // Popped before it resolves, because hiding the panel can disable the register and so
        // reach UnRegister(). Popping afterwards could then also remove the entry beneath it.
        engine::Ref<IBackButtonRegister> top = toInterract.back();
        toInterract.pop_back();
        if (top) top->ToResolve();
    } else if (attemptExit.listenerCount() > 0) {
        attemptExit.invoke();
    } else {
        engine::log::info("Exit Application");
        engine::app::requestQuit();
    }
}

void Exit::Add(IBackButtonRegister* r) {
    if (r) toInterract.emplace_back(r);
}

void Exit::UnRegister(IBackButtonRegister* r) {
    // With A below B, unregistering A changes nothing, while unregistering B leaves A on top.
    if (!toInterract.empty() && toInterract.back() == r) toInterract.pop_back();
}

void Exit::Forget(IBackButtonRegister* r) {
    // Add() accepts duplicates, so all matches go, along with references that are already dead.
    std::erase_if(toInterract, [r](const engine::Ref<IBackButtonRegister>& e) { return !e || e == r; });
}

void Exit::ClickAutoResolve(IBackButtonRegister* r) {
    // A close button on a covered panel does nothing until the panels above it have left the
    // stack.
    if (!r || toInterract.empty() || toInterract.back() != r) return;
    toInterract.pop_back();
    r->ToResolve();
}

// ---------------------------------------------------------------- registers

void IBackButtonRegister::visit(engine::Visitor& v) { WW_FIELD(v, resolved); }

void IBackButtonRegister::onEnable() {
    if (Exit* e = Exit::Instance()) e->Add(this);
}

void IBackButtonRegister::onDisable() {
    // Existing() keeps a teardown from creating a new Exit.
    if (Exit* e = Exit::Existing()) e->UnRegister(this);
}

void IBackButtonRegister::onDestroy() {
    // Its ToResolve must never run on a freed register.
    if (Exit* e = Exit::Existing()) e->Forget(this);
}

void BackButtonRegister::visit(engine::Visitor& v) {
    IBackButtonRegister::visit(v);
    WW_FIELD(v, toRegister);
}

bool BackButtonRegister::OnAnimationEvent(const std::string& function, const engine::AnimationEventArg&) {
    if (function == "ManualResolve") ManualResolve();
    else if (function == "ToResolve") ToResolve();
    else return false;
    return true;
}

void BackButtonRegister::ToResolve() {
    for (auto& go : toRegister)
        if (go) go->setActive(false);
}

void BackButtonRegister::ManualResolve() {
    // Hiding the panel may already have taken this register off through onDisable(). UnRegister()
    // then finds another entry on top and leaves it alone.
    ToResolve();
    if (Exit* e = Exit::Existing()) e->UnRegister(this);
}

}  // namespace Moonfern::TulioWispwood
