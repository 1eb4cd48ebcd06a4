// Jet's Date/Time: a double counting days since 1899-12-30, the fraction being the time of day.
// Before that day the whole part counts backwards while the fraction still counts forwards
// (-1.25 is 1899-12-29 06:00), as in OLE Automation dates.
#pragma once

#include <compare>

namespace qinghe::store {

struct DateTime {
    int year = 1899;
    int month = 12;
    int day = 30;
    int hour = 0;
    int minute = 0;
    int second = 0;
    auto operator<=>(const DateTime&) const = default;
};

double ToJetDate(const DateTime& time);
// Rounded to the nearest second.
DateTime FromJetDate(double value);
// The computer's local time now (Jet dates carry local time).
DateTime LocalNow();
// False for dates Jet cannot hold (years 100 to 9999) or impossible fields.
bool IsValidDateTime(const DateTime& time);

}  // namespace qinghe::store
