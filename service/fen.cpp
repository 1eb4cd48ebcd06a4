/*
 * Converts decimal yuan text to whole fen and back, using integer arithmetic only.
 */
#include "service/fen.h"

#include <cstdio>

namespace qinghe::service {

namespace {
constexpr size_t kMaxWholeDigits = 9;

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}
}  // namespace

// Example "12.05": the whole part gives 12, and times 100 that is 1200. The fraction adds 0×10 and
// 5×1, giving 1205. "12." and ".5" are refused, and the limit of nine whole digits keeps the
// result under 10^11.
std::optional<Fen> ParseYuanText(std::string_view text) {
    size_t point = text.find('.');
    std::string_view whole = text.substr(0, point);
    std::string_view fraction =
        point == std::string_view::npos ? std::string_view{} : text.substr(point + 1);
    if (whole.empty() || whole.size() > kMaxWholeDigits) return std::nullopt;
    if (point != std::string_view::npos && (fraction.empty() || fraction.size() > 2))
        return std::nullopt;
    Fen fen = 0;
    for (char c : whole) {
        if (!IsDigit(c)) return std::nullopt;
        fen = fen * 10 + (c - '0');
    }
    fen *= kFenPerYuan;
    Fen scale = 10;
    for (char c : fraction) {
        if (!IsDigit(c)) return std::nullopt;
        fen += (c - '0') * scale;
        scale /= 10;
    }
    return fen;
}

// The sign is printed apart and the magnitude is split: -5 gives 0 and 05, so the text is "-0.05".
std::string YuanText(Fen amount) {
    Fen magnitude = amount < 0 ? -amount : amount;
    char text[32];
    std::snprintf(text, sizeof text, "%s%lld.%02lld", amount < 0 ? "-" : "",
                  static_cast<long long>(magnitude / kFenPerYuan),
                  static_cast<long long>(magnitude % kFenPerYuan));
    return text;
}

}  // namespace qinghe::service
