#pragma once
// The story translation table: labelled entries with a text, a font and a font size per
// language column, and the components that read it onto UI texts and images.
#include <string>
#include <vector>

#include "engine/asset.h"
#include "engine/gameobject.h"
#include "engine/locale.h"
#include "engine/reflect.h"
#include "engine/ui/font.h"
#include "engine/ui/image.h"
#include "engine/ui/text.h"

using engine::SystemLanguage;

class TextEntry {
public:
    void visit(engine::Visitor& v);
    std::string label = "New Entry";
    std::vector<std::string> text;
    std::vector<engine::Ref<engine::Font>> font;
    std::vector<int> size;  // 0: the text's own size
};

class TranslateFiles : public engine::ScriptableObject {
    WW_TYPE(TranslateFiles)
public:
    static constexpr const char* RESOURCE_PATH = "Translations";
    void visit(engine::Visitor& v) override;

    // Counter for new labels.
    static inline unsigned count = 0;
    std::vector<SystemLanguage> language;
    std::vector<engine::Ref<engine::Font>> defaultFont;
    std::vector<TextEntry> entries;

    // Editing (content tools). Indexes out of range change nothing.
    void AddEntry();
    void RemoveEntry(int index);
    // A column at `index` in every entry for the language at `index` of `language`.
    void InsertLanguage(int index);
    void RemoveLanguage(int index);

    // "" out of range.
    std::string GetLabelEntry(int index) const;
    // The first entry whose label is `label` ignoring letter case, or -1.
    int IndexOfLabel(const std::string& label) const;
    // Column of `l`, -1 when absent.
    int GetIndexLanguage(SystemLanguage l) const;
    // For these a language the table lacks reads column 0; an entry without that column
    // reads as missing (-1, none, "").
    int GetSizeLanguage(int index, SystemLanguage l) const;
    engine::Font* GetFontLanguage(int index, SystemLanguage l) const;
    std::string GetTextLanguage(int index, SystemLanguage l) const;

    // Says once per table that the device language has no column, naming both languages.
    void NoteFallback(SystemLanguage device, SystemLanguage shown);

private:
    int column(SystemLanguage l) const;
    bool _fallbackSaid = false;
};

// Reads the story table for the UI text of its object: the column of the device language
// (chosen once, on creation) and the text's own font and size to go back to.
class TranslationInfo : public engine::Component {
    WW_TYPE(TranslationInfo)
public:
    void visit(engine::Visitor& v) override;
    bool wantsUpdate() const override { return false; }
    void awake() override;

    // The font for entry `entryIndex` in column `langageId`: the table's default font of the
    // column, else the entry's own; none when neither is set or the column is missing.
    engine::Font* GetFont(int entryIndex, int langageId) const;

    engine::Ref<TranslateFiles> translations;
    std::string label;
    engine::Ref<engine::ui::Text> text;
    engine::Ref<engine::Font> baseFont;
    int baseSize = 0;
    int langageInd = -1;
};

// Sets its text, font and size from the entry whose label matches (letter case ignored).
class Translation : public TranslationInfo {
    WW_TYPE(Translation)
public:
    void onEnable() override;
};

// Shows or hides its image by whether the device language is among `langs`.
class TranslationImage : public engine::Component {
    WW_TYPE(TranslationImage)
public:
    void visit(engine::Visitor& v) override;
    bool wantsUpdate() const override { return false; }
    void awake() override;
    void onEnable() override;

    std::vector<SystemLanguage> langs;
    bool reverse = true;
    engine::Ref<engine::ui::Image> img;
    SystemLanguage langageInd = SystemLanguage::English;
};
