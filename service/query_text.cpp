/*
 * Splits a query or form body at "&" and each piece at its first "=", so "a=b=c" gives key "a" and
 * value "b=c". Decoded percent-decodes key and value into raw bytes, with HexDigit giving each hex
 * character's value, and the pair is added to the caller's QueryParams. Pieces are read left to
 * right and empty ones are skipped.
 */
#include "service/query_text.h"

#include <optional>

namespace qinghe::service {

namespace {

std::optional<int> HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return std::nullopt;
}

// A "%" not followed by two hex digits stays as it is, as browsers leave it.
std::string Decoded(std::string_view text) {
    std::string bytes;
    bytes.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (c == '+') {
            bytes += ' ';
            continue;
        }
        // Two characters must follow the "%": in "a%4" both "%" and "4" stay as text, while "%4a"
        // becomes the byte 4 × 16 + 10 = 74.
        if (c == '%' && i + 2 < text.size()) {
            auto high = HexDigit(text[i + 1]);
            auto low = HexDigit(text[i + 2]);
            if (high && low) {
                bytes += static_cast<char>(*high * 16 + *low);
                i += 2;
                continue;
            }
        }
        bytes += c;
    }
    return bytes;
}

}  // namespace

void AddQueryValues(std::string_view text, QueryParams& params) {
    while (!text.empty()) {
        size_t end = text.find('&');
        std::string_view piece = text.substr(0, end);
        text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
        if (piece.empty()) continue;
        size_t equals = piece.find('=');
        std::string_view key = piece.substr(0, equals);
        std::string_view value =
            equals == std::string_view::npos ? std::string_view() : piece.substr(equals + 1);
        params.emplace(Decoded(key), Decoded(value));
    }
}

}  // namespace qinghe::service
