/*
 * Gives the current calendar day, with one shared pinned date taking precedence over the system
 * clock, and converts days to and from fixed-width text.
 */
#include "engine/local_clock.h"

#include <cctype>
#include <cstdio>
#include <ctime>

namespace engine::local_clock {

namespace {
std::optional<LocalDate>& pinned() {
    static std::optional<LocalDate> d;
    return d;
}
bool leap(int y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }
int daysIn(int y, int m) {
    static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return m == 2 && leap(y) ? 29 : days[m - 1];
}
}  // namespace

LocalDate today() {
    if (pinned()) return *pinned();
    std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    return LocalDate{local.tm_year + 1900, local.tm_mon + 1, local.tm_mday};
}

void setToday(std::optional<LocalDate> date) { pinned() = date; }

std::optional<LocalDate> parseDate(const std::string& t) {
    if (t.size() != 10 || t[4] != '-' || t[7] != '-') return std::nullopt;
    // Digits are checked first because std::stoi would also accept a sign or leading space, and
    // throws when it finds no number.
    for (std::size_t i : {0, 1, 2, 3, 5, 6, 8, 9})
        if (!std::isdigit((unsigned char)t[i])) return std::nullopt;
    LocalDate d{std::stoi(t.substr(0, 4)), std::stoi(t.substr(5, 2)), std::stoi(t.substr(8, 2))};
    // The month range is tested before daysIn() uses it as an index. 2023-02-29 fails, since that
    // February has 28 days; 2024-02-29 passes.
    if (d.year < 1 || d.month < 1 || d.month > 12 || d.day < 1 || d.day > daysIn(d.year, d.month)) return std::nullopt;
    return d;
}

std::string format(const LocalDate& d) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02d", d.year, d.month, d.day);
    return buf;
}

}  // namespace engine::local_clock
