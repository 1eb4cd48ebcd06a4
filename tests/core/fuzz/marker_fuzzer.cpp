// libFuzzer target for the reading of account answers: any bytes, cut by any marker, must give
// values and records that are pieces of the answer, and GBK text that converts for display;
// never a crash or a read past the answer. The first byte picks the marker's length (1 to 8).
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "account/account_protocol.h"
#include "util/gbk.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace qinghe;
    if (size == 0) return 0;
    size_t markerLength = std::min<size_t>(size - 1, 1 + data[0] % 8);
    std::string_view input(reinterpret_cast<const char*>(data) + 1, size - 1);
    std::string_view marker = input.substr(0, markerLength);
    std::string_view answer = input.substr(markerLength);
    if (marker.empty()) return 0;
    std::string value = MarkerValue(answer, marker);
    if (answer.find(value) == std::string_view::npos) std::abort();
    GbkToUtf8(value);
    for (const std::string& record : MarkerRecords(answer, marker)) {
        if (answer.find(record) == std::string_view::npos) std::abort();
        MarkerValue(record, "[st]");
        GbkToUtf8(record);
    }
    return 0;
}
