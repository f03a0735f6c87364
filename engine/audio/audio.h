#pragma once
// Sound output and the record of what played.
//
// Two backends: an output device (the window platform's), and the null device used off-screen,
// in tests and when no device can be opened. The null device makes no sound but keeps each
// source's clock: every frame a playing source moves on by deltaTime × pitch, a looping one
// wraps at the clip's end and any other stops there. With a device the clock is the device's.
// Sources start on the null device until init says otherwise, so tests need no init.
//
// Every Play and PlayOneShot is recorded in the play log, whatever the backend.
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

namespace engine::audio {

// Opens the platform's audio output (platform::current().openAudio()); when it has no
// device (or it cannot be opened, logged as a warning) the null device is used. Sounds
// already playing carry on with the new backend. Starts a fresh play log. Calling it again
// starts over.
void init();
// As init, on the null device until openDevice: for a run that opens its device once it
// has started.
void initWithoutDevice();
// Opens the platform's audio output now (as init does) without starting over: whatever
// already plays moves to the device from where it is, the play log stays.
void openDevice();
// Closes the device; whatever still plays carries on, silent, on the null device.
void shutdown();
// "openal" or "null".
const char* backendName();
// True when sounds reach a device.
bool hasDevice();
// The volume of everything, 0 (silent) to 1 (clamped); it scales every source's own volume.
void setMasterVolume(float volume);
float masterVolume();

struct PlayRecord {
    std::string clip;    // clip name
    std::string object;  // path of the source's object
    float pitch = 1;
    float volume = 1;    // the source's volume (× the one-shot's scale)
    double time = 0;     // game time (scaled) when it started
    bool oneShot = false;
    bool loop = false;
    bool mute = false;
};

// What played since init, or since the frame loop was last started again after
// app::shutdown, whichever is later; oldest first.
const std::vector<PlayRecord>& playLog();
void clearPlayLog();
// The play log as a JSON array of {"clip","object","pitch","volume","time","oneShot","loop","mute"}.
nlohmann::json playLogJson();
// For the state dump: {"backend", "masterVolume", "playing": [{"object","clip","time","loop","paused","voices"}],
// "played": playLogJson()}.
nlohmann::json stateJson();

}  // namespace engine::audio
