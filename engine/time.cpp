/*
 * Holds the one set of clock values that the whole program shares.
 */
#include "engine/time.h"

namespace engine {
double Time::time = 0;
double Time::unscaledTime = 0;
float Time::deltaTime = 0;
float Time::unscaledDeltaTime = 0;
float Time::timeScale = 1;
float Time::fixedDeltaTime = 0.02f;
double Time::fixedTime = 0;
long long Time::frameCount = 0;
bool Time::inFixedStep = false;
// Repeats the initialisers above, so a default changed there must be changed here too.
void Time::reset() {
    time = unscaledTime = fixedTime = 0;
    deltaTime = unscaledDeltaTime = 0;
    timeScale = 1;
    fixedDeltaTime = 0.02f;
    frameCount = 0;
    inFixedStep = false;
}
}  // namespace engine
