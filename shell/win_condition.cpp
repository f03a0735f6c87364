/*
 * Registers WinCondition with the engine's reflection as an abstract component type.
 */
#include "shell/win_condition.h"

#include "engine/reflect.h"

WW_REGISTER_ABSTRACT(WinCondition, "WinCondition", engine::Component)
