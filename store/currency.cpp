#include "store/currency.h"

namespace qinghe::store {

namespace {
constexpr int kScale = 4;

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

bool IsBlank(char c) {
    return c == ' ' || c == '\t';
}
}  // namespace

std::optional<int64_t> ParseCurrency(std::string_view text) {
    while (!text.empty() && IsBlank(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && IsBlank(text.back()))
        text.remove_suffix(1);
    size_t at = 0;
    bool negative = false;
    if (at < text.size() && (text[at] == '+' || text[at] == '-')) negative = text[at++] == '-';
    // The significant digits, leading zeros dropped, and the power of ten of the last one.
    std::string digits;
    long exponent = 0;
    bool anyDigit = false;
    bool afterPoint = false;
    for (; at < text.size(); ++at) {
        char c = text[at];
        if (c == '.' && !afterPoint) {
            afterPoint = true;
            continue;
        }
        if (!IsDigit(c)) break;
        anyDigit = true;
        if (afterPoint) --exponent;
        if (!digits.empty() || c != '0') digits.push_back(c);
    }
    if (!anyDigit) return std::nullopt;
    if (at < text.size() && (text[at] == 'e' || text[at] == 'E')) {
        ++at;
        bool exponentNegative = false;
        if (at < text.size() && (text[at] == '+' || text[at] == '-'))
            exponentNegative = text[at++] == '-';
        if (at == text.size()) return std::nullopt;
        long given = 0;
        for (; at < text.size() && IsDigit(text[at]); ++at) {
            // Past a few hundred the amount is zero or out of range either way.
            if (given < 100000) given = given * 10 + (text[at] - '0');
        }
        exponent += exponentNegative ? -given : given;
    }
    if (at != text.size()) return std::nullopt;
    if (digits.empty()) return 0;

    // In ten-thousandths: the digits up to `kept` are whole units, the rest decide the rounding.
    long shift = exponent + kScale;
    long kept = static_cast<long>(digits.size()) + shift;
    if (kept > 19) return std::nullopt;  // more than 2^63 even before rounding
    uint64_t magnitude = 0;
    for (long i = 0; i < kept; ++i) {
        size_t digit = static_cast<size_t>(i);
        magnitude = magnitude * 10 + (digit < digits.size() ? uint64_t(digits[digit] - '0') : 0);
    }
    if (kept < static_cast<long>(digits.size())) {
        // Below a tenth of a ten-thousandth (kept < 0) the amount rounds to nothing; otherwise
        // the first digit dropped decides, and any other that is not zero tips a half over.
        char dropped = kept >= 0 ? digits[static_cast<size_t>(kept)] : '0';
        bool beyondHalf = kept >= 0 && digits.find_first_not_of(
                                           '0', static_cast<size_t>(kept) + 1) != std::string::npos;
        if (dropped > '5' || (dropped == '5' && (beyondHalf || magnitude % 2 == 1))) ++magnitude;
    }
    uint64_t limit = negative ? uint64_t{1} << 63 : (uint64_t{1} << 63) - 1;
    if (magnitude > limit) return std::nullopt;
    return negative ? static_cast<int64_t>(0 - magnitude) : static_cast<int64_t>(magnitude);
}

std::string CurrencyText(int64_t tenThousandths) {
    bool negative = tenThousandths < 0;
    uint64_t magnitude = negative ? 0 - static_cast<uint64_t>(tenThousandths)
                                  : static_cast<uint64_t>(tenThousandths);
    std::string digits = std::to_string(magnitude);
    if (digits.size() < kScale + 1) digits.insert(0, kScale + 1 - digits.size(), '0');
    digits.insert(digits.end() - kScale, '.');
    return (negative ? "-" : "") + digits;
}

}  // namespace qinghe::store
