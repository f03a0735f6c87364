#pragma once
// The menu and workshop side's background music: a start jingle, then the looping music,
// ducked when the child leaves the menu and when a workshop is won, raised again when the
// menu comes back. One per run; it survives scene changes.
#include <memory>

#include "engine/audio/audio_source.h"
#include "engine/curve.h"
#include "engine/routine.h"
#include "services/mono_singleton.h"
#include "shell/transition.h"

namespace Moonfern::Wispwood::Workshop {

class AudioManager : public Moonfern::Tools::MonoSingleton<AudioManager> {
    WW_TYPE(AudioManager)
public:
    void visit(engine::Visitor& v) override;
    void Init() override;
    // Destroys the manager's scene object (a second copy, or the application closing).
    void Deinit() override;
    bool wantsUpdate() const override { return false; }

    // The menu is left for a story (true) or a workshop (false); called on `Closing`.
    void OnLoadingFromMenu(bool fromStory);
    // Called by every workshop manager at the start of its win sequence.
    void OnWinWorkshop();
    // Called when the menu is shown again.
    void OnReturnMenu();
    // Calls OnLoadingFromMenu(fromStory) when the shared transition next announces
    // `Closing`, once; a later call replaces a pending one.
    void OnLoadingFromMenuAtClosing(bool fromStory);

    engine::Ref<engine::AudioSource> mainClip;
    engine::Ref<engine::AudioSource> jingleClip;
    float manualTimeJingle = 1;
    engine::Curve fadeCurve = engine::Curve::linear(0, 0, 1, 1);
    float volumeReductionLevel = 0.5f;
    float timeFadeOutFromMenu = 1.5f;
    float timeReductionFromMenu = 1;
    float timeFadeInFromMenu = 0.5f;
    float timeFadeInToMenu = 1.5f;
    float timeFadeOutWin = 0.5f;
    float timeReductionWin = 1;
    float timeFadeInWin = 0.5f;
    bool _fromStory = false;
    std::unique_ptr<Moonfern::Tools::Fade> _fader;
    float _volumeReduction = 0;
    float _volumeActual = 0;

private:
    float CurrentVolume() const;
    void FadeTo(float target, float time, std::function<void()> end);
    void VolumeStep(float progress);
    engine::Routine StartMusic();
    engine::Routine FadeAfter(float wait, float target, float time);
    void StopListening();

    int _transitionListener = 0;
    bool _deinit = false;
};

}  // namespace Moonfern::Wispwood::Workshop
