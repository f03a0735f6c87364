#pragma once
// Short sounds on reusable audio sources. Sources live on copies of source templates; a copy
// that has finished is switched off and pushed back onto its template's stack, and the next
// request for that template pops it instead of making a new copy. The pool never shrinks.
// Sounds may go to a named speaker, which plays one sound at a time.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/asset.h"
#include "engine/audio/audio_source.h"
#include "engine/math.h"
#include "engine/routine.h"
#include "services/mono_singleton.h"
#include "toolkit/audio/audio_banks.h"
#include "toolkit/audio/source_pool.h"
#include "toolkit/controllers/player.h"

namespace Moonfern::Tools {

// One sound on a pooled source; the source is `elements`.
class AudioPlayer : public Player<engine::Ref<engine::AudioSource>> {
public:
    // The source's object name when the sound started: its template's name and pool key.
    std::string audioId;
    bool loop = false;

    engine::AudioSource* Source() const { return elements.get(); }

    // -1 for a looping sound, else the seconds left.
    float Lifetime() const override { return loop ? -1.f : lifetime; }
    // Lifetime = how long the clip sounds; starts the source and the per-frame updates.
    void Hold() override;

protected:
    void SetLifetime(float) override {}
    bool ReleaseCondition() override { return !loop && lifetime <= 0; }
    void Releasing() override;
    void Updating() override;
    void Pausing() override;
    void Resuming() override;
};

class PooledAudioManager : public MonoSingleton<PooledAudioManager>, public SourcePool {
    WW_TYPE(PooledAudioManager)
public:
    static constexpr const char* RESOURCE_PATH = "AudioPool";
    static constexpr const char* RESOURCE_PATH_FOLDER = "/AudioPools/";

    // The default source template, shared by every manager.
    static inline engine::Ref<engine::Prefab> defaultSource;

    // The sound each speaker owns; an empty entry once it ended.
    std::map<std::string, std::shared_ptr<AudioPlayer>> _speakers;

    bool wantsUpdate() const override { return false; }
    // Loads the templates and makes one idle copy of each.
    void Init() override;

    // Plays one clip-bank entry on a pooled source; the player is already running. Null when
    // the clip bank, the clip or the source cannot be found. `with` without a bank uses the
    // clip bank's default source. `selfManaged` has no effect.
    static std::shared_ptr<AudioPlayer> PlaySound(const DataEnum_AudioClipBank& play, const DataEnum_AudioSourceBank& with,
                                                  engine::Vec3 position, float pitch = 1, bool loop = false,
                                                  engine::GameObject* parent = nullptr, const std::string& speaker = {},
                                                  bool selfManaged = false);
    // Plays without a player: the source goes back to the pool by itself when the sound ends
    // (a looping one once `releaseCondition` holds; never without one). `speaker` has no effect.
    static engine::AudioSource* PlaySoundFlowControl(const DataEnum_AudioClipBank& play, const DataEnum_AudioSourceBank& with,
                                                     engine::Vec3 position, float pitch, Condition releaseCondition,
                                                     bool loop, SoundStopped whenSoundStop,
                                                     engine::GameObject* parent = nullptr, const std::string& speaker = {});
    // The same for a bare clip on the folder template named `audioSource`, or on the default
    // source when that name is empty or not a folder template.
    static engine::AudioSource* PlaySoundFlowControl(engine::AudioClip* clip, engine::Vec3 position, float pitch,
                                                     Condition releaseCondition, bool loop, SoundStopped whenSoundStop,
                                                     engine::GameObject* parent = nullptr, const std::string& audioSource = {});

    // A pooled source chosen as PlaySound chooses it, switched on, nothing played. The caller
    // owns it from then on.
    engine::AudioSource* GetAudioSource_SelfManaged(const DataEnum_AudioClipBank& play, const DataEnum_AudioSourceBank& with);


private:
    static engine::AudioSource* PlaySound(engine::AudioClip* clip, const DataEnum_AudioSourceBank& with, engine::Vec3 position,
                                          float pitch, Condition releaseCondition, bool loop, SoundStopped whenSoundStop,
                                          engine::GameObject* parent);

    engine::AudioSource* ChooseSource(const DataEnum_AudioClipBank& play, const DataEnum_AudioSourceBank& with);
    engine::AudioSource* GetDefaultSource() { return DefaultSource(defaultSource.get()); }
    void SoundRelease(Player<>* player);
    void SpeakerRelease(Player<>* player);

};

}  // namespace Moonfern::Tools
