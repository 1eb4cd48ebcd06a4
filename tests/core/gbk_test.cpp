// GBK conversion and byte-level helpers, identical on Windows (code page 936) and Linux (iconv).
#include "util/gbk.h"

#include <gtest/gtest.h>

namespace qinghe {
namespace {

TEST(Gbk, ConvertsChineseBothWays) {
    EXPECT_EQ(Utf8ToGbk("女装"), "\xC5\xAE\xD7\xB0");
    EXPECT_EQ(Utf8ToGbk("饰品"), "\xCA\xCE\xC6\xB7");
    EXPECT_EQ(GbkToUtf8("\xC5\xAE\xD7\xB0"), "女装");
    EXPECT_EQ(Utf8ToGbk("A 元"), "A \xD4\xAA");
    EXPECT_EQ(GbkToUtf8(Utf8ToGbk("青禾 ok 已成功翻钱")), "青禾 ok 已成功翻钱");
    EXPECT_EQ(Utf8ToGbk(""), "");
}

TEST(Gbk, UnrepresentableCharacterBecomesQuestionMark) {
    EXPECT_EQ(Utf8ToGbk("a😀b"), "a?b");
}

TEST(Gbk, InvalidBytesDoNotStopTheConversion) {
    std::string utf8 = GbkToUtf8(
        "a\xFF"
        "b");
    EXPECT_EQ(utf8.front(), 'a');
    EXPECT_EQ(utf8.back(), 'b');
}

TEST(Gbk, ValidityChecksLeadAndTrailBytes) {
    EXPECT_TRUE(IsValidGbk("abc \xC5\xAE"));
    EXPECT_TRUE(IsValidGbk("\x81\x40"));
    EXPECT_FALSE(IsValidGbk("\xC5"));      // lead byte at the end
    EXPECT_FALSE(IsValidGbk("\xC5\x20"));  // trail below 0x40
    EXPECT_FALSE(IsValidGbk("\xC5\x7F"));  // 0x7F is never a trail
    EXPECT_FALSE(IsValidGbk("\xFF\xA1"));  // 0xFF never leads
}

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
