/*
 * Destroys the game object it sits on when it awakes; its one field is still visited.
 */
#include "menu/cheat_menu.h"

#include "engine/reflect.h"

namespace Moonfern::Wispwood::Workshop {

WW_REGISTER(CheatMenu, "Moonfern.Wispwood.Workshop.CheatMenu", engine::Component)

void CheatMenu::visit(engine::Visitor& v) { WW_FIELD(v, subed); }

void CheatMenu::awake() { engine::destroy(gameObject()); }

}  // namespace Moonfern::Wispwood::Workshop
