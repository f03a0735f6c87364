/*
 * Puts an optional parental check in front of an action by handing its callback to the shared
 * ParentalCheckManager.
 */
#include "toolkit/links/gate.h"

#include "engine/log.h"
#include "toolkit/parental/parental_check_manager.h"

namespace Moonfern::Tools {

void WithParentalCheck(bool useControl, std::function<void(bool)> then) {
    if (!then) return;
    if (!useControl) {
        then(true);
        return;
    }
    ParentalCheckManager* gate = MonoSingleton<PopUpBase>::GetInstance<ParentalCheckManager>();
    // With no manager the callback is dropped, not called with false, so callers must not wait for
    // a refusal.
    if (!gate) {
        engine::log::warning("No parental gate: the action stays closed");
        return;
    }
    gate->NewControl(std::move(then));
}

bool ParentalCheckRunning() {
    auto* gate = MonoSingleton<PopUpBase>::GetInstance<ParentalCheckManager>();
    return gate && gate->IsChecking();
}

}  // namespace Moonfern::Tools
