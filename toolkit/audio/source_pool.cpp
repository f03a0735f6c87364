/*
 * Lends out audio sources copied from templates and takes them back switched off, so that a later
 * sound can reuse an earlier copy. LoadTemplates has to run first, since it sets the host that
 * copies hang under. A source then comes from Pop or, when no idle one is left, from MakeCopy;
 * Place sets it up, and StartSelfRelease plays it and gives it back through ReturnToPool.
 * SelfRelease finds the right stack by the object's name, which MakeCopy sets to the template's
 * name.
 */
#include "toolkit/audio/source_pool.h"

#include "engine/content.h"
#include "engine/time.h"
#include "services/coroutine_holder.h"
#include "toolkit/audio/audio_banks.h"

namespace Moonfern::Tools {

float SoundDuration(const engine::AudioClip* clip, float pitch) {
    if (!clip) return 0;
    const float length = clip->length();
    // A clip of 3 seconds lasts 2 at pitch 1.5 and 6 at pitch 0.5. The test also keeps a zero
    // pitch out of the division.
    return pitch > 0 ? length / pitch : length;
}

void SourcePool::LoadTemplates(engine::GameObject* host, engine::Prefab* defaultTemplate, const std::string& folder,
                               bool defaultCopyActive) {
    host_ = host;
    _pool.clear();
    _poolSource.clear();
    if (defaultTemplate) {
        const std::string name = TemplateName(defaultTemplate);
        _pool[name].clear();
        // The default template is not entered in _poolSource, so GetSource by name can make more
        // copies of it only if the folder holds a template of that name too.
        if (engine::AudioSource* s = MakeCopy(defaultTemplate, defaultCopyActive)) _pool[name].emplace_back(s);
    }
    for (engine::Prefab* tpl : engine::resources::loadAll<engine::Prefab>(folder)) {
        if (!tpl || !tpl->root || !tpl->root->getComponentInChildren<engine::AudioSource>(true)) continue;
        const std::string name = TemplateName(tpl);
        _poolSource[name] = tpl;
        // Added to whatever the stack holds: a folder template that shares the default's name
        // leaves two idle copies there.
        if (engine::AudioSource* s = MakeCopy(tpl, false)) _pool[name].emplace_back(s);
    }
}

std::size_t SourcePool::IdleCount(const std::string& templateName) const {
    auto it = _pool.find(templateName);
    if (it == _pool.end()) return 0;
    std::size_t n = 0;
    // Handles of sources destroyed while idle stay in the stack until Pop drops them, so they must
    // not be counted.
    for (auto& s : it->second) n += s ? 1 : 0;
    return n;
}

engine::GameObject* SourcePool::ObjectOf(engine::AudioSource* source) const {
    if (!source) return nullptr;
    // MakeCopy records a root only for a source that sits below it; a source on the root itself is
    // not found here and its own object is the answer.
    auto it = _copyRoots.find(source->instanceId());
    if (it != _copyRoots.end())
        if (engine::GameObject* root = it->second.get()) return root;
    return source->gameObject();
}

engine::AudioSource* SourcePool::MakeCopy(engine::Prefab* tpl, bool active) {
    engine::GameObject* root = tpl ? tpl->root.get() : nullptr;
    if (!root) return nullptr;
    // Copied switched off, so the template's source cannot start on its own before it is set.
    const bool wasActive = root->activeSelf();
    root->setActive(false);
    engine::GameObject* copy = engine::instantiate(root, host_.get());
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
        // Entries whose copy has been destroyed are dropped before a new one is added, so the map
        // does not fill up with dead copies.
        for (auto it = _copyRoots.begin(); it != _copyRoots.end();) it = it->second ? std::next(it) : _copyRoots.erase(it);
        _copyRoots[source->instanceId()] = copy;
    }
    if (active) copy->setActive(true);
    return source;
}

// Takes the copy returned last and switches on its whole object, not just the source. An unknown
// name gives null and opens no stack.
engine::AudioSource* SourcePool::Pop(const std::string& name) {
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

engine::AudioSource* SourcePool::DefaultSource(engine::Prefab* tpl) {
    if (!tpl) return nullptr;
    if (engine::AudioSource* s = Pop(TemplateName(tpl))) return s;
    return MakeCopy(tpl, true);
}

engine::AudioSource* SourcePool::SourceOf(const std::string& name, engine::Prefab* tpl) {
    if (engine::AudioSource* s = Pop(name)) return s;
    if (!tpl) return nullptr;
    // The subscript alone opens an empty stack; the new copy joins it when it is returned.
    _pool[TemplateName(tpl)];
    return MakeCopy(tpl, true);
}

engine::AudioSource* SourcePool::GetSource(const std::string& folderTemplate) {
    if (engine::AudioSource* s = Pop(folderTemplate)) return s;
    auto it = _poolSource.find(folderTemplate);
    return it == _poolSource.end() ? nullptr : MakeCopy(it->second.get(), true);
}

// The source must not be null. Its position goes to the root of the copy, so a source deeper in
// the template keeps its offset from that root.
void SourcePool::Place(engine::AudioSource* source, engine::AudioClip* clip, float pitch, bool loop, engine::Vec3 position,
                       engine::GameObject* parent) {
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

// Call it once for each time a source is taken: a second call would stack the same source twice,
// and two sounds could then be handed it.
void SourcePool::ReturnToPool(engine::AudioSource* source, const std::string& key) {
    engine::GameObject* go = ObjectOf(source);
    go->setActive(false);
    go->setParent(host_.get());
    _pool[key].emplace_back(source);
}

void SourcePool::StartSelfRelease(engine::Component* manager, engine::AudioSource* source, Condition releaseCondition,
                                  bool loop, SoundStopped whenSoundStop) {
    CoroutineHolder::HoldCoroutine(SelfRelease(engine::Ref<engine::Component>(manager), this, engine::Ref<engine::AudioSource>(source),
                                               std::move(releaseCondition), loop, std::move(whenSoundStop)));
}

engine::Routine SourcePool::SelfRelease(engine::Ref<engine::Component> manager, SourcePool* pool,
                                        engine::Ref<engine::AudioSource> source, Condition releaseCondition, bool loop,
                                        SoundStopped whenSoundStop) {
    // Kept from the start, so the callback names the clip this play began with even if the source
    // is given another one meanwhile.
    engine::Ref<engine::AudioClip> clip = source ? source->clip : engine::Ref<engine::AudioClip>();
    if (engine::AudioSource* s = source.get(); s && clip) {
        s->Play();
        const double duration = SoundDuration(clip.get(), s->pitch);
        // Every wait also ends when the source is gone: there is nothing left to give back,
        // and a loop without a condition would otherwise be polled for ever.
        Condition until;
        if (loop && releaseCondition) {
            until = [source, releaseCondition] { return !source || releaseCondition(); };
        } else if (loop) {
            until = [source] { return !source; };
        } else if (releaseCondition) {
            // Until the condition holds, but never past the clip's end.
            const double end = engine::Time::time + duration;
            // Started at time 10 with a 3 second clip at pitch 1.5, the end is 12: a condition met
            // at 11 releases the source then, one never met releases it at 12.
            until = [source, releaseCondition, end] {
                return !source || releaseCondition() || engine::Time::time >= end;
            };
        }
        if (until) {
            engine::WaitUntil wait{until};  // named: see the co_await temporaries trap of GCC 12
            co_await wait;
        } else {
            co_await engine::WaitSeconds{duration};
        }
    }
    engine::AudioSource* s = source.get();
    // The pool is part of the manager component: alive exactly while its handle reads it.
    if (!s || !manager.get()) co_return;
    // Given back before the callback runs, so the callback can already take this source for its
    // next sound.
    if (engine::GameObject* go = pool->ObjectOf(s)) pool->ReturnToPool(s, go->name());
    if (whenSoundStop) whenSoundStop(clip ? clip->instanceId() : 0);
}

}  // namespace Moonfern::Tools
