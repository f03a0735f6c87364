#pragma once
// Idle copies of audio-source templates, by template name, kept switched off under their
// manager's object: what pooled audio and the global sound emitter both take sources from.
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "engine/asset.h"
#include "engine/audio/audio_source.h"
#include "engine/gameobject.h"
#include "engine/math.h"
#include "engine/routine.h"

namespace Moonfern::Tools {

// Seconds a clip sounds at `pitch`: its length ÷ pitch. A pitch of 0 or below holds the
// clock still; the clip's own length is used then.
float SoundDuration(const engine::AudioClip* clip, float pitch);

class SourcePool {
public:
    using SoundStopped = std::function<void(std::uint64_t clipInstanceId)>;
    using Condition = std::function<bool()>;

    // Idle sources by template name, switched off, under the manager.
    std::map<std::string, std::vector<engine::Ref<engine::AudioSource>>> _pool;
    // The named templates of the folder.
    std::map<std::string, engine::Ref<engine::Prefab>> _poolSource;

    // Idle copies waiting under `templateName`.
    std::size_t IdleCount(const std::string& templateName) const;
    // The object a pooled source lives on: the copy of its template.
    engine::GameObject* ObjectOf(engine::AudioSource* source) const;

protected:
    // Forgets what it held; keeps one idle copy of the default template (switched on when
    // `defaultCopyActive`) and one of every folder template that has a source.
    void LoadTemplates(engine::GameObject* host, engine::Prefab* defaultTemplate, const std::string& folder,
                       bool defaultCopyActive);
    engine::AudioSource* MakeCopy(engine::Prefab* tpl, bool active);
    engine::AudioSource* Pop(const std::string& name);
    engine::AudioSource* DefaultSource(engine::Prefab* defaultTemplate);
    // A source of a bank entry (its trigger names the template): an idle one, else a new copy.
    template <class Entry>
    engine::AudioSource* GetSource(const Entry& with) {
        return SourceOf(with.Trigger(), with.Template());
    }
    engine::AudioSource* GetSource(const std::string& folderTemplate);
    // Sets the clip and places the source's copy: under `parent` at that local position, else
    // at that world position.
    void Place(engine::AudioSource* source, engine::AudioClip* clip, float pitch, bool loop, engine::Vec3 position,
               engine::GameObject* parent);
    // Switches the copy off and puts it back under the manager, on the stack of `key`.
    void ReturnToPool(engine::AudioSource* source, const std::string& key);
    // Plays `source` and gives it back to the pool when it is over: at the clip's end (at its
    // pitch), on `releaseCondition` (never past the clip's end unless it loops), or, looping
    // without a condition, never by itself. `manager` is the pool's own component: nothing is
    // given back once it is gone.
    void StartSelfRelease(engine::Component* manager, engine::AudioSource* source, Condition releaseCondition, bool loop,
                          SoundStopped whenSoundStop);

private:
    engine::AudioSource* SourceOf(const std::string& name, engine::Prefab* tpl);
    static engine::Routine SelfRelease(engine::Ref<engine::Component> manager, SourcePool* pool,
                                       engine::Ref<engine::AudioSource> source, Condition releaseCondition, bool loop,
                                       SoundStopped whenSoundStop);

    engine::Ref<engine::GameObject> host_;
    // Copy roots by source, for templates whose source sits below the root.
    std::map<std::uint64_t, engine::Ref<engine::GameObject>> _copyRoots;
};

}  // namespace Moonfern::Tools
