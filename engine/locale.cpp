/*
 * Maps language codes and system locale names to SystemLanguage values and remembers which one the
 * application follows. Both text routes lower the case and turn '-' into '_', then look two
 * letters up in one table; Chinese is handled apart because its region or script picks the
 * variant. parseLanguageCode() returns none for what it does not recognise, while fromLocaleName()
 * falls back to a value. deviceLanguage() prefers a language that was set, and otherwise reads the
 * environment on first use and keeps the answer in shared state.
 */
#include "engine/locale.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>

namespace engine::locale {

namespace {

// ISO 639-1 codes; the one table from codes to languages.
struct Code {
    const char* code;
    SystemLanguage lang;
};
constexpr Code kCodes[] = {
    {"af", SystemLanguage::Afrikaans}, {"ar", SystemLanguage::Arabic},     {"eu", SystemLanguage::Basque},
    {"be", SystemLanguage::Belarusian}, {"bg", SystemLanguage::Bulgarian}, {"ca", SystemLanguage::Catalan},
    {"zh", SystemLanguage::Chinese},   {"cs", SystemLanguage::Czech},      {"da", SystemLanguage::Danish},
    {"nl", SystemLanguage::Dutch},     {"en", SystemLanguage::English},    {"et", SystemLanguage::Estonian},
    {"fo", SystemLanguage::Faroese},   {"fi", SystemLanguage::Finnish},    {"fr", SystemLanguage::French},
    {"de", SystemLanguage::German},    {"el", SystemLanguage::Greek},      {"he", SystemLanguage::Hebrew},
    {"hu", SystemLanguage::Hungarian}, {"is", SystemLanguage::Icelandic},  {"id", SystemLanguage::Indonesian},
    {"it", SystemLanguage::Italian},   {"ja", SystemLanguage::Japanese},   {"ko", SystemLanguage::Korean},
    {"lv", SystemLanguage::Latvian},   {"lt", SystemLanguage::Lithuanian}, {"no", SystemLanguage::Norwegian},
    {"nb", SystemLanguage::Norwegian}, {"nn", SystemLanguage::Norwegian},  {"pl", SystemLanguage::Polish},
    {"pt", SystemLanguage::Portuguese}, {"ro", SystemLanguage::Romanian},  {"ru", SystemLanguage::Russian},
    {"sh", SystemLanguage::SerboCroatian}, {"hr", SystemLanguage::SerboCroatian}, {"sr", SystemLanguage::SerboCroatian},
    {"sk", SystemLanguage::Slovak},    {"sl", SystemLanguage::Slovenian},  {"es", SystemLanguage::Spanish},
    {"sv", SystemLanguage::Swedish},   {"th", SystemLanguage::Thai},       {"tr", SystemLanguage::Turkish},
    {"uk", SystemLanguage::Ukrainian}, {"vi", SystemLanguage::Vietnamese},
};

// The lambda takes unsigned char because std::tolower is undefined for negative char values.
std::string lower(std::string s) {
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return s;
}

// "zh" followed by its region or script, already lower case with '-' as '_'.
std::optional<SystemLanguage> chinese(const std::string& rest) {
    if (rest.empty()) return SystemLanguage::Chinese;
    if (rest == "cn" || rest == "sg" || rest == "hans") return SystemLanguage::ChineseSimplified;
    if (rest == "tw" || rest == "hk" || rest == "mo" || rest == "hant") return SystemLanguage::ChineseTraditional;
    return std::nullopt;
}

// Exact match against lower-case codes, so callers lower the text first. Several codes can share a
// language: "no", "nb" and "nn" all give Norwegian.
std::optional<SystemLanguage> fromCode(const std::string& two) {
    for (const Code& c : kCodes)
        if (two == c.code) return c.lang;
    return std::nullopt;
}

struct State {
    // Takes precedence over `read` whenever it holds a value.
    std::optional<SystemLanguage> set;
    // Cached result of fromEnvironment(); later changes to the variables go unnoticed until a
    // reset.
    std::optional<SystemLanguage> read;
};
State& st() {
    static State s;
    return s;
}

}  // namespace

std::string languageName(SystemLanguage l) {
    for (auto& [name, value] : EnumTraits<SystemLanguage>::names())
        if (value == int(l)) return name;
    return "Unknown";
}

std::optional<SystemLanguage> parseLanguageCode(const std::string& code) {
    std::string c = lower(code);
    std::replace(c.begin(), c.end(), '-', '_');
    if (c.size() < 2 || !std::isalpha((unsigned char)c[0]) || !std::isalpha((unsigned char)c[1])) return std::nullopt;
    // Chinese is settled here, before the two-letter rule below. "zh-TW" has become "zh_tw" and
    // passes "tw" on; "zh_" and "zhtw" give none.
    if (c.rfind("zh", 0) == 0) {
        if (c.size() == 2) return SystemLanguage::Chinese;
        if (c[2] != '_' || c.size() == 3) return std::nullopt;
        return chinese(c.substr(3));
    }
    if (c.size() != 2) return std::nullopt;
    return fromCode(c);
}

SystemLanguage fromLocaleName(const std::string& locale) {
    // language[_territory][.codeset][@modifier]
    std::string name = locale.substr(0, locale.find_first_of(".@"));
    if (name.empty() || name == "C" || name == "POSIX") return SystemLanguage::English;
    std::string c = lower(name);
    std::replace(c.begin(), c.end(), '-', '_');
    std::string lang = c.substr(0, c.find('_'));
    if (lang == "zh") {
        // An unfamiliar suffix still gives plain Chinese: "zh_Hant_TW" leaves "hant_tw", which
        // chinese() does not know.
        std::string rest = c.size() > 3 ? c.substr(3) : "";
        return chinese(rest).value_or(SystemLanguage::Chinese);
    }
    if (lang.size() != 2) return SystemLanguage::Unknown;
    return fromCode(lang).value_or(SystemLanguage::Unknown);
}

SystemLanguage fromEnvironment() {
    // The first non-empty variable decides, whatever it names: with LC_ALL=C the result is English
    // even if LANG is fr_FR.
    for (const char* var : {"LC_ALL", "LC_MESSAGES", "LANG"})
        if (const char* v = std::getenv(var); v && *v) return fromLocaleName(v);
    return SystemLanguage::English;
}

SystemLanguage deviceLanguage() {
    State& s = st();
    if (s.set) return *s.set;
    if (!s.read) s.read = fromEnvironment();
    return *s.read;
}

void setDeviceLanguage(SystemLanguage l) { st().set = l; }

void resetDeviceLanguage() { st() = State{}; }

}  // namespace engine::locale
