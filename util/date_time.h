// A calendar date and time of day, as the store's Date/Time columns and the account service's clock
// carry it (local time, whole seconds). Portable: the store converts it to Jet's numbers, the
// search reads it from the service's time answer.
#pragma once

#include <compare>

namespace qinghe {

struct DateTime {
    int year = 1899;
    int month = 12;
    int day = 30;
    int hour = 0;
    int minute = 0;
    int second = 0;
    auto operator<=>(const DateTime&) const = default;
};

// The computer's local time now.
DateTime LocalNow();
// False for dates Jet cannot hold (years 100 to 9999) or impossible fields.
bool IsValidDateTime(const DateTime& time);

}  // namespace qinghe
