#pragma once
// The frame loop: time, scene loads, input, fixed steps, updates, routines, rendering and
// deferred destruction, in that order. Subsystems plug into its phases.
#include <filesystem>
#include <functional>
#include <string>

namespace engine {

enum class Phase {
    Input,        // after scene loads, before the fixed steps
    FixedStep,    // once per fixed step, after the components' fixedUpdate
    AfterUpdate,  // after update and the frame routines, before lateUpdate
    Render,       // after lateUpdate
    EndOfFrame,   // after the end-of-frame routines
};

struct EngineOptions {
    std::filesystem::path content = "content";
    bool headless = false;        // the platform chosen at init: no window, a fixed step
    double fixedDt = 1.0 / 60.0;  // frame step without a window, and a window's first frame
    int width = 1280;
    int height = 800;
    std::string title = "Wispwood";
};

namespace app {

// Chooses the platform (platform::choose), reads the content settings and prepares the
// loop; false when the content cannot be used.
bool init(const EngineOptions& options);
const EngineOptions& options();
// Runs one frame, whose delta is the platform's (platform::Platform::frameDelta).
void step();
void requestQuit();
bool quitRequested();
// Application quit hooks, then every object and scene goes.
void shutdown();

// Adds a function to a phase; returns an id for removeHook.
int addHook(Phase phase, std::function<void()> fn);
void removeHook(int id);

}  // namespace app
}  // namespace engine
