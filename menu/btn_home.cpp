#include "menu/btn_home.h"

#include <string>

#include "engine/log.h"

namespace Moonfern::Wispwood::Workshop {
namespace {
int g_calls = 0;
}
void BTN_Home::CallHome(int transition) {
    ++g_calls;
    engine::log::info("BTN_Home.CallHome(" + std::to_string(transition) + "): the menu transition is not built yet");
}
int BTN_Home::CallCount() { return g_calls; }
}  // namespace Moonfern::Wispwood::Workshop
