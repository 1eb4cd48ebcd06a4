/*
 * Converts a system-clock moment to local calendar fields with localtime_r, then either formats
 * them with strftime into the protocol's texts or sums them into seconds since midnight. Each
 * function converts on its own and keeps no state between calls.
 */
#include "service/local_time.h"

#include <ctime>

namespace qinghe::service {

namespace {
std::tm LocalParts(std::chrono::system_clock::time_point when) {
    std::time_t seconds = std::chrono::system_clock::to_time_t(when);
    std::tm parts{};
    localtime_r(&seconds, &parts);
    return parts;
}

std::string Format(std::chrono::system_clock::time_point when, const char* format) {
    std::tm parts = LocalParts(when);
    // The longest form, with the zone offset, needs 25 characters plus the terminator. strftime
    // returns 0 when the text would not fit, which yields an empty string.
    char text[32];
    size_t length = std::strftime(text, sizeof text, format, &parts);
    return std::string(text, length);
}
}  // namespace

std::chrono::system_clock::time_point SystemNow() {
    return std::chrono::system_clock::now();
}

std::string LocalDateTimeText(std::chrono::system_clock::time_point when) {
    return Format(when, "%Y-%m-%d %H:%M:%S");
}

std::string LocalDateTimeZoneText(std::chrono::system_clock::time_point when) {
    return Format(when, "%Y-%m-%d %H:%M:%S %z");
}

std::string LocalDateTimeDigits(std::chrono::system_clock::time_point when) {
    return Format(when, "%Y%m%d%H%M%S");
}

int SecondsSinceMidnight(std::chrono::system_clock::time_point when) {
    std::tm parts = LocalParts(when);
    // For example, 14:05:07 gives 14×3600 + 5×60 + 7 = 50707.
    return parts.tm_hour * 3600 + parts.tm_min * 60 + parts.tm_sec;
}

}  // namespace qinghe::service
