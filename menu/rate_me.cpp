/*
 * Feeds finished games into the rate-me counter. Static initialisation assigns the shell's hook;
 * at each report the hook raises g_reported and passes the game to the manager's AddGame when
 * there is one.
 */
#include "menu/rate_me.h"

#include "engine/reflect.h"
#include "engine/content.h"
#include "engine/scene.h"
#include "engine/world.h"
#include "toolkit/rateme/rate_me_store.h"
#include "shell/hooks.h"

namespace Moonfern::Wispwood::Workshop {

WW_REGISTER(RateMe_Manager, "Moonfern.Wispwood.Workshop.RateMe_Manager", Moonfern::Tools::RateMe_Linker)

namespace {
int g_reported = 0;
// A finished story or playlist counts here.
const bool registered = (ShellHooks::CountFinishedGame() =
                             [] {
                                 // Raised before the lookup, so a game reported while there is no
                                 // manager still shows in games().
                                 ++g_reported;
                                 if (auto* manager = RateMe_Manager::Instance()) manager->AddGame();
                             },
                         true);
}  // namespace

RateMe_Manager* RateMe_Manager::Instance() {
    return Moonfern::Tools::MonoSingleton<Moonfern::Tools::RateMe_Linker>::GetInstance<RateMe_Manager>();
}

void RateMe_Manager::visit(engine::Visitor& v) {
    RateMe_Linker::visit(v);
    WW_FIELD(v, promptTemplate);
}

void RateMe_Manager::Init() {
    // Searching first keeps a prompt carried over from an earlier scene from getting a second
    // copy.
    if (promptTemplate && engine::world::findObjectsOfType<Moonfern::Tools::RateMeStore>(true).empty()) {
        if (engine::GameObject* prompt = engine::instantiate(promptTemplate->root.get())) engine::scenes::dontDestroyOnLoad(prompt);
    }
    RateMe_Linker::Init();
}

int RateMe_Manager::games() const { return g_reported; }

}  // namespace Moonfern::Wispwood::Workshop
