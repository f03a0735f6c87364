#pragma once
// Inside the audio module: one sounding clip (a voice) and the backends that carry voices.
#include <functional>
#include <memory>
#include <string>

#include "engine/audio/audio.h"
#include "engine/audio/audio_clip.h"
#include "engine/object.h"

namespace engine {
class AudioSource;
}

namespace engine::audio {

struct Voice {
    Ref<AudioClip> clip;
    double time = 0;          // seconds into the clip
    float scale = 1;          // one-shot volume scale
    float gain = 1;           // volume heard: 0 when muted
    float pitch = 1;
    bool loop = false;
    bool paused = false;
    bool finished = false;    // a non-looping voice reached its end
    long long startFrame = -1;
    unsigned handle = 0;      // the backend's own voice; 0: none, it runs on the clock
};

class Backend {
public:
    virtual ~Backend() = default;
    virtual const char* name() const = 0;
    virtual bool hasDevice() const = 0;
    // Begins output at v.time (the voice may stay without handle: it then runs on the clock).
    virtual void start(Voice& v) = 0;
    virtual void pause(Voice& v) = 0;
    virtual void resume(Voice& v) = 0;
    // Ends output and frees the handle.
    virtual void stop(Voice& v) = 0;
    // Moves output to v.time.
    virtual void seek(Voice& v) = 0;
    // Once a frame: applies gain, pitch and loop, then moves v.time on (by `dt` of game
    // time on the clock, or to where the device is) and sets v.finished at a non-looping end.
    virtual void update(Voice& v, double dt) = 0;
    // Where the voice is now.
    virtual double position(const Voice& v) const = 0;
    // The clip is going away; no voice uses it any more.
    virtual void forgetClip(const AudioClip& clip) = 0;
};

// The clock of a voice without output: dt × pitch, wrapping or finishing at the clip's end.
void advanceOnClock(Voice& v, double dt);

std::unique_ptr<Backend> makeNullBackend();
// Null (said once to the user) when no device or context can be opened.
std::unique_ptr<Backend> makeOpenAlBackend();

// init() with the output `open` makes instead of the platform's (tests reach a device on
// the fixed clock this way); a null result leaves the null device.
void initWith(const std::function<std::unique_ptr<Backend>()>& open);
// openDevice() with the output `open` makes.
void openDeviceWith(const std::function<std::unique_ptr<Backend>()>& open);

namespace detail {
Backend& backend();
void addSource(AudioSource* s);
void removeSource(AudioSource* s);
void clipDestroyed(const AudioClip* clip);
// Makes sure the per-frame step is in the frame loop (app::shutdown drops every hook).
void ensureHook();
void record(PlayRecord r);
void warnOnce(const char* key, const std::string& text);
}  // namespace detail

}  // namespace engine::audio
