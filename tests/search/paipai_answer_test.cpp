// Reading PaiPai's answer by position: the used children of each item, every encoding and text form
// the answer may take, and no items from any document that is not well-formed.
#include "search/paipai_answer.h"

#include <gtest/gtest.h>

#include "tests/search/answer_corpus.h"

namespace qinghe {
namespace {

TEST(PaipaiAnswer, EachAnswerGivesItsItemsAndEveryBrokenOneNone) {
    for (const testing::AnswerCase& c : testing::AnswerCases()) {
        SCOPED_TRACE(c.name);
        auto items = ReadPaipaiAnswer(c.bytes);
        ASSERT_EQ(items.size(), c.items);
        if (!items.empty()) {
            EXPECT_EQ(items[0].title, c.firstTitle);
        }
    }
}

TEST(PaipaiAnswer, ReadsTheUsedChildrenOfTheSandboxAnswer) {
    auto items = ReadPaipaiAnswer(testing::SandboxAnswer());
    ASSERT_EQ(items.size(), 40u);
    EXPECT_EQ(items[0].link,
              "http://127.0.0.1:8080/cps/item.xhtml?commId=100076&outInfo=123456789");
    EXPECT_EQ(items[0].picture, "http://127.0.0.1:8080/cps/pic/100076.png");
    EXPECT_EQ(items[0].title, "秋冬新款女装 加厚羽绒服 韩版 潮");
    EXPECT_EQ(items[0].commission, "1938");
    EXPECT_EQ(items[0].price, "7100");
    EXPECT_EQ(items[0].sales, "4616");
    for (const PaipaiItemTexts& item : items) {
        EXPECT_TRUE(item.link.starts_with("http://127.0.0.1:8080/cps/item.xhtml?commId="));
        EXPECT_TRUE(item.link.ends_with("&outInfo=123456789")) << item.link;
        EXPECT_FALSE(item.title.empty());
    }
}

TEST(PaipaiAnswer, AFieldHoldsTheTextOfItsDescendantsAndAMissingOneIsEmpty) {
    auto items = ReadPaipaiAnswer(
        "<r><a/><b/><c/><list><item><a/><b>lin<i>k</i> <![CDATA[&]]></b></item><item/></list></r>");
    ASSERT_EQ(items.size(), 2u);
    EXPECT_EQ(items[0].link, "link &");
    EXPECT_EQ(items[0].title, "");
    EXPECT_EQ(items[1].link, "");
}

// A document is refused as a whole: the fault may come after every item was seen.
TEST(PaipaiAnswer, AFaultAfterTheItemsStillGivesNone) {
    std::string answer = testing::SandboxAnswer();
    ASSERT_FALSE(ReadPaipaiAnswer(answer).empty());
    EXPECT_TRUE(ReadPaipaiAnswer(answer + "<extra/>").empty());
    EXPECT_TRUE(ReadPaipaiAnswer(answer.substr(0, answer.size() - 3)).empty());
}

}  // namespace
}  // namespace qinghe
