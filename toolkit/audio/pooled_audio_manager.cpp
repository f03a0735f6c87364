/*
 * Plays clips on pooled sources in two ways. The bank-entry PlaySound wraps the source in an
 * AudioPlayer, whose per-frame countdown ends the sound and whose release callback returns the
 * source to the pool. The other play functions make no player and leave the return to
 * StartSelfRelease. Both ways pick a source, set it up with Place and only then start what will
 * release it. `_speakers` ties a name to its current player, so a new sound there first aborts the
 * old one.
 */
#include "toolkit/audio/pooled_audio_manager.h"

#include "engine/content.h"
#include "engine/time.h"
#include "services/coroutine_holder.h"

namespace Moonfern::Tools {

WW_REGISTER(PooledAudioManager, "Moonfern.Tools.PooledAudioManager", MonoSingletonBase)

// --- player ---

void AudioPlayer::Hold() {
    engine::AudioSource* s = Source();
    // The duration is worked out once from the clip and pitch the source has now; a later pitch
    // change does not alter the countdown. Without a source it is 0, so a sound that does not loop
    // meets its release condition at once.
    lifetime = s ? SoundDuration(s->clip.get(), s->pitch) : 0;
    if (s) s->Play();
    HoldUpdates();
}

void AudioPlayer::Updating() {
    // A lifetime of 0.5 with frames of 0.2 goes to 0.3, 0.1 and -0.1, and ReleaseCondition holds
    // from the third frame on. A looping sound is not counted down and ends only when something
    // else releases it.
    if (!loop) lifetime -= engine::Time::deltaTime;
}

void AudioPlayer::Releasing() {
    if (engine::AudioSource* s = Source()) s->Stop();
}

void AudioPlayer::Pausing() {
    if (engine::AudioSource* s = Source()) s->Pause();
}

void AudioPlayer::Resuming() {
    if (engine::AudioSource* s = Source()) s->UnPause();
}

// --- manager ---

void PooledAudioManager::Init() {
    _speakers.clear();
    defaultSource = engine::resources::load<engine::Prefab>(RESOURCE_PATH);
    // The default template has to be loaded before this call, which receives it along with the
    // folder path.
    LoadTemplates(gameObject(), defaultSource.get(), RESOURCE_PATH_FOLDER, false);
}








engine::AudioSource* PooledAudioManager::ChooseSource(const DataEnum_AudioClipBank& play, const DataEnum_AudioSourceBank& with) {
    // The choice depends on a bank being set, not on its entry being found: if `with` has a bank
    // but a bad index, the clip bank's default and the general default are not tried.
    if (with.Item()) return GetSource(with);
    AudioClipBank* bank = play.Item().get();
    if (bank && bank->defaultPrefab.Item()) return GetSource(bank->defaultPrefab);
    return GetDefaultSource();
}

engine::AudioSource* PooledAudioManager::GetAudioSource_SelfManaged(const DataEnum_AudioClipBank& play,
                                                                    const DataEnum_AudioSourceBank& with) {
    return ChooseSource(play, with);
}



void PooledAudioManager::SoundRelease(Player<>* player) {
    auto* p = dynamic_cast<AudioPlayer*>(player);
    if (!p) return;
    // The name saved at the start serves as the pool key, so renaming the object while it sounds
    // does not send it to another stack.
    if (engine::AudioSource* s = p->Source()) ReturnToPool(s, p->audioId);
}

void PooledAudioManager::SpeakerRelease(Player<>* player) {
    // Matching is by player, not by speaker name, so a late release of an old sound leaves a newer
    // sound's entry alone.
    for (auto& [name, current] : _speakers)
        if (current && current.get() == player) {
            current.reset();
            break;
        }
    SoundRelease(player);
}

std::shared_ptr<AudioPlayer> PooledAudioManager::PlaySound(const DataEnum_AudioClipBank& play,
                                                           const DataEnum_AudioSourceBank& with, engine::Vec3 position,
                                                           float pitch, bool loop, engine::GameObject* parent,
                                                           const std::string& speaker, bool) {
    // A missing clip is checked first, so that no source is taken for nothing.
    engine::AudioClip* clip = play.Clip();
    if (!clip) return nullptr;
    PooledAudioManager* self = Instance();
    if (!self) return nullptr;
    engine::AudioSource* source = self->ChooseSource(play, with);
    if (!source) return nullptr;
    // Must come before Hold, which reads the clip and pitch back from the source to compute the
    // lifetime.
    self->Place(source, clip, pitch, loop, position, parent);

    auto player = std::make_shared<AudioPlayer>();
    player->elements = source;
    player->audioId = self->ObjectOf(source)->name();
    player->loop = loop;
    // The callbacks hold a Ref instead of the bare pointer, so a sound that outlives the manager
    // is released without touching it.
    engine::Ref<PooledAudioManager> ref(self);
    if (speaker.empty()) {
        player->onRelease.Add([ref](Player<>* p) {
            if (PooledAudioManager* m = ref.get()) m->SoundRelease(p);
        });
    } else {
        player->onRelease.Add([ref](Player<>* p) {
            if (PooledAudioManager* m = ref.get()) m->SpeakerRelease(p);
        });
        auto it = self->_speakers.find(speaker);
        // The old sound is aborted while the entry still names it, and the new player is stored
        // afterwards. The other order would lose the old player from the map before it could be
        // stopped.
        if (it != self->_speakers.end() && it->second) it->second->Abort();
        self->_speakers[speaker] = player;
    }
    // Started last, so that even a sound with no length already has its release callback and
    // speaker entry.
    player->Hold();
    return player;
}

engine::AudioSource* PooledAudioManager::PlaySoundFlowControl(const DataEnum_AudioClipBank& play,
                                                              const DataEnum_AudioSourceBank& with, engine::Vec3 position,
                                                              float pitch, Condition releaseCondition, bool loop,
                                                              SoundStopped whenSoundStop, engine::GameObject* parent,
                                                              const std::string&) {
    engine::AudioClip* clip = play.Clip();
    if (!clip) return nullptr;
    PooledAudioManager* self = Instance();
    if (!self) return nullptr;
    engine::AudioSource* source = self->ChooseSource(play, with);
    if (!source) return nullptr;
    self->Place(source, clip, pitch, loop, position, parent);
    // The caller gets the bare source, not a player to pause or abort. Once the sound has ended
    // the source may serve another request, so the pointer must not be used as if it still
    // belonged to this sound.
    self->StartSelfRelease(self, source, std::move(releaseCondition), loop, std::move(whenSoundStop));
    return source;
}

engine::AudioSource* PooledAudioManager::PlaySoundFlowControl(engine::AudioClip* clip, engine::Vec3 position, float pitch,
                                                              Condition releaseCondition, bool loop,
                                                              SoundStopped whenSoundStop, engine::GameObject* parent,
                                                              const std::string& audioSource) {
    PooledAudioManager* self = Instance();
    if (!self) return nullptr;
    // An unknown name is caught here and falls back to the default source, so a wrong name still
    // plays.
    const bool named = !audioSource.empty() && self->_poolSource.count(audioSource);
    engine::AudioSource* source = named ? self->GetSource(audioSource) : self->GetDefaultSource();
    if (!source) return nullptr;
    self->Place(source, clip, pitch, loop, position, parent);
    self->StartSelfRelease(self, source, std::move(releaseCondition), loop, std::move(whenSoundStop));
    return source;
}

engine::AudioSource* PooledAudioManager::PlaySound(engine::AudioClip* clip, const DataEnum_AudioSourceBank& with,
                                                   engine::Vec3 position, float pitch, Condition releaseCondition, bool loop,
                                                   SoundStopped whenSoundStop, engine::GameObject* parent) {
    PooledAudioManager* self = Instance();
    if (!self) return nullptr;
    // A bare clip brings no clip bank, so the middle choice of ChooseSource drops out: either the
    // given bank or the default source.
    engine::AudioSource* source = with.Item() ? self->GetSource(with) : self->GetDefaultSource();
    if (!source) return nullptr;
    self->Place(source, clip, pitch, loop, position, parent);
    self->StartSelfRelease(self, source, std::move(releaseCondition), loop, std::move(whenSoundStop));
    return source;
}

}  // namespace Moonfern::Tools
