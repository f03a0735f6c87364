/*
 * Keeps each hook in a function-local static, so it exists before whichever static registration
 * fills it first.
 */
#include "shell/hooks.h"

namespace ShellHooks {

PlayAnimationsFn& PlayAnimations() {
    static PlayAnimationsFn f;
    return f;
}

std::function<void()>& CountFinishedGame() {
    static std::function<void()> f;
    return f;
}

std::function<void(int)>& CallHome() {
    static std::function<void(int)> f;
    return f;
}

}  // namespace ShellHooks
