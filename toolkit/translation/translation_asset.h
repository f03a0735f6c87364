#pragma once
// The shared translation table: named categories of named entries, one text per language in
// the table's column order. Read at run time; the editing operations serve content tools.
#include <optional>
#include <string>
#include <vector>

#include "engine/locale.h"
#include "engine/reflect.h"
#include "services/scriptable_override.h"

namespace Moonfern::Tools {

using engine::SystemLanguage;

class TranslationEntry {
public:
    TranslationEntry() = default;
    TranslationEntry(std::string name, std::vector<std::string> texts) : name(std::move(name)), texts(std::move(texts)) {}
    TranslationEntry(const TranslationEntry&) = default;
    TranslationEntry& operator=(const TranslationEntry&) = default;
    void visit(engine::Visitor& v);

    const std::string& Name() const { return name; }
    std::vector<std::string>& Text() { return texts; }
    const std::vector<std::string>& Text() const { return texts; }
    int NbLang() const { return int(texts.size()); }

    // One more empty text slot at the end.
    void AddTextLanguage();
    // Drops the slot `index`; nothing when there is no such slot.
    void RemoveTextLanguage(int index);

    std::string name;
    std::vector<std::string> texts;
};

class TranslationCategory {
public:
    void visit(engine::Visitor& v);

    const std::string& Name() const { return name; }
    void Name(std::string n) { name = std::move(n); }
    int NbEntries() const { return int(entries.size()); }
    std::vector<TranslationEntry>& Entries() { return entries; }
    const std::vector<TranslationEntry>& Entries() const { return entries; }

    // First entry of exactly that name, or -1.
    int IndexOfEntry(const std::string& entryName) const;
    bool ContainsEntry(const TranslationEntry& entry) const;
    // How many of `list` are already here by name.
    int ContainsEntry(const std::vector<TranslationEntry>& list) const;
    // Each of `list` replaces a same-named entry, the replacement going to the end.
    void MergeKeepNew(const std::vector<TranslationEntry>& list);
    // Only names not present are appended.
    void MergeKeepPresent(const std::vector<TranslationEntry>& list);
    void AddEntriesLanguage();
    void RemoveEntriesLanguage(int index);

    std::string name;
    std::vector<TranslationEntry> entries;
};

class TranslationAsset : public ScriptableOverride<TranslationAsset> {
    WW_TYPE(TranslationAsset)
public:
    static constexpr const char* RESOURCE_PATH = "Translations/TranslationsAsset";
    static constexpr const char* FALLBACK_PATH = "TranslationsAsset";

    void visit(engine::Visitor& v) override;
    // Lists always exist here; kept for the content tools' call.
    void Init() override {}

    const std::vector<SystemLanguage>& Langs() const { return langs; }
    const std::vector<TranslationCategory>& Categories() const { return categories; }
    std::vector<TranslationCategory>& Categories() { return categories; }
    SystemLanguage CachedLang() const { return cached ? cachedLang : SystemLanguage::Unknown; }
    void CachedLang(SystemLanguage l) {
        cachedLang = l;
        cached = true;
    }

    // The language texts are shown in: the cached one, else the device language or its
    // nearest column (Chinese forms), else English; remembered from then on.
    SystemLanguage GetActiveLang();
    // Column of the active language, -1 when the table lacks it.
    int GetActiveLangIndex();
    std::optional<std::string> GetText(int category, int entry);
    std::optional<std::string> GetText(int category, int entry, int lang) const;

    // Editing.
    bool AddCategory(std::string categoryName);
    bool RemoveCategory(const std::string& categoryName);
    bool ClearCategory(const std::string& categoryName);
    bool RenameCategory(const std::string& oldName, const std::string& newName);
    int CheckMerge(const std::string& categoryName, const std::vector<TranslationEntry>& list) const;
    bool MergeCategory(const std::string& categoryName, const std::vector<TranslationEntry>& list, bool hardMerge);
    void AddLanguage(SystemLanguage newL);
    void RemoveLanguage(SystemLanguage newL);

    std::vector<TranslationCategory> categories;
    std::vector<SystemLanguage> langs;
    SystemLanguage cachedLang = SystemLanguage::Unknown;
    bool cached = false;

private:
    TranslationCategory* find(const std::string& categoryName);
    bool _fallbackSaid = false;
};

// A reference to one text of a table, as fields of other components carry it.
class TranslationData {
public:
    void visit(engine::Visitor& v);
    // The text in the active language; "No translation file found" without a table, and
    // "" for indexes the table does not have.
    std::string ToString() const;

    engine::Ref<TranslationAsset> reference;
    int category = -1;
    std::string catName;
    int entry = -1;
    std::string entName;
};

}  // namespace Moonfern::Tools
