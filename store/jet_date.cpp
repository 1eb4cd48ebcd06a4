/*
 * Converts between DateTime and Jet's double by counting days in the proleptic Gregorian calendar.
 * kEpoch is the day count of Jet's day zero, so subtracting it gives Jet days, and FromJetDate
 * adds it back before rebuilding the civil date.
 */
#include "store/jet_date.h"

#include <cmath>
#include <cstdint>

namespace qinghe::store {

namespace {
// Days since 1970-01-01 of a proleptic Gregorian date (H. Hinnant's algorithm).
int64_t DaysFromCivil(int64_t year, unsigned month, unsigned day) {
    // Years are counted from March, so January and February belong to the year before and the leap
    // day falls at a year's end.
    year -= month <= 2;
    int64_t era = (year >= 0 ? year : year - 399) / 400;
    auto yearOfEra = static_cast<unsigned>(year - era * 400);
    unsigned dayOfYear = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
    unsigned dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
    return era * 146097 + static_cast<int64_t>(dayOfEra) - 719468;
}

void CivilFromDays(int64_t days, int& year, int& month, int& day) {
    days += 719468;
    int64_t era = (days >= 0 ? days : days - 146096) / 146097;
    auto dayOfEra = static_cast<unsigned>(days - era * 146097);
    unsigned yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
    unsigned dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    unsigned monthIndex = (5 * dayOfYear + 2) / 153;
    day = static_cast<int>(dayOfYear - (153 * monthIndex + 2) / 5 + 1);
    month = static_cast<int>(monthIndex < 10 ? monthIndex + 3 : monthIndex - 9);
    year = static_cast<int>(static_cast<int64_t>(yearOfEra) + era * 400 + (month <= 2));
}

// Computed once at startup, through the same function ToJetDate uses.
const int64_t kEpoch = DaysFromCivil(1899, 12, 30);
}  // namespace

double ToJetDate(const DateTime& t) {
    auto days = static_cast<double>(
        DaysFromCivil(t.year, static_cast<unsigned>(t.month), static_cast<unsigned>(t.day)) -
        kEpoch);
    // The time of day as a fraction: 06:00 is 21600 seconds, or 0.25.
    double time = (t.hour * 3600 + t.minute * 60 + t.second) / 86400.0;
    // Before day zero the fraction is subtracted: day -1 at 06:00 gives -1.25.
    return days >= 0 ? days + time : days - time;
}

DateTime FromJetDate(double value) {
    constexpr double kLastDay = 2958466;  // 10000-01-01
    // A non-finite or out-of-range value gives a default DateTime.
    if (!std::isfinite(value) || std::fabs(value) > kLastDay) return {};
    double whole = std::trunc(value);
    auto days = static_cast<int64_t>(whole);
    // The fraction's magnitude is used, so -1.25 reads as day -1 with 21600 seconds, matching
    // ToJetDate.
    auto seconds = static_cast<int64_t>(std::llround(std::fabs(value - whole) * 86400));
    // Rounding can reach a full day. For -1.9999999, whole is -1 and seconds become 86400, which
    // carries to day 0 at 00:00.
    if (seconds >= 86400) {
        seconds -= 86400;
        days += 1;
    }
    DateTime t;
    CivilFromDays(days + kEpoch, t.year, t.month, t.day);
    t.hour = static_cast<int>(seconds / 3600);
    t.minute = static_cast<int>(seconds / 60 % 60);
    t.second = static_cast<int>(seconds % 60);
    return t;
}

}  // namespace qinghe::store
