/*
 * Plays clips on audio sources taken from a pool and gives each source back when its sound is
 * over. A request picks a source, places it with clip, pitch and loop, then takes one of two
 * routes. The container route wraps the source in a SoundContainer, which counts its lifetime down
 * and on release fires the handler that returns the source under its pool key. The other overloads
 * hand the source to StartSelfRelease and return it bare. A container sound can carry a speaker
 * name, and a new one aborts the sound still running under that name.
 */
#include "toolkit/emitters/global_sound_emmiter.h"

#include "engine/content.h"
#include "engine/time.h"
#include "services/coroutine_holder.h"
#include "toolkit/audio/pooled_audio_manager.h"

namespace Moonfern::Tools {

WW_REGISTER(GlobalSoundEmmiter, "Moonfern.Tools.GlobalSoundEmmiter", MonoSingletonBase)

// --- running sound ---

void SoundContainer::Hold() {
    engine::AudioSource* s = Source();
    // How long it sounds at its pitch, so a slowed sound is not cut off; a pitch of 0 or
    // below counts the clip's own length, never an endless or NaN lifetime.
    lifetime = s ? SoundDuration(s->clip.get(), s->pitch) : 0;
    since = engine::Time::frameCount;
    if (s) s->Play();
    // The base adds the per-frame step only once: a second Hold while held restarts the source and
    // the lifetime but adds no second step.
    EmitterContainer::Hold();
}

void SoundContainer::Updating() {
    // A looping sound keeps its starting lifetime, so passing time does not end it; an abort or a
    // lost source does.
    if (!loop) lifetime -= CoroutineHolder::ElapsedThisFrame(since);
}

engine::FrameNeed SoundContainer::UpdateNeed() const {
    if (!Source() || lifetime <= 0) return engine::FrameNeed::now();
    if (loop) return engine::FrameNeed::onEvent();
    return engine::FrameNeed::afterScaled(lifetime, engine::Time::timeScale);
}

void SoundContainer::Releasing() {
    // Step calls this before onRelease, so the source is already stopped when the handler puts it
    // back in the pool.
    if (engine::AudioSource* s = Source()) s->Stop();
}

void SoundContainer::Pausing() {
    // While paused, the step returns before Updating, so the lifetime stands still with the source
    // and the sound gets its remaining time after Resume.
    if (engine::AudioSource* s = Source()) s->Pause();
}

void SoundContainer::Resuming() {
    if (engine::AudioSource* s = Source()) s->UnPause();
}

// --- manager ---

void GlobalSoundEmmiter::Init() {
    _speakers.clear();
    defaultSource = engine::resources::load<engine::Prefab>(RESOURCE_PATH);
    LoadTemplates(gameObject(), defaultSource.get(), RESOURCE_PATH_FOLDER, true);
}

engine::AudioSource* GlobalSoundEmmiter::ChooseSource(const DataEnum_ClipBank& play, const DataEnum_SourceBank* with) {
    // The request's own source wins, then the clip bank's default, then the manager's default. A
    // null `with` just skips the first choice.
    if (with && with->Item()) return GetSource(*with);
    ClipBank* bank = play.Item().get();
    if (bank && bank->defaultPrefab.Item()) return GetSource(bank->defaultPrefab);
    return GetDefaultSource();
}

void GlobalSoundEmmiter::SoundRelease(const std::string& id, engine::AudioSource* source) {
    if (source) ReturnToPool(source, id);
}

void GlobalSoundEmmiter::SpeakerRelease(const std::string& id, engine::AudioSource* source) {
    // The id is the pool key, not the speaker name, so the entry is found by its source. A sound
    // already replaced under its speaker is no longer in the map and only goes back to the pool.
    // The key stays with an empty pointer, which PlaySound checks for.
    for (auto& [name, current] : _speakers)
        if (current && current->Source() == source) {
            current.reset();
            break;
        }
    SoundRelease(id, source);
}

std::shared_ptr<SoundContainer> GlobalSoundEmmiter::PlaySound(const DataEnum_ClipBank& play, const DataEnum_SourceBank* with,
                                                              engine::Vec3 position, float pitch, bool loop,
                                                              engine::GameObject* parent, const std::string& speaker) {
    if (!with) return nullptr;
    // The clip first, so that no source is taken for nothing.
    engine::AudioClip* clip = play.Clip();
    if (!clip) return nullptr;
    GlobalSoundEmmiter* self = Instance();
    if (!self) return nullptr;
    engine::AudioSource* source = self->ChooseSource(play, with);
    if (!source) return nullptr;
    self->Place(source, clip, pitch, loop, position, parent);

    auto container = std::make_shared<SoundContainer>();
    container->elements = source;
    container->id = self->ObjectOf(source)->name();
    container->loop = loop;
    // The handler holds a Ref and asks it again on release, since the manager may be gone before
    // the sound ends.
    engine::Ref<GlobalSoundEmmiter> ref(self);
    if (speaker.empty()) {
        container->onRelease.Add([ref](const std::string& id, engine::Ref<engine::AudioSource> s) {
            if (GlobalSoundEmmiter* m = ref.get()) m->SoundRelease(id, s.get());
        });
    } else {
        container->onRelease.Add([ref](const std::string& id, engine::Ref<engine::AudioSource> s) {
            if (GlobalSoundEmmiter* m = ref.get()) m->SpeakerRelease(id, s.get());
        });
        auto it = self->_speakers.find(speaker);
        // Abort only sets a flag; the older sound is stopped and returned in its own later step.
        // Overwriting the map entry now keeps that release from clearing the new sound.
        if (it != self->_speakers.end() && it->second) it->second->Abort();
        self->_speakers[speaker] = container;
    }
    // Last, because this starts the sound: the handler that returns the source must be in place
    // before a step can release it.
    container->Hold();
    return container;
}

engine::AudioSource* GlobalSoundEmmiter::PlaySound(const DataEnum_ClipBank& play, const DataEnum_SourceBank* with,
                                                   engine::Vec3 position, float pitch, Condition releaseCondition, bool loop,
                                                   SoundStopped whenSoundStop, engine::GameObject* parent, const std::string&) {
    engine::AudioClip* clip = play.Clip();
    if (!clip) return nullptr;
    GlobalSoundEmmiter* self = Instance();
    if (!self) return nullptr;
    engine::AudioSource* source = self->ChooseSource(play, with);
    if (!source) return nullptr;
    self->Place(source, clip, pitch, loop, position, parent);
    self->StartSelfRelease(self, source, std::move(releaseCondition), loop, std::move(whenSoundStop));
    return source;
}

engine::AudioSource* GlobalSoundEmmiter::PlaySound(engine::AudioClip* clip, engine::Vec3 position, float pitch,
                                                   Condition releaseCondition, bool loop, SoundStopped whenSoundStop,
                                                   engine::GameObject* parent, const std::string& audioSource) {
    GlobalSoundEmmiter* self = Instance();
    if (!self) return nullptr;
    // An empty or unknown template name falls back to the default source.
    const bool named = !audioSource.empty() && self->_poolSource.count(audioSource);
    engine::AudioSource* source = named ? self->GetSource(audioSource) : self->GetDefaultSource();
    if (!source) return nullptr;
    self->Place(source, clip, pitch, loop, position, parent);
    self->StartSelfRelease(self, source, std::move(releaseCondition), loop, std::move(whenSoundStop));
    return source;
}

engine::AudioSource* GlobalSoundEmmiter::PlaySound(engine::AudioClip* clip, const DataEnum_SourceBank* with,
                                                   engine::Vec3 position, float pitch, Condition releaseCondition, bool loop,
                                                   SoundStopped whenSoundStop, engine::GameObject* parent) {
    GlobalSoundEmmiter* self = Instance();
    if (!self) return nullptr;
    engine::AudioSource* source = with && with->Item() ? self->GetSource(*with) : self->GetDefaultSource();
    if (!source) return nullptr;
    self->Place(source, clip, pitch, loop, position, parent);
    self->StartSelfRelease(self, source, std::move(releaseCondition), loop, std::move(whenSoundStop));
    return source;
}

}  // namespace Moonfern::Tools
