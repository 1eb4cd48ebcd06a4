// The goods list's queries: its sources and statements mean the texts the list has always sent,
// header clicks alternate the direction, and the sources and statements do what they say on a real
// database file — including for member numbers and search texts that try to leave their quotes.
#include "goods/goods_query.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/client_database.h"
#include "goods/goods_list_state.h"
#include "goods/goods_texts.h"
#include "store/connection.h"
#include "tests/goods/default_database_test.h"

namespace qinghe {
namespace {

// Built as values, the list's sources and statements mean what the texts the list has always sent
// say.
TEST(GoodsQuery, SourcesAndStatementsMeanTheListsTexts) {
    // Empty optionals mean no title filter and no order, so a case's text stops after its
    // favourite conditions unless that case passes one.
    const std::optional<store::Condition> noFilter;
    const std::optional<store::Ordering> unsorted;
    // Each case pairs a source text with the source built from values. Parsing the text and
    // comparing values lets the builder change its spelling while keeping what the list asks for.
    struct Case {
        const char* text;
        // Traced from the cases: FavouriteConditions(true, true) adds no zc test, (true, false)
        // adds zc=false, (false, true) adds zc=true, and (false, false) adds both, which no row
        // meets. In the last case a quote in the member number or search text is doubled inside
        // its quotes, and the search text is wrapped in % on both sides, so a"... becomes
        // "%a""...%".
        store::Source source;
    } cases[] = {
        {"list_mocang where username=\"12345\"",
         GoodsListSource("12345", FavouriteConditions(true, true), noFilter, unsorted)},
        {"list_mocang where username=\"12345\" and zc=false",
         GoodsListSource("12345", FavouriteConditions(true, false), noFilter, unsorted)},
        {"list_mocang where username=\"12345\" and zc=true",
         GoodsListSource("12345", FavouriteConditions(false, true), noFilter, unsorted)},
        {"list_mocang where username=\"12345\" and zc=true and zc=false",
         GoodsListSource("12345", FavouriteConditions(false, false), noFilter, unsorted)},
        {"list_mocang where username=\"12345\" and zc=true and title like \"%女装%\" order by q1 "
         "desc",
         GoodsListSource("12345", FavouriteConditions(false, true), TitleFilterCondition("女装"),
                         GoodsOrderFor(3, 0).ordering)},
        {"list_mocang where username=\"1\"\"2\" and title like \"%a\"\" or \"\"%%\"",
         GoodsListSource("1\"2", {}, TitleFilterCondition("a\" or \"%"), unsorted)},
    };
    // The streamed text names the failing case, because the built source has no readable form of
    // its own here.
    for (const Case& c : cases)
        EXPECT_EQ(c.source, store::ParseSource(c.text)) << c.text;

    // A row id arrives as cell text and must end up unquoted after id=, so 17 gives where id=17.
    EXPECT_EQ(MarkFavouriteStatement("17"),
              store::ParseStatement("update  list_mocang set zc=true where id=17"));
    EXPECT_EQ(DeleteGoodsStatement("17"),
              store::ParseStatement("delete * from list_mocang where id=17"));
    // This statement has no member condition, so it reaches every member's rows, as
    // StatementsMarkDeleteAndClear confirms.
    EXPECT_EQ(DeleteNonFavouritesStatement(),
              store::ParseStatement("delete * from list_mocang where zc<>true"));
    // A cell that is not a row id gives no statement at all.
    for (const char* notAnId : {"", "17 or 1=1", "x", "1.5"}) {
        // The result converts to false when there is none. Text that is not a whole integer,
        // whether empty, a fraction or extra clauses, gives no statement, so it can never widen
        // the where clause.
        EXPECT_FALSE(MarkFavouriteStatement(notAnId)) << notAnId;
        EXPECT_FALSE(DeleteGoodsStatement(notAnId)) << notAnId;
    }
}

// From the steps: a second click on the same column flips the direction, and a click on another
// column starts descending. Only the sorted column's header carries an arrow.
TEST(GoodsQuery, HeaderClicksAlternateTheDirectionAndMoveTheArrow) {
    GoodsListState state;
    struct Step {
        int column;
        const char* clause;
        const char* priceTitle;
    } steps[] = {
        {3, " order by q1 desc", "原价 ↓"},
        {3, " order by q1 asc", "原价 ↑"},
        {3, " order by q1 desc", "原价 ↓"},
        {6, " order by sc desc", "原价"},
    };
    for (const Step& step : steps) {
        ClickColumnHeader(state, step.column);
        // The second argument is 0 for descending and 1 for ascending, as in GoodsOrderFor(3, 1)
        // sorting prices upwards. Column 3 orders by q1, column 6 by sc.
        GoodsOrder order = GoodsOrderFor(state.SortColumn, state.SortAscending);
        // Only the parsed source's order part is compared, so a clause must parse in the same way
        // after the bare table name.
        EXPECT_EQ(order.ordering,
                  store::ParseSource(std::string("list_mocang") + step.clause).order);
        // ASSERT rather than EXPECT, so an empty headerTitles ends the test before it is
        // dereferenced.
        ASSERT_TRUE(order.headerTitles);
        EXPECT_EQ((*order.headerTitles)[1], step.priceTitle);
    }
    // The header index is the column minus 2 in these cases: column 6 gives index 4 and column 2
    // gives index 0, while column 3 gives index 1 in the loop.
    EXPECT_EQ((*GoodsOrderFor(6, 0).headerTitles)[4], "销量 ↓");
    EXPECT_EQ((*GoodsOrderFor(2, 1).headerTitles)[0], "宝贝名称 ↑");

    // A zero-width column changes the sort state, but neither the order nor the headers.
    ClickColumnHeader(state, 7);
    // The click is still recorded: moving to a new column resets the direction to descending (0).
    EXPECT_EQ(state.SortColumn, 7);
    EXPECT_EQ(state.SortAscending, 0);
    GoodsOrder hidden = GoodsOrderFor(state.SortColumn, state.SortAscending);
    // Both optionals are empty, so there is neither an ordering nor a set of titles to apply.
    EXPECT_FALSE(hidden.ordering);
    EXPECT_FALSE(hidden.headerTitles);
}

// Cell order differs from the GoodsRow field order: the id and address come first and the picture
// last. Money gets two decimals and 元, so 1234.5 gives "1234.50 元" and 1222 gives "1222.00 元".
// Sales get 件.
TEST(GoodsTexts, CellsAndStatusTexts) {
    GoodsRow row{.id = 42,
                 .picture = "http://p/1.png",
                 .title = "连衣裙",
                 .price = 1234.5,
                 .rebate = 12.5,
                 .discounted = 1222,
                 .sales = 17,
                 .url = "http://u/1"};
    auto cells = GoodsRowCells(row);
    EXPECT_EQ(cells[0], "42");
    EXPECT_EQ(cells[1], "http://u/1");
    EXPECT_EQ(cells[2], "连衣裙");
    EXPECT_EQ(cells[3], "1234.50 元");
    EXPECT_EQ(cells[4], "12.50 元");
    EXPECT_EQ(cells[5], "1222.00 元");
    EXPECT_EQ(cells[6], "17 件");
    EXPECT_EQ(cells[7], "http://p/1.png");
    EXPECT_EQ(GoodsCountText(0), "商品数：0");
    EXPECT_EQ(ProgressText(kFillProgressLead, 33, ""), "已读取 33%");
    EXPECT_EQ(ProgressText(kSearchProgressLead, 100, " [完成]"), "已完成 100% [完成]");
}

// A default database with goods of two members, some of them favourites.
class GoodsStore : public testing::DefaultDatabaseTest {
  protected:
    // Six rows: four for member 12345, two of them favourites; one for 54321; and one whose owner
    // text carries quotes. That last member is a separate value, not a clause.
    void SetUp() override {
        DefaultDatabaseTest::SetUp();
        struct Goods {
            const char* title;
            double price;
            int sales;
            bool favourite;
            const char* owner;
        } goods[] = {
            {"韩版女装连衣裙", 89, 300, false, "12345"},
            {"男装夹克", 199, 50, true, "12345"},
            {"女装 100% 纯棉T恤", 39.9, 900, false, "12345"},
            {"化妆品套装", 120, 10, true, "12345"},
            {"别人的女装", 10, 1, false, "54321"},
            {"say \"hi\" 女装", 5, 2, false, "12345\" or username<>\"x"},
        };
        for (const Goods& g : goods) {
            store::Recordset rows;
            rows.Bind(connection_);
            // The url is quoted with QuoteText because some titles contain quotes. A count of 0
            // confirms that no earlier row already took this url.
            ASSERT_TRUE(rows.Open("list_mocang where url=" +
                                  store::QuoteText(std::string("http://u/") + g.title)));
            ASSERT_EQ(rows.RecordCount(), 0);
            rows.AddNew();
            rows.SetField("title", g.title);
            rows.SetField("q1", g.price);
            rows.SetField("sc", static_cast<int32_t>(g.sales));
            rows.SetField("url", std::string("http://u/") + g.title);
            rows.SetField("username", g.owner);
            // A favourite is written as -1 and a plain row as 0. The zc=true and zc=false
            // conditions select exactly these in the cases below.
            rows.SetField("zc", static_cast<int32_t>(g.favourite ? -1 : 0));
            ASSERT_TRUE(rows.Update()) << rows.LastError();
        }
    }

    // Titles come back in the source's own row order, so a case's expected list also checks the
    // ordering.
    std::vector<std::string> TitlesOf(const store::Source& source) {
        store::Recordset rows;
        rows.Bind(connection_);
        EXPECT_TRUE(rows.Open(source)) << rows.LastError();
        std::vector<std::string> titles;
        for (; !rows.AtEnd(); rows.Next())
            titles.push_back(rows.FieldText("title"));
        return titles;
    }
};

// Traces: sales descending gives 900, 300, 50, 10. Non-favourites by price ascending give 39.9 and
// then 89. The 女装 filter stays within member 12345, so 别人的女装 and the quoted member's row drop out.
TEST_F(GoodsStore, ListSourcesSelectAndOrderTheMembersRows) {
    // An empty condition list filters nothing, the same as both favourite boxes ticked.
    const std::vector<store::Condition> everyRow;
    const std::optional<store::Condition> noFilter;
    const std::optional<store::Ordering> unsorted;
    struct Case {
        const char* name;
        std::string member;
        std::vector<store::Condition> favourites;
        std::optional<store::Condition> filter;
        std::optional<store::Ordering> order;
        std::vector<std::string> expected;
    } cases[] = {
        {"all of the member, by sales",
         "12345",
         FavouriteConditions(true, true),
         noFilter,
         GoodsOrderFor(6, 0).ordering,
         {"女装 100% 纯棉T恤", "韩版女装连衣裙", "男装夹克", "化妆品套装"}},
        {"non-favourites by price ascending",
         "12345",
         FavouriteConditions(true, false),
         noFilter,
         GoodsOrderFor(3, 1).ordering,
         {"女装 100% 纯棉T恤", "韩版女装连衣裙"}},
        {"favourites",
         "12345",
         FavouriteConditions(false, true),
         noFilter,
         unsorted,
         {"男装夹克", "化妆品套装"}},
        {"neither box: nothing",
         "12345",
         FavouriteConditions(false, false),
         noFilter,
         unsorted,
         {}},
        {"title filter",
         "12345",
         everyRow,
         TitleFilterCondition("女装"),
         GoodsOrderFor(3, 0).ordering,
         {"韩版女装连衣裙", "女装 100% 纯棉T恤"}},
        {"the search text's own % stays a wildcard",
         "12345",
         everyRow,
         TitleFilterCondition("女装%T恤"),
         unsorted,
         {"女装 100% 纯棉T恤"}},
        {"a quote in the search text is only a character",
         "12345",
         everyRow,
         TitleFilterCondition("女装\" or title like \"%"),
         unsorted,
         {}},
        {"a member number with quotes is only a value",
         "12345\" or username<>\"x",
         everyRow,
         noFilter,
         unsorted,
         {"say \"hi\" 女装"}},
    };
    // The case name is streamed so a mismatch says which selection failed.
    for (const Case& c : cases)
        EXPECT_EQ(TitlesOf(GoodsListSource(c.member, c.favourites, c.filter, c.order)), c.expected)
            << c.name;
}

TEST_F(GoodsStore, StatementsMarkDeleteAndClear) {
    // idOf reads the first row the title filter finds for member 12345. Each title used here
    // matches only one of that member's rows.
    auto idOf = [&](const std::string& title) {
        store::Recordset rows;
        rows.Bind(connection_);
        rows.Open(GoodsListSource("12345", {}, TitleFilterCondition(title), std::nullopt));
        return std::to_string(rows.FieldInt32("id"));
    };
    EXPECT_EQ(connection_.Execute(*MarkFavouriteStatement(idOf("韩版女装连衣裙"))), 1);
    EXPECT_EQ(connection_.Execute(*DeleteGoodsStatement(idOf("男装夹克"))), 1);
    // An id with no row is still a valid statement; it simply changes 0 rows.
    EXPECT_EQ(connection_.Execute(*DeleteGoodsStatement("99999")), 0);
    EXPECT_EQ(TitlesOf(GoodsListSource("12345", FavouriteConditions(false, true), std::nullopt,
                                       std::nullopt)),
              (std::vector<std::string>{"韩版女装连衣裙", "化妆品套装"}));

    // Clearing non-favourites takes every member's non-favourites.
    EXPECT_EQ(connection_.Execute(DeleteNonFavouritesStatement()), 3);
    // After the deletion only the two favourites are left in the whole table: the marked 连衣裙 and
    // the original 化妆品套装.
    EXPECT_EQ(TitlesOf(store::ParseSource("list_mocang")),
              (std::vector<std::string>{"韩版女装连衣裙", "化妆品套装"}));
}

}  // namespace
}  // namespace qinghe
