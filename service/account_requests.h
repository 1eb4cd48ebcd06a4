// Reading the account requests: the query values the client sends, checked for form and for their
// `sign`, turned into the values the account rules take. Nothing here decides about money.
#pragma once

#include <cstdint>
#include <string>
#include <variant>

#include "service/web_reply.h"
#include "util/money.h"

namespace qinghe::service {

enum class QueryFault {
    Malformed,  // a value is missing, repeated, too long, not GBK text, or not a number
    BadSign,
};

struct SnapshotQuery {
    std::string memberId;  // UTF-8
};

struct QueueQuery {
    std::string memberId;
    std::int64_t places = 0;
    std::string requestKey;  // the request's own values, to recognise a repeat
};

struct WithdrawalQuery {
    std::string memberId;
    Fen amount = 0;
    std::string alipayAccount;
    std::string requestKey;
};

template <typename T>
using Parsed = std::variant<T, QueryFault>;

Parsed<SnapshotQuery> ParseSnapshotQuery(const QueryParams& params);
Parsed<QueueQuery> ParseQueueQuery(const QueryParams& params);
Parsed<WithdrawalQuery> ParseWithdrawalQuery(const QueryParams& params);

}  // namespace qinghe::service
