// Money and the number texts of the views: amounts are doubles in yuan, rounded to two decimals
// half away from zero and written with exactly two decimals. Texts here are UTF-8.
#pragma once

#include <string>
#include <string_view>

namespace qinghe {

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
