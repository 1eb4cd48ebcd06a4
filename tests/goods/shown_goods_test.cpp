// The goods list's rows read on demand from a real database: any row, in any order of asking
// (across the blocks kept and the store's reading windows, forwards and back), has the cells of
// the row at that place in the source's order.
#include "goods/shown_goods.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/client_database.h"
#include "goods/goods_query.h"
#include "store/connection.h"
#include "tests/store/store_test_support.h"
#include "util/money.h"

namespace qinghe {
namespace {

constexpr char kPassword[] = "Tq7#mLx2vB9e";
constexpr int kMemberGoods = 700;
constexpr int kOtherGoods = 50;

class ShownGoodsTest : public ::testing::Test {
  protected:
    void SetUp() override {
        const std::string path = scratch_.File("qh_lumo.mdb");
        CreateDefaultDatabase(path, kPassword);
        ASSERT_TRUE(connection_.Open(path, kPassword));
        // Another member's goods first: the rows shown are not simply the file's.
        store::Recordset writer;
        writer.Bind(connection_);
        ASSERT_TRUE(writer.Open("list_mocang where id=0"));
        auto add = [&](const std::string& owner, const std::string& n, double price, int sales) {
            writer.AddNew();
            writer.SetField("username", owner);
            writer.SetField("url", "http://" + owner + "/" + n);
            writer.SetField("tp", "http://img/" + n);
            writer.SetField("title", "宝贝" + n);
            writer.SetField("q1", price * 1.5);
            writer.SetField("q2", price * 0.25);
            writer.SetField("q3", price * 1.25);
            writer.SetField("sc", sales);
        };
        for (int i = 1; i <= kOtherGoods; ++i)
            add("54321", std::to_string(i), 1, 100000 + i);
        for (int i = 1; i <= kMemberGoods; ++i)
            add("12345", std::to_string(i), i, i);
        ASSERT_TRUE(writer.UpdateBatch()) << writer.LastError();
    }

    store::testing::ScratchDir scratch_;  // goes after the connection that reads it
    store::Connection connection_;
};

TEST_F(ShownGoodsTest, AnyRowAskedForInAnyOrderHasTheCellsOfItsPlace) {
    ShownGoods shown;
    ASSERT_TRUE(shown.Open(
        connection_, GoodsListSource("12345", {}, std::nullopt, store::Ordering{"sc", false})))
        << shown.LastError();
    ASSERT_EQ(shown.Count(), kMemberGoods);
    // Sales descending: the row at place p is the member's goods number kMemberGoods − p.
    for (int place : {0,   699, 63,  64,  600, 511, 512, 1, 699, 128,
                      192, 256, 320, 384, 448, 576, 640, 0, 650, 63}) {
        SCOPED_TRACE(place);
        const int n = kMemberGoods - place;
        const GoodsCells& cells = shown.Cells(place);
        EXPECT_EQ(cells,
                  (GoodsCells{std::to_string(kOtherGoods + n), "http://12345/" + std::to_string(n),
                              "宝贝" + std::to_string(n), MoneyLabel(n * 1.5), MoneyLabel(n * 0.25),
                              MoneyLabel(n * 1.25), std::to_string(n) + " 件",
                              "http://img/" + std::to_string(n)}));
    }
    EXPECT_EQ(shown.Cells(-1), GoodsCells{});
    EXPECT_EQ(shown.Cells(kMemberGoods), GoodsCells{});
}

TEST_F(ShownGoodsTest, ARefusedSourceShowsNoRows) {
    ShownGoods shown;
    ASSERT_TRUE(shown.Open(connection_, GoodsListSource("12345", {}, std::nullopt, std::nullopt)));
    EXPECT_FALSE(shown.Open(connection_, store::ParseSource("list_mocang where nosuchfield=1")));
    EXPECT_EQ(shown.Count(), 0);
    EXPECT_EQ(shown.Cells(0), GoodsCells{});
}

}  // namespace
}  // namespace qinghe
