// Jet's Date/Time: a double counting days since 1899-12-30, the fraction being the time of day.
// Before that day the whole part counts backwards while the fraction still counts forwards
// (-1.25 is 1899-12-29 06:00), as in OLE Automation dates.
#pragma once

#include "util/date_time.h"

namespace qinghe::store {

using qinghe::DateTime;
using qinghe::IsValidDateTime;
using qinghe::LocalNow;

double ToJetDate(const DateTime& time);
// Rounded to the nearest second.
DateTime FromJetDate(double value);

}  // namespace qinghe::store
