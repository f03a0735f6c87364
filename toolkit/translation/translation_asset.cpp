/*
 * Holds the table of texts and answers lookups by category, entry and language column. A lookup
 * settles the active language, turns it into a position in langs and checks each index on the way
 * down to the text. Position i in langs belongs to slot i of an entry's texts, so the language
 * edits change both together and a merge accepts only entries with the matching number of slots.
 */
#include "toolkit/translation/translation_asset.h"

#include <algorithm>

#include "engine/log.h"

namespace Moonfern::Tools {

WW_REGISTER(TranslationAsset, "Moonfern.Tools.TranslationAsset", ScriptableOverrideBase)

void TranslationEntry::visit(engine::Visitor& v) {
    WW_FIELD(v, name);
    WW_FIELD(v, texts);
}

void TranslationEntry::AddTextLanguage() { texts.emplace_back(); }

void TranslationEntry::RemoveTextLanguage(int index) {
    if (index >= 0 && index < int(texts.size())) texts.erase(texts.begin() + index);
}

void TranslationCategory::visit(engine::Visitor& v) {
    WW_FIELD(v, name);
    WW_FIELD(v, entries);
}

int TranslationCategory::IndexOfEntry(const std::string& entryName) const {
    for (std::size_t i = 0; i < entries.size(); ++i)
        if (entries[i].name == entryName) return int(i);
    return -1;
}

bool TranslationCategory::ContainsEntry(const TranslationEntry& entry) const { return IndexOfEntry(entry.name) >= 0; }

int TranslationCategory::ContainsEntry(const std::vector<TranslationEntry>& list) const {
    return int(std::count_if(list.begin(), list.end(), [this](const TranslationEntry& e) { return ContainsEntry(e); }));
}

// Replacing moves an entry: A, B, C merged with a new A becomes B, C, A. Positions shift, so an
// entry index stored elsewhere may then point at another text. If the list repeats a name, its
// last entry stays. The list must not be this category's own entries, since the loop erases and
// appends while reading it.
void TranslationCategory::MergeKeepNew(const std::vector<TranslationEntry>& list) {
    for (const TranslationEntry& e : list) {
        if (int i = IndexOfEntry(e.name); i >= 0) entries.erase(entries.begin() + i);
        entries.push_back(e);
    }
}

// An entry counts as present once appended, so of a name repeated in the list the first one stays.
// Existing positions do not change.
void TranslationCategory::MergeKeepPresent(const std::vector<TranslationEntry>& list) {
    for (const TranslationEntry& e : list)
        if (!ContainsEntry(e)) entries.push_back(e);
}

void TranslationCategory::AddEntriesLanguage() {
    for (auto& e : entries) e.AddTextLanguage();
}

void TranslationCategory::RemoveEntriesLanguage(int index) {
    for (auto& e : entries) e.RemoveTextLanguage(index);
}

void TranslationAsset::visit(engine::Visitor& v) {
    ScriptableOverride<TranslationAsset>::visit(v);
    WW_FIELD(v, categories);
    WW_FIELD(v, langs);
    // The remembered language passes through the visitor with the table; values filled in that way
    // take precedence over the device language in GetActiveLang.
    WW_FIELD(v, cachedLang);
    WW_FIELD(v, cached);
}

// An exact match comes first, then the Chinese forms: a ChineseTraditional device with a Chinese
// column gets Chinese. A Chinese device is matched to ChineseSimplified but not to
// ChineseTraditional. English is the last resort even when langs lacks it, and GetActiveLangIndex
// then returns -1. The result is cached, so later edits of langs do not change the choice.
SystemLanguage TranslationAsset::GetActiveLang() {
    if (cached && cachedLang != SystemLanguage::Unknown) return cachedLang;
    const SystemLanguage device = engine::locale::deviceLanguage();
    auto has = [this](SystemLanguage l) { return std::find(langs.begin(), langs.end(), l) != langs.end(); };
    SystemLanguage chosen;
    if (has(device)) chosen = device;
    else if (has(SystemLanguage::Chinese) && (device == SystemLanguage::ChineseSimplified || device == SystemLanguage::ChineseTraditional))
        chosen = SystemLanguage::Chinese;
    else if (has(SystemLanguage::ChineseSimplified) && device == SystemLanguage::Chinese) chosen = SystemLanguage::ChineseSimplified;
    else chosen = SystemLanguage::English;
    // Logged at most once per loaded table, even if the cache is reset to Unknown and the choice
    // is made again.
    if (chosen != device && !_fallbackSaid) {
        _fallbackSaid = true;
        std::string table = resourcePath.empty() ? name() : resourcePath;
        engine::log::info(table + ": no texts in " + engine::locale::languageName(device) + ", showing " +
                          engine::locale::languageName(chosen));
    }
    CachedLang(chosen);
    return chosen;
}

int TranslationAsset::GetActiveLangIndex() {
    SystemLanguage l = GetActiveLang();
    auto it = std::find(langs.begin(), langs.end(), l);
    return it == langs.end() ? -1 : int(it - langs.begin());
}

std::optional<std::string> TranslationAsset::GetText(int category, int entry) { return GetText(category, entry, GetActiveLangIndex()); }

std::optional<std::string> TranslationAsset::GetText(int category, int entry, int lang) const {
    // Negative values must be refused before the casts below, which would turn them into huge
    // indexes. The language is checked against the entry's own slots, because an entry may have
    // fewer than langs.
    if (category < 0 || entry < 0 || lang < 0 || category >= int(categories.size())) return std::nullopt;
    const auto& es = categories[std::size_t(category)].entries;
    if (entry >= int(es.size())) return std::nullopt;
    const auto& texts = es[std::size_t(entry)].texts;
    if (lang >= int(texts.size())) return std::nullopt;
    return texts[std::size_t(lang)];
}

// The pointer refers into the categories vector, so it is valid only until a category is added or
// removed.
TranslationCategory* TranslationAsset::find(const std::string& categoryName) {
    for (auto& c : categories)
        if (c.name == categoryName) return &c;
    return nullptr;
}

bool TranslationAsset::AddCategory(std::string categoryName) {
    // Unnamed categories share this default name, so a second unnamed add returns false.
    if (categoryName.empty()) categoryName = "Category";
    if (find(categoryName)) return false;
    TranslationCategory c;
    c.name = std::move(categoryName);
    categories.push_back(std::move(c));
    return true;
}

bool TranslationAsset::RemoveCategory(const std::string& categoryName) {
    for (auto it = categories.begin(); it != categories.end(); ++it)
        if (it->name == categoryName) {
            categories.erase(it);
            return true;
        }
    return false;
}

bool TranslationAsset::ClearCategory(const std::string& categoryName) {
    TranslationCategory* c = find(categoryName);
    if (!c) return false;
    c->entries.clear();
    return true;
}

bool TranslationAsset::RenameCategory(const std::string& oldName, const std::string& newName) {
    // This also refuses renaming a category to the name it already has.
    if (find(newName)) return false;
    TranslationCategory* c = find(oldName);
    if (!c) return false;
    c->name = newName;
    return true;
}

// Returns -1 when there is no such category, which differs from 0, where it exists but shares no
// name with the list.
int TranslationAsset::CheckMerge(const std::string& categoryName, const std::vector<TranslationEntry>& list) const {
    for (const auto& c : categories)
        if (c.name == categoryName) return c.ContainsEntry(list);
    return -1;
}

bool TranslationAsset::MergeCategory(const std::string& categoryName, const std::vector<TranslationEntry>& list, bool hardMerge) {
    // All entries are checked before the category is touched, so a single wrong slot count rejects
    // the whole merge and changes nothing.
    for (const auto& e : list)
        if (e.NbLang() != int(langs.size())) return false;
    TranslationCategory* c = find(categoryName);
    if (!c) return false;
    if (hardMerge) c->MergeKeepNew(list);
    else c->MergeKeepPresent(list);
    return true;
}

void TranslationAsset::AddLanguage(SystemLanguage newL) {
    if (std::find(langs.begin(), langs.end(), newL) != langs.end()) return;
    langs.push_back(newL);
    // Every entry gains an empty slot at its end, matching the language just appended to langs.
    for (auto& c : categories) c.AddEntriesLanguage();
}

void TranslationAsset::RemoveLanguage(SystemLanguage newL) {
    auto it = std::find(langs.begin(), langs.end(), newL);
    if (it == langs.end()) return;
    // One index serves both sides. Removing French from English, French, German drops slot 1 of
    // each entry, and German moves from 2 to 1 in langs and texts alike.
    int index = int(it - langs.begin());
    for (auto& c : categories) c.RemoveEntriesLanguage(index);
    langs.erase(it);
}

void TranslationData::visit(engine::Visitor& v) {
    WW_FIELD(v, reference);
    WW_FIELD(v, category);
    WW_FIELD(v, catName);
    WW_FIELD(v, entry);
    WW_FIELD(v, entName);
}

std::string TranslationData::ToString() const {
    if (!reference) return "No translation file found";
    return reference->GetText(category, entry).value_or("");
}

}  // namespace Moonfern::Tools
