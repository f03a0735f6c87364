// The story translation table: the column of the device language, the label lookup, the
// font and size choice, the getters out of range, the editing operations and
// TranslationImage.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "engine/ui/font.h"
#include "engine/ui/image.h"
#include "story/translation/translate_files.h"
#include "support/case_name.h"
#include "support/translation_fixture.h"

namespace {

using engine::Font;
using engine::GameObject;
using engine::SystemLanguage;

// Ownership moves into the resource store. The test keeps only the raw pointer and later compares
// it by identity with the font that was picked.
Font* font(const std::string& file) {
    auto f = std::make_unique<Font>();
    f->file = file;
    return static_cast<Font*>(engine::resources::add(std::move(f)));
}

// Entries "TITLE" and "PLAY", each text "<label>:<language>".
TranslateFiles* table(std::vector<SystemLanguage> langs) {
    auto t = std::make_unique<TranslateFiles>();
    t->language = langs;
    // One empty default font per column, lined up with `language`. A test fills slot 1 to give
    // French a default.
    t->defaultFont.resize(langs.size());
    for (const char* label : {"TITLE", "PLAY"}) {
        TextEntry e;
        e.label = label;
        // Text, font and size each get one element per language in the same order, so one index
        // means the same column in all three. An empty font and size 0 stand for "nothing set".
        for (SystemLanguage l : langs) {
            e.text.push_back(std::string(label) + ":" + engine::locale::languageName(l));
            e.font.emplace_back();
            e.size.push_back(0);
        }
        t->entries.push_back(e);
    }
    return static_cast<TranslateFiles*>(engine::resources::add(std::move(t)));
}

class StoryTable : public ww::test::TranslationFixture {
protected:
    // An active text object with a story Translation reading `t` for `label`.
    Translation* translated(TranslateFiles* t, const std::string& label, const std::string& own = "own", int size = 32) {
        GameObject* go = textObject(own, size);
        auto* tr = go->addComponent<Translation>();
        tr->translations = t;
        tr->label = label;
        // Activation comes last because the translation is applied then: the tests read the text
        // right after this call, without running a frame, so the table and the label have to be in
        // place already.
        go->setActive(true);
        return tr;
    }
};

struct ColumnCase {
    const char* name;
    std::vector<SystemLanguage> langs;
    SystemLanguage device;
    // The expected `langageInd`, also used to index `langs` for the expected text; -1 means no
    // column was chosen.
    int column;
};

// A device language without a column falls back to English, and when English is listed twice the
// later column wins, hence 2 in the fourth case. A traditional Chinese device accepts a plain
// Chinese column, but a Chinese device does not accept a simplified one. Without an English column
// to fall back on, the result is -1.
const ColumnCase kColumns[] = {
    {"french_device_french_column", {SystemLanguage::English, SystemLanguage::French}, SystemLanguage::French, 1},
    {"german_device_english_column", {SystemLanguage::English, SystemLanguage::French}, SystemLanguage::German, 0},
    {"traditional_device_chinese_column", {SystemLanguage::English, SystemLanguage::Chinese}, SystemLanguage::ChineseTraditional, 1},
    {"last_of_two_english_columns", {SystemLanguage::English, SystemLanguage::French, SystemLanguage::English}, SystemLanguage::German, 2},
    {"no_english_no_column", {SystemLanguage::French, SystemLanguage::German}, SystemLanguage::Spanish, -1},
    {"chinese_device_has_no_simplified_rule", {SystemLanguage::ChineseSimplified}, SystemLanguage::Chinese, -1},
};

class StoryColumn : public StoryTable, public ::testing::WithParamInterface<ColumnCase> {};

TEST_P(StoryColumn, ChosenOnCreation) {
    const ColumnCase& c = GetParam();
    // The device language has to be set before the component goes live, since the column is picked
    // at that moment.
    device(c.device);
    Translation* tr = translated(table(c.langs), "Title");
    EXPECT_EQ(tr->langageInd, c.column);
    auto* text = tr->getComponent<engine::ui::Text>();
    // Without a column the object keeps the text it was made with. With English, French, English
    // the columns 0 and 2 both read "TITLE:English", so only the index check above tells them
    // apart.
    if (c.column < 0) {
        EXPECT_EQ(text->text, "own");
    } else {
        EXPECT_EQ(text->text, "TITLE:" + engine::locale::languageName(c.langs[std::size_t(c.column)]));
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, StoryColumn, ::testing::ValuesIn(kColumns), ww::test::CaseName);

TEST_F(StoryTable, LabelLookupIgnoresCaseAndMissingOnesLeaveTheText) {
    device(SystemLanguage::French);
    TranslateFiles* t = table({SystemLanguage::English, SystemLanguage::French});
    // "titles" shows that the whole label must match and not just its start, and an empty label
    // matches no entry.
    const std::pair<const char*, const char*> cases[] = {
        {"title", "TITLE:French"}, {"Play", "PLAY:French"}, {"PLAY", "PLAY:French"}, {"titles", "own"}, {"", "own"}};
    for (auto& [label, want] : cases) EXPECT_EQ(translated(t, label)->text->text, want) << label;
}

TEST_F(StoryTable, AnEntryShortOfTheColumnLeavesTheText) {
    device(SystemLanguage::French);
    TranslateFiles* t = table({SystemLanguage::English, SystemLanguage::French});
    // The table still lists two languages, but this entry now has one text and no sizes, so the
    // French column 1 lies past the end of both lists.
    t->entries[0].text.resize(1);
    t->entries[0].size.clear();
    EXPECT_EQ(translated(t, "TITLE")->text->text, "own");
    EXPECT_EQ(t->GetTextLanguage(0, SystemLanguage::French), "");
    // -1 says there is no such value, unlike 0, which is a stored size that leaves the text's own
    // in force.
    EXPECT_EQ(t->GetSizeLanguage(0, SystemLanguage::French), -1);
}

TEST_F(StoryTable, FontAndSizeFromTheTableElseTheTextsOwn) {
    device(SystemLanguage::French);
    Font* base = font("base.ttf");
    Font* tableDefault = font("default.ttf");
    Font* entryOwn = font("entry.ttf");
    // Font and size are chosen independently. In the last case the font comes from the column's
    // default although the entry has one too, while the size 12 comes from the entry.
    const struct {
        const char* name;
        bool columnDefault, entryFont;
        int size;
        Font* wantFont;
        int wantSize;
    } cases[] = {
        {"nothing set: the text's own", false, false, 0, base, 20},
        {"the entry's size", false, false, 44, base, 44},
        {"the entry's font", false, true, 0, entryOwn, 20},
        {"the column's default before the entry's", true, true, 12, tableDefault, 12},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh table per case, so that the fonts and sizes set for one case do not carry over
        // into the next.
        TranslateFiles* t = table({SystemLanguage::English, SystemLanguage::French});
        if (c.columnDefault) t->defaultFont[1] = tableDefault;
        if (c.entryFont) t->entries[0].font[1] = entryOwn;
        t->entries[0].size[1] = c.size;
        GameObject* go = textObject("own", 20);
        // The font is given before activation, because the component remembers the text's font and
        // size from before the translation as its base.
        go->getComponent<engine::ui::Text>()->font = base;
        auto* tr = go->addComponent<Translation>();
        tr->translations = t;
        tr->label = "TITLE";
        go->setActive(true);
        auto* text = go->getComponent<engine::ui::Text>();
        EXPECT_EQ(text->text, "TITLE:French");
        EXPECT_EQ(text->font.get(), c.wantFont);
        EXPECT_EQ(text->fontSize, c.wantSize);
        // The base stays at the text's own 20 even where the entry's size 44 or 12 is shown.
        EXPECT_EQ(tr->baseSize, 20);
        EXPECT_EQ(tr->baseFont.get(), base);
    }
}

TEST_F(StoryTable, GettersOutOfRangeAndLanguagesTheTableLacks) {
    TranslateFiles* t = table({SystemLanguage::English, SystemLanguage::French});
    // Only the French column of "PLAY" gets a size and a font; its English column keeps 0 and an
    // empty font.
    t->entries[1].size = {0, 30};
    Font* f = font("fr.ttf");
    t->entries[1].font[1] = f;
    EXPECT_EQ(t->GetLabelEntry(1), "PLAY");
    EXPECT_EQ(t->GetLabelEntry(2), "");
    EXPECT_EQ(t->GetLabelEntry(-1), "");
    EXPECT_EQ(t->GetIndexLanguage(SystemLanguage::French), 1);
    // The index lookup does no fallback: it reports -1 for German, while the text getter below
    // falls back to column 0 for the same language.
    EXPECT_EQ(t->GetIndexLanguage(SystemLanguage::German), -1);
    EXPECT_EQ(t->GetTextLanguage(1, SystemLanguage::French), "PLAY:French");
    EXPECT_EQ(t->GetTextLanguage(1, SystemLanguage::German), "PLAY:English") << "a language not listed reads column 0";
    EXPECT_EQ(t->GetTextLanguage(5, SystemLanguage::French), "");
    EXPECT_EQ(t->GetSizeLanguage(1, SystemLanguage::French), 30);
    EXPECT_EQ(t->GetSizeLanguage(-1, SystemLanguage::French), -1);
    EXPECT_EQ(t->GetFontLanguage(1, SystemLanguage::French), f);
    EXPECT_EQ(t->GetFontLanguage(1, SystemLanguage::Spanish), nullptr);
    EXPECT_EQ(t->GetFontLanguage(9, SystemLanguage::French), nullptr);
}

TEST_F(StoryTable, EditingAddsLabelledEntriesAndColumns) {
    TranslateFiles* t = table({SystemLanguage::English, SystemLanguage::French});
    Font* fr = font("fr.ttf");
    t->defaultFont[1] = fr;
    // The counter is static and so shared by all tables. Pinning it to 7 makes the labels
    // predictable: the two new entries take 7 and 8, and 9 is left for the next.
    TranslateFiles::count = 7;
    t->AddEntry();
    t->AddEntry();
    ASSERT_EQ(t->entries.size(), 4u);
    EXPECT_EQ(t->entries[2].label, "New Entry 7");
    EXPECT_EQ(t->entries[3].label, "New Entry 8");
    EXPECT_EQ(TranslateFiles::count, 9u);
    // A new entry gets one placeholder text per language, each column's default font and size 0.
    EXPECT_EQ(t->entries[2].text, (std::vector<std::string>{"Text English", "Text French"}));
    EXPECT_EQ(t->entries[2].font[1].get(), fr);
    EXPECT_EQ(t->entries[2].size, (std::vector<int>{0, 0}));

    t->RemoveEntry(3);
    t->RemoveEntry(10);  // nothing there
    EXPECT_EQ(t->entries.size(), 3u);

    // The caller extends `language` and `defaultFont` first. InsertLanguage then only adds the
    // matching column to every entry, and it takes the placeholder's name from `language[1]`,
    // which must already be German.
    t->language.insert(t->language.begin() + 1, SystemLanguage::German);
    t->defaultFont.insert(t->defaultFont.begin() + 1, engine::Ref<Font>());
    t->InsertLanguage(1);
    for (auto& e : t->entries) {
        ASSERT_EQ(e.text.size(), 3u) << e.label;
        EXPECT_EQ(e.text[1], "Text German");
        EXPECT_EQ(e.size[1], 0);
        EXPECT_EQ(e.font.size(), 3u);
    }
    // The French text moved from column 1 to column 2 instead of being overwritten.
    EXPECT_EQ(t->entries[0].text[2], "TITLE:French");
    t->InsertLanguage(9);  // no such language: nothing
    EXPECT_EQ(t->entries[0].text.size(), 3u);

    // Dropping column 0 shifts the rest down: German, French remain out of English, German,
    // French.
    t->RemoveLanguage(0);
    EXPECT_EQ(t->entries[0].text, (std::vector<std::string>{"Text German", "TITLE:French"}));
    EXPECT_EQ(t->entries[0].size.size(), 2u);
}

TEST_F(StoryTable, AFallbackIsSaidOncePerTable) {
    device(SystemLanguage::German);
    TranslateFiles* t = table({SystemLanguage::English, SystemLanguage::French});
    // Three components fall back on the same table, one of them through a label in other case, yet
    // the line may appear in the log only once.
    translated(t, "TITLE");
    translated(t, "PLAY");
    translated(t, "title");
    EXPECT_EQ(infoLinesWith("no texts in German, showing English"), 1);
}

struct ImageCase {
    const char* name;
    std::vector<SystemLanguage> langs;
    // True shows the image when the device language is listed; false hides it there and shows it
    // elsewhere.
    bool reverse;
    SystemLanguage device;
    bool enabled;
};

const ImageCase kImages[] = {
    {"listed_shown", {SystemLanguage::French}, true, SystemLanguage::French, true},
    {"not_listed_hidden", {SystemLanguage::French}, true, SystemLanguage::German, false},
    {"english_listed_stands_for_others", {SystemLanguage::French, SystemLanguage::English}, true, SystemLanguage::German, true},
    {"chinese_for_traditional", {SystemLanguage::Chinese}, true, SystemLanguage::ChineseTraditional, true},
    {"reversed_listed_hidden", {SystemLanguage::French}, false, SystemLanguage::French, false},
    {"reversed_not_listed_shown", {SystemLanguage::French}, false, SystemLanguage::Spanish, true},
    {"empty_list_untouched", {}, true, SystemLanguage::French, true},
};

class TranslationImageCases : public StoryTable, public ::testing::WithParamInterface<ImageCase> {};

TEST_P(TranslationImageCases, ShowsOrHidesItsImage) {
    const ImageCase& c = GetParam();
    device(c.device);
    GameObject* go = GameObject::create("Sign");
    // The object stays inactive until the list and the flag are filled in, as the image is
    // switched when the object goes live; no frame runs before the check.
    go->setActive(false);
    auto* img = go->addComponent<engine::ui::Image>();
    auto* ti = go->addComponent<TranslationImage>();
    ti->langs = c.langs;
    ti->reverse = c.reverse;
    go->setActive(true);
    EXPECT_EQ(img->enabled(), c.enabled);
}

INSTANTIATE_TEST_SUITE_P(Cases, TranslationImageCases, ::testing::ValuesIn(kImages), ww::test::CaseName);

TEST_F(StoryTable, TheTableComesFromContentUnderBothTypeNames) {
    device(SystemLanguage::French);
    // The test never assigns `translations`, so the component has to get its table from this
    // resource.
    writeResource("Translations.json", R"({"type": "TranslateFiles", "fields": {"language": ["English", "French"],
        "entries": [{"label": "TITLE", "text": ["Title", "Titre"], "size": [0, 40]}]}})");
    GameObject* go = textObject("own", 30);
    auto* tr = go->addComponent(*engine::types::find("Translation"));
    // This also makes the static_cast below valid: the short name must have produced the story's
    // own Translation.
    ASSERT_EQ(&tr->type(), &Translation::staticType());
    EXPECT_EQ(engine::types::find("Moonfern.Tools.Translation")->fullName, "Moonfern.Tools.Translation");
    static_cast<Translation*>(tr)->label = "title";
    go->setActive(true);
    auto* text = go->getComponent<engine::ui::Text>();
    EXPECT_EQ(text->text, "Titre");
    // Column 1 of the sizes [0, 40] replaces the text's own 30.
    EXPECT_EQ(text->fontSize, 40);
}

}  // namespace
