// Rounding, the amount texts and number reading shared by the goods list, the calculator and the
// account views.
#include "util/money.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>

namespace qinghe {
namespace {

// The cases 1.005 and 2.675 have no exact double, and 1.005 × 100 comes out as 100.49999999999999,
// so a plain round of value × 100 would give 1.00. Expecting 1.01 and 2.68 requires RoundMoney to
// round such values up to the next cent, while 99.994999 must still stay at 99.99.
TEST(Money, RoundsHalvesAwayFromZero) {
    struct Case {
        double in, out;
    } cases[] = {
        {0.125, 0.13}, {2.6664, 2.67}, {-0.125, -0.13}, {1.005, 1.01},      {2.675, 2.68},
        {12.5, 12.5},  {0.004, 0},     {-0.004, 0},     {99.994999, 99.99},
    };
    // The rounded values are doubles such as 0.13 that have no exact form either, so each is
    // compared within 1e-12 rather than for equality.
    for (const auto& c : cases)
        EXPECT_NEAR(RoundMoney(c.in), c.out, 1e-12) << c.in;
    // Rounding a small negative value to zero must give +0, so that no text built from it can show
    // "-0".
    EXPECT_FALSE(std::signbit(RoundMoney(-0.004)));
}

// MoneyText uses no thousands separator and drops the sign of a value that rounds to zero.
// MoneyLabel puts a blank before 元 and MoneyCell puts none.
TEST(Money, TextsHaveExactlyTwoDecimals) {
    EXPECT_EQ(MoneyText(12.5), "12.50");
    EXPECT_EQ(MoneyText(1234.5), "1234.50");
    EXPECT_EQ(MoneyText(0), "0.00");
    EXPECT_EQ(MoneyText(-0.001), "0.00");
    EXPECT_EQ(MoneyText(1234567.891), "1234567.89");
    EXPECT_EQ(MoneyLabel(12.5), "12.50 元");
    EXPECT_EQ(MoneyCell(20), "20.00元");
}

// An accepted text is digits, an optional dot and at most two decimals, with at most nine integer
// digits. A leading dot, a sign, a blank, an exponent or a second dot makes the whole text
// unreadable, so it is never partly read.
TEST(Money, YuanTextsAreReadIntoFenExactlyOrNotAtAll) {
    struct Case {
        const char* text;
        std::optional<Fen> fen;
    } cases[] = {
        {"12", 1200},
        {"12.", 1200},
        {"12.5", 1250},
        {"12.50", 1250},
        {"0.07", 7},
        {"999999999.99", 99999999999},
        {"1000000000", std::nullopt},  // ten digits could grow a sum past what a Fen holds
        {"12.505", std::nullopt},
        {"", std::nullopt},
        {".5", std::nullopt},
        {"-1", std::nullopt},
        {" 1", std::nullopt},
        {"1e3", std::nullopt},
        {"1.2.3", std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ParseYuanText(c.text), c.fen) << c.text;
    // YuanText keeps the sign of fen, so −5 fen shows as "-0.05". MoneyText instead turns −0.001
    // into "0.00".
    EXPECT_EQ(YuanText(1250), "12.50");
    EXPECT_EQ(YuanText(-5), "-0.05");
    EXPECT_EQ(YuanText(0), "0.00");
    EXPECT_EQ(YuanLabel(1250), "12.50 元");
    EXPECT_EQ(YuanCell(2000), "20.00元");
    // FenOfYuan rounds like RoundMoney, so 1.005 gives 101 and −0.125 gives −13. Infinite and
    // far-too-large amounts give 0 fen instead of an overflowed integer.
    EXPECT_EQ(FenOfYuan(1.005), 101);
    EXPECT_EQ(FenOfYuan(-0.125), -13);
    EXPECT_EQ(FenOfYuan(std::numeric_limits<double>::infinity()), 0);
    EXPECT_EQ(FenOfYuan(1e300), 0);
}

// Trailing zeros and a bare dot are cut, so 100.00 shows as "100". Negative zero shows as "0".
TEST(Money, PlainDecimalTextHasNoTrailingZeros) {
    EXPECT_EQ(PlainDecimalText(100), "100");
    EXPECT_EQ(PlainDecimalText(2.67), "2.67");
    // RoundMoney(0.125) is the double nearest 0.13, and it must print as "0.13", not with the
    // binary tail that a longer format would show.
    EXPECT_EQ(PlainDecimalText(RoundMoney(0.125)), "0.13");
    EXPECT_EQ(PlainDecimalText(-0.0), "0");
    EXPECT_EQ(PlainDecimalText(8), "8");
    EXPECT_EQ(PlainDecimalText(33.33), "33.33");
}

// Large values are written out in full digits and tiny ones with leading zeros. The cases hold to
// about fifteen significant digits: 123456789012345678 becomes ...346000 and 0.1 + 0.2 becomes
// "0.3".
TEST(Money, PlainDecimalTextNeverShowsAnExponent) {
    struct Case {
        double value;
        const char* text;
    } cases[] = {
        {9.59919839679359e+21, "9599198396793590000000"},
        {-1.5e16, "-15000000000000000"},
        {123456789012345678.0, "123456789012346000"},
        {1e-7, "0.0000001"},
        {-2.5e-5, "-0.000025"},
        {0.1 + 0.2, "0.3"},
        {1e15, "1000000000000000"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(PlainDecimalText(c.value), c.text) << c.value;
}

// Leading blanks are skipped and whatever follows the number is ignored. An exponent with no
// digits is dropped ("1e" reads 1). Text with no number, an overflow ("1e999"), "nan" and hex all
// read as 0.
TEST(Money, ReadNumberTakesTheLeadingNumber) {
    struct Case {
        const char* text;
        double value;
    } cases[] = {
        {"12.50 元", 12.5}, {"12.50", 12.5}, {" 7", 7},   {"-3.5x", -3.5}, {"abc", 0}, {"", 0},
        {".5", 0.5},        {"1e3", 1000},   {"1e", 1},   {"2 元", 2},     {"-", 0},   {".", 0},
        {"1e999", 0},       {"nan", 0},      {"0x10", 0},
    };
    for (const auto& c : cases)
        EXPECT_DOUBLE_EQ(ReadNumber(c.text), c.value) << c.text;
}

// A NaN and values beyond the integer range give 0 instead of undefined conversions.
TEST(Money, CountsTruncateTowardsZero) {
    EXPECT_EQ(TruncateCount(3.99), 3);
    EXPECT_EQ(TruncateCount(-3.99), -3);
    EXPECT_EQ(TruncateCount(std::numeric_limits<double>::quiet_NaN()), 0);
    EXPECT_EQ(TruncateCount(1e300), 0);
}

// These two cases bound kAmountTolerance between 1e-8 and 1e-4. A gap of 0.0001 still counts as a
// different amount, while 0.00000001 counts as equal.
TEST(Money, ToleranceSeparatesNineNinetyNineFromTen) {
    EXPECT_LT(9.9999 - 10, -kAmountTolerance);
    EXPECT_GE(9.99999999 - 10, -kAmountTolerance);
}

}  // namespace
}  // namespace qinghe
