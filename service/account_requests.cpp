#include "service/account_requests.h"

#include <optional>

#include "account/account_protocol.h"
#include "service/wire_text.h"
#include "util/vendor_config.h"

namespace qinghe::service {

namespace {

// Generous bounds: a member number has at most 15 bytes, an Alipay account is an e-mail address
// or a telephone number; anything longer is not a request of the client.
constexpr size_t kMaxMemberIdBytes = 32;
constexpr size_t kMaxSignBytes = 12;
constexpr size_t kMaxAlipayAccountBytes = 64;
constexpr size_t kMaxNonceBytes = 32;  // `xx` and `c`: a fixed word and the request second
constexpr size_t kMaxPlacesDigits = 4;

// Separates the values of a request key; a control character, which no accepted value holds.
constexpr char kKeySeparator = '\x1F';

// A GBK text value of at most `maxBytes` bytes, in UTF-8; missing when absent and not required.
struct TextField {
    std::optional<std::string> gbk;
    std::optional<std::string> utf8;
};

std::optional<TextField> ReadText(const QueryParams& params, const std::string& key,
                                  size_t maxBytes, bool required) {
    size_t count = params.count(key);
    if (count == 0) return required ? std::nullopt : std::optional<TextField>(TextField{});
    if (count > 1) return std::nullopt;
    const std::string& gbk = params.find(key)->second;
    if (gbk.size() > maxBytes) return std::nullopt;
    auto utf8 = GbkTextToUtf8(gbk);
    if (!utf8) return std::nullopt;
    return TextField{.gbk = gbk, .utf8 = *utf8};
}

// The member number and its `sign` under the given multiplier; the fault when either is wrong.
Parsed<std::string> ReadSignedMember(const QueryParams& params, double multiplier) {
    auto member = ReadText(params, "u", kMaxMemberIdBytes, true);
    auto sign = SingleValue(params, "sign");
    if (!member || !sign || sign->size() > kMaxSignBytes) return QueryFault::Malformed;
    if (*sign != AccountSign(*member->gbk, multiplier)) return QueryFault::BadSign;
    return *member->utf8;
}

// A key given twice makes the request mean two things to two readers (a proxy, a log, this
// service), whether or not the values agree: such a request is refused whole.
bool HasRepeatedKey(const QueryParams& params) {
    for (auto it = params.begin(); it != params.end(); it = params.upper_bound(it->first))
        if (params.count(it->first) > 1) return true;
    return false;
}

std::string RequestKey(std::initializer_list<std::string_view> values) {
    std::string key;
    for (std::string_view value : values) {
        if (!key.empty()) key += kKeySeparator;
        key += value;
    }
    return key;
}

}  // namespace

Parsed<SnapshotQuery> ParseSnapshotQuery(const QueryParams& params) {
    if (HasRepeatedKey(params)) return QueryFault::Malformed;
    auto member = ReadSignedMember(params, Vendor().signMultiplierAccount);
    if (auto* fault = std::get_if<QueryFault>(&member)) return *fault;
    return SnapshotQuery{.memberId = std::get<std::string>(member)};
}

Parsed<QueueQuery> ParseQueueQuery(const QueryParams& params) {
    if (HasRepeatedKey(params)) return QueryFault::Malformed;
    auto places = SingleValue(params, "sl");
    auto nonce = ReadText(params, "xx", kMaxNonceBytes, false);
    if (!places || !IsDigits(*places) || places->size() > kMaxPlacesDigits || !nonce)
        return QueryFault::Malformed;
    auto member = ReadSignedMember(params, Vendor().signMultiplierQueue);
    if (auto* fault = std::get_if<QueryFault>(&member)) return *fault;
    return QueueQuery{.memberId = std::get<std::string>(member),
                      .places = std::stoll(*places),
                      .requestKey = RequestKey({*places, nonce->utf8.value_or("")})};
}

Parsed<WithdrawalQuery> ParseWithdrawalQuery(const QueryParams& params) {
    if (HasRepeatedKey(params)) return QueryFault::Malformed;
    auto account = ReadText(params, "z", kMaxAlipayAccountBytes, true);
    auto amountText = SingleValue(params, "tj");
    auto nonce = ReadText(params, "c", kMaxNonceBytes, false);
    if (!account || !amountText || !nonce) return QueryFault::Malformed;
    auto amount = ParseYuanText(*amountText);
    if (!amount) return QueryFault::Malformed;
    auto member = ReadSignedMember(params, Vendor().signMultiplierAccount);
    if (auto* fault = std::get_if<QueryFault>(&member)) return *fault;
    return WithdrawalQuery{
        .memberId = std::get<std::string>(member),
        .amount = *amount,
        .alipayAccount = *account->utf8,
        .requestKey = RequestKey({*account->utf8, *amountText, nonce->utf8.value_or("")})};
}

}  // namespace qinghe::service
