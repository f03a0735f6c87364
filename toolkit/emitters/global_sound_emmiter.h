#pragma once
// The emitters' own pooled-source manager: the same pool and speaker rules as the pooled
// audio manager, but its own pool, the ClipBank/SourceBank banks, and SoundContainer as the
// running sound.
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
#include "toolkit/emitters/emitter_container.h"

namespace Moonfern::Tools {

class SoundContainer : public EmitterContainer<engine::Ref<engine::AudioSource>> {
public:
    bool loop = false;
    float lifetime = 0;
    long long since = 0;  // the frame the lifetime was set in

    engine::AudioSource* Source() const { return elements.get(); }

    // Lifetime = how long the clip sounds at the source's pitch; starts the source and the
    // per-frame updates.
    void Hold() override;

protected:
    // A sound that plays on its own until its lifetime ends: a frame at that end (a looping
    // one only ends by an abort, made in a frame). A gone source is released at once.
    engine::FrameNeed UpdateNeed() const override;
    // A sound whose source went (with its manager's scene) has nothing left to play.
    bool ReleaseCondition() override { return lifetime <= 0 || !Source(); }
    void Releasing() override;
    void Updating() override;
    void Pausing() override;
    void Resuming() override;
};

class GlobalSoundEmmiter : public MonoSingleton<GlobalSoundEmmiter>, public SourcePool {
    WW_TYPE(GlobalSoundEmmiter)
public:
    static constexpr const char* RESOURCE_PATH = "AudioPool";
    static constexpr const char* RESOURCE_PATH_FOLDER = "/AudioPools/";

    static inline engine::Ref<engine::Prefab> defaultSource;

    std::map<std::string, std::shared_ptr<SoundContainer>> _speakers;

    bool wantsUpdate() const override { return false; }
    // Loads the templates; one copy of each, the default one left switched on.
    void Init() override;

    // Plays a clip-bank entry on a pooled source; the container is already running. Null
    // without `with`, or when the clip or a source cannot be found.
    static std::shared_ptr<SoundContainer> PlaySound(const DataEnum_ClipBank& play, const DataEnum_SourceBank* with,
                                                     engine::Vec3 position, float pitch = 1, bool loop = false,
                                                     engine::GameObject* parent = nullptr, const std::string& speaker = {});
    // Self-releasing: the source goes back to the pool by itself when the sound ends (a
    // looping one once `releaseCondition` holds; never without one). `speaker` has no effect.
    static engine::AudioSource* PlaySound(const DataEnum_ClipBank& play, const DataEnum_SourceBank* with,
                                          engine::Vec3 position, float pitch, Condition releaseCondition, bool loop,
                                          SoundStopped whenSoundStop, engine::GameObject* parent = nullptr,
                                          const std::string& speaker = {});
    // A bare clip, self-releasing, on the folder template named `audioSource` or the default.
    static engine::AudioSource* PlaySound(engine::AudioClip* clip, engine::Vec3 position, float pitch,
                                          Condition releaseCondition, bool loop, SoundStopped whenSoundStop,
                                          engine::GameObject* parent = nullptr, const std::string& audioSource = {});
    // A bare clip, self-releasing, on `with`'s template or the default source.
    static engine::AudioSource* PlaySound(engine::AudioClip* clip, const DataEnum_SourceBank* with, engine::Vec3 position,
                                          float pitch, Condition releaseCondition, bool loop, SoundStopped whenSoundStop,
                                          engine::GameObject* parent = nullptr);


private:
    engine::AudioSource* ChooseSource(const DataEnum_ClipBank& play, const DataEnum_SourceBank* with);
    engine::AudioSource* GetDefaultSource() { return DefaultSource(defaultSource.get()); }
    void SoundRelease(const std::string& id, engine::AudioSource* source);
    void SpeakerRelease(const std::string& id, engine::AudioSource* source);

};

}  // namespace Moonfern::Tools
