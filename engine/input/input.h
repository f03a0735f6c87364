#pragma once
// Input state of the current frame: touches, mouse, keys and the back button. It comes
// from the platform's device events (a window's; none off-screen unless posted) and from a
// timed script.
// Screen points are pixels from the bottom-left of the screen, y up.
//
// Script file: a JSON array of events, each {"t": seconds of game time, KIND: ...}; an event
// fires in the first frame whose Time::time >= t. Kinds:
//   "down" / "move" / "up": x, y in window pixels from the TOP-left, optional "finger" (a
//       number; without it the mouse, button 0);
//   "key": a key name, e.g. "escape" (down this frame, up the next);
//   "tap": an object path "Root/Child": press at its screen point, release the next frame;
//   "drag": "from" and "to" (object paths or [x, y] window points) and "seconds" (default
//       0.5): press at from, move every frame in a straight line, release at to.
//   "wheel": [x, y] wheel steps, optional "x", "y": the mouse's window point first;
//   "resize": [width, height]: the window (or off-screen picture) takes that size.
// tap and drag take an optional "finger" too. The fields may sit beside the kind
// ({"t":1,"down":true,"x":5,"y":9}) or inside it ({"t":1,"down":{"x":5,"y":9}}).
// An object's screen point is its RectTransform rectangle's centre under a canvas, else its
// world position through Camera::main().
#include <filesystem>
#include <string>

#include "engine/engine.h"
#include "engine/math.h"

union SDL_Event;

namespace engine::input {

enum class TouchPhase { Began, Moved, Stationary, Ended, Canceled };

struct Touch {
    int fingerId = 0;  // small number, reused once the touch is over
    Vec2 position;     // screen pixels from the bottom-left
    Vec2 deltaPosition;
    TouchPhase phase = TouchPhase::Began;
};

// Adds the Input hook (idempotent), which polls the platform's events. render::init calls it.
// The options are not read any more; the platform chosen at start-up decides.
void init(const EngineOptions& options);
void shutdown();
// One frame's update, as the Input hook runs it: ends last frame's presses, then applies
// the platform's events and due script events.
void update();
// Feeds one device event (the hook does this for each the platform delivers; tests may
// call it directly).
void handleEvent(const SDL_Event& event);
// Forgets all state and the script (tests).
void reset();

int touchCount();
// Touches in the order they began; outside the range gives a default touch.
Touch getTouch(int index);

Vec2 mousePosition();
// Wheel steps this frame (x right, y up; a flipped wheel is turned back).
Vec2 mouseScrollDelta();
// Buttons: 0 left, 1 right, 2 middle.
bool getMouseButton(int button);
bool getMouseButtonDown(int button);
bool getMouseButtonUp(int button);

// Key names in lower case as SDL names them ("escape", "space", "a", "return"); the Android
// back button reads as "escape".
bool getKey(const std::string& name);
bool getKeyDown(const std::string& name);
bool getKeyUp(const std::string& name);
// Virtual buttons: "Cancel" is escape (and so the back button).
bool getButton(const std::string& name);
bool getButtonDown(const std::string& name);
bool getButtonUp(const std::string& name);
bool backPressed();

// No vibration device on desktop: logs "Vibrate".
void vibrate();

// Replaces the script with the events of `file`. Bad events are logged with the file and
// their index and skipped; false only when the file cannot be read, parsed or is no array.
bool loadScript(const std::filesystem::path& file);
// True when every script event has fired and its presses are released.
bool scriptFinished();

// Recording: from now on every pointer, touch, key, wheel and window size that reaches the
// input state (a device's events and a script's alike) is kept as a script event at the game
// time of its frame, in window points; the window's size comes first, and a new size is
// taken at the start of the frame that sees it. A point written in window points comes back
// within a few millionths of a pixel where the screen point has no exact window point. stopRecording writes
// the script that --input plays back to the same outcome (false, logged, when it cannot).
// Only the left mouse button is kept, and a key replays as held for one frame.
void startRecording(const std::filesystem::path& file);
bool recording();
bool stopRecording(std::string* error = nullptr);

}  // namespace engine::input
