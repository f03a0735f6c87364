// The shared translation table: the active language and its fallbacks, lookups out of range,
// the editing operations, and its components (Translation, ImageSwap, the text replacers).
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "engine/render/sprite.h"
#include "engine/text_asset.h"
#include "engine/ui/image.h"
#include "support/case_name.h"
#include "support/translation_fixture.h"
#include "toolkit/translation/translation.h"

namespace {

using engine::GameObject;
using engine::SystemLanguage;
using Moonfern::Tools::ImageSwap;
using Moonfern::Tools::TextReplacer;
using Moonfern::Tools::TextReplacer_Store;
using Moonfern::Tools::TextReplacer_Version;
using Moonfern::Tools::TranslationAsset;
using Moonfern::Tools::TranslationCategory;
using Moonfern::Tools::TranslationData;
using Moonfern::Tools::TranslationEntry;
using SharedTranslation = Moonfern::Tools::Translation;

// One category "Menu" whose entries hold one text per language, "<entry>:<language>".
TranslationAsset* table(std::vector<SystemLanguage> langs, std::vector<std::string> entryNames = {"Title", "Play"}) {
    // The asset is handed over to engine::resources at the end, and callers get a plain pointer
    // that they must not delete.
    auto a = std::make_unique<TranslationAsset>();
    a->langs = langs;
    TranslationCategory c;
    c.name = "Menu";
    for (auto& n : entryNames) {
        TranslationEntry e;
        e.name = n;
        // Texts are added in the order of langs, so column i of langs is index i in every entry's
        // texts. For English and French, "Title" holds "Title:English" and "Title:French".
        for (SystemLanguage l : langs) e.texts.push_back(n + ":" + engine::locale::languageName(l));
        c.entries.push_back(e);
    }
    a->categories.push_back(c);
    return static_cast<TranslationAsset*>(engine::resources::add(std::move(a)));
}

class SharedTable : public ww::test::TranslationFixture {};

// One device language against one set of columns, with the language and the column the table must
// settle on.
struct ActiveCase {
    const char* name;
    std::vector<SystemLanguage> langs;
    SystemLanguage device;
    SystemLanguage want;
    // Index of the wanted language in langs, or -1 when the table has no such column.
    int column;
};

// The rows pin the order of choice: the exact language, then a related form of Chinese, then
// English. The last row shows that English is still the answer when the table has no English
// column, so the language is valid while its index is -1.
const ActiveCase kActive[] = {
    {"french_device_reads_french", {SystemLanguage::English, SystemLanguage::French}, SystemLanguage::French, SystemLanguage::French, 1},
    {"german_device_reads_english", {SystemLanguage::English, SystemLanguage::French}, SystemLanguage::German, SystemLanguage::English, 0},
    {"traditional_device_reads_chinese", {SystemLanguage::English, SystemLanguage::Chinese}, SystemLanguage::ChineseTraditional,
     SystemLanguage::Chinese, 1},
    {"simplified_device_reads_chinese", {SystemLanguage::Chinese, SystemLanguage::English}, SystemLanguage::ChineseSimplified,
     SystemLanguage::Chinese, 0},
    {"chinese_device_reads_simplified", {SystemLanguage::English, SystemLanguage::ChineseSimplified}, SystemLanguage::Chinese,
     SystemLanguage::ChineseSimplified, 1},
    {"exact_simplified_before_chinese", {SystemLanguage::Chinese, SystemLanguage::ChineseSimplified}, SystemLanguage::ChineseSimplified,
     SystemLanguage::ChineseSimplified, 1},
    {"no_english_column_still_english", {SystemLanguage::French}, SystemLanguage::German, SystemLanguage::English, -1},
};

class ActiveLanguage : public SharedTable, public ::testing::WithParamInterface<ActiveCase> {};

TEST_P(ActiveLanguage, DeviceLanguageOrItsFallback) {
    const ActiveCase& c = GetParam();
    // The device language has to be set before the first GetActiveLang(), because that call fixes
    // the choice.
    device(c.device);
    TranslationAsset* t = table(c.langs);
    EXPECT_EQ(t->GetActiveLang(), c.want);
    EXPECT_EQ(t->GetActiveLangIndex(), c.column);
    auto text = t->GetText(0, 0);
    // The language is English but there is no column to read, so the lookup gives no value rather
    // than an empty string or another language's text.
    if (c.column < 0) {
        EXPECT_FALSE(text) << "no column: no text";
    } else {
        EXPECT_EQ(text.value_or("<none>"), "Title:" + engine::locale::languageName(c.want));
    }
    // The choice stays for the run, whatever the device says next.
    device(SystemLanguage::Italian);
    EXPECT_EQ(t->GetActiveLang(), c.want);
}

// Runs every row of kActive as its own test. In gtest such names must be unique and use just
// letters, digits and underscores, which is why the rows are named that way.
INSTANTIATE_TEST_SUITE_P(Cases, ActiveLanguage, ::testing::ValuesIn(kActive), ww::test::CaseName);

TEST_F(SharedTable, CachedLanguageOverridesAndACachedUnknownIsChosenAgain) {
    device(SystemLanguage::French);
    TranslationAsset* t = table({SystemLanguage::English, SystemLanguage::French});
    // Reading the cached language does not choose one. It stays Unknown until GetActiveLang() is
    // called or a language is set.
    EXPECT_EQ(t->CachedLang(), SystemLanguage::Unknown) << "nothing cached yet";
    // A language set by hand wins over the device, which is French here.
    t->CachedLang(SystemLanguage::English);
    EXPECT_EQ(t->GetActiveLang(), SystemLanguage::English);
    // Unknown stands for "not chosen yet", so the next GetActiveLang() goes by the device again
    // and stores what it found.
    t->CachedLang(SystemLanguage::Unknown);
    EXPECT_EQ(t->GetActiveLang(), SystemLanguage::French);
    EXPECT_EQ(t->CachedLang(), SystemLanguage::French);
}

TEST_F(SharedTable, AFallbackIsSaidOnceNamingBothLanguages) {
    device(SystemLanguage::German);
    TranslationAsset* t = table({SystemLanguage::English, SystemLanguage::French});
    for (int i = 0; i < 3; ++i) {
        GameObject* go = textObject("x");
        auto* tr = go->addComponent<SharedTranslation>();
        // The fields are filled in before the object is activated, since activation is what makes
        // the component write its text.
        tr->translations = t;
        tr->category = 0;
        // Gives the entries Title, Play, Title. Three components use the same table, yet the
        // fallback may be logged just once.
        tr->entry = i % 2;
        go->setActive(true);
        EXPECT_EQ(go->getComponent<engine::ui::Text>()->text, (i % 2 ? "Play:English" : "Title:English"));
    }
    t->CachedLang(SystemLanguage::Unknown);  // chosen again: still one line
    t->GetActiveLang();
    // The first count takes any info line that mentions German, the second the exact wording. Both
    // being 1 means that it is the same line and that no other one speaks of German.
    EXPECT_EQ(infoLinesWith("German"), 1);
    EXPECT_EQ(infoLinesWith("no texts in German, showing English"), 1);

    // Empties the log so that the fallback line from above does not count in the check for
    // silence.
    engine::log::clear();
    device(SystemLanguage::French);
    table({SystemLanguage::English, SystemLanguage::French})->GetActiveLang();
    EXPECT_EQ(engine::log::lines().size(), 0u) << "the device language is there: nothing to say";
}

TEST_F(SharedTable, LookupsOutOfRangeGiveNone) {
    TranslationAsset* t = table({SystemLanguage::English, SystemLanguage::French});
    // The table still has two languages, but this entry now has one text. The row {0, 1, 1} is
    // inside the language range and must still give nothing, while {0, 1, 0} still works.
    t->categories[0].entries[1].texts.pop_back();  // "Play" lacks its French text
    // The third number is a column of the table, not a language value. The rows go one below and
    // one past the end of each index in turn.
    const struct {
        int category, entry, lang;
        std::optional<std::string> want;
    } cases[] = {
        {0, 0, 1, "Title:French"}, {0, 1, 0, "Play:English"}, {-1, 0, 0, std::nullopt}, {0, -1, 0, std::nullopt},
        {0, 0, -1, std::nullopt},  {1, 0, 0, std::nullopt},   {0, 2, 0, std::nullopt},  {0, 0, 2, std::nullopt},
        {0, 1, 1, std::nullopt},
    };
    for (auto& c : cases) EXPECT_EQ(t->GetText(c.category, c.entry, c.lang), c.want) << c.category << "," << c.entry << "," << c.lang;
}

TEST_F(SharedTable, EditingOperationsAndWhatTheyReturn) {
    TranslationAsset* t = table({SystemLanguage::English, SystemLanguage::French});
    // An empty name is replaced by "Category". That is why adding "Category" by name is refused
    // right after.
    EXPECT_TRUE(t->AddCategory(""));
    EXPECT_EQ(t->Categories().back().Name(), "Category");
    EXPECT_FALSE(t->AddCategory("Category")) << "a second of that name";
    EXPECT_TRUE(t->AddCategory("Dialogs"));
    EXPECT_EQ(t->Categories().back().Name(), "Dialogs") << "appended last";

    // A rename needs an old name that exists and a new one that is free. The refused calls leave
    // the names alone, so the rename to "Popups" further down still finds "Dialogs".
    EXPECT_FALSE(t->RenameCategory("Dialogs", "Menu")) << "the new name exists";
    EXPECT_FALSE(t->RenameCategory("Nothing", "Other")) << "the old name does not";
    EXPECT_TRUE(t->RenameCategory("Dialogs", "Popups"));
    EXPECT_FALSE(t->ClearCategory("Dialogs"));
    EXPECT_TRUE(t->RemoveCategory("Category"));
    EXPECT_FALSE(t->RemoveCategory("Category"));

    // "Play" is already in the Menu category and "Quit" is not, so one list shows both the
    // conflict and the plain addition.
    const std::vector<TranslationEntry> incoming = {{"Play", {"Go", "Allez"}}, {"Quit", {"Quit", "Quitter"}}};
    // Counts the incoming names that the category already has: 1 for Menu and 0 for the empty
    // Popups. An unknown category gives -1, which keeps it apart from "no conflicts".
    EXPECT_EQ(t->CheckMerge("Menu", incoming), 1);
    EXPECT_EQ(t->CheckMerge("Popups", incoming), 0);
    EXPECT_EQ(t->CheckMerge("Nothing", incoming), -1);
    // One text against two languages would break the rule that every entry has a text per column,
    // so the merge is refused. The count of 3 entries after the next merge shows that "Odd" was
    // not added.
    EXPECT_FALSE(t->MergeCategory("Menu", {{"Odd", {"one text only"}}}, true)) << "text count differs from the languages";
    EXPECT_FALSE(t->MergeCategory("Nothing", incoming, true));

    EXPECT_TRUE(t->MergeCategory("Menu", incoming, false));
    // A reference into the table's own list, so later checks see each edit. It holds as long as no
    // category is added or removed, and the calls below change just entries and languages.
    const TranslationCategory& menu = t->Categories()[0];
    ASSERT_EQ(menu.NbEntries(), 3);
    EXPECT_EQ(menu.Entries()[1].Text()[0], "Play:English") << "soft merge keeps what is there";
    EXPECT_EQ(menu.Entries()[2].Name(), "Quit");

    // With true the incoming entry replaces the old one: it is taken out and the new one appended.
    // Title, Play, Quit becomes Title, Quit, Play and then, when Quit is replaced too, Title,
    // Play, Quit. The order looks unchanged, but the texts are new.
    EXPECT_TRUE(t->MergeCategory("Menu", incoming, true));
    ASSERT_EQ(menu.NbEntries(), 3);
    EXPECT_EQ(menu.IndexOfEntry("Play"), 1) << "the replacement moved to the end, then Quit's";
    EXPECT_EQ(menu.Entries()[1].Text()[1], "Allez");
    EXPECT_EQ(menu.Entries()[2].Name(), "Quit");

    t->AddLanguage(SystemLanguage::French);  // already there
    EXPECT_EQ(t->Langs().size(), 2u);
    // A new language is the last column, and each entry gets an empty text for it. This keeps the
    // number of texts equal to the number of languages.
    t->AddLanguage(SystemLanguage::German);
    ASSERT_EQ(t->Langs().size(), 3u);
    for (auto& e : menu.Entries()) EXPECT_EQ(e.NbLang(), 3) << e.Name();
    EXPECT_EQ(menu.Entries()[0].Text()[2], "");
    // Removes column 0 from the languages and from each entry together. "Title:English",
    // "Title:French", "" becomes "Title:French", "", so the remaining texts still line up with
    // their languages.
    t->RemoveLanguage(SystemLanguage::English);
    EXPECT_EQ(t->Langs(), (std::vector<SystemLanguage>{SystemLanguage::French, SystemLanguage::German}));
    EXPECT_EQ(menu.Entries()[0].Text(), (std::vector<std::string>{"Title:French", ""}));
    // Spanish is not in the table, so no column may be dropped.
    t->RemoveLanguage(SystemLanguage::Spanish);
    EXPECT_EQ(menu.Entries()[0].NbLang(), 2);
    // Clearing empties the category but keeps it in the list, so the reference can still be read.
    EXPECT_TRUE(t->ClearCategory("Menu"));
    EXPECT_EQ(menu.NbEntries(), 0);
}

TEST_F(SharedTable, DataReferenceTextsAndItsMessageWithoutATable) {
    device(SystemLanguage::French);
    TranslationData d;
    // Without a table the data gives a readable message. With a table but indexes of -1 it gives
    // an empty string, so the two cases can be told apart.
    EXPECT_EQ(d.ToString(), "No translation file found");
    d.reference = table({SystemLanguage::English, SystemLanguage::French});
    EXPECT_EQ(d.ToString(), "") << "indexes -1";
    d.category = 0;
    d.entry = 1;
    EXPECT_EQ(d.ToString(), "Play:French");
}

class SharedComponents : public ww::test::TranslationFixture {};

TEST_F(SharedComponents, TranslationSetsEveryTextOnlyWithBothIndexes) {
    device(SystemLanguage::French);
    TranslationAsset* t = table({SystemLanguage::English, SystemLanguage::French});
    // The component writes just when both indexes are set and the lookup finds a text. Entry 7
    // passes the first condition and fails the second, and the object keeps its own text.
    const struct {
        const char* name;
        int category, entry;
        const char* want;
    } cases[] = {
        {"both set", 0, 1, "Play:French"},
        {"no category", -1, 1, "own"},
        {"no entry", 0, -1, "own"},
        {"entry out of range", 0, 7, "own"},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        GameObject* go = textObject("own");
        // A second Text on the same object, to show that the translation goes to both and not just
        // to the first one found.
        auto* second = go->addComponent<engine::ui::Text>();
        second->text = "own";
        auto* tr = go->addComponent<SharedTranslation>();
        tr->translations = t;
        tr->category = c.category;
        tr->entry = c.entry;
        go->setActive(true);
        for (auto* text : go->getComponents<engine::ui::Text>()) EXPECT_EQ(text->text, c.want);
        // The texts are collected even in the cases where nothing is written.
        EXPECT_EQ(tr->texts.size(), 2u);
    }
}

TEST_F(SharedComponents, TranslationFindsItsTableAtEitherPathOrLeavesTheText) {
    device(SystemLanguage::French);
    // The %s is a plain marker that the lambda below replaces by string search. It is not used as
    // a printf format.
    const char* kTable = R"({"type": "Moonfern.Tools.TranslationAsset", "fields": {"langs": ["English", "French"],
        "categories": [{"name": "Menu", "entries": [{"name": "Title", "texts": ["Title", "%s"]}]}]}})";
    auto json = [&](const char* word) {
        std::string s = kTable;
        s.replace(s.find("%s"), 2, word);
        return s;
    };
    // Makes a new object on each call and leaves its translations field unset, so the component
    // has to look for the table when it is activated.
    auto build = [] {
        GameObject* go = textObject("own");
        auto* tr = go->addComponent<SharedTranslation>();
        tr->category = 0;
        tr->entry = 0;
        go->setActive(true);
        return go->getComponent<engine::ui::Text>()->text;
    };
    EXPECT_EQ(build(), "own") << "no table anywhere";
    // The second path is written first. Its text must show while it is the one table there, and
    // must give way once the other file exists, although this file is still in place.
    writeResource("TranslationsAsset.json", json("Titre de secours"));
    EXPECT_EQ(build(), "Titre de secours");
    writeResource("Translations/TranslationsAsset.json", json("Titre"));
    EXPECT_EQ(build(), "Titre") << "the first path wins";
}

TEST_F(SharedComponents, ReenableReadsTheNewPlace) {
    device(SystemLanguage::English);
    GameObject* go = textObject("own");
    auto* tr = go->addComponent<SharedTranslation>();
    tr->translations = table({SystemLanguage::English});
    tr->category = 0;
    tr->entry = 0;
    go->setActive(true);
    tr->entry = 1;
    // Changing the entry after activation is followed by this call to apply it. The text is
    // checked at once, without a frame in between.
    tr->Reenable();
    EXPECT_EQ(go->getComponent<engine::ui::Text>()->text, "Play:English");
}

struct SwapCase {
    const char* name;
    std::vector<SystemLanguage> entries;
    SystemLanguage device;
    int shown;  // index into entries; -1: the image keeps its picture
};

// The first entry in the device language wins. Failing that, English is used, and the last English
// entry if there are several (index 2 in the fourth row). A list without either still shows an
// entry, and an empty list changes nothing.
const SwapCase kSwaps[] = {
    {"spanish_device_french_english_shows_english", {SystemLanguage::French, SystemLanguage::English}, SystemLanguage::Spanish, 1},
    {"spanish_device_only_french_shows_french", {SystemLanguage::French}, SystemLanguage::Spanish, 0},
    {"device_language_first_match", {SystemLanguage::English, SystemLanguage::Spanish, SystemLanguage::Spanish}, SystemLanguage::Spanish, 1},
    {"last_english_when_several", {SystemLanguage::English, SystemLanguage::French, SystemLanguage::English}, SystemLanguage::German, 2},
    {"no_entries_keeps_the_picture", {}, SystemLanguage::German, -1},
};

class ImageSwapCases : public SharedComponents, public ::testing::WithParamInterface<SwapCase> {};

TEST_P(ImageSwapCases, PicksThePictureOfTheLanguage) {
    const SwapCase& c = GetParam();
    device(c.device);
    GameObject* go = GameObject::create("Flag");
    // Kept inactive while it is built, so that the swap runs once the entries are in place and not
    // on an empty list.
    go->setActive(false);
    auto* img = go->addComponent<engine::ui::Image>();
    auto* own = static_cast<engine::Sprite*>(engine::resources::add(std::make_unique<engine::Sprite>()));
    img->sprite = own;
    auto* swap = go->addComponent<ImageSwap>();
    std::vector<engine::Sprite*> sprites;
    for (SystemLanguage l : c.entries) {
        // The resources own the sprites. The local list keeps plain pointers in the order of the
        // entries, so that shown can be used as an index into it.
        sprites.push_back(static_cast<engine::Sprite*>(engine::resources::add(std::make_unique<engine::Sprite>())));
        swap->Traduction.push_back({sprites.back(), l});
    }
    go->setActive(true);
    // The negative case is tested before the index is converted, because -1 as a size_t would be a
    // huge index.
    EXPECT_EQ(img->sprite.get(), c.shown < 0 ? own : sprites[std::size_t(c.shown)]);
    // Set even when there were no entries and the picture was kept.
    EXPECT_TRUE(swap->init);
}

INSTANTIATE_TEST_SUITE_P(Cases, ImageSwapCases, ::testing::ValuesIn(kSwaps), ww::test::CaseName);

class Replacers : public ww::test::TranslationFixture {};

TEST_F(Replacers, SamePlaceholderTwiceIsAllTheOwners) {
    // Neither replacer sets toReplace, so both work on the default "{0}". The first component on
    // the object becomes the owner and the second one goes into its list.
    GameObject* go = textObject("{0} and {0}");
    auto* a = go->addComponent<TextReplacer>();
    a->replaceBy = "moon";
    auto* b = go->addComponent<TextReplacer>();
    b->replaceBy = "sun";
    go->setActive(true);
    frames(2);
    EXPECT_TRUE(a->isFirst);
    EXPECT_FALSE(b->isFirst);
    ASSERT_EQ(a->replacers.size(), 1u) << "the owner skips itself";
    EXPECT_EQ(a->replacers[0].get(), b);
    EXPECT_EQ(a->initialText, "{0} and {0}");
    // The owner replaces both occurrences with its own word. When the second replacer has its turn
    // there is no "{0}" left, so "sun" never shows.
    EXPECT_EQ(go->getComponent<engine::ui::Text>()->text, "moon and moon");
}

TEST_F(Replacers, EachPlaceholderInHierarchyOrderEveryFrame) {
    // Replacements run one after another on the same string. "{name}" becomes Tulio first, then
    // "{age}" puts in a new "{name}", which is left because its replacer has already run.
    GameObject* go = textObject("{name} is {age}, v{v} on {store}");
    auto* name = go->addComponent<TextReplacer>();
    name->toReplace = "{name}";
    name->replaceBy = "Tulio";
    int updates = 0;
    name->callBackUpdate = [&] { ++updates; };
    auto* age = go->addComponent<TextReplacer>();
    age->toReplace = "{age}";
    age->replaceBy = "{name}";  // the owner went first: this stays as it is
    auto* version = go->addComponent<TextReplacer_Version>();
    version->toReplace = "{v}";
    auto* store = go->addComponent<TextReplacer_Store>();
    store->toReplace = "{store}";
    // Written before activation, so the version is there when the replacer reads it. The expected
    // text shows that the trailing line break is dropped.
    writeResource("version.txt", "3.2.1\n");
    go->setActive(true);
    frames(1);
    auto* text = go->getComponent<engine::ui::Text>();
    EXPECT_EQ(text->text, "Tulio is {name}, v3.2.1 on Google Store");
    // The displayed text no longer contains "{age}". The new value can appear just because the
    // work starts again from the stored first content.
    age->replaceBy = "six";
    frames(2);
    EXPECT_EQ(text->text, "Tulio is six, v3.2.1 on Google Store") << "rewritten from the first content every frame";
    // One frame and then two more give at least 3 calls. The lower bound leaves room for an extra
    // update around activation.
    EXPECT_GE(updates, 3);
}

TEST_F(Replacers, AnEmptyPlaceholderReplacesNothing) {
    // An empty pattern matches at every position, so a plain search-and-replace loop would not
    // end. The input has to come back unchanged.
    EXPECT_EQ(Moonfern::Tools::TextReplacerBase::ReplaceAll("abc", "", "x"), "abc");
    // The search goes on after the inserted text, so three letters become six. Starting again
    // inside the insertion would find a new "a" each time and not stop.
    EXPECT_EQ(Moonfern::Tools::TextReplacerBase::ReplaceAll("aaa", "a", "aa"), "aaaaaa") << "no replacing inside what was put";
    GameObject* go = textObject("stays");
    auto* r = go->addComponent<TextReplacer>();
    r->toReplace = "";
    r->replaceBy = "x";
    go->setActive(true);
    frames(1);
    EXPECT_EQ(go->getComponent<engine::ui::Text>()->text, "stays");
}

TEST_F(Replacers, VersionWithoutItsTextAssetIsSaidAndEmpty) {
    GameObject* go = textObject("v{0}");
    // Uses the default placeholder "{0}". With no version to put in, it is replaced by nothing and
    // "v{0}" becomes "v", so the raw marker is not left on the screen.
    go->addComponent<TextReplacer_Version>();
    go->setActive(true);
    frames(1);
    EXPECT_EQ(go->getComponent<engine::ui::Text>()->text, "v");
    EXPECT_TRUE(engine::log::contains("\"version\"", engine::LogLevel::Warning));
}

}  // namespace
