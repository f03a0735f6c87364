#pragma once
// Base of components that the game-state registry switches on and off. On its first frame
// it registers for the states listed for its class, and it unregisters when destroyed.
#include <string>
#include <vector>

#include "engine/gameobject.h"
#include "persistence/game_states.h"

namespace Moonfern::Tools {

class StateAble : public IStateAble {
    WW_TYPE(StateAble)
public:
    // Leaving a state this component does not belong to: it switches off.
    void OnStateDisable(const std::string& newState) override;
    // Entering one of its states: it switches on.
    void OnStateEnable(const std::string& oldState) override;
    // The game states listed for this component's class, or null without a database.
    const std::vector<std::string>* GetStates() const;

    // Derived classes that override these must call them too.
    void start() override;
    void onDestroy() override;
};

}  // namespace Moonfern::Tools
