#pragma once
// A sound player on a scene object. Always heard flat (no position), whatever spatialBlend
// says; the field is kept for the content. Output goes through the current audio backend
// (engine/audio/audio.h); without a device the null device keeps the clock.
#include <memory>
#include <vector>

#include "engine/audio/audio_clip.h"
#include "engine/gameobject.h"

namespace engine {

namespace audio {
struct Voice;
}

class AudioSource final : public Component {
    WW_TYPE(AudioSource)
public:
    AudioSource();
    ~AudioSource() override;
    void visit(Visitor& v) override;
    bool wantsUpdate() const override { return false; }
    void onEnable() override;
    void onDisable() override;

    Ref<AudioClip> clip;
    bool playOnAwake = true;  // plays `clip` each time the source is enabled
    bool loop = false;
    float volume = 1;         // 0..1, read every frame
    float pitch = 1;          // speed and pitch together; any positive value, read every frame
    bool mute = false;        // silent, but the clock goes on
    float spatialBlend = 0;   // 0 = 2D

    // Starts `clip` from the beginning (or from the time set while stopped). Logs a warning
    // and does nothing on a disabled source or one on an inactive object.
    void Play();
    void Pause();
    void UnPause();
    // Stops the clip and every one-shot; the time goes back to 0.
    void Stop();
    // The clip or a one-shot is sounding (a paused source is not playing).
    bool isPlaying() const;
    // Seconds into the clip. Setting it moves a playing or paused clip there; while stopped
    // it is where the next Play starts. Kept within 0..length.
    float time() const;
    void time(float seconds);
    // Plays `other` once over whatever plays, at volume × volumeScale; Stop and Pause reach it,
    // time() does not.
    void PlayOneShot(AudioClip* other, float volumeScale = 1);

    // Engine internals: the per-frame step of the backend, and a clip that goes away.
    void stepAudio(double dt);
    void dropClip(const AudioClip* gone);
    template <class F> void forEachVoice(F fn) {
        if (main_) fn(*main_);
        for (auto& s : shots_) fn(*s);
    }

private:
    bool mainIsCurrent() const;
    void dropStaleMain();
    void endVoice(std::unique_ptr<audio::Voice>& v);
    void applyParams(audio::Voice& v) const;

    std::unique_ptr<audio::Voice> main_;               // the clip; null while stopped
    std::vector<std::unique_ptr<audio::Voice>> shots_;  // one-shots still sounding
    float startAt_ = 0;
};

}  // namespace engine
