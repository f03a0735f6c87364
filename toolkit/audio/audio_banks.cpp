/*
 * Resolves bank entries to templates and clips by position and by name. An entry built from a name
 * searches its bank once, in the constructor, and keeps the index; later lookups go by that index
 * alone, so reordering the bank's list afterwards makes the entry yield another item under the old
 * trigger. DataEnum_AudioSourceBank goes the other way: it starts from an index and derives the
 * name from the template found there.
 */
#include "toolkit/audio/audio_banks.h"

#include "engine/gameobject.h"

namespace Moonfern::Tools {

WW_REGISTER(AudioSourceBank, "Moonfern.Tools.AudioSourceBank", engine::ScriptableObject)
WW_REGISTER(AudioClipBank, "Moonfern.Tools.AudioClipBank", engine::ScriptableObject)
WW_REGISTER(SourceBank, "Moonfern.Tools.SourceBank", engine::ScriptableObject)
WW_REGISTER(ClipBank, "Moonfern.Tools.ClipBank", engine::ScriptableObject)

std::string TemplateName(const engine::Prefab* tpl) {
    // Trigger passes null when its entry resolves to nothing and relies on getting an empty name
    // back.
    if (!tpl) return {};
    return tpl->root ? tpl->root->name() : tpl->name();
}

namespace {
template <class Item>
Item* At(const std::vector<engine::Ref<Item>>& list, int index) {
    // The -1 that FirstNamed returns must be stopped before the cast to size_t, where it would
    // become a huge position. With three items, 0 to 2 pass while -1 and 3 give null.
    if (index < 0 || index >= int(list.size())) return nullptr;
    return list[std::size_t(index)].get();
}

template <class Item, class Name>
int FirstNamed(const std::vector<engine::Ref<Item>>& list, const std::string& wanted, Name nameOf) {
    // Empty slots are skipped before `nameOf` runs, because ClipName dereferences its argument
    // unchecked.
    for (std::size_t i = 0; i < list.size(); ++i)
        if (list[i] && nameOf(list[i].get()) == wanted) return int(i);
    return -1;
}
}  // namespace

// --- source banks ---

DataEnum_AudioSourceBank::DataEnum_AudioSourceBank(AudioSourceBank* bank, int index_) {
    item = bank;
    index = index_;
    if (!bank) return;
    engine::Prefab* at = At(bank->audioSources, index);
    if (!at) return;
    // Templates named A, B, B with index 2 end up at index 1. An index that is out of range or on
    // an empty slot has already returned and stays as given.
    const int first = FirstNamed(bank->audioSources, TemplateName(at), TemplateName);
    if (first >= 0) index = first;
}

const std::string& DataEnum_AudioSourceBank::Trigger() const {
    // The result is a reference to this member, so the next call overwrites what an earlier caller
    // still holds.
    name_ = TemplateName(Template());
    return name_;
}

engine::Prefab* DataEnum_AudioSourceBank::Template() const {
    AudioSourceBank* bank = item.get();
    return bank ? At(bank->audioSources, index) : nullptr;
}

void AudioSourceBank::visit(engine::Visitor& v) { WW_FIELD(v, audioSources); }

void SourceBank::visit(engine::Visitor& v) { WW_FIELD(v, audioSources); }

DataEnum_SourceBank::DataEnum_SourceBank(SourceBank* bank, std::string trigger_) {
    item = bank;
    trigger = std::move(trigger_);
    // The search uses the member, since `trigger_` has been moved from by now.
    if (bank) index = FirstNamed(bank->audioSources, trigger, TemplateName);
}

engine::Prefab* DataEnum_SourceBank::Template() const {
    SourceBank* bank = item.get();
    return bank ? At(bank->audioSources, index) : nullptr;
}

// --- clip banks ---

namespace {
std::string ClipName(const engine::AudioClip* c) { return c->name(); }
}  // namespace

DataEnum_AudioClipBank::DataEnum_AudioClipBank(AudioClipBank* bank, std::string trigger_) {
    item = bank;
    trigger = std::move(trigger_);
    if (bank) index = FirstNamed(bank->audioClips, trigger, ClipName);
}

engine::AudioClip* DataEnum_AudioClipBank::Clip() const {
    AudioClipBank* bank = item.get();
    return bank ? At(bank->audioClips, index) : nullptr;
}

void AudioClipBank::visit(engine::Visitor& v) {
    WW_FIELD(v, defaultPrefab);
    WW_FIELD(v, audioClips);
}

DataEnum_ClipBank::DataEnum_ClipBank(ClipBank* bank, std::string trigger_) {
    item = bank;
    trigger = std::move(trigger_);
    if (bank) index = FirstNamed(bank->audioClips, trigger, ClipName);
}

engine::AudioClip* DataEnum_ClipBank::Clip() const {
    ClipBank* bank = item.get();
    return bank ? At(bank->audioClips, index) : nullptr;
}

void ClipBank::visit(engine::Visitor& v) {
    WW_FIELD(v, defaultPrefab);
    WW_FIELD(v, audioClips);
}

}  // namespace Moonfern::Tools
