// The program's one text converter, between GBK (code page 936, the code of every user-visible
// text on the wire and in the account answers), UTF-16 (the store's and the windows' code) and
// UTF-8 (every other std::string). It converts by tables made from glibc's GBK charmap, the same on
// Windows and Linux, and never depends on the system's code page. A std::string named `gbk` holds
// GBK bytes; other std::strings are UTF-8.
//
// What cannot be converted, one rule for every direction:
// - An invalid or truncated GBK sequence becomes U+FFFD: a byte that starts no character (0xFF, or
//   a lead byte at the end), or a lead byte and the byte after it when the two make no character;
//   but an ASCII byte that makes no character with the lead before it is read as itself.
// - Invalid UTF-8 becomes U+FFFD for each byte that starts no valid sequence (an overlong form, a
//   surrogate or a code past U+10FFFF included), and an unpaired UTF-16 surrogate becomes U+FFFD.
// - A character GBK lacks becomes '?': any beyond the basic plane (one '?' for its surrogate pair),
//   U+FFFD and therefore whatever could not be read in the source.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace qinghe {

std::string Utf8ToGbk(std::string_view utf8);
std::string GbkToUtf8(std::string_view gbk);
std::u16string GbkToUtf16(std::string_view gbk);
std::string Utf16ToGbk(std::u16string_view utf16);
std::u16string Utf8ToUtf16(std::string_view utf8);
std::string Utf16ToUtf8(std::u16string_view utf16);

#ifdef _WIN32
// A wchar_t is a UTF-16 unit on Windows.
std::string WideToGbk(std::wstring_view text);
std::wstring GbkToWide(std::string_view gbk);
std::string WideToUtf8(std::wstring_view text);
std::wstring Utf8ToWide(std::string_view utf8);
#endif

// The number of bytes of `utf8`'s GBK form (what the protocol's length limits count), without
// making it.
size_t GbkLength(std::string_view utf8);

// The GBK code of a UTF-16 unit: the byte itself for ASCII and for the euro sign (0x80), lead << 8
// | trail for a double-byte character, '?' where GBK has none (a surrogate included).
uint16_t GbkCodeOf(char16_t unit);

// For readers that refuse text with an invalid character instead of replacing it: the character
// at `pos`, with `pos` moved past it, or nothing (and `pos` unmoved) when the sequence there is
// malformed, overlong, a surrogate, past U+10FFFF or cut short.
std::optional<char32_t> NextUtf8Character(std::string_view utf8, size_t& pos);
// The same for UTF-16: nothing for an unpaired surrogate.
std::optional<char32_t> NextUtf16Character(std::u16string_view utf16, size_t& pos);
// Appends a character (at most U+10FFFF, no surrogate) in UTF-8.
void AppendUtf8(std::string& out, char32_t c);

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
