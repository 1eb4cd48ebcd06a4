// Reading PaiPai's answer by position with the platform's XML parser, under Wine.
#include "search/win/paipai_answer.h"

#include <gtest/gtest.h>

#include "util/gbk.h"

namespace qinghe {
namespace {

// An item with `count` children named f1…fN whose text is "vN", except the used positions.
std::string Item(int count, const std::string& title) {
    std::string xml = "<item>";
    for (int i = 1; i <= count; ++i) {
        std::string text = "v" + std::to_string(i);
        if (i == 2) text = "http://shop.example/i?id=7&amp;outInfo=123";
        if (i == 13) text = "http://img.example/7.jpg";
        if (i == 14) text = title;
        if (i == 26) text = "3001.5";
        if (i == 29) text = "12345";
        if (i == 33) text = "17";
        xml += "<f" + std::to_string(i) + ">" + text + "</f" + std::to_string(i) + ">";
    }
    return xml + "</item>";
}

std::string Answer(const std::string& items,
                   const std::string& declaration = "<?xml version=\"1.0\" encoding=\"utf-8\"?>") {
    return declaration + "<root><errorCode>0</errorCode><errorMessage/><total>2</total><list>" +
           items + "</list><more>x</more></root>";
}

TEST(PaipaiAnswer, ReadsTheUsedChildrenByPosition) {
    auto items =
        ReadPaipaiAnswer(Answer(Item(33, "春季连衣裙 女装") + Item(40, "<![CDATA[A&B]]>")));
    ASSERT_EQ(items.size(), 2u);
    EXPECT_EQ(items[0].link, "http://shop.example/i?id=7&outInfo=123");
    EXPECT_EQ(items[0].picture, "http://img.example/7.jpg");
    EXPECT_EQ(items[0].title, "春季连衣裙 女装");
    EXPECT_EQ(items[0].commission, "3001.5");
    EXPECT_EQ(items[0].price, "12345");
    EXPECT_EQ(items[0].sales, "17");
    EXPECT_EQ(items[1].title, "A&B");
}

TEST(PaipaiAnswer, ShortItemsAndNestedTextAreReadAsTheParserSeesThem) {
    // A child's text includes the text of its descendants; a missing child gives empty text.
    std::string nested = "<item><a/><b>lin<i>k</i></b></item>";
    auto items = ReadPaipaiAnswer(Answer(nested + "<item/>"));
    ASSERT_EQ(items.size(), 2u);
    EXPECT_EQ(items[0].link, "link");
    EXPECT_EQ(items[0].title, "");
    EXPECT_EQ(items[1].link, "");
}

TEST(PaipaiAnswer, GbkDocumentsAreDecoded) {
    std::string gbk =
        Utf8ToGbk(Answer(Item(33, "零食大礼包"), "<?xml version=\"1.0\" encoding=\"GBK\"?>"));
    auto items = ReadPaipaiAnswer(gbk);
    ASSERT_EQ(items.size(), 1u);
    EXPECT_EQ(items[0].title, "零食大礼包");
}

TEST(PaipaiAnswer, ErrorsAndBrokenDocumentsGiveNoItems) {
    struct Case {
        const char* name;
        std::string bytes;
    } cases[] = {
        {"empty", ""},
        {"not xml", "<html><body>502 Bad Gateway"},
        {"error document with three children", "<err><code>1</code><msg>sign</msg><x/></err>"},
        {"broken off", Answer(Item(33, "t")).substr(0, 120)},
        {"plain text", "ok"},
    };
    for (const auto& c : cases)
        EXPECT_TRUE(ReadPaipaiAnswer(c.bytes).empty()) << c.name;
}

TEST(PaipaiAnswer, EmptyItemListGivesNoItems) {
    EXPECT_TRUE(ReadPaipaiAnswer(Answer("")).empty());
}

}  // namespace
}  // namespace qinghe
