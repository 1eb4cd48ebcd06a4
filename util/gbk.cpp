/*
 * Converts text among GBK, UTF-8 and UTF-16 by handing one generic loop, Convert, a reader for the
 * source and a writer for the target. Each reader decodes one character, advances the position and
 * gives U+FFFD for what it cannot read; each writer appends one character, WriteGbk using '?'
 * where GbkCodeOf finds no code. Convert copies ASCII runs itself, so readers only see a non-ASCII
 * unit and always consume at least one, which keeps the loop moving.
 */
#include "util/gbk.h"

#include <algorithm>

#include "util/gbk_table.h"

namespace qinghe {

namespace {

constexpr char32_t kReplacement = 0xFFFD;
constexpr char kNoGbkForm = '?';

bool IsHighSurrogate(char32_t unit) {
    return unit >= 0xD800 && unit <= 0xDBFF;
}
bool IsLowSurrogate(char32_t unit) {
    return unit >= 0xDC00 && unit <= 0xDFFF;
}

// Each reader takes the next character of a non-empty rest of its text, moving `pos` past what it
// read, and replaces what it cannot read by U+FFFD; ASCII is left to the caller, which copies runs
// of it without a call.

char32_t ReadGbk(std::string_view gbk, size_t& pos) {
    const auto lead = static_cast<unsigned char>(gbk[pos++]);
    // The single byte 0x80 is a character of its own and never a lead.
    if (lead == 0x80) return gbk_table::kByte80;
    // 0xFF, or a lead byte at the end of the text, becomes U+FFFD with only that byte consumed.
    if (!IsGbkLeadByte(lead) || pos == gbk.size()) return kReplacement;
    const auto trail = static_cast<unsigned char>(gbk[pos]);
    const char16_t c =
        trail >= gbk_table::kFirstTrail && trail <= gbk_table::kLastTrail
            ? gbk_table::kDecode[(lead - gbk_table::kFirstLead) * gbk_table::kTrails + trail -
                                 gbk_table::kFirstTrail]
            : 0;
    // An ASCII byte that makes no character with the lead is read again, as itself.
    if (c || trail >= 0x80) ++pos;
    return c ? c : kReplacement;
}

char32_t ReadUtf8(std::string_view utf8, size_t& pos) {
    if (std::optional<char32_t> c = NextUtf8Character(utf8, pos)) return *c;
    // One byte is skipped per failure, so a cut-short E4 B8 yields two U+FFFD and a valid
    // character after a bad byte is still read.
    ++pos;
    return kReplacement;
}

template <typename Unit>
char32_t ReadUtf16(std::basic_string_view<Unit> utf16, size_t& pos) {
    const char32_t unit = static_cast<char16_t>(utf16[pos++]);
    if (IsHighSurrogate(unit) && pos < utf16.size() && IsLowSurrogate(utf16[pos]))
        return 0x10000 + ((unit - 0xD800) << 10) + (static_cast<char16_t>(utf16[pos++]) - 0xDC00);
    return IsHighSurrogate(unit) || IsLowSurrogate(unit) ? kReplacement : unit;
}

void WriteGbk(std::string& out, char32_t c) {
    // A code below 0x100 (ASCII, 0x80 or '?') is one byte; any other is lead << 8 | trail, written
    // lead first.
    const uint16_t code = c < 0x10000 ? GbkCodeOf(static_cast<char16_t>(c)) : kNoGbkForm;
    if (code >= 0x100) out += static_cast<char>(code >> 8);
    out += static_cast<char>(code & 0xFF);
}

template <typename Units>
void WriteUtf16(Units& out, char32_t c) {
    using Unit = typename Units::value_type;
    if (c < 0x10000) {
        out += static_cast<Unit>(c);
        return;
    }
    out += static_cast<Unit>(0xD800 + ((c - 0x10000) >> 10));
    out += static_cast<Unit>(0xDC00 + ((c - 0x10000) & 0x3FF));
}

// Converts `in` character by character; runs of ASCII, the bulk of addresses and markup, are
// copied unit for unit.
template <typename Out, typename In, typename Read, typename Write>
Out Convert(In in, size_t reserve, Read read, Write write) {
    using Unit = typename Out::value_type;
    Out out;
    out.reserve(reserve);
    for (size_t pos = 0; pos < in.size();) {
        const size_t asciiStart = pos;
        // A byte at or above 0x80 ends the run even where char is signed, since the cast turns a
        // negative char into a huge value.
        while (pos < in.size() && static_cast<uint32_t>(in[pos]) < 0x80)
            ++pos;
        if (pos > asciiStart) {
            const size_t at = out.size();
            out.resize(at + pos - asciiStart);
            std::transform(in.begin() + asciiStart, in.begin() + pos, out.begin() + at,
                           [](auto unit) { return static_cast<Unit>(unit); });
        }
        if (pos < in.size()) write(out, read(in, pos));
    }
    return out;
}

}  // namespace

std::string Utf8ToGbk(std::string_view utf8) {
    return Convert<std::string>(utf8, utf8.size(), ReadUtf8, WriteGbk);
}

size_t GbkLength(std::string_view utf8) {
    size_t length = 0;
    for (size_t pos = 0; pos < utf8.size();) {
        if (static_cast<unsigned char>(utf8[pos]) < 0x80) {
            ++pos;
            ++length;
            continue;
        }
        const char32_t c = ReadUtf8(utf8, pos);
        // Matches WriteGbk byte for byte: one for ASCII and any code below 0x100, two otherwise,
        // with each unreadable UTF-8 byte read as U+FFFD just as Utf8ToGbk reads it.
        length += c < 0x10000 && GbkCodeOf(static_cast<char16_t>(c)) >= 0x100 ? 2 : 1;
    }
    return length;
}

std::string GbkToUtf8(std::string_view gbk) {
    // A two-byte GBK character becomes three UTF-8 bytes, hence 1.5 times the input reserved.
    return Convert<std::string>(gbk, gbk.size() * 3 / 2, ReadGbk, AppendUtf8);
}

std::u16string GbkToUtf16(std::string_view gbk) {
    return Convert<std::u16string>(gbk, gbk.size(), ReadGbk, WriteUtf16<std::u16string>);
}

std::string Utf16ToGbk(std::u16string_view utf16) {
    return Convert<std::string>(utf16, utf16.size() * 2, ReadUtf16<char16_t>, WriteGbk);
}

std::u16string Utf8ToUtf16(std::string_view utf8) {
    return Convert<std::u16string>(utf8, utf8.size(), ReadUtf8, WriteUtf16<std::u16string>);
}

std::string Utf16ToUtf8(std::u16string_view utf16) {
    return Convert<std::string>(utf16, utf16.size() * 3 / 2, ReadUtf16<char16_t>, AppendUtf8);
}

#ifdef _WIN32
std::string WideToGbk(std::wstring_view text) {
    return Convert<std::string>(text, text.size() * 2, ReadUtf16<wchar_t>, WriteGbk);
}

std::wstring GbkToWide(std::string_view gbk) {
    return Convert<std::wstring>(gbk, gbk.size(), ReadGbk, WriteUtf16<std::wstring>);
}

std::string WideToUtf8(std::wstring_view text) {
    return Convert<std::string>(text, text.size() * 3 / 2, ReadUtf16<wchar_t>, AppendUtf8);
}

std::wstring Utf8ToWide(std::string_view utf8) {
    return Convert<std::wstring>(utf8, utf8.size(), ReadUtf8, WriteUtf16<std::wstring>);
}
#endif

uint16_t GbkCodeOf(char16_t unit) {
    if (unit < 0x80) return unit;
    // The high byte picks a page and the low byte an entry in it; e.g. U+4E00 reads
    // kEncode[kEncodePage[0x4E]][0x00].
    const uint16_t code = gbk_table::kEncode[gbk_table::kEncodePage[unit >> 8]][unit & 0xFF];
    return code ? code : static_cast<uint16_t>(kNoGbkForm);
}

std::optional<char32_t> NextUtf8Character(std::string_view utf8, size_t& pos) {
    const auto byte = [&](size_t i) { return static_cast<unsigned char>(utf8[i]); };
    const unsigned char lead = byte(pos);
    size_t length = 0;
    char32_t c = 0;
    if (lead < 0x80) {
        ++pos;
        return lead;
    } else if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2, c = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3, c = lead & 0x0F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4, c = lead & 0x07;
    } else {
        return std::nullopt;
    }
    // A sequence cut short by the end of the text is refused before any byte past the end is read.
    if (utf8.size() - pos < length) return std::nullopt;
    for (size_t i = 1; i < length; ++i) {
        if ((byte(pos + i) & 0xC0) != 0x80) return std::nullopt;
        c = (c << 6) | (byte(pos + i) & 0x3F);
    }
    constexpr char32_t kSmallest[] = {0, 0, 0x80, 0x800, 0x10000};
    // E.g. E0 80 80 decodes to 0, below 0x800, so the overlong form is refused; ED A0 80 decodes
    // to 0xD800, a surrogate.
    if (c < kSmallest[length] || c > 0x10FFFF || IsHighSurrogate(c) || IsLowSurrogate(c))
        return std::nullopt;
    pos += length;
    return c;
}

std::optional<char32_t> NextUtf16Character(std::u16string_view utf16, size_t& pos) {
    const char16_t unit = utf16[pos];
    if (IsLowSurrogate(unit)) return std::nullopt;
    if (!IsHighSurrogate(unit)) {
        ++pos;
        return unit;
    }
    // A high surrogate at the end or before a non-low unit is unpaired; once the pair is checked,
    // ReadUtf16 combines it and moves pos by two.
    if (pos + 1 == utf16.size() || !IsLowSurrogate(utf16[pos + 1])) return std::nullopt;
    return ReadUtf16(utf16, pos);
}

void AppendUtf8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        // E.g. U+4E2D gives E4 B8 AD.
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

bool IsValidGbk(std::string_view gbk) {
    for (size_t i = 0; i < gbk.size();) {
        auto lead = static_cast<unsigned char>(gbk[i]);
        if (lead < 0x80) {
            ++i;
            continue;
        }
        // Byte ranges only, not the table: a lead byte needs a following trail of 0x40 to 0xFE
        // other than 0x7F; a lone 0x80 or 0xFF fails.
        if (!IsGbkLeadByte(lead) || i + 1 >= gbk.size()) return false;
        auto trail = static_cast<unsigned char>(gbk[i + 1]);
        if (trail < 0x40 || trail == 0x7F || trail == 0xFF) return false;
        i += 2;
    }
    return true;
}

std::string_view GbkPrefix(std::string_view gbk, size_t maxBytes) {
    size_t end = 0;
    while (end < gbk.size()) {
        size_t next = end + GbkCharLength(gbk, end);
        // Whole characters only: "a" followed by a two-byte character, with maxBytes 2, gives "a";
        // maxBytes 0 gives an empty view.
        if (next > maxBytes) break;
        end = next;
    }
    return gbk.substr(0, end);
}

}  // namespace qinghe
