// Looking up 10,000 translated texts: the shared table by category and entry index with the
// active language's column, as its Translation component does, and the story table by
// label ignoring letter case; each against a plain std::unordered_map of the same keys.
// Every lookup copies its text out, as a component does when it sets a UI text.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/locale.h"
#include "engine/log.h"
#include "story/translation/translate_files.h"
#include "toolkit/translation/translation_asset.h"

namespace benchtranslation {

using engine::SystemLanguage;
using Moonfern::Tools::TranslationAsset;
using Moonfern::Tools::TranslationCategory;
using Moonfern::Tools::TranslationEntry;

// Each benchmark builds its whole table before the timed loop, so only lookups are measured. Texts
// are numbered 0 to 9,999: the shared table splits a number into category and entry, while the
// story table uses it directly in the label. Both sides of a pair read the French texts made from
// the same numbers, and the summed lengths give the lookups a result that is used.
constexpr int kCategories = 100, kEntries = 100, kTexts = kCategories * kEntries;

std::string textOf(int i, const char* lang) { return std::string(lang) + " text number " + std::to_string(i); }
std::string labelOf(int i) { return "LABEL_" + std::to_string(i); }

struct Shared {
    TranslationAsset table;
    // Both indexes stay below 2^32, so no two pairs share a key: category 3, entry 7 gives (3 <<
    // 32) | 7, which holds text number 307.
    std::unordered_map<std::uint64_t, std::string> plain;  // (category << 32 | entry) -> French text
    Shared() {
        // This order fixes the columns, English 0 and French 1; the texts given to each entry
        // below must follow it.
        table.langs = {SystemLanguage::English, SystemLanguage::French};
        for (int c = 0; c < kCategories; ++c) {
            TranslationCategory cat;
            cat.name = "Category " + std::to_string(c);
            for (int e = 0; e < kEntries; ++e) {
                const int i = c * kEntries + e;
                cat.entries.push_back(TranslationEntry("Entry " + std::to_string(e), {textOf(i, "en"), textOf(i, "fr")}));
                // The category is widened to 64 bits before the shift, since shifting a 32-bit int
                // by 32 is undefined.
                plain[(std::uint64_t(c) << 32) | std::uint64_t(e)] = textOf(i, "fr");
            }
            table.categories.push_back(std::move(cat));
        }
    }
};

void BM_SharedTableByIndexes(benchmark::State& state) {
    engine::log::setEcho(false);
    // The plain map holds French texts only, so the active language has to be French for both
    // sides to fetch the same ones.
    engine::locale::setDeviceLanguage(SystemLanguage::French);
    Shared s;
    for (auto _ : state) {
        std::size_t total = 0;
        // The active column is asked for again at each lookup, so its cost is part of the result.
        for (int c = 0; c < kCategories; ++c)
            for (int e = 0; e < kEntries; ++e) total += s.table.GetText(c, e, s.table.GetActiveLangIndex())->size();
        benchmark::DoNotOptimize(total);
    }
    // Counts texts, not passes: one iteration is 10,000 items.
    state.SetItemsProcessed(state.iterations() * kTexts);
}
BENCHMARK(BM_SharedTableByIndexes)->Unit(benchmark::kMicrosecond);

void BM_SharedBaselineUnorderedMap(benchmark::State& state) {
    Shared s;
    for (auto _ : state) {
        std::size_t total = 0;
        for (int c = 0; c < kCategories; ++c)
            for (int e = 0; e < kEntries; ++e) {
                // The result of find is used unchecked, which holds because the constructor stored
                // every pair these loops ask for.
                std::string text = s.plain.find((std::uint64_t(c) << 32) | std::uint64_t(e))->second;
                total += text.size();
            }
        benchmark::DoNotOptimize(total);
    }
    state.SetItemsProcessed(state.iterations() * kTexts);
}
BENCHMARK(BM_SharedBaselineUnorderedMap)->Unit(benchmark::kMicrosecond);

struct Story {
    TranslateFiles table;
    std::unordered_map<std::string, std::string> plain;  // upper-case label -> French text
    std::vector<std::string> asked;                      // the labels as texts write them: lower case
    Story() {
        table.language = {SystemLanguage::English, SystemLanguage::French};
        for (int i = 0; i < kTexts; ++i) {
            TextEntry e;
            e.label = labelOf(i);
            e.text = {textOf(i, "en"), textOf(i, "fr")};
            e.size = {0, 0};
            table.entries.push_back(std::move(e));
            plain[labelOf(i)] = textOf(i, "fr");
            std::string low = labelOf(i);
            // Taking unsigned char keeps the argument in the range tolower accepts. "LABEL_42"
            // becomes "label_42", so an exact match against the stored label would fail.
            std::transform(low.begin(), low.end(), low.begin(), [](unsigned char ch) { return char(std::tolower(ch)); });
            asked.push_back(std::move(low));
        }
    }
};

void BM_StoryTableByLabelIgnoringCase(benchmark::State& state) {
    Story s;
    // Found once outside the loop, unlike the shared table's column, so the timing covers the
    // label search and the copy alone.
    const int column = s.table.GetIndexLanguage(SystemLanguage::French);
    for (auto _ : state) {
        std::size_t total = 0;
        for (const std::string& label : s.asked) {
            std::string text = s.table.entries[std::size_t(s.table.IndexOfLabel(label))].text[std::size_t(column)];
            total += text.size();
        }
        benchmark::DoNotOptimize(total);
    }
    state.SetItemsProcessed(state.iterations() * kTexts);
}
// Reported in milliseconds, while the baseline below uses microseconds: 1 ms here equals 1,000
// there.
BENCHMARK(BM_StoryTableByLabelIgnoringCase)->Unit(benchmark::kMillisecond);

// The same keys, folded to upper case once per lookup as a case-blind map would need.
void BM_StoryBaselineUnorderedMap(benchmark::State& state) {
    Story s;
    for (auto _ : state) {
        std::size_t total = 0;
        for (const std::string& label : s.asked) {
            // Folding needs a copy of its own, as the asked labels are const and must stay lower
            // case for the next iteration.
            std::string key = label;
            std::transform(key.begin(), key.end(), key.begin(), [](unsigned char ch) { return char(std::toupper(ch)); });
            std::string text = s.plain.find(key)->second;
            total += text.size();
        }
        benchmark::DoNotOptimize(total);
    }
    state.SetItemsProcessed(state.iterations() * kTexts);
}
BENCHMARK(BM_StoryBaselineUnorderedMap)->Unit(benchmark::kMicrosecond);

}  // namespace benchtranslation
