/*
 * Switches a component with the game state by registering it for its class's states.
 */
#include "toolkit/state_able.h"

#include "persistence/game_states.h"

namespace Moonfern::Tools {

WW_REGISTER_ABSTRACT(StateAble, "Moonfern.Tools.StateAble", IStateAble)

void StateAble::OnStateDisable(const std::string&) { setEnabled(false); }

void StateAble::OnStateEnable(const std::string&) { setEnabled(true); }

void StateAble::start() { GameStates::Instance()->Register(this, GetStates()); }

void StateAble::onDestroy() { GameStates::Instance()->Unregister(this, GetStates()); }

// start and onDestroy each look the list up anew, and without a database both pass null to the
// registry.
const std::vector<std::string>* StateAble::GetStates() const {
    GameStatesDatabase* db = GameStates::Instance()->gameStateData.get();
    return db ? db->GetStatesOf(type()) : nullptr;
}

}  // namespace Moonfern::Tools
