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
    if (s) s->Play();
    EmitterContainer::Hold();
}

void SoundContainer::Updating() {
    if (!loop) lifetime -= engine::Time::deltaTime;
}

void SoundContainer::Releasing() {
    if (engine::AudioSource* s = Source()) s->Stop();
}

void SoundContainer::Pausing() {
    if (engine::AudioSource* s = Source()) s->Pause();
}

void SoundContainer::Resuming() {
    if (engine::AudioSource* s = Source()) s->UnPause();
}

// --- manager ---

void GlobalSoundEmmiter::Init() {
    _pool.clear();
    _poolSource.clear();
    _speakers.clear();
    defaultSource = engine::resources::load<engine::Prefab>(RESOURCE_PATH);
    if (engine::Prefab* tpl = defaultSource.get()) {
        const std::string name = TemplateName(tpl);
        _pool[name].clear();
        if (engine::AudioSource* s = MakeCopy(tpl, true)) _pool[name].emplace_back(s);
    }
    for (engine::Prefab* tpl : engine::resources::loadAll<engine::Prefab>(RESOURCE_PATH_FOLDER)) {
        if (!tpl || !tpl->root || !tpl->root->getComponentInChildren<engine::AudioSource>(true)) continue;
        const std::string name = TemplateName(tpl);
        _poolSource[name] = tpl;
        if (engine::AudioSource* s = MakeCopy(tpl, false)) _pool[name].emplace_back(s);
    }
}

std::size_t GlobalSoundEmmiter::IdleCount(const std::string& templateName) const {
    auto it = _pool.find(templateName);
    if (it == _pool.end()) return 0;
    std::size_t n = 0;
    for (auto& s : it->second) n += s ? 1 : 0;
    return n;
}

engine::GameObject* GlobalSoundEmmiter::ObjectOf(engine::AudioSource* source) const {
    if (!source) return nullptr;
    auto it = _copyRoots.find(source->instanceId());
    if (it != _copyRoots.end())
        if (engine::GameObject* root = it->second.get()) return root;
    return source->gameObject();
}

engine::AudioSource* GlobalSoundEmmiter::MakeCopy(engine::Prefab* tpl, bool active) {
    engine::GameObject* root = tpl ? tpl->root.get() : nullptr;
    if (!root) return nullptr;
    // Copied switched off, so the source cannot start on its own before it is set.
    const bool wasActive = root->activeSelf();
    root->setActive(false);
    engine::GameObject* copy = engine::instantiate(root, gameObject());
    root->setActive(wasActive);
    if (!copy) return nullptr;
    copy->setName(TemplateName(tpl));
    auto* source = copy->getComponentInChildren<engine::AudioSource>(true);
    if (!source) {
        engine::destroy(copy);
        return nullptr;
    }
    source->playOnAwake = false;
    if (source->gameObject() != copy) {
        for (auto it = _copyRoots.begin(); it != _copyRoots.end();) it = it->second ? std::next(it) : _copyRoots.erase(it);
        _copyRoots[source->instanceId()] = copy;
    }
    if (active) copy->setActive(true);
    return source;
}

engine::AudioSource* GlobalSoundEmmiter::Pop(const std::string& name) {
    auto it = _pool.find(name);
    if (it == _pool.end()) return nullptr;
    auto& stack = it->second;
    while (!stack.empty()) {
        engine::Ref<engine::AudioSource> s = stack.back();
        stack.pop_back();
        if (!s) continue;  // destroyed while idle
        ObjectOf(s.get())->setActive(true);
        return s.get();
    }
    return nullptr;
}

engine::AudioSource* GlobalSoundEmmiter::GetDefaultSource() {
    engine::Prefab* tpl = defaultSource.get();
    if (!tpl) return nullptr;
    if (engine::AudioSource* s = Pop(TemplateName(tpl))) return s;
    return MakeCopy(tpl, true);
}

engine::AudioSource* GlobalSoundEmmiter::GetSource(const DataEnum_SourceBank& with) {
    if (engine::AudioSource* s = Pop(with.Trigger())) return s;
    engine::Prefab* tpl = with.Template();
    if (!tpl) return nullptr;
    _pool[TemplateName(tpl)];
    return MakeCopy(tpl, true);
}

engine::AudioSource* GlobalSoundEmmiter::GetSource(const std::string& folderTemplate) {
    if (engine::AudioSource* s = Pop(folderTemplate)) return s;
    auto it = _poolSource.find(folderTemplate);
    return it == _poolSource.end() ? nullptr : MakeCopy(it->second.get(), true);
}

engine::AudioSource* GlobalSoundEmmiter::ChooseSource(const DataEnum_ClipBank& play, const DataEnum_SourceBank* with) {
    if (with && with->Item()) return GetSource(*with);
    ClipBank* bank = play.Item().get();
    if (bank && bank->defaultPrefab.Item()) return GetSource(bank->defaultPrefab);
    return GetDefaultSource();
}

void GlobalSoundEmmiter::Place(engine::AudioSource* source, engine::AudioClip* clip, float pitch, bool loop,
                               engine::Vec3 position, engine::GameObject* parent) {
    source->clip = clip;
    source->pitch = pitch;
    source->loop = loop;
    engine::GameObject* go = ObjectOf(source);
    if (parent) {
        go->setParent(parent);
        go->transform()->localPosition = position;
    } else {
        go->transform()->setPosition(position);
    }
}

void GlobalSoundEmmiter::ReturnToPool(engine::AudioSource* source, const std::string& key) {
    engine::GameObject* go = ObjectOf(source);
    go->setActive(false);
    go->setParent(gameObject());
    _pool[key].emplace_back(source);
}

void GlobalSoundEmmiter::SoundRelease(const std::string& id, engine::AudioSource* source) {
    if (source) ReturnToPool(source, id);
}

void GlobalSoundEmmiter::SpeakerRelease(const std::string& id, engine::AudioSource* source) {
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
        if (it != self->_speakers.end() && it->second) it->second->Abort();
        self->_speakers[speaker] = container;
    }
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
    self->StartSelfRelease(source, std::move(releaseCondition), loop, std::move(whenSoundStop));
    return source;
}

engine::AudioSource* GlobalSoundEmmiter::PlaySound(engine::AudioClip* clip, engine::Vec3 position, float pitch,
                                                   Condition releaseCondition, bool loop, SoundStopped whenSoundStop,
                                                   engine::GameObject* parent, const std::string& audioSource) {
    GlobalSoundEmmiter* self = Instance();
    if (!self) return nullptr;
    const bool named = !audioSource.empty() && self->_poolSource.count(audioSource);
    engine::AudioSource* source = named ? self->GetSource(audioSource) : self->GetDefaultSource();
    if (!source) return nullptr;
    self->Place(source, clip, pitch, loop, position, parent);
    self->StartSelfRelease(source, std::move(releaseCondition), loop, std::move(whenSoundStop));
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
    self->StartSelfRelease(source, std::move(releaseCondition), loop, std::move(whenSoundStop));
    return source;
}

void GlobalSoundEmmiter::StartSelfRelease(engine::AudioSource* source, Condition releaseCondition, bool loop,
                                          SoundStopped whenSoundStop) {
    CoroutineHolder::HoldCoroutine(SelfRelease(engine::Ref<GlobalSoundEmmiter>(this), engine::Ref<engine::AudioSource>(source),
                                               std::move(releaseCondition), loop, std::move(whenSoundStop)));
}

engine::Routine GlobalSoundEmmiter::SelfRelease(engine::Ref<GlobalSoundEmmiter> self, engine::Ref<engine::AudioSource> source,
                                                Condition releaseCondition, bool loop, SoundStopped whenSoundStop) {
    engine::Ref<engine::AudioClip> clip = source ? source->clip : engine::Ref<engine::AudioClip>();
    if (engine::AudioSource* s = source.get(); s && clip) {
        s->Play();
        const double duration = SoundDuration(clip.get(), s->pitch);
        Condition until;
        if (loop && releaseCondition) {
            until = releaseCondition;
        } else if (loop) {
            until = [] { return false; };
        } else if (releaseCondition) {
            // Until the condition holds, but never past the clip's end.
            const double end = engine::Time::time + duration;
            until = [releaseCondition, end] { return releaseCondition() || engine::Time::time >= end; };
        }
        if (until) co_await engine::WaitUntil{until};
        else co_await engine::WaitSeconds{duration};
    }
    engine::AudioSource* s = source.get();
    GlobalSoundEmmiter* m = self.get();
    if (!s || !m) co_return;
    if (engine::GameObject* go = m->ObjectOf(s)) m->ReturnToPool(s, go->name());
    if (whenSoundStop) whenSoundStop(clip ? clip->instanceId() : 0);
}

}  // namespace Moonfern::Tools
