// Amounts of the account service, held exactly as whole fen (hundredths of a yuan): the protocol
// writes amounts with two decimals, so fen lose nothing and never drift the way summed doubles do.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace qinghe::service {

using Fen = std::int64_t;

inline constexpr Fen kFenPerYuan = 100;

// "12", "12.5" or "12.50" → 1250. Only digits with an optional fraction of one or two digits:
// no sign, blank, exponent or third decimal, and at most nine digits before the point, so a
// parsed amount can never overflow a sum.
std::optional<Fen> ParseYuanText(std::string_view text);

// 1250 → "12.50", -5 → "-0.05": always two decimals, as every amount of an answer.
std::string YuanText(Fen amount);

}  // namespace qinghe::service
