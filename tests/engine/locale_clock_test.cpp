// The device language from locale names, language codes and the environment, and the local
// date that the command line and tests can pin.
#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>

#include "engine/local_clock.h"
#include "engine/locale.h"
#include "support/case_name.h"

namespace {

using engine::SystemLanguage;
namespace locale = engine::locale;
namespace local_clock = engine::local_clock;

// Feeds tables of inputs to the locale and date functions and compares each answer with the one
// written beside it. Locale names become one named gtest case per row, while codes, environment
// settings and dates are looped over inside a single test. The device language and the pinned day
// are state held outside the tests, so the environment fixture resets the language before and
// after each of its tests, and the clock test unpins the day before it ends.
struct LocaleCase {
    const char* name;
    const char* locale;
    SystemLanguage want;
};

// The region decides only for Chinese: CN and SG mean simplified, TW and HK traditional, and a
// bare zh stays the general Chinese. An empty name counts as English, not Unknown. The code fil
// must not be cut to its first two letters and matched as another language.
const LocaleCase kLocales[] = {
    {"french_utf8", "fr_FR.UTF-8", SystemLanguage::French},
    {"french_canada_modifier", "fr_CA.ISO-8859-1@euro", SystemLanguage::French},
    {"german_bare", "de", SystemLanguage::German},
    {"spanish", "es_ES.UTF-8", SystemLanguage::Spanish},
    {"italian", "it_IT", SystemLanguage::Italian},
    {"english_gb", "en_GB.UTF-8", SystemLanguage::English},
    {"c_locale", "C", SystemLanguage::English},
    {"c_utf8", "C.UTF-8", SystemLanguage::English},
    {"posix", "POSIX", SystemLanguage::English},
    {"empty", "", SystemLanguage::English},
    {"zh_cn", "zh_CN.UTF-8", SystemLanguage::ChineseSimplified},
    {"zh_sg", "zh_SG", SystemLanguage::ChineseSimplified},
    {"zh_tw", "zh_TW.UTF-8", SystemLanguage::ChineseTraditional},
    {"zh_hk", "zh_HK", SystemLanguage::ChineseTraditional},
    {"zh_bare", "zh", SystemLanguage::Chinese},
    {"norwegian_bokmal", "nb_NO.UTF-8", SystemLanguage::Norwegian},
    {"not_in_the_list", "sw_KE.UTF-8", SystemLanguage::Unknown},
    {"three_letter_code", "fil_PH", SystemLanguage::Unknown},
};

class LocaleNames : public ::testing::TestWithParam<LocaleCase> {};

TEST_P(LocaleNames, GiveTheSystemLanguageNumber) {
    const LocaleCase& c = GetParam();
    // Cast to int so that a failure prints the two language numbers.
    EXPECT_EQ(int(locale::fromLocaleName(c.locale)), int(c.want)) << c.locale;
}

INSTANTIATE_TEST_SUITE_P(Cases, LocaleNames, ::testing::ValuesIn(kLocales), ww::test::CaseName);

TEST(LanguageNumbers, FollowTheEnumerationTranslationTablesStore) {
    // Literal numbers, because comparing against the enumeration itself would still pass after a
    // language was inserted in the middle and the later values had moved.
    const std::pair<SystemLanguage, int> numbers[] = {
        {SystemLanguage::Chinese, 6},   {SystemLanguage::English, 10},          {SystemLanguage::French, 14},
        {SystemLanguage::German, 15},   {SystemLanguage::Italian, 21},          {SystemLanguage::Spanish, 34},
        {SystemLanguage::ChineseSimplified, 40}, {SystemLanguage::ChineseTraditional, 41}, {SystemLanguage::Unknown, 42},
    };
    for (auto [l, n] : numbers) EXPECT_EQ(int(l), n) << locale::languageName(l);
    EXPECT_EQ(locale::languageName(SystemLanguage::ChineseTraditional), "ChineseTraditional");
    // A number that belongs to no language still has to give printable text.
    EXPECT_EQ(locale::languageName(SystemLanguage(99)), "Unknown");
}

TEST(LanguageCodes, TwoLettersAndTheChineseFormsOnly) {
    // Stricter than locale names: letter case is ignored and a region may follow a dash or an
    // underscore, but only zh may have one. So fr_FR, fine as the start of a locale name, is
    // refused here, and refusal is an empty optional, not Unknown.
    const std::pair<const char*, std::optional<SystemLanguage>> codes[] = {
        {"fr", SystemLanguage::French},
        {"FR", SystemLanguage::French},
        {"en", SystemLanguage::English},
        {"de", SystemLanguage::German},
        {"zh", SystemLanguage::Chinese},
        {"zh_CN", SystemLanguage::ChineseSimplified},
        {"zh-SG", SystemLanguage::ChineseSimplified},
        {"zh_TW", SystemLanguage::ChineseTraditional},
        {"zh-hk", SystemLanguage::ChineseTraditional},
        {"xx", std::nullopt},
        {"f", std::nullopt},
        {"fra", std::nullopt},
        {"fr_FR", std::nullopt},
        {"zh_", std::nullopt},
        {"zh_XX", std::nullopt},
        {"zhCN", std::nullopt},
        {"", std::nullopt},
        {"1x", std::nullopt},
    };
    for (auto& [code, want] : codes) {
        auto got = locale::parseLanguageCode(code);
        EXPECT_EQ(got.has_value(), want.has_value()) << "'" << code << "'";
        // Both optionals are read only when both hold a value; a mismatch was reported by the line
        // above and the loop goes on to the next code.
        if (got && want) {
            EXPECT_EQ(int(*got), int(*want)) << code;
        }
    }
}

// Restores the locale variables and the language state after each case.
class LocaleEnvironment : public ::testing::Test {
protected:
    void SetUp() override {
        // A variable that is not set keeps its empty optional, which lets TearDown tell unset from
        // set to empty. The text is copied because a later setenv may invalidate the pointer
        // getenv returned.
        for (auto& [name, value] : saved_)
            if (const char* v = std::getenv(name)) value = v;
        locale::resetDeviceLanguage();
    }
    void TearDown() override {
        for (auto& [name, value] : saved_) {
            if (value) setenv(name, value->c_str(), 1);
            else unsetenv(name);
        }
        locale::resetDeviceLanguage();
    }
    // A null value removes the variable, while an empty string leaves it set but empty; setenv
    // itself must not be given null.
    static void set(const char* name, const char* value) {
        if (value) setenv(name, value, 1);
        else unsetenv(name);
    }
    std::pair<const char*, std::optional<std::string>> saved_[3] = {{"LC_ALL", {}}, {"LC_MESSAGES", {}}, {"LANG", {}}};
};

TEST_F(LocaleEnvironment, LcAllThenLcMessagesThenLangAndEmptyOnesSkipped) {
    struct Case {
        const char *all, *messages, *lang;
        SystemLanguage want;
    } cases[] = {
        {"de_DE.UTF-8", "fr_FR.UTF-8", "es_ES.UTF-8", SystemLanguage::German},
        {nullptr, "fr_FR.UTF-8", "es_ES.UTF-8", SystemLanguage::French},
        {"", "", "es_ES.UTF-8", SystemLanguage::Spanish},
        {nullptr, nullptr, "zh_TW.UTF-8", SystemLanguage::ChineseTraditional},
        {nullptr, nullptr, nullptr, SystemLanguage::English},
        {nullptr, nullptr, "C", SystemLanguage::English},
    };
    for (auto& c : cases) {
        set("LC_ALL", c.all);
        set("LC_MESSAGES", c.messages);
        set("LANG", c.lang);
        // The variables change on every row, so the environment has to be read afresh on each
        // call.
        EXPECT_EQ(int(locale::fromEnvironment()), int(c.want))
            << (c.all ? c.all : "-") << " " << (c.messages ? c.messages : "-") << " " << (c.lang ? c.lang : "-");
    }
}

TEST_F(LocaleEnvironment, TheLanguageSetWinsOverTheLocaleUntilReset) {
    set("LC_ALL", "it_IT.UTF-8");
    EXPECT_EQ(locale::deviceLanguage(), SystemLanguage::Italian);
    locale::setDeviceLanguage(SystemLanguage::French);
    EXPECT_EQ(locale::deviceLanguage(), SystemLanguage::French);
    // LC_ALL changes only after the reset, so German can come only from reading the environment at
    // the next call, not from the Italian seen earlier.
    locale::resetDeviceLanguage();
    set("LC_ALL", "de_DE.UTF-8");
    EXPECT_EQ(locale::deviceLanguage(), SystemLanguage::German);
}

TEST(LocalClock, DatesThatExistAndTextsThatAreNotDays) {
    // Leap years follow the full rule: 2024 divides by 4 and 2000 by 400, but 1900 divides by 100
    // and not by 400, so it has no 29 February. The text +026-01-01 has the right length and would
    // pass a number parser that takes signs, so each place must be a digit.
    const std::pair<const char*, std::optional<engine::LocalDate>> texts[] = {
        {"2026-12-24", engine::LocalDate{2026, 12, 24}},
        {"2024-02-29", engine::LocalDate{2024, 2, 29}},
        {"2000-02-29", engine::LocalDate{2000, 2, 29}},
        {"1900-02-29", std::nullopt},
        {"2023-02-29", std::nullopt},
        {"2026-04-31", std::nullopt},
        {"2026-00-10", std::nullopt},
        {"2026-13-01", std::nullopt},
        {"2026-01-00", std::nullopt},
        {"0000-01-01", std::nullopt},
        {"2026-1-01", std::nullopt},
        {"2026/01/01", std::nullopt},
        {"2026-01-01x", std::nullopt},
        {"+026-01-01", std::nullopt},
        {"", std::nullopt},
    };
    for (auto& [text, want] : texts) {
        auto got = local_clock::parseDate(text);
        // Two empty optionals compare equal, so this one line covers the refused texts too.
        EXPECT_EQ(got, want) << "'" << text << "'";
        if (got) {
            EXPECT_EQ(local_clock::format(*got), text);
        }
    }
}

TEST(LocalClock, APinnedDayIsTodayUntilUnpinned) {
    local_clock::setToday(engine::LocalDate{2031, 7, 4});
    EXPECT_EQ(local_clock::today(), (engine::LocalDate{2031, 7, 4}));
    // Unpinning is part of the test and also its cleanup: a day left pinned would be today for
    // every later test in the process.
    local_clock::setToday(std::nullopt);
    engine::LocalDate now = local_clock::today();
    // The real date is now in use, so only its bounds can be checked. A machine whose clock is set
    // before 2024 fails here.
    EXPECT_GE(now.year, 2024);
    EXPECT_TRUE(now.month >= 1 && now.month <= 12 && now.day >= 1 && now.day <= 31);
}

}  // namespace
