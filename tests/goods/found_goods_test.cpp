// A search's goods written into a real default database: stored addresses are overwritten in place
// (keeping id and favourite mark, whoever owned them), new ones appended in the answer's order, an
// address twice in one answer stored once, and addresses that try to leave their quotes stay
// values.
#include "goods/found_goods.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/client_database.h"
#include "store/connection.h"
#include "store/os_file.h"
#include "tests/goods/default_database_test.h"

namespace qinghe {
namespace {

const DateTime kFirstSearch{2012, 3, 4, 5, 6, 7};
const DateTime kSecondSearch{2012, 3, 5, 8, 0, 0};

struct Row {
    int id;
    std::string url, title, owner, favourite, time;
    double price;
    int sales;
    bool operator==(const Row&) const = default;
};

class FoundGoodsTest : public testing::DefaultDatabaseTest {
  protected:
    bool Store(const std::vector<FoundGoods>& goods, const std::string& owner,
               const DateTime& time) {
        store::Recordset recordset;
        recordset.Bind(connection_);
        const bool stored = StoreFoundGoods(recordset, goods, owner, time);
        EXPECT_TRUE(stored) << recordset.LastError();
        return stored;
    }

    std::vector<Row> Rows() {
        store::Recordset rows;
        rows.Bind(connection_);
        EXPECT_TRUE(rows.Open("list_mocang"));
        std::vector<Row> all;
        for (; !rows.AtEnd(); rows.Next()) {
            all.push_back({rows.FieldInt32("id"), rows.FieldText("url"), rows.FieldText("title"),
                           rows.FieldText("username"), rows.FieldText("zc"),
                           rows.FieldText("ttime"), rows.FieldDouble("q1"), rows.FieldInt32("sc")});
        }
        return all;
    }
};

FoundGoods Goods(std::string url, std::string title, double price, int32_t sales = 1) {
    return {std::move(url),
            "http://img/" + title,
            std::move(title),
            price,
            price / 10,
            price - price / 10,
            sales};
}

TEST_F(FoundGoodsTest, StoredAddressesAreOverwrittenInPlaceAndNewOnesAppendedInOrder) {
    ASSERT_TRUE(Store({Goods("http://buy/1", "连衣裙", 99), Goods("http://buy/2", "T恤", 29),
                       Goods("http://buy/3", "夹克", 199)},
                      "12345", kFirstSearch));
    ASSERT_EQ(connection_.Execute("update  list_mocang set zc=true where id=2"), 1);

    // The second search: one address in other letters, one that was another member's row, one
    // new address twice, and one that tries to end its quotes.
    ASSERT_TRUE(Store({Goods("http://buy/9", "新款", 10, 5), Goods("HTTP://BUY/2", "T恤 新", 25, 7),
                       Goods("http://buy/9", "新款 二", 11, 6), Goods("x\" or url<>\"", "引号", 3)},
                      "54321", kSecondSearch));
    const std::string first = "2012-03-04 05:06:07", second = "2012-03-05 08:00:00";
    EXPECT_EQ(Rows(), (std::vector<Row>{
                          {1, "http://buy/1", "连衣裙", "12345", "False", first, 99, 1},
                          {2, "HTTP://BUY/2", "T恤 新", "54321", "True", second, 25, 7},
                          {3, "http://buy/3", "夹克", "12345", "False", first, 199, 1},
                          {4, "http://buy/9", "新款 二", "54321", "False", second, 11, 6},
                          {5, "x\" or url<>\"", "引号", "54321", "False", second, 3, 1},
                      }));
}

// Another client stores one of the same goods (here: marks it as favourite) after this search
// read the stored rows and before it writes them: the answer is read again and stored whole, and
// the other client's change stays.
TEST_F(FoundGoodsTest, ARowAnotherClientChangedMeanwhileIsReadAgainAndStored) {
    ASSERT_TRUE(Store({Goods("http://buy/1", "连衣裙", 99)}, "12345", kFirstSearch));
    store::Connection other;
    ASSERT_TRUE(other.Open(path_, kPassword));
    int locks = 0;
    store::SetIoFaultHook([&](store::IoStep step, const std::string& path) {
        // The search's read takes the first lock, its write the second.
        if (step == store::IoStep::kLock && path == path_ && ++locks == 2) {
            EXPECT_EQ(other.Execute("update  list_mocang set zc=true where id=1"), 1);
        }
        return store::IoFault::kNone;
    });
    const bool stored =
        Store({Goods("http://buy/1", "连衣裙 新", 89), Goods("http://buy/2", "T恤", 29)}, "12345",
              kSecondSearch);
    store::SetIoFaultHook({});
    ASSERT_TRUE(stored);
    const std::string second = "2012-03-05 08:00:00";
    EXPECT_EQ(Rows(), (std::vector<Row>{
                          {1, "http://buy/1", "连衣裙 新", "12345", "True", second, 89, 1},
                          {2, "http://buy/2", "T恤", "12345", "False", second, 29, 1},
                      }));
}

TEST_F(FoundGoodsTest, AnEmptyAnswerWritesNothing) {
    EXPECT_TRUE(Store({}, "12345", kFirstSearch));
    EXPECT_TRUE(Rows().empty());
}

}  // namespace
}  // namespace qinghe
