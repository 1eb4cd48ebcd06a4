// The server's local clock in the forms the protocol uses: the date-time text of the time
// endpoint and of every recorded time, and the seconds since midnight that search requests carry.
#pragma once

#include <chrono>
#include <functional>
#include <string>

namespace qinghe::service {

using Clock = std::function<std::chrono::system_clock::time_point()>;

// The real clock.
std::chrono::system_clock::time_point SystemNow();

// "2024-03-09 14:05:07" in the server's local time zone.
std::string LocalDateTimeText(std::chrono::system_clock::time_point when);

// "2024-03-09 14:05:07 +0800": the same with the zone's offset, for logs read elsewhere.
std::string LocalDateTimeZoneText(std::chrono::system_clock::time_point when);

// "20240309140507": the same moment as digits only, for order numbers.
std::string LocalDateTimeDigits(std::chrono::system_clock::time_point when);

// Hour × 3600 + minute × 60 + second of the local time.
int SecondsSinceMidnight(std::chrono::system_clock::time_point when);

}  // namespace qinghe::service
