#pragma once
// The device language: read once from the system locale (LC_ALL, then LC_MESSAGES, then
// LANG), unless the command line or a test sets it. Languages carry the numbers of the
// platform's system-language enumeration, which translation tables store.
#include <optional>
#include <string>

#include "engine/reflect.h"

namespace engine {

enum class SystemLanguage {
    Afrikaans = 0,
    Arabic = 1,
    Basque = 2,
    Belarusian = 3,
    Bulgarian = 4,
    Catalan = 5,
    Chinese = 6,
    Czech = 7,
    Danish = 8,
    Dutch = 9,
    English = 10,
    Estonian = 11,
    Faroese = 12,
    Finnish = 13,
    French = 14,
    German = 15,
    Greek = 16,
    Hebrew = 17,
    Hungarian = 18,
    Icelandic = 19,
    Indonesian = 20,
    Italian = 21,
    Japanese = 22,
    Korean = 23,
    Latvian = 24,
    Lithuanian = 25,
    Norwegian = 26,
    Polish = 27,
    Portuguese = 28,
    Romanian = 29,
    Russian = 30,
    SerboCroatian = 31,
    Slovak = 32,
    Slovenian = 33,
    Spanish = 34,
    Swedish = 35,
    Thai = 36,
    Turkish = 37,
    Ukrainian = 38,
    Vietnamese = 39,
    ChineseSimplified = 40,
    ChineseTraditional = 41,
    Unknown = 42,
};

namespace locale {

// The language's name in the enumeration ("French"); "Unknown" for a number outside it.
std::string languageName(SystemLanguage l);

// A language code as the command line takes it: two letters ("fr", case ignored), or "zh"
// with a region or script ("zh_CN", "zh-TW", "zh_Hans"). None for anything else.
std::optional<SystemLanguage> parseLanguageCode(const std::string& code);

// A POSIX locale name ("fr_FR.UTF-8", "zh_TW", "C"): "C", "POSIX" and "" are English; a
// language the enumeration lacks is Unknown.
SystemLanguage fromLocaleName(const std::string& locale);

// The first of LC_ALL, LC_MESSAGES and LANG that is set and not empty, read as above.
SystemLanguage fromEnvironment();

// The language the application follows: the one set, else the environment's (read once).
SystemLanguage deviceLanguage();
void setDeviceLanguage(SystemLanguage l);
// Forgets the language set and the one read, so the environment is read again.
void resetDeviceLanguage();

}  // namespace locale
}  // namespace engine

WW_ENUM(engine::SystemLanguage, {"Afrikaans", 0}, {"Arabic", 1}, {"Basque", 2}, {"Belarusian", 3}, {"Bulgarian", 4},
        {"Catalan", 5}, {"Chinese", 6}, {"Czech", 7}, {"Danish", 8}, {"Dutch", 9}, {"English", 10}, {"Estonian", 11},
        {"Faroese", 12}, {"Finnish", 13}, {"French", 14}, {"German", 15}, {"Greek", 16}, {"Hebrew", 17},
        {"Hungarian", 18}, {"Icelandic", 19}, {"Indonesian", 20}, {"Italian", 21}, {"Japanese", 22}, {"Korean", 23},
        {"Latvian", 24}, {"Lithuanian", 25}, {"Norwegian", 26}, {"Polish", 27}, {"Portuguese", 28},
        {"Romanian", 29}, {"Russian", 30}, {"SerboCroatian", 31}, {"Slovak", 32}, {"Slovenian", 33},
        {"Spanish", 34}, {"Swedish", 35}, {"Thai", 36}, {"Turkish", 37}, {"Ukrainian", 38}, {"Vietnamese", 39},
        {"ChineseSimplified", 40}, {"ChineseTraditional", 41}, {"Unknown", 42})
