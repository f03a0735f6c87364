/*
 * Plays one main clip and any number of one-shots for a scene object, each as a Voice that the
 * source owns and the current backend carries. Play and PlayOneShot start voices and log them;
 * stepAudio, called once a frame, refreshes their volume and pitch, moves them on and drops those
 * that finished. The public fields may change at any time without a call, so the methods compare
 * the main voice with `clip` before they rely on it.
 */
#include "engine/audio/audio_source.h"

#include <algorithm>
#include <cmath>

#include "engine/audio/backend.h"
#include "engine/log.h"
#include "engine/reflect.h"
#include "engine/time.h"

namespace engine {

WW_REGISTER(AudioSource, "Engine.AudioSource", Component)

using audio::Voice;

namespace {
float unitVolume(float x) { return std::isnan(x) ? 0.f : std::clamp(x, 0.f, 1.f); }
std::string pathOf(const AudioSource* s) { return s->gameObject() ? s->gameObject()->path() : std::string(); }
}  // namespace

AudioSource::AudioSource() { audio::detail::addSource(this); }

// Each voice goes through endVoice, because destroying a Voice alone would not give its handle
// back to the backend.
AudioSource::~AudioSource() {
    endVoice(main_);
    for (auto& s : shots_) endVoice(s);
    audio::detail::removeSource(this);
}

void AudioSource::visit(Visitor& v) {
    WW_FIELD(v, clip);
    WW_FIELD(v, playOnAwake);
    WW_FIELD(v, loop);
    WW_FIELD(v, volume);
    WW_FIELD(v, pitch);
    WW_FIELD(v, mute);
    WW_FIELD(v, spatialBlend);
}

void AudioSource::onEnable() {
    audio::detail::ensureHook();
    if (playOnAwake && clip) Play();
}

void AudioSource::onDisable() { Stop(); }

void AudioSource::endVoice(std::unique_ptr<Voice>& v) {
    if (!v) return;
    audio::detail::backend().stop(*v);
    v.reset();
}

void AudioSource::applyParams(Voice& v) const {
    // Volume is held to 0..1, but the one-shot scale only from below: volume 0.5, scale 2 and
    // master 0.5 give 0.5. A NaN scale comes out of max as 0.
    v.gain = mute ? 0.f : unitVolume(volume) * std::max(0.f, v.scale) * audio::masterVolume();
    // Below zero would run the clock backwards; it stands still instead.
    v.pitch = std::isnan(pitch) ? 1.f : std::max(0.f, pitch);
}

// Giving the source another clip stops the one it was playing.
bool AudioSource::mainIsCurrent() const { return main_ && main_->clip.get() == clip.get(); }

// `clip` is a plain field, so a change is noticed here, at the next call, rather than when it is
// assigned. The start time belonged to the old clip and is dropped with it.
void AudioSource::dropStaleMain() {
    if (main_ && !mainIsCurrent()) {
        endVoice(main_);
        startAt_ = 0;
    }
}

void AudioSource::Play() {
    dropStaleMain();
    if (!clip) return;
    if (!isActiveAndEnabled()) {
        log::warning("Cannot play a disabled audio source: " + pathOf(this));
        return;
    }
    audio::detail::ensureHook();
    // Play restarts a clip that is already sounding; the one-shots are left alone.
    endVoice(main_);
    auto v = std::make_unique<Voice>();
    v->clip = clip;
    v->loop = loop;
    // Clamped again, as startAt_ may have been set while another, longer clip was in the field. It
    // serves one Play and is then reset.
    v->time = std::clamp(double(startAt_), 0.0, double(clip->length()));
    v->startFrame = Time::frameCount;
    startAt_ = 0;
    applyParams(*v);
    audio::detail::backend().start(*v);
    main_ = std::move(v);
    // The logged volume leaves out mute and the master volume; mute has its own entry.
    audio::detail::record({clip->name(), pathOf(this), main_->pitch, unitVolume(volume), Time::time, false, loop, mute});
}

void AudioSource::PlayOneShot(AudioClip* other, float volumeScale) {
    if (!other) {
        log::warning("PlayOneShot without a clip on " + pathOf(this));
        return;
    }
    if (!isActiveAndEnabled()) {
        log::warning("Cannot play a disabled audio source: " + pathOf(this));
        return;
    }
    audio::detail::ensureHook();
    auto v = std::make_unique<Voice>();
    // The loop flag keeps its default of false and startAt_ is not used, so a one-shot runs once
    // from the beginning.
    v->clip = other;
    v->scale = volumeScale;
    v->startFrame = Time::frameCount;
    applyParams(*v);
    audio::detail::backend().start(*v);
    shots_.push_back(std::move(v));
    audio::detail::record(
        {other->name(), pathOf(this), shots_.back()->pitch, unitVolume(volume) * std::max(0.f, volumeScale), Time::time, true, false, mute});
}

void AudioSource::Pause() {
    forEachVoice([](Voice& v) {
        if (v.paused) return;
        v.paused = true;
        audio::detail::backend().pause(v);
    });
}

void AudioSource::UnPause() {
    // Done first, so that a clip replaced during the pause does not sound again.
    dropStaleMain();
    forEachVoice([](Voice& v) {
        if (!v.paused) return;
        v.paused = false;
        audio::detail::backend().resume(v);
    });
}

void AudioSource::Stop() {
    endVoice(main_);
    for (auto& s : shots_) endVoice(s);
    shots_.clear();
    startAt_ = 0;
}

bool AudioSource::isPlaying() const {
    // A const method cannot drop a stale main voice, so one that no longer matches `clip` is
    // merely not counted.
    if (mainIsCurrent() && !main_->paused && !main_->finished) return true;
    for (auto& s : shots_)
        if (!s->paused && !s->finished) return true;
    return false;
}

float AudioSource::time() const {
    if (mainIsCurrent()) return float(audio::detail::backend().position(*main_));
    // A main voice of a replaced clip reads as 0, which is where the new clip would start.
    return main_ ? 0.f : startAt_;
}

void AudioSource::time(float seconds) {
    dropStaleMain();
    double len = clip ? clip->length() : 0.0;
    // NaN goes to the start; without a clip the length is 0, so any time becomes 0.
    double t = std::isnan(seconds) ? 0.0 : std::clamp(double(seconds), 0.0, len);
    if (main_) {
        main_->time = t;
        main_->finished = false;
        audio::detail::backend().seek(*main_);
    } else {
        startAt_ = float(t);
    }
}

void AudioSource::stepAudio(double dt) {
    dropStaleMain();
    auto& b = audio::detail::backend();
    auto step = [&](Voice& v, bool isMain) {
        if (!v.clip) {
            v.finished = true;
            return;
        }
        // Read every frame so that a change of `loop` reaches a clip already sounding; one-shots
        // keep their own flag.
        if (isMain) v.loop = loop;
        applyParams(v);
        // A voice started during this frame begins counting from the next one.
        b.update(v, v.startFrame == Time::frameCount ? 0.0 : dt);
    };
    if (main_) {
        step(*main_, true);
        // The voice goes in the frame it ends, and time() then reports startAt_, which Play had
        // set back to 0.
        if (main_->finished) endVoice(main_);
    }
    for (auto& s : shots_) {
        step(*s, false);
        if (s->finished) endVoice(s);
    }
    // Ended one-shots are null by now; they are removed after the loop because erasing inside it
    // would invalidate its iterators.
    shots_.erase(std::remove(shots_.begin(), shots_.end(), nullptr), shots_.end());
}

void AudioSource::dropClip(const AudioClip* gone) {
    if (main_ && main_->clip.get() == gone) endVoice(main_);
    for (auto& s : shots_)
        if (s->clip.get() == gone) endVoice(s);
    shots_.erase(std::remove(shots_.begin(), shots_.end(), nullptr), shots_.end());
}

}  // namespace engine
