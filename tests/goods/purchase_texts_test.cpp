// The promotion text joined from a goods row and the rebate calculator's result, rounded step by
// step, for the amounts a member types.
#include <gtest/gtest.h>

#include "goods/promotion_text.h"
#include "goods/rebate_calculator.h"
#include "util/gbk.h"

namespace qinghe {
namespace {

TEST(PromotionText, JoinsTheRowWithItsSeparatorsAndLineBreaks) {
    const std::string address = "http://127.0.0.1:17080/cps/item.xhtml?commId=100001&outInfo=12345";
    const std::string text = PromotionText({.title = "韩版 连衣裙",
                                            .priceText = "89.00 元",
                                            .salesText = "17 件",
                                            .address = address});
    EXPECT_EQ(text,
              "拍拍网热销商品推荐：韩版 连衣裙 ，只要 89.00 元 ，最近共卖出 17 件。\r\n\r\n"
              "购买地址：" +
                  address);
    // The same text in the program's code page, byte by byte: ASCII blanks around the full-width
    // comma (A3 AC), the ideographic full stop (A1 A3) and CR LF twice.
    const std::string gbk = Utf8ToGbk(text);
    const std::string expectedGbk =
        "\xC5\xC4\xC5\xC4\xCD\xF8\xC8\xC8\xCF\xFA\xC9\xCC\xC6\xB7\xCD\xC6\xBC\xF6\xA3\xBA"  // 拍拍网热销商品推荐：
        "\xBA\xAB\xB0\xE6 \xC1\xAC\xD2\xC2\xC8\xB9"                      // 韩版 连衣裙
        " \xA3\xAC\xD6\xBB\xD2\xAA 89.00 \xD4\xAA"                       //  ，只要 89.00 元
        " \xA3\xAC\xD7\xEE\xBD\xFC\xB9\xB2\xC2\xF4\xB3\xF6 17 \xBC\xFE"  //  ，最近共卖出 17 件
        "\xA1\xA3\r\n\r\n\xB9\xBA\xC2\xF2\xB5\xD8\xD6\xB7\xA3\xBA" +  // 。CRLFCRLF购买地址：
        address;
    EXPECT_EQ(gbk, expectedGbk);
}

TEST(PromotionText, AnyChangeToTheAddressLosesIt) {
    const std::string address = "http://shop.example/item?commId=7&outInfo=12345";
    const std::string text = PromotionText(
        {.title = "零食", .priceText = "1.00 元", .salesText = "0 件", .address = address});
    struct Case {
        const char* name;
        std::string text;
        bool kept;
    } cases[] = {
        {"as made", text, true},
        {"title edited", "好吃的" + text, true},
        {"one character of the address deleted", text.substr(0, text.size() - 1), false},
        {"address in other case",
         text.substr(0, text.size() - address.size()) +
             "HTTP://shop.example/item?commId=7&outInfo=12345",
         false},
        {"address gone", "拍拍网热销商品推荐", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(KeepsPurchaseAddress(c.text, address), c.kept) << c.name;
}

TEST(RebateCalculator, ScalesTheRebateWithThePaidAmountAndRoundsHalvesUp) {
    struct Case {
        double rebate, price;
        const char* paid;
        const char* shown;
    } cases[] = {
        {8, 100, "100", "8 元"},    {8, 100, "75", "6 元"}, {8, 100, "33.33", "2.67 元"},  // 2.6664
        {0, 100, "75", "0 元"},     {8, 100, "", "0 元"},  // an empty box is 0
        {8, 100, "abc", "0 元"},                           // as is a text without a number
        {1, 8, "1", "0.13 元"},      // 0.125 is stored a hair below; still rounds up
        {1, 8, "-1", "-0.13 元"},    // halves go away from zero on both sides
        {8, 100, "12.5元", "1 元"},  // the leading number only
    };
    for (const Case& c : cases)
        EXPECT_EQ(ActualRebateText(ActualRebate(c.rebate, c.price, c.paid)), c.shown)
            << c.rebate << " / " << c.price << " × \"" << c.paid << "\"";
}

TEST(RebateCalculator, APriceOfZeroSaysWhyThereIsNoResult) {
    for (double rebate : {0.0, 8.0})
        for (const char* paid : {"", "0", "75"})
            EXPECT_EQ(ActualRebateText(ActualRebate(rebate, 0, paid)), kNoRebateRatioText)
                << rebate << " " << paid;
}

TEST(RebateCalculator, ListedValuesArePlainDecimals) {
    EXPECT_EQ(ListedRebateText(8), "原价返利：8元");
    EXPECT_EQ(ListedRebateText(12.5), "原价返利：12.5元");
    EXPECT_EQ(ListedPriceText(100), "原价：100元");
    EXPECT_EQ(ListedPriceText(0), "原价：0元");
}

}  // namespace
}  // namespace qinghe
