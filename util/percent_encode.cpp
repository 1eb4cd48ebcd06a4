/*
 * Percent-encodes a byte string read as GBK: ASCII letters, digits, ".", "-" and "_" pass through,
 * every other byte becomes "%XX" in upper-case hex, and a byte of 0x7F or above also pulls its
 * following byte into hex.
 */
#include "util/percent_encode.h"

namespace qinghe {

namespace {
bool IsPassedThrough(unsigned char b) {
    return (b >= '0' && b <= '9') || (b >= 'a' && b <= 'z') || (b >= 'A' && b <= 'Z') || b == '.' ||
           b == '-' || b == '_';
}

void AppendEscaped(std::string& out, unsigned char b) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    out += '%';
    out += kHex[b >> 4];
    out += kHex[b & 0x0F];
}
}  // namespace

std::string PercentEncode(std::string_view gbk) {
    std::string out;
    out.reserve(gbk.size() * 3);
    for (size_t i = 0; i < gbk.size(); ++i) {
        auto b = static_cast<unsigned char>(gbk[i]);
        if (b >= 0x7F) {
            AppendEscaped(out, b);
            // A lead byte at the very end is escaped alone; otherwise the next byte is always
            // written in hex, so C4 41 gives %C4%41 rather than %C4A.
            if (i + 1 < gbk.size()) AppendEscaped(out, static_cast<unsigned char>(gbk[++i]));
        } else if (IsPassedThrough(b)) {
            out += static_cast<char>(b);
        } else {
            AppendEscaped(out, b);
        }
    }
    return out;
}

}  // namespace qinghe
