#pragma once
// The frame loop: time, scene loads, input, fixed steps, updates, routines, rendering and
// deferred destruction, in that order. Subsystems plug into its phases.
#include <filesystem>
#include <functional>
#include <string>

#include "engine/frame_need.h"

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

// When the next frame is needed, after the frame that just ran: the earliest of what the
// routines, the components with per-frame calls, pending scene loads and the subsystems'
// frame-need sources ask for.
FrameNeed nextFrameNeeded();
// Adds a source to nextFrameNeeded; it stays through shutdown (it asks state of its own).
int addFrameNeed(std::function<FrameNeed()> fn);
void removeFrameNeed(int id);
// Called between frames: keeps the platform's frame pace, then, when the next frame is not
// needed at once (nextFrameNeeded joined with `extra`), waits for it or for a device event.
// Only a platform that keeps a frame rate sleeps; the time slept goes to the next frame's
// clocks but not to its deltas. Returns the real seconds slept.
double waitForNextFrame(FrameNeed extra = FrameNeed::onEvent());
// Real seconds slept just before this frame (0 headless). Time::time and unscaledTime hold
// them; a clock that runs on the frame deltas adds them itself.
double sleptSeconds();

// Adds a function to a phase; returns an id for removeHook.
int addHook(Phase phase, std::function<void()> fn);
void removeHook(int id);
// Whether the hook is still there (a shutdown drops them all; ids are never reused).
bool hasHook(int id);

}  // namespace app
}  // namespace engine
