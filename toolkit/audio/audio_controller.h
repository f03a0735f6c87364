#pragma once
// The sound member of the controller family: each container plays one clip-bank entry on a
// pooled source, with a fixed or random pitch, optionally on a speaker or following the
// object that plays it.
#include <memory>

#include "persistence/guid.h"
#include "toolkit/audio/audio_banks.h"
#include "toolkit/layout/min_max_slider.h"
#include "toolkit/audio/pooled_audio_manager.h"
#include "toolkit/controllers/controller.h"

namespace Moonfern::Tools {

class AudioContainer : public Container<AudioPlayer> {
public:
    GUIDSelect speaker;  // its value is the speaker name
    bool useSpeaker = false;
    DataEnum_AudioClipBank play;
    DataEnum_AudioSourceBank with;  // without a bank: the clip bank's default source
    bool useRandomPitch = false;
    bool detachFromPool = false;    // destroyed after use instead of going back to the pool
    MinMaxSlider slider{-3, 3, 1, 1};
    bool attachToObject = false;
    bool loop = false;

    void visit(engine::Visitor& v) override;

    // Set by code (workshops tune it to the game's progress); used when the pitch is not random.
    float Pitch() const { return pitch_; }
    void Pitch(float value) { pitch_ = value; }

    // Plays at the position of `obj` (the controller's transform); null when the clip entry,
    // its bank or its index is missing, or no source can be had.
    std::shared_ptr<AudioPlayer> Play(engine::Transform* obj) override;
    std::shared_ptr<AudioPlayer> Play(engine::Transform* obj, float pitch);

    // Destroys the object of the player's source.
    static void AutoDelete(AudioPlayer* audioPlayer);

private:
    std::shared_ptr<AudioPlayer> PlayWith(engine::Transform* obj, float pitch);
    float pitch_ = 1;
};

class AudioController : public Controller<AudioContainer, AudioPlayer> {
    WW_TYPE(AudioController)
};

}  // namespace Moonfern::Tools
