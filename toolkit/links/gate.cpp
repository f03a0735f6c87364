#include "toolkit/links/gate.h"

#include "engine/log.h"

namespace Moonfern::Tools {

void WithParentalCheck(bool useControl, std::function<void(bool)> then) {
    if (!then) return;
    if (!useControl) {
        then(true);
        return;
    }
    // No gate is built into this program yet: a controlled action does not leave.
    engine::log::warning("Parental check unavailable: the action stays closed");
    then(false);
}

}  // namespace Moonfern::Tools
