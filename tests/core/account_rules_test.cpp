// The account rules the client checks before sending and the service checks on receiving, each
// stated once: a case here holds for both sides.
#include "account/account_rules.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>

#include "util/gbk.h"

namespace qinghe {
namespace {

// Only the byte length of the GBK form is checked, from 5 to 15 bytes, whatever the bytes are;
// each Chinese character counts as two bytes.
TEST(AccountRules, MemberNumbersAreFiveToFifteenGbkBytes) {
    struct Case {
        const char* utf8;
        bool accepted;
    } cases[] = {
        {"", false},
        {"1234", false},
        {"12345", true},
        {"123456789012345", true},
        {"1234567890123456", false},
        {"abcde", true},  // pasted letters pass: only the length counts
        {"青禾", false},  // two double-byte characters are four bytes
        {"青禾1", true},
        {"青禾青禾青禾青1", true},    // 15 bytes
        {"青禾青禾青禾青禾", false},  // 16 bytes
    };
    // Each case is converted to GBK first, so "青禾青禾青禾青1" counts 7 × 2 + 1 = 15 bytes and passes.
    for (const Case& c : cases)
        EXPECT_EQ(IsMemberNumber(Utf8ToGbk(c.utf8)), c.accepted) << c.utf8;
}

// "12.341" against 1234 fen reads as 1234 fen and a bit more, so it fails as not enough available
// before its third decimal is checked; "12.340" is exactly 1234 fen, so it fails only on the
// decimals.
TEST(AccountRules, AWithdrawalIsCheckedAgainstAvailableThenMinimumThenDecimalsThenAccount) {
    using enum WithdrawalProblem;
    struct Case {
        const char* name;
        const char* amount;
        Fen available;
        const char* alipayAccount;
        std::optional<WithdrawalProblem> problem;
    } cases[] = {
        {"the minimum", "10.00", 2000, "abcde", std::nullopt},
        {"a fen below the minimum", "9.99", 2000, "abcde", BelowMinimum},
        {"all that is available", "12.34", 1234, "abcde", std::nullopt},
        {"a fen more than available", "12.35", 1234, "abcde", NotEnoughAvailable},
        {"below a fen over available", "12.341", 1234, "abcde", NotEnoughAvailable},
        {"zeros below a fen are not more", "12.340", 1234, "abcde", FinerThanFen},
        {"finer than a fen", "10.001", 2000, "abcde", FinerThanFen},
        {"just below ten is below ten", "9.99999999", 2000, "abcde", BelowMinimum},
        {"a trailing point", "10.", 2000, "abcde", std::nullopt},
        {"no number asks for nothing", "abc", 2000, "abcde", BelowMinimum},
        {"a sign is no number", "-10", 2000, "abcde", BelowMinimum},
        {"more digits than anyone has", "12345678901", 2000, "abcde", NotEnoughAvailable},
        {"an account of 4 bytes", "10", 2000, "abcd", AlipayAccountTooShort},
        {"two Chinese characters are 4 bytes", "10", 2000, "张三", AlipayAccountTooShort},
        {"two Chinese characters and a letter are 5 bytes", "10", 2000, "张三a", std::nullopt},
        {"the amount before the account", "12.35", 1234, "", NotEnoughAvailable},
        {"the minimum before the account", "5", 2000, "", BelowMinimum},
    };
    // The check receives the parsed amount, the available fen and only the GBK byte length of the
    // account, so the account passes on length alone (5 bytes or more).
    for (const Case& c : cases)
        EXPECT_EQ(CheckWithdrawal(ReadAskedAmount(c.amount), c.available,
                                  Utf8ToGbk(c.alipayAccount).size()),
                  c.problem)
            << c.name;
}

// Digits with an optional point are read to whole fen, and further digits are dropped: aboveFen
// marks a nonzero dropped digit (12.059 gives 1205), finerThanFen marks any dropped digit
// (12.050). Malformed text gives 0 with both flags false, and a value too large for Fen saturates
// at its maximum.
TEST(AccountRules, AskedAmountsAreReadToTheFen) {
    struct Case {
        const char* text;
        Fen fen;
        bool aboveFen, finerThanFen;
    } cases[] = {
        {"12", 1200, false, false},
        {"12.5", 1250, false, false},
        {"12.05", 1205, false, false},
        {"12.059", 1205, true, true},
        {"12.050", 1205, false, true},
        {"", 0, false, false},
        {".5", 0, false, false},
        {"1.2.3", 0, false, false},
        {" 12", 0, false, false},
        {"1e3", 0, false, false},
        {"999999999.99", 99999999999, false, false},
        {"1000000000", std::numeric_limits<Fen>::max(), false, false},
    };
    for (const Case& c : cases) {
        AskedAmount amount = ReadAskedAmount(c.text);
        EXPECT_EQ(amount.fen, c.fen) << c.text;
        EXPECT_EQ(amount.aboveFen, c.aboveFen) << c.text;
        EXPECT_EQ(amount.finerThanFen, c.finerThanFen) << c.text;
    }
}

// The result is the available fen divided by 1000 (ten yuan) and truncated, with 0 for anything
// below 1000: 3550 gives 3, and 2999 gives 2.
TEST(AccountRules, PlacesAreTheWholeTenYuanUnitsOfTheAvailableAmount) {
    struct Case {
        Fen available;
        std::int64_t places;
    } cases[] = {{3550, 3}, {999, 0}, {1000, 1}, {2999, 2}, {3000, 3}, {0, 0}, {-2000, 0}};
    for (const Case& c : cases)
        EXPECT_EQ(AffordablePlaces(c.available), c.places) << c.available;
}

}  // namespace
}  // namespace qinghe
