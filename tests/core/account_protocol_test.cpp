// The account protocol's texts: sign, request paths and the reading of marker-delimited answers.
#include "account/account_protocol.h"

#include <gtest/gtest.h>

#include "util/gbk.h"
#include "util/money.h"

namespace qinghe {
namespace {

// The sign takes the member number's byte length times the factor and drops the fraction, so only
// the length matters: both nine-digit numbers give 65, the two-character GBK name is 4 bytes and 4
// × 2.5 gives "10", and 1 × 0.5 = 0.5 gives "0".
TEST(AccountSign, DependsOnlyOnTheByteLength) {
    EXPECT_EQ(AccountSign("123456789", 7.3), "65");  // 9 × 7.3 = 65.7
    EXPECT_EQ(AccountSign("987654321", 7.3), "65");
    EXPECT_EQ(AccountSign("12345", 5.9), "29");            // 29.5
    EXPECT_EQ(AccountSign(Utf8ToGbk("张三"), 2.5), "10");  // 4 bytes
    EXPECT_EQ(AccountSign("1", 0.5), "0");
}

// Each request puts the member number and the sign first, then its own parameters, and ends with a
// fixed prefix joined to the last integer argument, so 5 becomes "yuqiao5" and 59 becomes
// "lumo59".
TEST(AccountRequests, AreWrittenInTheProtocolsOrder) {
    EXPECT_EQ(SnapshotRequest("123456789", "65"), "/newxzb/user.asp?u=123456789&sign=65");
    EXPECT_EQ(QueueRequest("123456789", "53", "3", 5),
              "/newxzb/ph.asp?u=123456789&sign=53&sl=3&xx=yuqiao5");
    EXPECT_EQ(WithdrawalRequest("123456789", "65", "alipay01", "10.5", 59),
              "/newxzb/tj.asp?u=123456789&sign=65&z=alipay01&tj=10.5&c=lumo59");
    // Even an '@' in the account is percent-encoded as %40, while letters, digits and '.' pass
    // through unchanged.
    EXPECT_EQ(WithdrawalRequest("123456789", "65", "a@b.cn", "12", 0),
              "/newxzb/tj.asp?u=123456789&sign=65&z=a%40b.cn&tj=12&c=lumo0");
}

// The characters '&', '=', '#' and space are percent-encoded, so a typed "&tj=9999" stays inside
// the z value and cannot add or override a parameter.
TEST(AccountRequests, TypedValuesCannotChangeTheParameters) {
    std::string request = WithdrawalRequest("123456789", "65", "me&tj=9999#x y", "1&u=2", 7);
    EXPECT_EQ(request,
              "/newxzb/tj.asp?u=123456789&sign=65&z=me%26tj%3D9999%23x%20y&tj=1%26u%3D2&c=lumo7");
    // GBK bytes are encoded one by one as upper-case hex, so a double-byte count text becomes two
    // %XX groups.
    EXPECT_EQ(QueueRequest("1", "5", Utf8ToGbk("三"), 1),
              "/newxzb/ph.asp?u=1&sign=5&sl=%C8%FD&xx=yuqiao1");
}

// The text is split at the marker and the second piece is returned, trimmed of spaces and
// full-width blanks but not of tabs; the value is empty when there is no marker, or nothing
// follows it.
TEST(MarkerValue, TakesTheSecondPieceTrimmed) {
    struct Case {
        std::string_view name, text, marker, value;
    } cases[] = {
        {"between two markers", "A[kt] 12.50 [kt]B", "[kt]", "12.50"},
        {"one marker runs to the end", "A[kt]7.5 rest", "[kt]", "7.5 rest"},
        {"leading marker keeps an empty first piece", "[kt]3[kt]", "[kt]", "3"},
        {"full-width blanks are trimmed", "[st]\xA1\xA1 1.00\xA1\xA1[st]", "[st]", "1.00"},
        {"tabs stay", "[st]\t1[st]", "[st]", "\t1"},
        {"missing marker", "no markers", "[kt]", ""},
        {"marker at the very end", "A[kt]", "[kt]", ""},
        {"empty value", "[kt][kt]", "[kt]", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(MarkerValue(c.text, c.marker), c.value) << c.name;
}

// The search steps by whole GBK characters, so a lead byte takes the '[' after it as its trail and
// the first marker is skipped; the one marker left is the final one, and nothing follows it, so
// the value is empty.
TEST(MarkerValue, NeverMatchesAcrossADoubleByteCharacter) {
    // 0xB0 0x5B is one GBK character whose trail byte is "["; the marker must not start there.
    std::string text = "\xB0[kt]X[kt]";
    EXPECT_EQ(MarkerValue(text, "[kt]"), "");
    // Without the lead byte the first marker counts, and the value between the two markers is "X".
    EXPECT_EQ(MarkerValue("a[kt]X[kt]", "[kt]"), "X");
}

TEST(MarkerPresence, SeesAMarkerAnywhereButInsideADoubleByteCharacter) {
    EXPECT_TRUE(ContainsMarker("[st]", "[st]"));
    EXPECT_TRUE(ContainsMarker("A[kt]1[kt][st]", "[st]"));  // at the very end
    EXPECT_FALSE(ContainsMarker("", "[st]"));
    EXPECT_FALSE(ContainsMarker("\xB0[st]", "[st]"));
    // Searching from index 3 starts inside the first marker, so the next match is the one after
    // "ab[st]c", at index 7.
    EXPECT_EQ(FindMarker("ab[st]c[st]", "[st]", 3), 7u);
}

// A record is the text between an opening and a closing marker; the search resumes after the
// closing marker, so "junk" between two records is dropped.
TEST(MarkerRecords, KeepsEveryEnclosedRecord) {
    std::string answer = "[kt]1[kt][bii]one[bii]junk[bii]two[bii]";
    EXPECT_EQ(MarkerRecords(answer, "[bii]"), (std::vector<std::string>{"one", "two"}));
    // A record closed by a single marker shared with the next record is lost.
    EXPECT_EQ(MarkerRecords("[bii]one[bii]two[bii]", "[bii]"), (std::vector<std::string>{"one"}));
    EXPECT_TRUE(MarkerRecords("nothing", "[bii]").empty());
}

// Fields are looked up only within their own record, so the second record has no [real_pay_fee]
// even though the first record has one.
TEST(MarkerRecords, FieldsAreReadInsideTheirRecord) {
    std::string answer = Utf8ToGbk(
        "[st]0.00[st][bii][item_title]连衣裙[item_title][real_pay_fee]88.5[real_pay_fee]"
        "[item_num]2[item_num][yn]True[yn][bii][bii][item_title]零食[item_title][yn]False[yn]["
        "bii]");
    auto records = MarkerRecords(answer, "[bii]");
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(GbkToUtf8(MarkerValue(records[0], "[item_title]")), "连衣裙");
    EXPECT_DOUBLE_EQ(ReadNumber(MarkerValue(records[0], "[real_pay_fee]")), 88.5);
    // The count is read as a number and then truncated to an integer, so "2" gives 2.
    EXPECT_EQ(TruncateCount(ReadNumber(MarkerValue(records[0], "[item_num]"))), 2);
    EXPECT_EQ(MarkerValue(records[0], "[yn]"), "True");
    EXPECT_EQ(MarkerValue(records[1], "[yn]"), "False");
    EXPECT_EQ(MarkerValue(records[1], "[real_pay_fee]"), "");
}

}  // namespace
}  // namespace qinghe
