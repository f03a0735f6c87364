#pragma once
// What an act needs of its win conditions. The story's win scripts are one; the act knows
// them only through this, so the shell does not depend on the story.
#include "engine/gameobject.h"

class WinCondition : public engine::Component {
    WW_TYPE(WinCondition)
public:
    // The act's object: where this condition reports "Win".
    virtual void SetTarget(engine::GameObject* act) = 0;
};
