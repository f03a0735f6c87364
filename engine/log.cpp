/*
 * Keeps log lines in one growing in-memory list and echoes some of them to standard error. The
 * level functions and notice() all end in append(), which stores first and filters afterwards, so
 * the echo settings never affect what lines() and contains() see. clear() empties the list but
 * leaves those settings alone.
 */
#include "engine/log.h"

#include <cstdio>

#include "engine/time.h"

namespace engine {

const char* logLevelName(LogLevel level) {
    switch (level) {
        case LogLevel::Debug: return "debug";
        case LogLevel::Info: return "info";
        case LogLevel::Warning: return "warning";
        case LogLevel::Error: return "error";
    }
    return "info";
}

namespace {
std::vector<LogLine>& store() {
    static std::vector<LogLine> s;
    return s;
}
bool g_echo = true;
LogLevel g_console = LogLevel::Warning;

void append(LogLevel level, std::string_view text, bool notice) {
    store().push_back({level, std::string(text), Time::time, notice});
    if (!g_echo) return;
    // A notice skips the level test but not the echo switch above. The prints pass an explicit
    // length because a string_view need not end in a zero byte.
    if (notice)
        std::fprintf(stderr, "wispwood: %.*s\n", int(text.size()), text.data());
    else if (level >= g_console)
        std::fprintf(stderr, "[%s] %.*s\n", logLevelName(level), int(text.size()), text.data());
}
}  // namespace

namespace log {
void write(LogLevel level, std::string_view text) { append(level, text, false); }
void debug(std::string_view t) { write(LogLevel::Debug, t); }
void info(std::string_view t) { write(LogLevel::Info, t); }
void notice(std::string_view t) { append(LogLevel::Info, t, true); }
void warning(std::string_view t) { write(LogLevel::Warning, t); }
void error(std::string_view t) { write(LogLevel::Error, t); }
// Refers to the live list: a later write may move its elements, so do not hold pointers or
// iterators across one.
const std::vector<LogLine>& lines() { return store(); }
void clear() { store().clear(); }
void setEcho(bool on) { g_echo = on; }
void setConsoleLevel(LogLevel level) { g_console = level; }
LogLevel consoleLevel() { return g_console; }
bool contains(std::string_view part, LogLevel level) {
    for (const auto& l : store())
        if (l.level == level && l.text.find(part) != std::string::npos) return true;
    return false;
}
bool contains(std::string_view part) {
    for (const auto& l : store())
        if (l.text.find(part) != std::string::npos) return true;
    return false;
}
}  // namespace log
}  // namespace engine
