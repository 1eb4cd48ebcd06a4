// The marketplace sandbox's check of a signed search request, the way the marketplace checks it:
// the base string is built again from the received values, its HMAC-SHA1 signature under the
// application key must equal `sign`, the access token and application id must be the vendor's,
// and the time stamp (seconds since midnight) must be close to the server's own.
#pragma once

#include <string>
#include <variant>

#include "service/web_reply.h"

namespace qinghe::service {

// How far a request's time stamp may be from the server's seconds since midnight.
inline constexpr int kSearchTimeStampTolerance = 300;

enum class SearchFault {
    MissingParameter,  // a parameter is missing, repeated or unknown
    Unsupported,       // a value the interface does not offer (format, page size, order)
    BadToken,          // access token, application id or account values are not the vendor's
    StaleTimeStamp,
    BadSign,
};

const char* SearchFaultText(SearchFault fault);

struct SearchQuery {
    std::string memberCode;  // GBK bytes, as outInfo carried them
    std::string keyword;     // GBK bytes, percent-decoded
    int pageSize = 0;
};

std::variant<SearchQuery, SearchFault> CheckSearchRequest(const QueryParams& params,
                                                          int serverSecondsSinceMidnight);

}  // namespace qinghe::service
