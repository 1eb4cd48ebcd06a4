// Currency values: a signed 64-bit count of ten-thousandths, from -922,337,203,685,477.5808 to
// 922,337,203,685,477.5807. A double carries only 15 to 17 significant digits, which is not
// enough for amounts past about 2^53 ten-thousandths (some 900 billion), so text goes to and
// from the scaled integer directly, never through a double.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace qinghe::store {

// "[+|-]digits[.digits][e[+|-]digits]", blanks around it allowed, exactly; digits past the fourth
// decimal round to the nearest ten-thousandth, halves to even, as Jet rounds. Nothing when the
// text is not such a number or the amount lies outside the type's range.
std::optional<int64_t> ParseCurrency(std::string_view text);

// The amount with its four decimals ("-12.5000").
std::string CurrencyText(int64_t tenThousandths);

}  // namespace qinghe::store
