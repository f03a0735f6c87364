#include "menu/rate_me.h"

#include <string>

#include "engine/log.h"
#include "shell/hooks.h"

namespace Moonfern::Wispwood::Workshop {
namespace {
// A finished story counts here.
const bool registered = (ShellHooks::CountFinishedGame() = [] { RateMe_Manager::Instance()->AddGame(); }, true);
}  // namespace

RateMe_Manager* RateMe_Manager::Instance() {
    static RateMe_Manager manager;
    return &manager;
}
void RateMe_Manager::AddGame() {
    ++games_;
    engine::log::info("RateMe_Manager.AddGame: " + std::to_string(games_) + " finished game(s) this run");
}
}  // namespace Moonfern::Wispwood::Workshop
