#pragma once
// The local calendar date, read through one function so that the command line (--date) and
// tests can set the day the application believes it is.
#include <optional>
#include <string>

namespace engine {

struct LocalDate {
    int year = 1970;
    int month = 1;  // 1..12
    int day = 1;    // 1..31
    bool operator==(const LocalDate&) const = default;
};

namespace local_clock {

// Today: the date set, else the machine's local date.
LocalDate today();
// Pins today to `date`; none goes back to the machine's date.
void setToday(std::optional<LocalDate> date);
// "YYYY-MM-DD" naming a day that exists (leap years counted); none for anything else.
std::optional<LocalDate> parseDate(const std::string& text);
// "YYYY-MM-DD".
std::string format(const LocalDate& date);

}  // namespace local_clock
}  // namespace engine
