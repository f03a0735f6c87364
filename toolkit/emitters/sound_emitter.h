#pragma once
// Components that play pooled sounds from content bindings (button and animation events):
// SoundEmitter plays one of its entries by a play mode, or all of them; RemoteSoundEmmiter
// plays one entry or a bare clip at its own position.
#include <memory>
#include <string>
#include <vector>

#include "engine/anim/animation_event.h"
#include "engine/gameobject.h"
#include "engine/reflect.h"
#include "toolkit/audio/audio_banks.h"
#include "toolkit/emitters/global_sound_emmiter.h"
#include "toolkit/layout/min_max_slider.h"

namespace Moonfern::Tools {

// One sound an emitter can play: a clip-bank entry, its source, pitch and routing.
class PlayAudio {
public:
    std::string _name;
    std::string speaker;
    DataEnum_ClipBank play;
    DataEnum_SourceBank with;
    bool useRandomPitch = false;
    MinMaxSlider slider{-3, 3, 1, 1};
    bool attachToObject = false;
    bool loop = false;
    float Pitch = 1;

    const std::string& name() const { return _name; }

    void visit(engine::Visitor& v);

    // Null when the entry's clip is not in its bank.
    std::shared_ptr<SoundContainer> Play(engine::Vec3 pos, engine::GameObject* obj);
    std::shared_ptr<SoundContainer> PlayAtGameObjectPosition(engine::GameObject* obj);
    // A bare clip with this entry's source, pitch, parent and loop; it releases itself.
    engine::AudioSource* PlayAudioClip(engine::AudioClip* clip, engine::Vec3 pos, engine::GameObject* obj);

private:
    float ChoosePitch() const { return useRandomPitch ? slider.Random() : Pitch; }
    engine::GameObject* ParentFor(engine::GameObject* obj) const { return attachToObject ? obj : nullptr; }
};

class SoundEmitter : public engine::Component, public engine::IAnimationEventReceiver {
    WW_TYPE(SoundEmitter)
public:
    enum class Mode { Random = 0, PingPong = 1, Clamp = 2, Loop = 3, All = 4, Position = 5 };

    Mode playMode = Mode::Random;
    std::vector<PlayAudio> resource;
    int positionPlay = 0;
    std::vector<std::shared_ptr<SoundContainer>> containers;

    void visit(engine::Visitor& v) override;
    bool wantsUpdate() const override { return false; }

    // Plays the entry the mode picks next (every entry with All).
    void Play();
    void PlayAudioClipAtIndex(int audioIndex);
    // The first entry of that name.
    void PlayAudioClip(const std::string& audioName);
    // `clip` through the entry at positionPlay, or on the default source when there is none.
    void PlayAudioClip_Single(engine::AudioClip* clip);
    void Pause();
    void Resume();
    void Abort();
    // Content's clip and trigger events: Play, PlayAudioClipAtIndex (int), PlayAudioClip
    // (string), Pause, Resume, Abort.
    bool OnAnimationEvent(const std::string& function, const engine::AnimationEventArg& arg) override;

    // The entry index the mode picks for `count` entries, moving positionPlay as the mode does.
    int NextIndex(int count);

private:
    void PlayEntry(PlayAudio& entry);
    void Released(const std::string& id, engine::Ref<engine::AudioSource> source);
};

class RemoteSoundEmmiter : public engine::Component, public engine::IAnimationEventReceiver {
    WW_TYPE(RemoteSoundEmmiter)
public:
    PlayAudio resource;
    bool preventRepeat = false;
    // Hash of the last clip PlayAudio3D played.
    int _lastClipID = 0;

    void visit(engine::Visitor& v) override;
    bool wantsUpdate() const override { return false; }

    void PlayAudioBank();
    // "PlayAudioBank" from content events.
    bool OnAnimationEvent(const std::string& function, const engine::AnimationEventArg& arg) override;
    // On the default source at pitch 1; with preventRepeat, the clip just played is ignored.
    void PlayAudio3D(engine::AudioClip* clip);

private:
    bool played_ = false;
};

}  // namespace Moonfern::Tools

WW_ENUM(Moonfern::Tools::SoundEmitter::Mode, {"Random", 0}, {"PingPong", 1}, {"Clamp", 2}, {"Loop", 3}, {"All", 4},
        {"Position", 5})
