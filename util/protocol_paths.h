// Request paths of the account service that more than one part of the client asks for: the search
// reads the service's clock before it signs a request, the account pages read the member's rebates.
#pragma once

#include <string_view>

namespace qinghe {

inline constexpr std::string_view kTimeRequest = "/time/time.asp";

}  // namespace qinghe
