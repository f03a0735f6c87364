#pragma once
// Bank assets of pooled audio: clip banks (clips with a default source) and source banks
// (source templates), and the small entry records content uses to name one item of a bank.
// ClipBank and SourceBank are the twins that the sound emitters use.
#include <string>
#include <vector>

#include "engine/asset.h"
#include "engine/audio/audio_clip.h"
#include "toolkit/animation/data_enum.h"

namespace Moonfern::Tools {

class AudioSourceBank;
class AudioClipBank;
class SourceBank;
class ClipBank;

// The name a template gives its copies: the name of its root object.
std::string TemplateName(const engine::Prefab* tpl);

// An entry of a source bank; its name is always the name of the template at `index`.
class DataEnum_AudioSourceBank : public DataEnum<engine::Ref<AudioSourceBank>> {
public:
    DataEnum_AudioSourceBank() = default;
    // Moves `index` to the first template bearing the same name as the one at `index`.
    DataEnum_AudioSourceBank(AudioSourceBank* bank, int index);

    // The name of audioSources[index], read afresh each time ("" when there is none).
    const std::string& Trigger() const override;
    using DataEnum::Trigger;
    // The template at `index`, or null.
    engine::Prefab* Template() const;

private:
    mutable std::string name_;
};

class AudioSourceBank : public engine::ScriptableObject {
    WW_TYPE(AudioSourceBank)
public:
    std::vector<engine::Ref<engine::Prefab>> audioSources;
    void visit(engine::Visitor& v) override;
};

// An entry of a clip bank, named by its clip's name.
class DataEnum_AudioClipBank : public DataEnum<engine::Ref<AudioClipBank>> {
public:
    DataEnum_AudioClipBank() = default;
    // `index` becomes the position of the first clip named `trigger`, -1 when none is.
    DataEnum_AudioClipBank(AudioClipBank* bank, std::string trigger);

    // The clip at `index`, or null when the bank or the index is missing.
    engine::AudioClip* Clip() const;
};

class AudioClipBank : public engine::ScriptableObject {
    WW_TYPE(AudioClipBank)
public:
    DataEnum_AudioSourceBank defaultPrefab;
    std::vector<engine::Ref<engine::AudioClip>> audioClips;
    void visit(engine::Visitor& v) override;
};

class DataEnum_SourceBank : public DataEnum<engine::Ref<SourceBank>> {
public:
    DataEnum_SourceBank() = default;
    // `index` becomes the position of the first template named `trigger`, -1 when none is.
    DataEnum_SourceBank(SourceBank* bank, std::string trigger);
    engine::Prefab* Template() const;
};

class SourceBank : public engine::ScriptableObject {
    WW_TYPE(SourceBank)
public:
    std::vector<engine::Ref<engine::Prefab>> audioSources;
    void visit(engine::Visitor& v) override;
};

class DataEnum_ClipBank : public DataEnum<engine::Ref<ClipBank>> {
public:
    DataEnum_ClipBank() = default;
    DataEnum_ClipBank(ClipBank* bank, std::string trigger);
    engine::AudioClip* Clip() const;
};

class ClipBank : public engine::ScriptableObject {
    WW_TYPE(ClipBank)
public:
    DataEnum_SourceBank defaultPrefab;
    std::vector<engine::Ref<engine::AudioClip>> audioClips;
    void visit(engine::Visitor& v) override;
};

}  // namespace Moonfern::Tools
