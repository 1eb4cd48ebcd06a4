// libFuzzer target for the reading of the account service's time text: any bytes give a valid
// date and time (the earliest one when the text is not a time), never a crash.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "search/paipai_search.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace qinghe;
    DateTime time =
        ParseServerTime(std::string_view(reinterpret_cast<const char*>(data), size));
    int seconds = SecondsSinceMidnight(time);
    if (!IsValidDateTime(time) || seconds < 0 || seconds >= 86400) std::abort();
    return 0;
}
