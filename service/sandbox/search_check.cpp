/*
 * Validates a sandbox search request in a fixed order: the exact set of parameter names, the
 * values the signed base string fixes, the vendor's credentials, the freshness of the time stamp,
 * and finally the signature. The first failing stage returns its fault. Only a request that passes
 * every stage yields a SearchQuery, carrying the GBK member code, the keyword and the fixed page
 * size.
 */
#include "service/sandbox/search_check.h"

#include <algorithm>
#include <array>
#include <cstdlib>

#include "search/request_signing.h"
#include "service/wire_text.h"
#include "util/gbk.h"
#include "util/percent_encode.h"
#include "util/vendor_config.h"

namespace qinghe::service {

namespace {

constexpr int kSecondsPerDay = 86400;
constexpr size_t kMaxKeywordBytes = 100;
constexpr size_t kMaxMemberCodeBytes = 12;
constexpr size_t kMaxNumberDigits = 10;

constexpr std::array<std::string_view, 13> kParameters = {
    "format",    "keyWord",     "userId", "adPosition",  "outInfo",    "pageSize", "orderStyle",
    "timeStamp", "randomValue", "uin",    "accessToken", "appOAuthID", "sign"};

// The values the base string fixes: a request with others could not have been signed over it.
constexpr std::string_view kFormat = "xml";
constexpr std::string_view kPageSize = "40";
constexpr int kPageSizeValue = 40;
constexpr size_t kMaxTimeStampDigits = 5;
constexpr std::string_view kOrderStyle = "89";

bool IsNumberText(std::string_view text) {
    return IsDigits(text) && text.size() <= kMaxNumberDigits;
}

// Compares without stopping at the first difference, so the time taken tells nothing about how
// much of a secret value was right.
bool SameSecret(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    unsigned char difference = 0;
    for (size_t i = 0; i < a.size(); ++i)
        difference |= static_cast<unsigned char>(a[i] ^ b[i]);
    return difference == 0;
}

int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

// The signature as it arrives after the query's own percent-decoding: the URL form the signer
// wrote ("%3D" for "=" …) decoded once.
std::string Decoded(std::string_view urlForm) {
    std::string bytes;
    for (size_t i = 0; i < urlForm.size(); ++i) {
        // The i + 2 bound makes sure both hex digits exist before they are read.
        int high = i + 2 < urlForm.size() ? HexDigit(urlForm[i + 1]) : -1;
        int low = i + 2 < urlForm.size() ? HexDigit(urlForm[i + 2]) : -1;
        // A '%' that is not followed by two hex digits is copied unchanged; "%3D" becomes '='.
        if (urlForm[i] == '%' && high >= 0 && low >= 0) {
            bytes += static_cast<char>(high * 16 + low);
            i += 2;
        } else {
            bytes += urlForm[i];
        }
    }
    return bytes;
}

int ClockDistance(int a, int b) {
    // Takes the difference on a 24-hour dial: 86390 against 10 gives 86380, and the min turns that
    // into 20 seconds across midnight.
    int distance = std::abs(a - b) % kSecondsPerDay;
    return std::min(distance, kSecondsPerDay - distance);  // across midnight
}

}  // namespace

const char* SearchFaultText(SearchFault fault) {
    switch (fault) {
        case SearchFault::MissingParameter:
            return "missing or unknown parameter";
        case SearchFault::Unsupported:
            return "unsupported parameter value";
        case SearchFault::BadToken:
            return "access token, application or account not valid";
        case SearchFault::StaleTimeStamp:
            return "timeStamp out of range";
        case SearchFault::BadSign:
            return "sign check failed";
    }
    // Reached only by a value that is outside the enumerators listed in the switch.
    return "invalid request";
}

std::variant<SearchQuery, SearchFault> CheckSearchRequest(const QueryParams& params,
                                                          int serverSecondsSinceMidnight) {
    // Any name outside the thirteen listed is rejected here, before the values are read.
    for (const auto& [key, value] : params)
        if (std::find(kParameters.begin(), kParameters.end(), key) == kParameters.end())
            return SearchFault::MissingParameter;
    for (std::string_view key : kParameters)
        if (params.count(std::string(key)) != 1) return SearchFault::MissingParameter;
    // Safe to dereference, because every listed key was just shown to be present.
    auto value = [&](std::string_view key) -> const std::string& {
        return params.find(std::string(key))->second;
    };

    const std::string& memberCode = value("outInfo");
    const std::string& keyword = value("keyWord");
    // adPosition must repeat outInfo, and the member code must be 1 to 12 bytes of valid GBK. An
    // empty keyword passes this check.
    if (value("format") != kFormat || value("pageSize") != kPageSize ||
        value("orderStyle") != kOrderStyle || value("adPosition") != memberCode ||
        memberCode.empty() || memberCode.size() > kMaxMemberCodeBytes || !IsValidGbk(memberCode) ||
        keyword.size() > kMaxKeywordBytes || !IsValidGbk(keyword))
        return SearchFault::Unsupported;

    const VendorConfig& vendor = Vendor();
    if (!SameSecret(value("accessToken"), vendor.paipaiAccessToken.Reveal()) ||
        value("appOAuthID") != vendor.paipaiAppId || value("userId") != vendor.paipaiUserId ||
        value("uin") != vendor.paipaiUin)
        return SearchFault::BadToken;

    const std::string& timeStamp = value("timeStamp");
    const std::string& randomValue = value("randomValue");
    // Five digits covers every second of a day and keeps std::stoi from overflowing.
    if (!IsNumberText(timeStamp) || timeStamp.size() > kMaxTimeStampDigits ||
        !IsNumberText(randomValue))
        return SearchFault::Unsupported;
    if (ClockDistance(std::stoi(timeStamp), serverSecondsSinceMidnight) > kSearchTimeStampTolerance)
        return SearchFault::StaleTimeStamp;

    // The server rebuilds the base string and signs it itself, then compares the result with the
    // received sign. The keyword is percent-encoded here, as the signer encoded it.
    std::string baseString =
        BuildSearchBaseString(memberCode, PercentEncode(keyword), randomValue, timeStamp);
    if (!SameSecret(value("sign"), Decoded(SignSearchRequest(baseString))))
        return SearchFault::BadSign;

    return SearchQuery{.memberCode = memberCode, .keyword = keyword, .pageSize = kPageSizeValue};
}

}  // namespace qinghe::service
