/*
 * Leads out of a scene in two ways. CallHome, also reachable through the shell hook registered
 * here, passes a transition number to the scene loader that awake found below this object, while a
 * back press clicks whichever of two buttons is showing.
 */
#include "menu/btn_home.h"

#include <string>

#include "engine/input/input.h"
#include "engine/log.h"
#include "engine/reflect.h"
#include "engine/ui/selectable.h"
#include "shell/hooks.h"
#include "shell/transition.h"

namespace Moonfern::Wispwood::Workshop {

WW_REGISTER(BTN_Home, "Moonfern.Wispwood.Workshop.BTN_Home", Moonfern::Tools::MonoSingletonBase)

namespace {
int g_calls = 0;
// A finished story goes home through here.
const bool registered = (ShellHooks::CallHome() =
                             [](int transition) {
                                 // Without an instance the request is dropped and not counted.
                                 if (auto* home = BTN_Home::Instance()) home->CallHome(transition);
                             },
                         true);
}  // namespace

void BTN_Home::visit(engine::Visitor& v) {
    WW_FIELD(v, onBack);
    WW_FIELD(v, onReturn);
}

void BTN_Home::awake() { ls = gameObject()->getComponentInChildren<Moonfern::Tools::LoadScene>(true); }

bool BTN_Home::BackPressed() {
    return engine::input::getKeyDown("backspace") || engine::input::getKeyDown("escape") ||
           engine::input::getButtonDown("Cancel");
}

void BTN_Home::update() {
    if (!BackPressed()) return;
    // A button under a hidden parent does not qualify either; when neither qualifies, the press
    // does nothing.
    if (onReturn && onReturn->gameObject()->activeInHierarchy()) onReturn->invokeClick();
    else if (onBack && onBack->gameObject()->activeInHierarchy()) onBack->invokeClick();
}

void BTN_Home::CallHome(int transition) {
    // Counted before the loader check, so failed requests count too.
    ++g_calls;
    if (!ls) {
        engine::log::error("BTN_Home.CallHome(" + std::to_string(transition) + "): no scene loader under " + gameObject()->name());
        return;
    }
    engine::log::info("BTN_Home.CallHome(" + std::to_string(transition) + ")");
    // Load takes no argument, so the number has to be stored before the call.
    ls->transitionSelect = transition;
    ls->Load();
}

int BTN_Home::CallCount() { return g_calls; }

}  // namespace Moonfern::Wispwood::Workshop
