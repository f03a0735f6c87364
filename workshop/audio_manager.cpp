/*
 * Plays a jingle once, then looping music, and fades that music as the menu and the workshops
 * report changes. Fades go through FadeTo, which stores the two end volumes and lets the fader
 * drive VolumeStep; a dip chains a fade to silence, a wait in FadeAfter and a second fade. The
 * stored end volumes are shared, so they describe the latest fade. Init has to run before a fade
 * can start, because it creates the fader.
 */
#include "workshop/audio_manager.h"

#include <algorithm>

#include "engine/log.h"
#include "engine/scene.h"
#include "engine/world.h"

namespace Moonfern::Wispwood::Workshop {

using Moonfern::Tools::Fade;
using Moonfern::Tools::Transition;
using Moonfern::Tools::TransitionEvent;

WW_REGISTER(AudioManager, "Moonfern.Wispwood.Workshop.AudioManager", Moonfern::Tools::MonoSingletonBase)

void AudioManager::visit(engine::Visitor& v) {
    WW_FIELD(v, mainClip);
    WW_FIELD(v, jingleClip);
    WW_FIELD(v, manualTimeJingle);
    WW_FIELD(v, fadeCurve);
    WW_FIELD(v, volumeReductionLevel);
    WW_FIELD(v, timeFadeOutFromMenu);
    WW_FIELD(v, timeReductionFromMenu);
    WW_FIELD(v, timeFadeInFromMenu);
    WW_FIELD(v, timeFadeInToMenu);
    WW_FIELD(v, timeFadeOutWin);
    WW_FIELD(v, timeReductionWin);
    WW_FIELD(v, timeFadeInWin);
}

void AudioManager::Init() {
    engine::scenes::dontDestroyOnLoad(gameObject());
    _fader = std::make_unique<Fade>();
    startCoroutine(StartMusic());
}

void AudioManager::Deinit() {
    // The flag makes a second call return at once, so the object is destroyed through here a
    // single time.
    if (_deinit) return;
    _deinit = true;
    StopListening();
    _fader.reset();
    engine::destroy(gameObject());
}

engine::Routine AudioManager::StartMusic() {
    if (engine::AudioSource* jingle = jingleClip.get()) {
        jingle->volume = 1;
        jingle->loop = false;
        jingle->Play();
    } else {
        engine::log::warning("AudioManager " + gameObject()->path() + ": no jingleClip");
    }
    // The wait counts from the start of the jingle, whatever its length, and also runs when there
    // is no jingle.
    co_await engine::WaitSeconds(manualTimeJingle);
    engine::AudioSource* music = mainClip.get();
    if (!music) {
        engine::log::warning("AudioManager " + gameObject()->path() + ": no mainClip");
        co_return;
    }
    music->loop = true;
    music->time(0);
    music->volume = 1;
    music->Play();
}

float AudioManager::CurrentVolume() const {
    engine::AudioSource* music = mainClip.get();
    return music ? music->volume : 0.f;
}

void AudioManager::VolumeStep(float progress) {
    engine::AudioSource* music = mainClip.get();
    if (!music) return;
    const float share = std::clamp(fadeCurve.evaluate(progress), 0.f, 1.f);
    // Linear blend between the stored ends: from 1 to 0.5 with the curve at 0.5, the volume is
    // 0.75.
    music->volume = _volumeActual + (_volumeReduction - _volumeActual) * share;
    // At exactly zero the music is paused, not stopped, so a later step above zero resumes it
    // where it was.
    if (music->volume == 0) music->Pause();
    else if (!music->isPlaying()) music->UnPause();
}

void AudioManager::FadeTo(float target, float time, std::function<void()> end) {
    // The fader is null before Init and after Deinit, so a FadeAfter that wakes up late changes
    // nothing.
    if (!_fader) return;
    // The start is the volume at this moment, so a fade begun halfway through another one
    // continues without a jump.
    _volumeActual = CurrentVolume();
    _volumeReduction = target;
    _fader->Start(time, [this](float p) { VolumeStep(p); }, std::move(end));
}

// The wait is not cancelled by later fades: when it expires it starts its own.
engine::Routine AudioManager::FadeAfter(float wait, float target, float time) {
    co_await engine::WaitSeconds(wait);
    FadeTo(target, time, {});
}

void AudioManager::OnLoadingFromMenu(bool fromStory) {
    _fromStory = fromStory;
    FadeTo(0, timeFadeOutFromMenu, [this] {
        // Read when the fade ends, not when it starts. For a workshop the defaults give 1.5 s out,
        // 1 s of silence and 0.5 s up to half volume.
        if (_fromStory) return;  // silent for the whole story
        startCoroutine(FadeAfter(timeReductionFromMenu, volumeReductionLevel, timeFadeInFromMenu));
    });
}

void AudioManager::OnWinWorkshop() {
    FadeTo(0, timeFadeOutWin, [this] {
        startCoroutine(FadeAfter(timeReductionWin, volumeReductionLevel, timeFadeInWin));
    });
}

void AudioManager::OnReturnMenu() {
    if (_fromStory) {
        // After a story the music restarts from its beginning; after a workshop it carries on.
        // This must be tested before the flag is cleared below.
        if (engine::AudioSource* music = mainClip.get()) music->time(0);
    }
    _fromStory = false;
    FadeTo(1, timeFadeInToMenu, {});
}

void AudioManager::OnLoadingFromMenuAtClosing(bool fromStory) {
    StopListening();
    Transition* transition = Transition::Instance();
    if (!transition) return;
    engine::Ref<AudioManager> self(this);
    _transitionListener = transition->AddListener([self, fromStory](Transition*, TransitionEvent& e) {
        AudioManager* me = self.get();
        // Other states leave the listener registered, waiting for Closing.
        if (!me || e.state != Moonfern::Tools::TransitionState::Closing) return;
        me->StopListening();
        me->OnLoadingFromMenu(fromStory);
    });
}

void AudioManager::StopListening() {
    if (!_transitionListener) return;
    // Zero stands for no listener, so the id is copied before the member is cleared.
    const int id = _transitionListener;
    _transitionListener = 0;
    // The transition may be gone already when the application closes.
    for (Transition* t : engine::world::findObjectsOfType<Transition>(true))
        t->RemoveListener(id);
}

}  // namespace Moonfern::Wispwood::Workshop
