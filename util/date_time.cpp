/*
 * Checks a DateTime's fields against the Gregorian calendar and reads the computer's clock as
 * local time.
 */
#include "util/date_time.h"

#include <ctime>

namespace qinghe {

bool IsValidDateTime(const DateTime& t) {
    static const int kDaysIn[] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (t.year < 100 || t.year > 9999 || t.month < 1 || t.month > 12 || t.day < 1) return false;
    bool leap = (t.year % 4 == 0 && t.year % 100 != 0) || t.year % 400 == 0;
    // February is listed with 29 days so leap days pass the table; the second test refuses 29
    // February otherwise, as in 1900, which divides by 100 but not 400.
    if (t.day > kDaysIn[t.month - 1] || (t.month == 2 && t.day == 29 && !leap)) return false;
    return t.hour >= 0 && t.hour < 24 && t.minute >= 0 && t.minute < 60 && t.second >= 0 &&
           t.second < 60;
}

DateTime LocalNow() {
    std::time_t now = std::time(nullptr);
    std::tm local{};
#ifdef _WIN32
    localtime_s(&local, &now);
#else
    localtime_r(&now, &local);
#endif
    // std::tm counts years from 1900 and months from 0.
    return {local.tm_year + 1900, local.tm_mon + 1, local.tm_mday,
            local.tm_hour,        local.tm_min,     local.tm_sec};
}

}  // namespace qinghe
