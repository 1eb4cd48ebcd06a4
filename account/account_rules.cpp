/*
 * Applies the account rules to typed values. ReadAskedAmount turns a typed amount into whole fen
 * plus flags for whatever stands beyond the fen. CheckWithdrawal tests that result against the
 * available amount and the account's byte length.
 */
#include "account/account_rules.h"

#include <algorithm>
#include <limits>
#include <string>

namespace qinghe {

namespace {
constexpr size_t kMaxWholeDigits = 9;
constexpr size_t kFenDecimals = 2;

bool IsDigits(std::string_view text) {
    for (char c : text)
        if (c < '0' || c > '9') return false;
    return true;
}
}  // namespace

bool IsMemberNumber(std::string_view gbk) {
    return gbk.size() >= kMemberNumberMinBytes && gbk.size() <= kMemberNumberMaxBytes;
}

std::int64_t AffordablePlaces(Fen available) {
    // A negative amount buys nothing; 35.50 yuan buys 3 places at 10 yuan each.
    return available > 0 ? available / kQueuePlacePrice : 0;
}

AskedAmount ReadAskedAmount(std::string_view text) {
    const size_t point = text.find('.');
    const std::string_view whole = text.substr(0, point);
    const std::string_view fraction =
        point == std::string_view::npos ? std::string_view{} : text.substr(point + 1);
    if (whole.empty() || !IsDigits(whole) || !IsDigits(fraction)) return {};
    // Too many whole digits to parse stand for the largest Fen, so CheckWithdrawal reports
    // NotEnoughAvailable.
    if (whole.size() > kMaxWholeDigits) return {.fen = std::numeric_limits<Fen>::max()};
    const size_t fenDigits = std::min(fraction.size(), kFenDecimals);
    std::string fenText(whole);
    fenText += '.';
    fenText += fraction.substr(0, fenDigits);
    const std::string_view belowFen = fraction.substr(fenDigits);
    // "12.345" reads as 12.34 yuan with aboveFen and finerThanFen set; "12.340" sets only
    // finerThanFen.
    return {.fen = ParseYuanText(fenText).value_or(0),
            .aboveFen = belowFen.find_first_not_of('0') != std::string_view::npos,
            .finerThanFen = !belowFen.empty()};
}

std::optional<WithdrawalProblem> CheckWithdrawal(AskedAmount amount, Fen available,
                                                 size_t alipayAccountBytes) {
    // Equal fen with something above them still exceeds: 10.001 asked against 10.00 available is
    // refused here.
    if (amount.fen > available || (amount.fen == available && amount.aboveFen))
        return WithdrawalProblem::NotEnoughAvailable;
    if (amount.fen < kMinimumWithdrawal) return WithdrawalProblem::BelowMinimum;
    if (amount.finerThanFen) return WithdrawalProblem::FinerThanFen;
    if (alipayAccountBytes < kMinimumAlipayAccountBytes)
        return WithdrawalProblem::AlipayAccountTooShort;
    return std::nullopt;
}

}  // namespace qinghe
