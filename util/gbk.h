// GBK, the multi-byte code page every user-visible text of the program is held in on the wire and
// in the account answers. Conversions never depend on the system's code page: code page 936 on
// Windows, iconv's GBK on Linux. A std::string named `gbk` holds GBK bytes; other std::strings are
// UTF-8.
#pragma once

#include <string>
#include <string_view>

namespace qinghe {

// Characters GBK cannot represent become '?'.
std::string Utf8ToGbk(std::string_view utf8);
// Invalid byte sequences become U+FFFD.
std::string GbkToUtf8(std::string_view gbk);

#ifdef _WIN32
std::string WideToGbk(std::wstring_view text);
std::wstring GbkToWide(std::string_view gbk);
std::string WideToUtf8(std::wstring_view text);
std::wstring Utf8ToWide(std::string_view utf8);
#endif

// A byte that starts a double-byte GBK character (when a byte follows it).
constexpr bool IsGbkLeadByte(unsigned char byte) {
    return byte >= 0x81 && byte <= 0xFE;
}

// Length in bytes of the character starting at `pos`: 2 for a lead byte with a byte after it,
// else 1.
inline size_t GbkCharLength(std::string_view gbk, size_t pos) {
    return IsGbkLeadByte(static_cast<unsigned char>(gbk[pos])) && pos + 1 < gbk.size() ? 2 : 1;
}

// True when every character is a valid GBK character (ASCII or a lead byte with a valid trail).
bool IsValidGbk(std::string_view gbk);

// The first `maxBytes` bytes, shortened by one when the cut would split a double-byte character.
std::string_view GbkPrefix(std::string_view gbk, size_t maxBytes);

}  // namespace qinghe
