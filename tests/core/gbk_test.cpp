// The text converter: its GBK tables against iconv's CP936 over the whole range, the one rule for
// what cannot be converted, in every direction, and the byte-level GBK helpers.
#include "util/gbk.h"

#include <gtest/gtest.h>

#ifndef _WIN32
#include <iconv.h>
#endif

namespace qinghe {
namespace {

// The single byte 0x80 is a character of its own here, the euro sign, in both directions, and an
// empty text stays empty.
TEST(Gbk, ConvertsChineseBothWays) {
    EXPECT_EQ(Utf8ToGbk("女装"), "\xC5\xAE\xD7\xB0");
    EXPECT_EQ(Utf8ToGbk("饰品"), "\xCA\xCE\xC6\xB7");
    EXPECT_EQ(GbkToUtf8("\xC5\xAE\xD7\xB0"), "女装");
    EXPECT_EQ(Utf8ToGbk("A 元"), "A \xD4\xAA");
    EXPECT_EQ(GbkToUtf8(Utf8ToGbk("青禾 ok 已成功翻钱")), "青禾 ok 已成功翻钱");
    EXPECT_EQ(GbkToUtf16("\x80\xC5\xAE"), u"€女");
    EXPECT_EQ(Utf16ToGbk(u"€女"), "\x80\xC5\xAE");
    EXPECT_EQ(Utf8ToGbk(""), "");
}

// A four-byte UTF-8 character maps to a surrogate pair in UTF-16 and back.
TEST(Gbk, Utf8AndUtf16ConvertBothWaysBeyondTheBasicPlane) {
    const std::string utf8 = "a\xC3\xA9\xE5\xA5\xB3\xF0\x9F\x98\x80z";  // a é 女 😀 z
    const std::u16string utf16 = u"a\u00E9\u5973\U0001F600z";
    EXPECT_EQ(Utf8ToUtf16(utf8), utf16);
    EXPECT_EQ(Utf16ToUtf8(utf16), utf8);
}

// What cannot be read becomes U+FFFD, what GBK lacks '?': in every direction, and never at the cost
// of the text after it.
TEST(Gbk, InvalidInputFollowsOneRule) {
    // Every GBK case must give the same result through UTF-16 and through UTF-8, so both readers
    // share one replacement rule.
    struct GbkCase {
        const char* name;
        std::string_view gbk;
        std::u16string_view utf16;
    } gbkCases[] = {
        {"0xFF starts nothing",
         "a\xFF"
         "b",
         u"a\uFFFDb"},
        {"lead byte at the end", "a\xC5", u"a\uFFFD"},
        {"ASCII after a lead is itself", "\xC5<b", u"\uFFFD<b"},
        {"0x7F is never a trail", "\x81\x7F", u"\uFFFD\x7F"},
        {"an unmapped pair is one character", "\xA2\xA0x", u"\uFFFDx"},
        {"an unmapped pair with an ASCII trail", "\xA2\x40x", u"\uFFFD@x"},
        {"a pair whose trail is 0xFF", "\xC5\xFFx", u"\uFFFDx"},
    };
    // An unmapped pair with a trail in range is replaced by one U+FFFD for both bytes; a trail
    // that is ASCII or 0x7F is not taken, so only the lead is replaced and the trail is read as
    // itself.
    for (const GbkCase& c : gbkCases) {
        EXPECT_EQ(GbkToUtf16(c.gbk), c.utf16) << c.name;
        EXPECT_EQ(GbkToUtf8(c.gbk), Utf16ToUtf8(c.utf16)) << c.name;
    }

    // Each UTF-8 case is checked in three forms, and GbkLength must equal the byte count of the
    // GBK result, so each '?' counts as one byte.
    struct Utf8Case {
        const char* name;
        std::string_view utf8;
        std::u16string_view utf16;
        std::string_view gbk;
    } utf8Cases[] = {
        {"double-byte characters and the one-byte euro sign", "中文€", u"中文€",
         "\xD6\xD0\xCE\xC4\x80"},
        {"beyond the basic plane",
         "a\xF0\x9F\x98\x80"
         "b",
         u"a\U0001F600b", "a?b"},
        {"no GBK form", "\xE2\x98\x83", u"\u2603", "?"},  // ☃
        {"U+FFFD itself", "\xEF\xBF\xBD", u"\uFFFD", "?"},
        {"overlong",
         "\xC0\xAF"
         "a",
         u"\uFFFD\uFFFDa", "??a"},
        {"surrogate", "\xED\xA0\x80", u"\uFFFD\uFFFD\uFFFD", "???"},
        {"cut short", "\xE5\xA5", u"\uFFFD\uFFFD", "??"},
        {"a stray continuation byte",
         "\x80"
         "a",
         u"\uFFFDa", "?a"},
    };
    // Each byte of an invalid UTF-8 sequence becomes its own U+FFFD and its own '?': the overlong
    // pair gives two, the encoded surrogate three, and the cut-short sequence two, and the text
    // after them survives.
    for (const Utf8Case& c : utf8Cases) {
        EXPECT_EQ(Utf8ToUtf16(c.utf8), c.utf16) << c.name;
        EXPECT_EQ(Utf8ToGbk(c.utf8), c.gbk) << c.name;
        EXPECT_EQ(GbkLength(c.utf8), c.gbk.size()) << c.name;
    }

    // Each lone surrogate, high or low, becomes U+FFFD in UTF-8 and '?' in GBK.
    const char16_t unpaired[] = {u'a', 0xD800, u'b', 0xDC00};
    const std::u16string_view unpairedText(unpaired, 4);
    EXPECT_EQ(Utf16ToUtf8(unpairedText),
              "a\xEF\xBF\xBD"
              "b\xEF\xBF\xBD");
    EXPECT_EQ(Utf16ToGbk(unpairedText), "a?b?");
    EXPECT_EQ(GbkCodeOf(0xD800), '?');
}

// The strict readers return nothing on invalid input and leave the position unchanged, including
// for a four-byte sequence above U+10FFFF.
TEST(Gbk, StrictReadersRefuseAndStayPut) {
    for (std::string_view bad :
         {"\xC0\xAF", "\xED\xA0\x80", "\xE5\xA5", "\xF4\x90\x80\x80", "\xFF"}) {
        size_t pos = 0;
        EXPECT_FALSE(NextUtf8Character(bad, pos));
        EXPECT_EQ(pos, 0u);
    }
    size_t pos = 1;
    // On success the position moves past the whole character: from 1 over four bytes to 5.
    EXPECT_EQ(NextUtf8Character("a\xF0\x9F\x98\x80", pos), U'\U0001F600');
    EXPECT_EQ(pos, 5u);

    const char16_t low[] = {0xDC00, u'a'};
    const char16_t cut[] = {u'a', 0xD83D};
    pos = 0;
    // A low surrogate first, or a high surrogate at the end, is refused, and a full pair moves the
    // position by two units.
    EXPECT_FALSE(NextUtf16Character(std::u16string_view(low, 2), pos));
    EXPECT_EQ(pos, 0u);
    pos = 1;
    EXPECT_FALSE(NextUtf16Character(std::u16string_view(cut, 2), pos));
    EXPECT_EQ(pos, 1u);
    pos = 0;
    EXPECT_EQ(NextUtf16Character(u"\U0001F600", pos), U'\U0001F600');
    EXPECT_EQ(pos, 2u);
}

#ifndef _WIN32
// iconv's conversions of one character at a time, in one direction.
class Iconv {
  public:
    // When iconv_open fails it returns (iconv_t)-1, which is stored and then makes every
    // conversion return nothing.
    Iconv(const char* to, const char* from) : cd_(iconv_open(to, from)) {}
    ~Iconv() {
        if (cd_ != kNone) iconv_close(cd_);
    }
    Iconv(const Iconv&) = delete;
    Iconv& operator=(const Iconv&) = delete;

    // Nothing when iconv refuses the character.
    std::optional<std::string> operator()(std::string_view in) const {
        if (cd_ == kNone) return std::nullopt;
        // Calling iconv with null arguments resets the shift state, so each character is converted
        // on its own.
        iconv(cd_, nullptr, nullptr, nullptr, nullptr);
        char buffer[16];
        char* src = const_cast<char*>(in.data());
        size_t srcLeft = in.size();
        char* dst = buffer;
        size_t dstLeft = sizeof buffer;
        // A refusal, or input left unconverted, counts as iconv not knowing the character.
        if (iconv(cd_, &src, &srcLeft, &dst, &dstLeft) == static_cast<size_t>(-1) || srcLeft)
            return std::nullopt;
        return std::string(buffer, static_cast<size_t>(dst - buffer));
    }

  private:
    static inline const iconv_t kNone = reinterpret_cast<iconv_t>(-1);
    iconv_t cd_;
};

// Code units are built from little-endian byte pairs, low byte first, and an odd trailing byte is
// ignored.
std::u16string Utf16Of(const std::string& littleEndian) {
    std::u16string units;
    for (size_t i = 0; i + 1 < littleEndian.size(); i += 2)
        units += static_cast<char16_t>(static_cast<unsigned char>(littleEndian[i]) |
                                       static_cast<unsigned char>(littleEndian[i + 1]) << 8);
    return units;
}

// Each lead from 0x80 to 0xFF is tried with every trail from 0x40 to 0xFF. Where iconv decodes a
// pair, ours must match and encode back to the same bytes; where it refuses, ours must start with
// U+FFFD. Should iconv_open fail, no pair is counted and the final count fails.
TEST(Gbk, EveryDoubleByteCodeDecodesAsIconvDoesAndBack) {
    const Iconv toUtf16("UTF-16LE", "CP936");
    int characters = 0;
    for (unsigned lead = 0x80; lead <= 0xFF; ++lead) {
        for (unsigned trail = 0x40; trail <= 0xFF; ++trail) {
            std::string gbk{static_cast<char>(lead), static_cast<char>(trail)};
            // 0x80 is tested once, as a lone byte, and the break below ends its inner loop.
            if (lead == 0x80) gbk.resize(1);
            const std::optional<std::string> expected = toUtf16(gbk);
            const std::u16string ours = GbkToUtf16(gbk);
            if (expected) {
                ++characters;
                ASSERT_EQ(ours, Utf16Of(*expected)) << std::hex << lead << ' ' << trail;
                ASSERT_EQ(Utf16ToGbk(ours), gbk) << std::hex << lead << ' ' << trail;
            } else {
                // Only the first unit is compared, because an ASCII trail that is not taken
                // appears after the U+FFFD.
                ASSERT_EQ(ours.substr(0, 1), u"\uFFFD") << std::hex << lead << ' ' << trail;
            }
            if (lead == 0x80) break;
        }
    }
    // The count must match exactly, so a character decoded by iconv but not by ours, or the
    // reverse, shows here too.
    EXPECT_EQ(characters, 21792);  // 21,791 double-byte characters and the euro sign
}

// Every unit of the basic plane except the surrogates is encoded, and iconv's refusal is expected
// as '?'.
TEST(Gbk, EveryUnitOfTheBasicPlaneEncodesAsIconvDoes) {
    const Iconv toGbk("CP936", "UTF-16LE");
    for (char32_t unit = 0; unit <= 0xFFFF; ++unit) {
        if (unit >= 0xD800 && unit <= 0xDFFF) continue;
        const std::string utf16le{static_cast<char>(unit & 0xFF), static_cast<char>(unit >> 8)};
        const std::string expected = toGbk(utf16le).value_or("?");
        ASSERT_EQ(Utf16ToGbk(std::u16string(1, static_cast<char16_t>(unit))), expected)
            << std::hex << static_cast<unsigned>(unit);
    }
}
#endif

// A lead byte needs a trail from 0x40 up, excluding 0x7F and 0xFF; an 0xFF byte never leads, and a
// lead at the end is invalid.
TEST(Gbk, ValidityChecksLeadAndTrailBytes) {
    EXPECT_TRUE(IsValidGbk("abc \xC5\xAE"));
    EXPECT_TRUE(IsValidGbk("\x81\x40"));
    EXPECT_FALSE(IsValidGbk("\xC5"));      // lead byte at the end
    EXPECT_FALSE(IsValidGbk("\xC5\x20"));  // trail below 0x40
    EXPECT_FALSE(IsValidGbk("\xC5\x7F"));  // 0x7F is never a trail
    EXPECT_FALSE(IsValidGbk("\xFF\xA1"));  // 0xFF never leads
}

// The prefix keeps at most the given number of bytes and stops before a double-byte character that
// would cross the limit, so 11 bytes may come back for a limit of 12.
TEST(Gbk, PrefixNeverSplitsACharacter) {
    struct Case {
        std::string_view text;
        size_t bytes;
        std::string_view expected;
    } cases[] = {
        {"123456789012345", 12, "123456789012"},          {"12345678901", 12, "12345678901"},
        {"12345678901\xC5\xAE", 12, "12345678901"},  // 女 would straddle byte 12
        {"1234567890\xC5\xAE", 12, "1234567890\xC5\xAE"}, {"", 12, ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(GbkPrefix(c.text, c.bytes), c.expected) << c.text;
}

}  // namespace
}  // namespace qinghe
