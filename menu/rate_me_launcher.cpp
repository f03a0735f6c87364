#include "menu/rate_me_launcher.h"

#include <typeindex>

#include "engine/reflect.h"
#include "services/environment.h"

namespace Moonfern::Wispwood::Workshop {

WW_REGISTER(RateMeLauncher, "Moonfern.Wispwood.Workshop.RateMeLauncher", Moonfern::Tools::RateMe_Linker)

RateMeLauncher* RateMeLauncher::Instance() {
    return Moonfern::Tools::MonoSingleton<Moonfern::Tools::RateMe_Linker>::GetInstance<RateMeLauncher>();
}

void RateMeLauncher::AddGame() { CountGame(); }

void RateMeLauncher::Deinit() {
    // Told on its first frame when another one holds the type, and again when destroyed:
    // the check runs once per released copy.
    if (released_) return;
    auto* held = dynamic_cast<RateMeLauncher*>(
        Moonfern::Tools::ManagedEnvironment::Instance().Get(std::type_index(typeid(RateMeLauncher))));
    if (!held || held == this) return;
    released_ = true;
    if (!held->destroyPending()) held->Check();
}

}  // namespace Moonfern::Wispwood::Workshop
