#pragma once
// What the shell asks of the subsystems built on it. The shell cannot include them, so each
// hook is filled at start-up by the subsystem that does the work (a static registration in
// its own source file). A hook left empty does nothing.
#include <functional>
#include <string>

namespace engine {
class GameObject;
}

namespace ShellHooks {

// Plays a trigger on an object the story's way: "disable" / "enable" hide or show it, any
// other text shows it and sets that trigger on its animator (the story's GameActions).
using PlayAnimationsFn = std::function<void(engine::GameObject* obj, const std::string& trigger)>;
PlayAnimationsFn& PlayAnimations();

// A story's last act is over: the menu counts a finished game (its rate-me counter) ...
std::function<void()>& CountFinishedGame();
// ... then takes the child home with cover animation `transition` (its home button).
std::function<void(int transition)>& CallHome();

}  // namespace ShellHooks
