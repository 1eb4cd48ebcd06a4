// The rules of the rebate account that the client checks before it sends and the service checks
// when it receives: who can be a member, what a queue place costs and pays, and when a withdrawal
// may be made. One statement of each, so a typed value the client lets through is one the service
// takes, for the same reason. Texts are counted in GBK bytes, as the protocol carries them.
#pragma once

#include <cstddef>
#include <optional>
#include <string_view>

#include "util/money.h"

namespace qinghe {

// A member number is the member's QQ number: 5 to 15 bytes of GBK (digits are one byte each).
inline constexpr size_t kMemberNumberMinBytes = 5;
inline constexpr size_t kMemberNumberMaxBytes = 15;

// Only the length counts: the registration's edit box keeps typed letters out, and a pasted text
// is taken as it is.
bool IsMemberNumber(std::string_view gbk);

// What a queue place costs of the available amount and what it pays back once the queue has moved
// far enough.
inline constexpr Fen kQueuePlacePrice = 10 * kFenPerYuan;
inline constexpr Fen kQueuePlacePayout = 20 * kFenPerYuan;

// How many places `available` buys.
std::int64_t AffordablePlaces(Fen available);

inline constexpr Fen kMinimumWithdrawal = 10 * kFenPerYuan;
inline constexpr size_t kMinimumAlipayAccountBytes = 5;

// An amount asked for: its whole fen, whether anything but zeros follows them (so it is more
// than `fen`), and whether it was written with more than two decimals at all (which the service,
// keeping fen, does not take).
struct AskedAmount {
    Fen fen = 0;
    bool aboveFen = false;
    bool finerThanFen = false;
};

// The amount a member typed: digits with an optional point and decimals, read exactly; more than
// nine digits before the point count as more than anyone has. Any other text is no number and
// asks for 0.
AskedAmount ReadAskedAmount(std::string_view text);

enum class WithdrawalProblem {
    NotEnoughAvailable,
    BelowMinimum,
    FinerThanFen,
    AlipayAccountTooShort
};

// Why a withdrawal of `amount` out of `available` to an Alipay account of `alipayAccountBytes`
// GBK bytes cannot be made, the first reason in this order: more than available, less than the
// minimum, finer than a fen, too short an account; nothing when it can.
std::optional<WithdrawalProblem> CheckWithdrawal(AskedAmount amount, Fen available,
                                                 size_t alipayAccountBytes);

}  // namespace qinghe
