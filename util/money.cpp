/*
 * Parses and writes money: exact amounts as whole fen, goods prices as yuan doubles that
 * RoundMoney rounds before any text is made, and lenient readers for numbers and counts found in
 * texts. The label and cell forms only append the unit to the two-decimal text.
 */
#include "util/money.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <string>

namespace qinghe {

namespace {
constexpr size_t kMaxWholeDigits = 9;
constexpr std::string_view kLabelUnit = " 元";
constexpr std::string_view kCellUnit = "元";

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}
}  // namespace

std::optional<Fen> ParseYuanText(std::string_view text) {
    const size_t point = text.find('.');
    const std::string_view whole = text.substr(0, point);
    const std::string_view fraction =
        point == std::string_view::npos ? std::string_view{} : text.substr(point + 1);
    // Nine whole digits keep a parse below 10^11 fen, far inside int64.
    if (whole.empty() || whole.size() > kMaxWholeDigits || fraction.size() > 2) return std::nullopt;
    Fen fen = 0;
    for (char c : whole) {
        if (!IsDigit(c)) return std::nullopt;
        fen = fen * 10 + (c - '0');
    }
    fen *= kFenPerYuan;
    // Decimals are weighted 10 then 1: "12.5" gives 1200 + 50 = 1250, and "12." adds nothing.
    Fen scale = kFenPerYuan / 10;
    for (char c : fraction) {
        if (!IsDigit(c)) return std::nullopt;
        fen += (c - '0') * scale;
        scale /= 10;
    }
    return fen;
}

std::string YuanText(Fen amount) {
    // Dividing the magnitude and writing the sign apart makes -5 print "-0.05", as its whole part
    // 0 carries no sign.
    const Fen magnitude = amount < 0 ? -amount : amount;
    char text[32];
    std::snprintf(text, sizeof text, "%s%lld.%02lld", amount < 0 ? "-" : "",
                  static_cast<long long>(magnitude / kFenPerYuan),
                  static_cast<long long>(magnitude % kFenPerYuan));
    return text;
}

Fen FenOfYuan(double yuan) {
    constexpr double kLargestYuan = 9e15;
    const double rounded = RoundMoney(yuan);
    // 9e15 yuan is 9e17 fen, below int64's limit of about 9.22e18, so llround cannot overflow.
    if (!std::isfinite(rounded) || std::fabs(rounded) > kLargestYuan) return 0;
    return static_cast<Fen>(std::llround(rounded * kFenPerYuan));
}

std::string YuanLabel(Fen amount) {
    return YuanText(amount) + std::string(kLabelUnit);
}
std::string YuanCell(Fen amount) {
    return YuanText(amount) + std::string(kCellUnit);
}

double RoundMoney(double yuan) {
    if (!std::isfinite(yuan)) return yuan;
    double scaled = std::fabs(yuan) * 100.0 + 0.000000000001;
    double whole = std::floor(scaled);
    if (scaled - whole >= 0.5) whole += 1.0;
    double result = whole / 100.0;
    // A value that rounds to zero comes back as +0, so -0.004 prints "0.00", not "-0.00".
    return yuan < 0 && result != 0 ? -result : result;
}

std::string MoneyText(double yuan) {
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.2f", RoundMoney(yuan));
    return buffer;
}

std::string MoneyLabel(double yuan) {
    return MoneyText(yuan) + std::string(kLabelUnit);
}
std::string MoneyCell(double yuan) {
    return MoneyText(yuan) + std::string(kCellUnit);
}

std::string PlainDecimalText(double value) {
    if (value == 0) return "0";  // also turns -0 into "0"
    char buffer[64];
    if (!std::isfinite(value)) {
        std::snprintf(buffer, sizeof buffer, "%g", value);
        return buffer;
    }
    // The 15 significant digits and the power of ten they start at, written out in full: an
    // amount is read by people, who are never shown an exponent.
    std::snprintf(buffer, sizeof buffer, "%.14e", std::fabs(value));
    const std::string scientific = buffer;
    // E.g. 2.67 prints "2.67000000000000e+00": the first digit plus the 14 after the point give
    // "267000000000000", trimmed to "267", and exponent 0 gives one whole digit, "2.67".
    std::string digits = scientific.substr(0, 1) + scientific.substr(2, 14);
    const int exponent = std::atoi(scientific.c_str() + scientific.find('e') + 1);
    while (digits.size() > 1 && digits.back() == '0')
        digits.pop_back();
    const int wholeDigits = exponent + 1;
    std::string text;
    if (wholeDigits <= 0) {
        // 0.005 has exponent -3, so two zeros go after "0." before "5".
        text = "0." + std::string(static_cast<size_t>(-wholeDigits), '0') + digits;
    } else if (static_cast<int>(digits.size()) <= wholeDigits) {
        // 100 has digits "1" and three whole digits, so two zeros are appended.
        text = digits + std::string(static_cast<size_t>(wholeDigits) - digits.size(), '0');
    } else {
        text = digits.substr(0, static_cast<size_t>(wholeDigits)) + "." +
               digits.substr(static_cast<size_t>(wholeDigits));
    }
    return value < 0 ? "-" + text : text;
}

double ReadNumber(std::string_view text) {
    size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t'))
        ++i;
    size_t start = i;
    auto digit = [&](size_t at) { return at < text.size() && text[at] >= '0' && text[at] <= '9'; };
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
    size_t digits = 0;
    while (digit(i))
        ++i, ++digits;
    if (i < text.size() && text[i] == '.') {
        ++i;
        while (digit(i))
            ++i, ++digits;
    }
    // A sign or point with no digit, as "-" or ".", reads as 0.
    if (digits == 0) return 0;
    // An exponent counts only when digits follow it ("1e5", not "1e" or "1 元").
    if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
        size_t e = i + 1;
        if (e < text.size() && (text[e] == '+' || text[e] == '-')) ++e;
        if (digit(e)) {
            i = e;
            while (digit(i))
                ++i;
        }
    }
    // Only the span checked above reaches strtod, so "0x10" reads as 0 and "inf" or "nan" as 0
    // too.
    std::string number(text.substr(start, i - start));
    double value = std::strtod(number.c_str(), nullptr);
    // An exponent beyond range, as "1e999", gives infinity and so 0.
    return std::isfinite(value) ? value : 0;
}

long long TruncateCount(double value) {
    if (!std::isfinite(value)) return 0;
    double truncated = std::trunc(value);
    // 9.2e18 stays under LLONG_MAX, about 9.22e18, so the cast is always defined.
    constexpr double kLimit = 9.2e18;
    if (truncated > kLimit || truncated < -kLimit) return 0;
    return static_cast<long long>(truncated);
}

}  // namespace qinghe
