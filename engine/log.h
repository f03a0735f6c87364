#pragma once
// Run log: debug, info, warning and error lines. Every line goes to the in-memory record that
// tests and the state dump read; standard error shows the lines at or above the console level
// (warnings by default) and the few notices meant for the person at the keyboard.
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

enum class LogLevel { Debug, Info, Warning, Error };

struct LogLine {
    LogLevel level;
    std::string text;
    double time = 0;  // game time (scaled seconds) when written
    bool notice = false;  // said to the user whatever the console level
};

const char* logLevelName(LogLevel level);

namespace log {
void debug(std::string_view text);
void info(std::string_view text);
// An info line a parent understands (where progress is kept, the language, no sound), shown on
// the console at every level as "wispwood: TEXT".
void notice(std::string_view text);
void warning(std::string_view text);
void error(std::string_view text);
void write(LogLevel level, std::string_view text);

// Lines written since start (or since clear()).
const std::vector<LogLine>& lines();
void clear();
// Whether lines are echoed on standard error at all (on by default).
void setEcho(bool on);
// The lowest level echoed on standard error (Warning by default; Debug shows everything).
void setConsoleLevel(LogLevel level);
LogLevel consoleLevel();
// True when some line of that level contains `part`.
bool contains(std::string_view part, LogLevel level);
bool contains(std::string_view part);
}  // namespace log

}  // namespace engine
