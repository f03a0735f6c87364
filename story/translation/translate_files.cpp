/*
 * Writes the text, font size and font of a labelled table entry onto a UI text for the device
 * language. The table is a grid kept in parallel vectors: position i of `language`, of
 * `defaultFont` and of an entry's `text`, `font` and `size` all mean the same language, so an edit
 * to one has to be matched in the others. The column is picked once, in awake, and the entry is
 * looked up again on each enable, so awake has to run first. TranslationImage does not read the
 * table: it compares its own list with the device language and shows or hides its image.
 */
#include "story/translation/translate_files.h"

#include <algorithm>
#include <cctype>

#include "engine/log.h"

WW_REGISTER(TranslateFiles, "TranslateFiles", engine::ScriptableObject)
WW_REGISTER(TranslationInfo, "TranslationInfo", engine::Component)
WW_REGISTER(Translation, "Translation", TranslationInfo)
WW_REGISTER(TranslationImage, "TranslationImage", engine::Component)

namespace {
// The sizes are compared first because std::equal reads as many bytes from `b` as `a` has. The
// lambda takes unsigned char since std::tolower is undefined for negative values, which plain char
// can give for bytes above 127. The comparison goes byte by byte, so it is not a full Unicode case
// match.
bool sameIgnoringCase(const std::string& a, const std::string& b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](unsigned char x, unsigned char y) {
               return std::tolower(x) == std::tolower(y);
           });
}
template <class T>
void eraseAt(std::vector<T>& v, int index) {
    if (index >= 0 && index < int(v.size())) v.erase(v.begin() + index);
}
template <class T>
void insertAt(std::vector<T>& v, int index, T value) {
    // A row shorter than `index` gets the value at its end: with one element and index 3 it goes
    // in at position 1. A negative index must be turned away by the caller, as InsertLanguage
    // does.
    v.insert(v.begin() + std::min<std::ptrdiff_t>(index, std::ptrdiff_t(v.size())), std::move(value));
}
}  // namespace

void TextEntry::visit(engine::Visitor& v) {
    WW_FIELD(v, label);
    WW_FIELD(v, text);
    WW_FIELD(v, font);
    WW_FIELD(v, size);
}

void TranslateFiles::visit(engine::Visitor& v) {
    WW_FIELD(v, language);
    WW_FIELD(v, defaultFont);
    WW_FIELD(v, entries);
}

void TranslateFiles::AddEntry() {
    TextEntry e;
    // The counter belongs to the class, so tables share it. Labels are not checked for duplicates;
    // IndexOfLabel answers with the first match.
    e.label = "New Entry " + std::to_string(count++);
    for (std::size_t i = 0; i < language.size(); ++i) {
        e.text.push_back("Text " + engine::locale::languageName(language[i]));
        // `defaultFont` may be shorter than `language`; an empty reference still fills the slot so
        // that the columns stay aligned.
        e.font.push_back(i < defaultFont.size() ? defaultFont[i] : engine::Ref<engine::Font>());
        e.size.push_back(0);
    }
    entries.push_back(std::move(e));
}

void TranslateFiles::RemoveEntry(int index) { eraseAt(entries, index); }

void TranslateFiles::InsertLanguage(int index) {
    // The new language must already stand at `index` in `language` when this is called, because
    // its name and default font fill the new column.
    if (index < 0 || index >= int(language.size())) return;
    const std::string text = "Text " + engine::locale::languageName(language[std::size_t(index)]);
    engine::Ref<engine::Font> f = index < int(defaultFont.size()) ? defaultFont[std::size_t(index)] : engine::Ref<engine::Font>();
    for (auto& e : entries) {
        insertAt(e.text, index, text);
        insertAt(e.font, index, f);
        insertAt(e.size, index, 0);
    }
}

// Only the entries lose the column; `language` and `defaultFont` are left to the caller. Each
// vector is checked on its own, so a short row is no problem.
void TranslateFiles::RemoveLanguage(int index) {
    for (auto& e : entries) {
        eraseAt(e.text, index);
        eraseAt(e.font, index);
        eraseAt(e.size, index);
    }
}

std::string TranslateFiles::GetLabelEntry(int index) const {
    if (index < 0 || index >= int(entries.size())) return "";
    return entries[std::size_t(index)].label;
}

int TranslateFiles::IndexOfLabel(const std::string& label) const {
    for (std::size_t i = 0; i < entries.size(); ++i)
        if (sameIgnoringCase(entries[i].label, label)) return int(i);
    return -1;
}

int TranslateFiles::GetIndexLanguage(SystemLanguage l) const {
    auto it = std::find(language.begin(), language.end(), l);
    return it == language.end() ? -1 : int(it - language.begin());
}

// Turns "absent" into the first column for the three getters below. The components do not go
// through here: they keep -1 as "no column" and leave their text alone.
int TranslateFiles::column(SystemLanguage l) const { return std::max(0, GetIndexLanguage(l)); }

int TranslateFiles::GetSizeLanguage(int index, SystemLanguage l) const {
    if (index < 0 || index >= int(entries.size())) return -1;
    const auto& s = entries[std::size_t(index)].size;
    const int c = column(l);
    return c < int(s.size()) ? s[std::size_t(c)] : -1;
}

engine::Font* TranslateFiles::GetFontLanguage(int index, SystemLanguage l) const {
    if (index < 0 || index >= int(entries.size())) return nullptr;
    const auto& f = entries[std::size_t(index)].font;
    const int c = column(l);
    return c < int(f.size()) ? f[std::size_t(c)].get() : nullptr;
}

std::string TranslateFiles::GetTextLanguage(int index, SystemLanguage l) const {
    if (index < 0 || index >= int(entries.size())) return "";
    const auto& t = entries[std::size_t(index)].text;
    const int c = column(l);
    return c < int(t.size()) ? t[std::size_t(c)] : "";
}

void TranslateFiles::NoteFallback(SystemLanguage device, SystemLanguage shown) {
    // The flag sits on the table, not on the component, so when many texts share one table the
    // first to wake logs and the rest stay silent.
    if (_fallbackSaid) return;
    _fallbackSaid = true;
    std::string table = resourcePath.empty() ? name() : resourcePath;
    engine::log::info(table + ": no texts in " + engine::locale::languageName(device) + ", showing " +
                      engine::locale::languageName(shown));
}

void TranslationInfo::visit(engine::Visitor& v) {
    WW_FIELD(v, translations);
    WW_FIELD(v, label);
    WW_FIELD(v, text);
    WW_FIELD(v, baseFont);
    WW_FIELD(v, baseSize);
    WW_FIELD(v, langageInd);
}

void TranslationInfo::awake() {
    if (!translations) translations = engine::resources::load<TranslateFiles>(TranslateFiles::RESOURCE_PATH);
    text = getComponent<engine::ui::Text>();
    if (text) {
        // Taken before onEnable writes to the text, so these are the values an entry without its
        // own size or font goes back to.
        baseFont = text->font;
        baseSize = text->fontSize;
    }
    // `langageInd` is also a visited field; the reset drops a value that came in that way, so
    // without a table it stays -1 and onEnable does nothing.
    langageInd = -1;
    if (!translations) return;
    const SystemLanguage device = engine::locale::deviceLanguage();
    const auto& langs = translations->language;
    langageInd = translations->GetIndexLanguage(device);
    SystemLanguage shown = device;
    // Either Chinese variant tries the general Chinese column before English. This counts as a
    // fallback too and is logged.
    if (langageInd < 0 && (device == SystemLanguage::ChineseSimplified || device == SystemLanguage::ChineseTraditional)) {
        langageInd = translations->GetIndexLanguage(SystemLanguage::Chinese);
        shown = SystemLanguage::Chinese;
    }
    if (langageInd < 0) {
        // Searches from the back, so the last of several English columns wins. base() points one
        // past the found element, hence the std::prev: for English, French, English it gives index
        // 2.
        auto english = std::find(langs.rbegin(), langs.rend(), SystemLanguage::English);
        if (english != langs.rend()) {
            langageInd = int(std::prev(english.base()) - langs.begin());
            shown = SystemLanguage::English;
        }
    }
    if (langageInd >= 0 && shown != device) translations->NoteFallback(device, shown);
}

engine::Font* TranslationInfo::GetFont(int entryIndex, int langageId) const {
    if (!translations || langageId < 0) return nullptr;
    if (langageId < int(translations->defaultFont.size()))
        if (engine::Font* f = translations->defaultFont[std::size_t(langageId)].get()) return f;
    if (entryIndex < 0 || entryIndex >= int(translations->entries.size())) return nullptr;
    const auto& fonts = translations->entries[std::size_t(entryIndex)].font;
    return langageId < int(fonts.size()) ? fonts[std::size_t(langageId)].get() : nullptr;
}

void Translation::onEnable() {
    if (!translations || !text) return;
    const int index = translations->IndexOfLabel(label);
    if (index < 0 || langageInd < 0) return;
    const TextEntry* it = &translations->entries[std::size_t(index)];
    // A row too short for the column leaves text, size and font as they are.
    if (langageInd >= int(it->text.size())) return;
    const auto column = std::size_t(langageInd);
    text->text = it->text[column];
    const int size = column < it->size.size() ? it->size[column] : 0;
    // Size 0 with a base size of 24 gives 24, size 30 gives 30. Using the base instead of the
    // current size keeps an earlier enable from leaking into this one.
    text->fontSize = size != 0 ? size : baseSize;
    engine::Font* f = GetFont(index, langageInd);
    text->font = f ? engine::Ref<engine::Font>(f) : baseFont;
}

void TranslationImage::visit(engine::Visitor& v) {
    WW_FIELD(v, langs);
    WW_FIELD(v, reverse);
    WW_FIELD(v, img);
    WW_FIELD(v, langageInd);
}

void TranslationImage::awake() {
    img = getComponent<engine::ui::Image>();
    const SystemLanguage device = engine::locale::deviceLanguage();
    auto listed = [this](SystemLanguage l) { return std::find(langs.begin(), langs.end(), l) != langs.end(); };
    if (listed(device)) langageInd = device;
    else if ((device == SystemLanguage::ChineseSimplified || device == SystemLanguage::ChineseTraditional) && listed(SystemLanguage::Chinese))
        langageInd = SystemLanguage::Chinese;
    else if (listed(SystemLanguage::English)) langageInd = SystemLanguage::English;
    else langageInd = SystemLanguage::Unknown;
}

void TranslationImage::onEnable() {
    // An empty list leaves the image's enabled state untouched, whatever `reverse` says.
    if (langs.empty() || !img) return;
    const bool listed = std::find(langs.begin(), langs.end(), langageInd) != langs.end();
    // The image is on exactly when `listed` equals `reverse`. With French listed and `reverse`
    // true, a French device shows it; a German one falls to Unknown in awake and hides it.
    img->setEnabled((listed && reverse) || (!listed && !reverse));
}
