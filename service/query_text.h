// Reading the values of a query or a form body ("a=1&b=%C4%E3"): keys and values percent-decoded
// into bytes, "+" as a space. The client writes GBK values into its addresses as they are, so the
// bytes stay GBK; what they mean is for the handlers to decide.
#pragma once

#include <string_view>

#include "service/web_reply.h"

namespace qinghe::service {

// Adds every "key=value" of `text` to `params`; a piece without "=" is a key with an empty value.
void AddQueryValues(std::string_view text, QueryParams& params);

}  // namespace qinghe::service
