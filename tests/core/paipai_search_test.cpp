// The portable steps of a marketplace search: request address, the signed request, goods values and
// the goods of an answer, progress, server time and the Dangdang transfer address.
#include "search/paipai_search.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "goods/found_goods.h"
#include "goods/goods_texts.h"
#include "goods/load_progress.h"
#include "search/paipai_steps.h"
#include "util/gbk.h"
#include "util/percent_encode.h"
#include "util/vendor_config.h"

namespace qinghe {
namespace {

// The keyword and the signature are passed in already percent-encoded and appear as given. The
// member code fills both adPosition and outInfo. Keys follow this fixed order, not the sorted
// order of the signed base string.
TEST(PaipaiSearch, RequestHasItsKeysInPaipaisOrder) {
    EXPECT_EQ(PaipaiSearchPath("123456789", "%C5%AE%D7%B0", "45296", "4242", "abc%3D"),
              "/cps/cpsCommSearch.xhtml?format=xml&keyWord=%C5%AE%D7%B0&userId=2000123456"
              "&adPosition=123456789&outInfo=123456789&pageSize=40&orderStyle=89&timeStamp=45296"
              "&randomValue=4242&uin=800012345&accessToken=0fabf4db4fc9e28984e52b5d08b5f9df"
              "&appOAuthID=700012345&sign=abc%3D");
}

// A member number may be pasted with any bytes in it; they stay inside their own values.
TEST(PaipaiSearch, TheMemberCodeIsEncodedLikeEveryOtherValue) {
    // Each value of the member code is percent-encoded: & becomes %26, # becomes %23 and = becomes
    // %3D. So the code cannot add keys or end the query.
    std::string path = PaipaiSearchPath("12&3#4=5", "k", "1", "2", "s");
    EXPECT_NE(path.find("&adPosition=12%263%234%3D5&outInfo=12%263%234%3D5&pageSize="),
              std::string::npos)
        << path;
    // A raw '#' would cut everything after it off as a fragment.
    EXPECT_EQ(path.find('#'), std::string::npos);
    // The transfer address encodes the member code in the same way.
    EXPECT_NE(DangdangTransferAddress("12&3#4", "k").find("from=P-308888-12%263%234&ad_type=10"),
              std::string::npos);
}

// Prices are read in fen, so "1250" becomes 12.5 and "12345" becomes 123.45. The discounted price
// is price minus rebate: 12.5 − 1 = 11.5, and 123.45 − 10.01 = 113.44. Sales are truncated, so
// "3.9" gives 3. Text that is not a number counts as 0.
TEST(PaipaiSearch, GoodsValuesComeFromTheItemsNumbers) {
    struct Case {
        const char *name, *price, *commission, *sales;
        double q1, q2, q3;
        long long sc;
    } cases[] = {
        {"plain", "1250", "300", "17", 12.5, 1, 11.5, 17},
        {"rounded halves", "12345", "3001.5", "3.9", 123.45, 10.01, 113.44, 3},
        {"not numbers count as zero", "abc", "", "x", 0, 0, 0, 0},
    };
    for (const auto& c : cases) {
        PaipaiItemTexts item;
        item.price = c.price;
        item.commission = c.commission;
        item.sales = c.sales;
        PaipaiGoodsValues values = GoodsValuesOf(item);
        EXPECT_DOUBLE_EQ(values.price, c.q1) << c.name;
        EXPECT_DOUBLE_EQ(values.rebate, c.q2) << c.name;
        // The subtraction leaves a binary remainder, such as 123.45 − 10.01, so the discounted
        // price is checked within 1e-9.
        EXPECT_NEAR(values.discounted, c.q3, 1e-9) << c.name;
        EXPECT_EQ(values.sales, c.sc) << c.name;
    }
}

// An answer whose item list holds one item per entry of `items`, each given as its children's
// texts by position (the others empty).
std::string AnswerOf(const std::vector<std::vector<std::pair<int, std::string>>>& items) {
    // Three empty elements come before the list. Each item then holds exactly 33 <f> children,
    // counted from 1.
    std::string answer = "<r><a/><b/><c/><list>";
    for (const auto& texts : items) {
        answer += "<item>";
        // FoundGoodsOf reads fields by child position. This test fills child 2 (address), 13
        // (picture), 14 (title), 26 (commission), 29 (price) and 33 (sales).
        for (int child = 1; child <= 33; ++child) {
            auto it = std::find_if(texts.begin(), texts.end(),
                                   [&](const auto& text) { return text.first == child; });
            answer += "<f>" + (it == texts.end() ? std::string() : it->second) + "</f>";
        }
        answer += "</item>";
    }
    return answer + "</list></r>";
}

TEST(PaipaiSteps, TheGoodsComeFromTheAnswersBytes) {
    // The second item has only an address and an oversized sales count. Every other child of it is
    // empty.
    const std::string answer = AnswerOf({{{2, "http://buy/1"},
                                          {13, "http://pic/1"},
                                          {14, "连衣裙"},
                                          {26, "300"},
                                          {29, "1250"},
                                          {33, "17"}},
                                         {{2, "http://buy/2"}, {33, "99999999999"}}});
    const std::vector<FoundGoods> found = FoundGoodsOf(answer);
    ASSERT_EQ(found.size(), 2u);
    EXPECT_EQ(found[0].url, "http://buy/1");
    EXPECT_EQ(found[0].picture, "http://pic/1");
    EXPECT_EQ(found[0].title, "连衣裙");
    EXPECT_DOUBLE_EQ(found[0].price, 12.5);
    EXPECT_DOUBLE_EQ(found[0].rebate, 1);
    EXPECT_DOUBLE_EQ(found[0].discounted, 11.5);
    EXPECT_EQ(found[0].sales, 17);
    EXPECT_EQ(found[1].url, "http://buy/2");
    // Sales of 99999999999 are clamped to the int32_t maximum.
    EXPECT_EQ(found[1].sales, std::numeric_limits<int32_t>::max());  // no wrap-around
    EXPECT_TRUE(FoundGoodsOf("").empty());
    // An answer missing only its last byte is not well formed and yields no goods at all, not a
    // partial list.
    EXPECT_TRUE(FoundGoodsOf(answer.substr(0, answer.size() - 1)).empty());
}

// The keyword is passed as raw bytes and percent-encoded into the address. The timestamp is
// seconds since midnight of the server time, so 01:02:03 gives 3600 + 120 + 3 = 3723.
TEST(PaipaiSteps, TheRequestIsSignedWithTheServicesClock) {
    const PaipaiRequest request =
        SignedPaipaiRequest("2012-06-01 01:02:03", "12345", "\xC5\xAE\xD7\xB0", "777");
    EXPECT_EQ(request.serverTime, (DateTime{2012, 6, 1, 1, 2, 3}));
    EXPECT_TRUE(request.address.starts_with(
        Vendor().paipaiHost + "/cps/cpsCommSearch.xhtml?format=xml&keyWord=%C5%AE%D7%B0&"))
        << request.address;
    EXPECT_NE(request.address.find("&timeStamp=3723&randomValue=777&"), std::string::npos);
    // A clock that cannot be read signs with the earliest date, at midnight.
    const PaipaiRequest unread = SignedPaipaiRequest("", "12345", "x", "777");
    EXPECT_EQ(unread.serverTime, (DateTime{100, 1, 1, 0, 0, 0}));
    // Midnight gives timeStamp 0.
    EXPECT_NE(unread.address.find("&timeStamp=0&"), std::string::npos);
}

TEST(Progress, RisesInWholePercentsAndEndsComplete) {
    // n = 3: 33, 66, then 100 with the suffix.
    EXPECT_DOUBLE_EQ(ProgressAfter(1, 3).percent, 33);
    // Percents are cut down to whole numbers: 2/3 gives 66 and 1/40 (2.5) gives 2.
    EXPECT_DOUBLE_EQ(ProgressAfter(2, 3).percent, 66);
    EXPECT_FALSE(ProgressAfter(2, 3).complete);
    EXPECT_DOUBLE_EQ(ProgressAfter(3, 3).percent, 100);
    EXPECT_TRUE(ProgressAfter(3, 3).complete);
    EXPECT_DOUBLE_EQ(ProgressAfter(1, 40).percent, 2);
    // 39/40 is 97.5, which is cut to 97. Only done == total reaches 100.
    EXPECT_DOUBLE_EQ(ProgressAfter(39, 40).percent, 97);
    // 100 ÷ 49 × 49 is 99.99999999999999 in doubles; every count must still end at 100.
    for (int total = 1; total <= 1000; ++total) {
        EXPECT_TRUE(ProgressAfter(total, total).complete) << total;
        EXPECT_DOUBLE_EQ(ProgressAfter(total, total).percent, 100) << total;
    }
    // An empty run never counts as complete.
    EXPECT_FALSE(ProgressAfter(0, 0).complete);
}

// The callback is given a text only when the whole percent rises. The text is the lead, the
// percent and, at 100, the suffix.
TEST(Progress, ARunShowsEachRisingWholePercentOnceAndKeepsTheFraction) {
    struct Case {
        const char* name;
        int total;
        std::vector<std::string> shown;
    } cases[] = {
        {"three rows", 3, {"已读取 33%", "已读取 66%", "已读取 100% [完成]"}},
        {"one row", 1, {"已读取 100% [完成]"}},
        {"no rows", 0, {}},
    };
    for (const Case& c : cases) {
        GoodsListState state;
        std::vector<std::string> shown;
        // The run writes its progress into the GoodsListState it holds by reference. After the run
        // the state can be read, as shown below.
        ProgressRun run(state, kFillProgressLead, c.total,
                        [&](const std::string& text) { shown.push_back(text); });
        for (int done = 1; done <= c.total; ++done)
            run.Advance(done);
        // A run over zero rows shows nothing, not even a completion text.
        EXPECT_EQ(shown, c.shown) << c.name;
    }

    // 100,000 rows show each percent once, rising, and end complete.
    GoodsListState state;
    std::vector<std::string> shown;
    ProgressRun run(state, kSearchProgressLead, 100'000,
                    [&](const std::string& text) { shown.push_back(text); });
    for (int done = 1; done <= 100'000; ++done)
        run.Advance(done);
    // 100,000 Advance calls yield exactly 100 texts, one for each percent from 1 to 100.
    ASSERT_EQ(shown.size(), 100u);
    EXPECT_EQ(shown.front(), "已完成 1%");
    EXPECT_EQ(shown.back(), "已完成 100% [完成]");
    EXPECT_EQ(state.LoadProgress, 100);
    EXPECT_EQ(state.ProgressSuffix, " [完成]");
}

// Dates may use - or / and unpadded numbers. A date alone means midnight, and a time alone takes
// the date 1899-12-30. An invalid day, hour 24, trailing text or anything unreadable gives
// 100-01-01 00:00:00.
TEST(ServerTimeTest, ReadsTheServiceTextAndFallsBackToTheEarliestDate) {
    struct Case {
        const char* text;
        int year, month, day, seconds;
    } cases[] = {
        {"2026-12-13 12:34:56", 2026, 12, 13, 45296},
        {"2026/1/2 0:00:07", 2026, 1, 2, 7},
        {"2026-12-13", 2026, 12, 13, 0},
        {"23:59:59", 1899, 12, 30, 86399},
        {"", 100, 1, 1, 0},
        {"<html>busy</html>", 100, 1, 1, 0},
        {"2026-02-30 10:00:00", 100, 1, 1, 0},
        {"2026-12-13 24:00:00", 100, 1, 1, 0},
        {"2026-12-13 12:34:56 trailing", 100, 1, 1, 0},
    };
    for (const auto& c : cases) {
        const DateTime t = ParseServerTime(c.text);
        EXPECT_EQ(t.year, c.year) << c.text;
        EXPECT_EQ(t.month, c.month) << c.text;
        EXPECT_EQ(t.day, c.day) << c.text;
        EXPECT_EQ(SecondsSinceMidnight(t), c.seconds) << c.text;
    }
}

// The member code follows the fixed prefix of from=. The GBK bytes of the keyword and its blank
// (as %20) are percent-encoded inside backurl.
TEST(Dangdang, TransferAddressCarriesTheMemberCodeAndTheEncodedText) {
    EXPECT_EQ(DangdangTransferAddress("123456789", Utf8ToGbk("女装 a")),
              "http://127.0.0.1:17080/transfer.php?from=P-308888-123456789&ad_type=10&sys_id=1"
              "&backurl=http%3A%2F%2F127.0.0.1:17080%2Fsearch.php%3Fkey%3D%C5%AE%D7%B0%20a");
}

}  // namespace
}  // namespace qinghe
