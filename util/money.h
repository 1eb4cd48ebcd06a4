// Money and the number texts of the views. The rebate account's amounts are whole fen: the
// protocol writes them with two decimals, the service keeps them and the client holds them, so
// they are read once, exactly, and never drift the way summed doubles do. Prices and rebates of
// goods are doubles in yuan, rounded to two decimals half away from zero. Both are written with
// exactly two decimals. Texts here are UTF-8.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace qinghe {

using Fen = std::int64_t;

inline constexpr Fen kFenPerYuan = 100;

// "12", "12.", "12.5" or "12.50" → 1250. Only digits with an optional point and at most two
// decimals: no sign, blank, exponent or third decimal, and at most nine digits before the point,
// so a parsed amount can never overflow a sum.
std::optional<Fen> ParseYuanText(std::string_view text);

// 1250 → "12.50", -5 → "-0.05": always two decimals, as every amount of the protocol.
std::string YuanText(Fen amount);
// The amount of a real in yuan, rounded to the fen as MoneyText writes it; 0 for what no amount
// can be (not finite, or beyond any sum).
Fen FenOfYuan(double yuan);
// "12.50 元" and "12.50元": the label and list-cell forms.
std::string YuanLabel(Fen amount);
std::string YuanCell(Fen amount);

// Amounts that differ by less than this count as equal.
inline constexpr double kAmountTolerance = 1e-7;

// Two decimals, halves away from zero; 1e-12 is added to the scaled absolute value first so that
// 0.125 (stored as 0.12499999…) still rounds up.
double RoundMoney(double yuan);

// "12.50": rounded, exactly two decimals, no thousands separators.
std::string MoneyText(double yuan);
// "12.50 元": the label form.
std::string MoneyLabel(double yuan);
// "12.50元": the list-cell form.
std::string MoneyCell(double yuan);

// The plain decimal form: up to 15 significant digits and no trailing zeros ("100", "2.67"),
// never with an exponent, however large or small.
std::string PlainDecimalText(double value);

// The decimal number a text starts with (after leading blanks): sign, digits, fraction and
// exponent; 0 when the text does not start with a number. " 元" or any other tail is ignored.
double ReadNumber(std::string_view text);

// Counts read from texts are truncated towards zero; out-of-range values give 0.
long long TruncateCount(double value);

}  // namespace qinghe
