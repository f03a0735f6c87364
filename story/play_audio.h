#pragma once
// A story sound player over one audio source: play its clip, play it only when it is not
// already sounding, or play a clip once until told to forget it. Content controls and
// animation events call these; the ones taking a clip name it by its resources path.
#include <string>

#include "engine/anim/animation_event.h"
#include "engine/audio/audio_clip.h"
#include "engine/audio/audio_source.h"
#include "engine/gameobject.h"
#include "engine/reflect.h"

class PlayAudio : public engine::Component, public engine::IAnimationEventReceiver {
    WW_TYPE(PlayAudio)
public:
    void visit(engine::Visitor& v) override;
    bool wantsUpdate() const override { return false; }

    // Gives `clip` to the source when it holds another one and plays from the start.
    void Play();
    void ChangeClipAndPlay(engine::AudioClip* newClip);
    void ChangeClipAndSafePlay(engine::AudioClip* newClip);
    // Plays only a source that is silent and already holds `clip`.
    void SafePlay();
    void ChangeClip(engine::AudioClip* newClip);
    // The same clip twice in a row plays once.
    void OnlyPlayOnce(engine::AudioClip* newClip);
    void RemoveOnlyPlayOnceProtection();

    bool OnAnimationEvent(const std::string& function, const engine::AnimationEventArg& arg) override;

    engine::Ref<engine::AudioSource> audioSource;
    engine::Ref<engine::AudioClip> clip;

private:
    engine::Ref<engine::AudioClip> _allreadyPlayer;
};
