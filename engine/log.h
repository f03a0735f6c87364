#pragma once
// Run log: info, warning and error lines. Every line goes to standard error and to
// the in-memory record that tests and the state dump read.
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

enum class LogLevel { Info, Warning, Error };

struct LogLine {
    LogLevel level;
    std::string text;
    double time = 0;  // game time (scaled seconds) when written
};

const char* logLevelName(LogLevel level);

namespace log {
void info(std::string_view text);
void warning(std::string_view text);
void error(std::string_view text);
void write(LogLevel level, std::string_view text);

// Lines written since start (or since clear()).
const std::vector<LogLine>& lines();
void clear();
// Whether lines are echoed on standard error (on by default).
void setEcho(bool on);
// True when some line of that level contains `part`.
bool contains(std::string_view part, LogLevel level);
bool contains(std::string_view part);
}  // namespace log

}  // namespace engine
