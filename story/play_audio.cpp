/*
 * Drives one audio source with a stored clip, by direct calls or by animation events whose
 * function name selects the method. ChangeClip only stores the clip; the source receives it in
 * Play(). OnlyPlayOnce also keeps the last clip it started, to refuse an immediate repeat.
 */
#include "story/play_audio.h"

#include "engine/asset.h"
#include "engine/log.h"

using namespace engine;

WW_REGISTER(PlayAudio, "PlayAudio", engine::Component)

void PlayAudio::visit(Visitor& v) {
    WW_FIELD(v, audioSource);
    WW_FIELD(v, clip);
}

void PlayAudio::Play() {
    AudioSource* s = audioSource.get();
    if (!s) return;
    if (s->clip.get() != clip.get()) s->clip = clip;
    s->Play();
}

void PlayAudio::SafePlay() {
    AudioSource* s = audioSource.get();
    if (!s || s->isPlaying() || s->clip.get() != clip.get()) return;
    Play();
}

void PlayAudio::ChangeClip(AudioClip* newClip) { clip = newClip; }

void PlayAudio::ChangeClipAndPlay(AudioClip* newClip) {
    ChangeClip(newClip);
    Play();
}

void PlayAudio::ChangeClipAndSafePlay(AudioClip* newClip) {
    ChangeClip(newClip);
    SafePlay();
}

void PlayAudio::OnlyPlayOnce(AudioClip* newClip) {
    // Only the last clip is remembered: A, A plays once, but A, B, A plays three times. While
    // nothing is remembered, a null clip matches and is ignored.
    if (newClip == _allreadyPlayer.get()) return;
    ChangeClip(newClip);
    Play();
    _allreadyPlayer = newClip;
}

void PlayAudio::RemoveOnlyPlayOnceProtection() { _allreadyPlayer.reset(); }

bool PlayAudio::OnAnimationEvent(const std::string& function, const AnimationEventArg& arg) {
    if (function == "Play") Play();
    else if (function == "SafePlay") SafePlay();
    else if (function == "RemoveOnlyPlayOnceProtection") RemoveOnlyPlayOnceProtection();
    else if (function == "ChangeClip" || function == "ChangeClipAndPlay" || function == "ChangeClipAndSafePlay" ||
             function == "OnlyPlayOnce") {
        // An event carries text, not objects: the clip comes by its resources path.
        AudioClip* named = arg.stringParameter.empty() ? nullptr : resources::load<AudioClip>(arg.stringParameter);
        // A path that finds no clip leaves the current one in place and still counts as handled.
        // Empty text passes on as a null clip without a warning.
        if (!named && !arg.stringParameter.empty()) {
            log::warning("PlayAudio on " + gameObject()->path() + ": no clip \"" + arg.stringParameter + "\" for " + function);
            return true;
        }
        if (function == "ChangeClip") ChangeClip(named);
        else if (function == "ChangeClipAndPlay") ChangeClipAndPlay(named);
        else if (function == "ChangeClipAndSafePlay") ChangeClipAndSafePlay(named);
        else OnlyPlayOnce(named);
    } else {
        // Tells the caller that the event's function is not one of this component's.
        return false;
    }
    return true;
}
