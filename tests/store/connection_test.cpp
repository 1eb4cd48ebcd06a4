// The connection and recordset as the windows use them, on a real default database: the users
// lookup and registration, the goods upsert of a search, the goods list with its filters and
// orders, the favourite and delete statements, and the edge cases the client relies on.
#include <gtest/gtest.h>

#ifdef _WIN32
#include <windows.h>

#include "util/win/handles.h"
#endif

#include "app/client_database.h"
#include "store/connection.h"
#include "store/create.h"
#include "store/csv.h"
#include "store/database.h"
#include "store/text.h"
#include "tests/store/store_test_support.h"
#include "util/gbk.h"

namespace qinghe::store {
namespace {

constexpr char kPassword[] = "Tq7#mLx2vB9e";

class ConnectionTest : public ::testing::Test {
  protected:
    void SetUp() override {
        path_ = dir_.File("qh_lumo.mdb");
        CreateDefaultDatabase(path_, kPassword);
        ASSERT_TRUE(connection_.Open(path_, kPassword)) << connection_.LastError();
    }

    // The goods row write of a search: look the address up, add a row if there is none, set
    // the fields in the program's order, store.
    void StoreGoods(const std::string& url, const std::string& title, double price,
                    const std::string& member = "12345") {
        Recordset goods;
        goods.ClearFilter();
        goods.Bind(connection_);
        ASSERT_TRUE(goods.Open("list_mocang where url=" + QuoteText(url))) << goods.LastError();
        if (goods.RecordCount() == 0) {
            ASSERT_TRUE(goods.AddNew());
        }
        EXPECT_TRUE(goods.SetField("tp", "http://img.example/" + title + ".jpg"));
        EXPECT_TRUE(goods.SetField("title", title));
        EXPECT_TRUE(goods.SetField("q1", price));
        EXPECT_TRUE(goods.SetField("q2", 1.25));
        EXPECT_TRUE(goods.SetField("q3", price - 1.25));
        EXPECT_TRUE(goods.SetField("sc", int32_t{17}));
        EXPECT_TRUE(goods.SetField("ttime", DateTime{2012, 3, 4, 5, 6, 7}));
        EXPECT_TRUE(goods.SetField("url", url));
        EXPECT_TRUE(goods.SetField("username", member));
        EXPECT_TRUE(goods.Update()) << goods.LastError();
        goods.Close();
    }

    // The goods list reload: every row of the source, as (id, title).
    std::vector<std::pair<int, std::string>> List(const std::string& clauses,
                                                  const std::string& member = "12345") {
        Recordset goods;
        goods.Bind(connection_);
        EXPECT_TRUE(goods.Open("list_mocang where username=" + QuoteText(member) + clauses))
            << goods.LastError();
        std::vector<std::pair<int, std::string>> rows;
        for (int i = 0; i < goods.RecordCount(); ++i, goods.Next())
            rows.emplace_back(goods.FieldInt32("id"), goods.FieldText("title"));
        EXPECT_TRUE(goods.AtEnd());
        return rows;
    }

    std::vector<std::string> Titles(const std::string& clauses) {
        std::vector<std::string> titles;
        for (auto& [id, title] : List(clauses))
            titles.push_back(title);
        return titles;
    }

    testing::ScratchDir dir_;
    std::string path_;
    Connection connection_;
};

TEST_F(ConnectionTest, AFreshFileHasNoRows) {
    EXPECT_TRUE(List("").empty());
    Recordset users;
    users.Bind(connection_);
    ASSERT_TRUE(users.Open("lc_mocang where username=\"Administrator\""));
    EXPECT_EQ(users.RecordCount(), 0);
    EXPECT_TRUE(users.AtEnd());
    EXPECT_EQ(users.FieldText("qq"), "");
}

TEST_F(ConnectionTest, RegisteringTwiceOverwritesTheMemberNumber) {
    auto registerMember = [&](const std::string& user, const std::string& qq) {
        Recordset users;
        users.ClearFilter();
        users.Bind(connection_);
        ASSERT_TRUE(users.Open("lc_mocang where username=" + QuoteText(user)));
        if (users.RecordCount() == 0) {
            users.AddNew();
            users.SetField("username", user);
        }
        users.SetField("qq", qq);
        ASSERT_TRUE(users.Update()) << users.LastError();
        users.Close();
    };
    registerMember("张三", "10001");
    registerMember("李四", "20002");
    registerMember("张三", "30003");
    Recordset users;
    users.Bind(connection_);
    ASSERT_TRUE(users.Open("lc_mocang where username=\"张三\""));
    ASSERT_EQ(users.RecordCount(), 1);
    EXPECT_EQ(users.FieldText("qq"), "30003");
    EXPECT_EQ(users.FieldInt32("id"), 1);
    ASSERT_TRUE(users.Open("lc_mocang where username=\"李四\""));
    EXPECT_EQ(users.FieldText("qq"), "20002");
}

TEST_F(ConnectionTest, SearchingTwiceUpdatesInPlaceAndKeepsTheFavourite) {
    StoreGoods("http://buy.example/1", "连衣裙", 99.5);
    StoreGoods("http://buy.example/2", "T恤", 29);
    int id = List("").at(0).first;
    EXPECT_EQ(connection_.Execute("update  list_mocang set zc=true where id=" + std::to_string(id)),
              1);
    StoreGoods("http://buy.example/1", "连衣裙 新款", 88);
    auto rows = List("");
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0], (std::pair<int, std::string>{id, "连衣裙 新款"}));
    EXPECT_EQ(List(" and zc=true").size(), 1u);
    EXPECT_EQ(List(" and zc=false"), (std::vector<std::pair<int, std::string>>{{2, "T恤"}}));
    EXPECT_TRUE(List(" and zc=true and zc=false").empty());

    Recordset goods;
    goods.Bind(connection_);
    ASSERT_TRUE(goods.Open("list_mocang where url=\"http://buy.example/1\""));
    EXPECT_DOUBLE_EQ(goods.FieldDouble("q1"), 88);
    EXPECT_DOUBLE_EQ(goods.FieldDouble("q3"), 86.75);
    EXPECT_EQ(goods.FieldInt32("sc"), 17);
    EXPECT_EQ(goods.FieldText("sc"), "17");
    EXPECT_EQ(goods.FieldText("zc"), "True");
    EXPECT_EQ(goods.FieldText("ttime"), "2012-03-04 05:06:07");
    EXPECT_EQ(goods.FieldText("no_such_field"), "");
}

TEST_F(ConnectionTest, DeletingAllNonFavouritesTouchesEveryMember) {
    StoreGoods("u1", "a", 1, "111");
    StoreGoods("u2", "b", 1, "111");
    StoreGoods("u3", "c", 1, "222");
    StoreGoods("u4", "d", 1, "222");
    ASSERT_EQ(connection_.Execute("update  list_mocang set zc=true where id=2"), 1);
    ASSERT_EQ(connection_.Execute("update  list_mocang set zc=true where id=3"), 1);
    EXPECT_EQ(connection_.Execute("delete * from list_mocang where zc<>true"), 2);
    EXPECT_EQ(List("", "111"), (std::vector<std::pair<int, std::string>>{{2, "b"}}));
    EXPECT_EQ(List("", "222"), (std::vector<std::pair<int, std::string>>{{3, "c"}}));
}

TEST_F(ConnectionTest, StatementsOnAMissingIdChangeNothing) {
    StoreGoods("u1", "a", 1);
    EXPECT_EQ(connection_.Execute("update  list_mocang set zc=true where id=99"), 0);
    EXPECT_EQ(connection_.Execute("delete * from list_mocang where id=99"), 0);
    EXPECT_EQ(connection_.Execute("delete * from list_mocang where id=1"), 1);
    EXPECT_EQ(connection_.Execute("delete * from list_mocang where id=1"), 0);
    EXPECT_TRUE(List("").empty());
    EXPECT_FALSE(connection_.Execute("delete * from list_mocang"));
    EXPECT_FALSE(connection_.Execute("update list_mocang set title=5 where id=1"));
    EXPECT_FALSE(connection_.Execute("update list_mocang set nothing=1 where id=1"));
}

TEST_F(ConnectionTest, OrdersByTitleInPinyinAndByNumbersWithNullsFirst) {
    StoreGoods("u1", "中国结", 30);
    StoreGoods("u2", "阿胶", 10);
    StoreGoods("u3", "Belt", 20);
    StoreGoods("u4", "八宝粥", 40);
    StoreGoods("u5", "apple", 5);
    EXPECT_EQ(Titles(" order by title asc"),
              (std::vector<std::string>{"apple", "Belt", "阿胶", "八宝粥", "中国结"}));
    EXPECT_EQ(Titles(" order by title desc"),
              (std::vector<std::string>{"中国结", "八宝粥", "阿胶", "Belt", "apple"}));
    EXPECT_EQ(Titles(" order by q1 desc"),
              (std::vector<std::string>{"八宝粥", "中国结", "Belt", "阿胶", "apple"}));
    // A row whose price was never written sorts first ascending, last descending.
    Recordset goods;
    goods.Bind(connection_);
    ASSERT_TRUE(goods.Open("list_mocang where username=\"12345\""));
    goods.AddNew();
    goods.SetField("title", "无价");
    goods.SetField("username", "12345");
    ASSERT_TRUE(goods.Update());
    EXPECT_EQ(Titles(" order by q1 asc").front(), "无价");
    EXPECT_EQ(Titles(" order by q1 desc").back(), "无价");
    EXPECT_EQ(Titles(" order by sc asc").front(), "无价");
}

TEST_F(ConnectionTest, TitleFilterIgnoresCaseAndMatchesChinese) {
    StoreGoods("u1", "韩版女装连衣裙", 1);
    StoreGoods("u2", "男装夹克", 1);
    StoreGoods("u3", "NIKE shoes", 1);
    EXPECT_EQ(Titles(" and title like \"%女装%\""), (std::vector<std::string>{"韩版女装连衣裙"}));
    EXPECT_EQ(Titles(" and title like \"%nike%\" order by title asc"),
              (std::vector<std::string>{"NIKE shoes"}));
    EXPECT_TRUE(Titles(" and zc=true and title like \"%装%\"").empty());
}

TEST_F(ConnectionTest, AQuoteInsideAValueIsOnlyText) {
    std::string tricky = "x\" or \"1\"=\"1";
    StoreGoods("u1", "a", 1, "12345");
    StoreGoods("u2", "b", 1, tricky);
    // Spliced with QuoteText, the value finds exactly its own rows, not every row.
    EXPECT_EQ(List("", tricky), (std::vector<std::pair<int, std::string>>{{2, "b"}}));
    // Spliced raw, the text is refused rather than read as a second condition.
    Recordset goods;
    goods.Bind(connection_);
    EXPECT_FALSE(goods.Open("list_mocang where username=\"" + tricky + "\""));
    EXPECT_EQ(goods.RecordCount(), 0);
}

TEST_F(ConnectionTest, OpenFailsCleanlyAndReopenCloses) {
    Connection other;
    EXPECT_FALSE(other.Open(path_, "wrong"));
    EXPECT_EQ(other.LastError(), "wrong database password");
    EXPECT_FALSE(other.Open(dir_.File("missing.mdb"), kPassword));
    EXPECT_FALSE(other.IsOpen());
    EXPECT_FALSE(other.Execute("delete * from list_mocang where id=1"));
    Recordset unbound;
    EXPECT_FALSE(unbound.Open("list_mocang"));
    unbound.Bind(other);
    EXPECT_FALSE(unbound.Open("list_mocang"));

    EXPECT_TRUE(other.Open(path_, kPassword));
    EXPECT_TRUE(other.Open(path_, kPassword));  // open again: closes first
    StoreGoods("u1", "a", 1);
    unbound.Bind(other);
    ASSERT_TRUE(unbound.Open("list_mocang where id=1"));
    EXPECT_EQ(unbound.RecordCount(), 1);
    EXPECT_FALSE(unbound.Open("list_mocang where nosuch=1"));
    EXPECT_FALSE(unbound.Open("nosuch where id=1"));
    EXPECT_FALSE(unbound.Open("list_mocang where title=1"));
}

TEST_F(ConnectionTest, AFileWeMayOnlyReadStillOpensForReading) {
    StoreGoods("u1", "a", 1);
    connection_.Close();
    namespace fs = std::filesystem;
    fs::permissions(path_,
                    fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                    fs::perm_options::remove);
    Connection reader;
    bool opened = reader.Open(path_, kPassword);
    fs::permissions(path_, fs::perms::owner_write, fs::perm_options::add);
    ASSERT_TRUE(opened) << reader.LastError();
    Recordset goods;
    goods.Bind(reader);
    ASSERT_TRUE(goods.Open("list_mocang")) << goods.LastError();
    EXPECT_EQ(goods.RecordCount(), 1);
}

// The client keys favourites and deletions on the id: a number given by hand could name two rows.
TEST_F(ConnectionTest, AnAutoNumberIsNeverAssigned) {
    StoreGoods("u1", "a", 1);
    StoreGoods("u2", "b", 2);
    EXPECT_FALSE(connection_.Execute("update list_mocang set id=2 where id=1"));
    EXPECT_NE(connection_.LastError().find("AutoNumber"), std::string::npos)
        << connection_.LastError();
    Recordset goods;
    goods.Bind(connection_);
    ASSERT_TRUE(goods.Open("list_mocang where id=1"));
    EXPECT_FALSE(goods.SetField("id", int32_t{2}));
    EXPECT_TRUE(goods.AddNew());
    EXPECT_FALSE(goods.SetField("id", int32_t{1}));
    EXPECT_EQ(List(""), (std::vector<std::pair<int, std::string>>{{1, "a"}, {2, "b"}}));
}

// Access reads a long value's length from 24 bits, with the kind of storage in the byte above.
TEST_F(ConnectionTest, AMemoLongerThanAccessReadsIsRefused) {
    Recordset goods;
    goods.Bind(connection_);
    ASSERT_TRUE(goods.Open("list_mocang where url=\"u1\""));
    ASSERT_TRUE(goods.AddNew());
    std::string wide;
    for (int i = 0; i < 8'388'608; ++i)
        wide += "长";  // two bytes each in the file: one byte past the 24-bit length
    EXPECT_TRUE(goods.SetField("title", wide));
    EXPECT_TRUE(goods.SetField("url", "u1"));
    EXPECT_TRUE(goods.SetField("username", "12345"));
    EXPECT_FALSE(goods.Update());
    EXPECT_NE(goods.LastError().find("longer than Access allows"), std::string::npos)
        << goods.LastError();
    EXPECT_TRUE(List("").empty());
}

// A Currency amount is stored in ten-thousandths; writing the row again, through a recordset or
// a statement on another column, must keep the amount.
TEST(Currency, AnAmountSurvivesEveryRewriteOfItsRow) {
    testing::ScratchDir dir;
    std::string path = dir.File("prices.mdb");
    NewDatabase database;
    database.created = DateTime{2024, 1, 2, 3, 4, 5};
    auto column = [](const char* name, uint8_t type) {
        ColumnSpec spec;
        spec.name = name;
        spec.type = type;
        return spec;
    };
    ColumnSpec id = column("id", jet::kLong);
    id.autoNumber = true;
    database.tables = {
        {"prices", {id, column("price", jet::kCurrency), column("note", jet::kLong)}}};
    CreateDatabase(path, database);
    Connection connection;
    ASSERT_TRUE(connection.Open(path, ""));
    auto price = [&] {
        Recordset rows;
        rows.Bind(connection);
        EXPECT_TRUE(rows.Open("prices where id=1"));
        return rows.FieldDouble("price");
    };
    Recordset rows;
    rows.Bind(connection);
    ASSERT_TRUE(rows.Open("prices where id=1"));
    ASSERT_TRUE(rows.AddNew());
    ASSERT_TRUE(rows.SetField("price", 19.99));
    ASSERT_TRUE(rows.Update()) << rows.LastError();
    EXPECT_EQ(price(), 19.99);
    ASSERT_TRUE(rows.SetField("note", int32_t{1}));
    ASSERT_TRUE(rows.Update());
    EXPECT_EQ(price(), 19.99);
    ASSERT_EQ(connection.Execute("update prices set note=2 where id=1"), 1);
    EXPECT_EQ(price(), 19.99);
    ASSERT_EQ(connection.Execute("update prices set price=5 where id=1"), 1);
    EXPECT_EQ(price(), 5);
    ASSERT_TRUE(rows.Open("prices where id=1"));
    ASSERT_TRUE(rows.SetField("price", int32_t{7}));  // whole yuan
    ASSERT_TRUE(rows.Update());
    EXPECT_EQ(price(), 7);
}

// Currency is a 64-bit count of ten-thousandths: an amount given as text reaches the file and
// comes back digit for digit, up to the type's limits, and one past them is refused. Around 2^53
// ten-thousandths (900,719,925,474.0992) a double can no longer tell neighbours apart. The same
// text goes in through the CSV import and comes out of the export with four decimals.
TEST(Currency, AnAmountGivenAsTextIsKeptToTheLastDigit) {
    testing::ScratchDir dir;
    std::string path = dir.File("amounts.mdb");
    NewDatabase database;
    database.created = DateTime{2024, 1, 2, 3, 4, 5};
    ColumnSpec id;
    id.name = "id";
    id.type = jet::kLong;
    id.autoNumber = true;
    ColumnSpec amount;
    amount.name = "amount";
    amount.type = jet::kCurrency;
    database.tables = {{"amounts", {id, amount}}};
    CreateDatabase(path, database);
    Connection connection;
    ASSERT_TRUE(connection.Open(path, ""));

    struct Case {
        const char* given;
        const char* read;     // FieldText; nullptr: refused
        const char* export_;  // the CSV field
    } cases[] = {
        {"922337203685477.5807", "922337203685477.5807", "922337203685477.5807"},
        {"-922337203685477.5808", "-922337203685477.5808", "-922337203685477.5808"},
        {"922337203685477.5808", nullptr, nullptr},
        {"-922337203685477.5809", nullptr, nullptr},
        {"-922337203685.4775", "-922337203685.4775", "-922337203685.4775"},
        {"900719925474.0991", "900719925474.0991", "900719925474.0991"},
        {"900719925474.0993", "900719925474.0993", "900719925474.0993"},
        {"-900719925474.0993", "-900719925474.0993", "-900719925474.0993"},
        {"1801439850948.1985", "1801439850948.1985", "1801439850948.1985"},
        {" +19.99 ", "19.99", "19.9900"},
        {"0.00005", "0", "0.0000"},  // halves round to even
        {"0.00015", "0.0002", "0.0002"},
        {"-0.000051", "-0.0001", "-0.0001"},
        {"1.5e3", "1500", "1500.0000"},
        {"12.", "12", "12.0000"},
        {"1e20", nullptr, nullptr},
        {"12,5", nullptr, nullptr},
        {".", nullptr, nullptr},
    };
    int row = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.given);
        Recordset rows;
        rows.Bind(connection);
        ASSERT_TRUE(rows.Open("amounts where id=0"));
        ASSERT_TRUE(rows.AddNew());
        EXPECT_EQ(rows.SetField("amount", c.given), c.read != nullptr) << rows.LastError();
        if (!c.read) continue;
        ASSERT_TRUE(rows.Update()) << rows.LastError();
        ++row;
        ASSERT_TRUE(rows.Open("amounts where id=" + std::to_string(row)));
        EXPECT_EQ(rows.FieldText("amount"), c.read);

        Database db(path, "", false);
        Transaction t(db, Transaction::Kind::kRead);
        Table table = t.OpenTable("amounts");
        const Column& column = table.Def().columns[1];
        Value imported = ImportField(column, {c.given, false});
        EXPECT_EQ(ExportField(column, imported), c.export_);
        EXPECT_EQ(ExportField(column, table.ReadAll().back().values[1]), c.export_);
    }
    Database db(path, "", false);
    Transaction t(db, Transaction::Kind::kRead);
    Table table = t.OpenTable("amounts");
    EXPECT_THROW(ImportField(table.Def().columns[1], {"-922337203685477.5809", false}), StoreError);
    const Column& column = table.Def().columns[1];
    EXPECT_THROW(ImportField(column, {"922337203685477.5808", false}), StoreError);
}

#ifdef _WIN32
// Another program reads the file and lets no one write it: opening for writing is refused with a
// sharing violation, and the connection opens the file for reading only.
TEST_F(ConnectionTest, AFileAnotherProgramKeepsFromWritingOpensForReading) {
    StoreGoods("u1", "a", 1);
    connection_.Close();
    HANDLE held = CreateFileW(Utf8ToWide(path_).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                              OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(held, INVALID_HANDLE_VALUE);
    UniqueKernelHandle holder(held);
    Connection reader;
    ASSERT_TRUE(reader.Open(path_, kPassword)) << reader.LastError();
    EXPECT_EQ(reader.ReadOnly(), ReadOnlyReason::kInUse);
    Recordset goods;
    goods.Bind(reader);
    ASSERT_TRUE(goods.Open("list_mocang")) << goods.LastError();
    EXPECT_EQ(goods.RecordCount(), 1);
    EXPECT_FALSE(reader.Execute("delete * from list_mocang where id=1"));
    EXPECT_EQ(reader.LastError(), "the database was opened for reading only");
}
#endif

TEST_F(ConnectionTest, UpdateFailsWhenAnotherUserChangedTheRow) {
    StoreGoods("u1", "a", 1);
    Connection second;
    ASSERT_TRUE(second.Open(path_, kPassword));
    Recordset mine, theirs;
    mine.Bind(connection_);
    theirs.Bind(second);
    ASSERT_TRUE(mine.Open("list_mocang where id=1"));
    ASSERT_TRUE(theirs.Open("list_mocang where id=1"));
    theirs.SetField("title", "theirs");
    ASSERT_TRUE(theirs.Update());
    mine.SetField("title", "mine");
    EXPECT_FALSE(mine.Update());
    EXPECT_EQ(mine.LastError(), "the row was changed by another user");
    EXPECT_EQ(Titles(""), (std::vector<std::string>{"theirs"}));
    ASSERT_EQ(second.Execute("delete * from list_mocang where id=1"), 1);
    theirs.SetField("title", "gone");
    EXPECT_FALSE(theirs.Update());
}

TEST_F(ConnectionTest, ABatchIsStoredWholeOrNotAtAll) {
    StoreGoods("u1", "a", 1);
    StoreGoods("u2", "b", 2);
    Recordset batch;
    batch.Bind(connection_);
    ASSERT_TRUE(batch.Open("list_mocang where url in (\"U2\", \"u1\", \"u9\") order by url"));
    ASSERT_EQ(batch.RecordCount(), 2);
    ASSERT_TRUE(batch.Find("url", "U2"));  // letters compared without regard to case
    EXPECT_EQ(batch.FieldText("title"), "b");
    EXPECT_FALSE(batch.Find("url", "u9"));
    EXPECT_TRUE(batch.AtEnd());
    ASSERT_TRUE(batch.AddNew());
    batch.SetField("url", "u9");
    batch.SetField("title", "new");
    ASSERT_TRUE(batch.Find("url", "u9"));  // new rows are found too
    ASSERT_TRUE(batch.Find("url", "u1"));
    batch.SetField("title", "a2");

    // Another user deletes a row of the batch first: nothing of it is written.
    Connection second;
    ASSERT_TRUE(second.Open(path_, kPassword));
    ASSERT_EQ(second.Execute("delete * from list_mocang where url=\"u1\""), 1);
    EXPECT_FALSE(batch.UpdateBatch());
    EXPECT_EQ(batch.LastError(), "the row was deleted by another user");
    EXPECT_EQ(Titles(""), (std::vector<std::string>{"b"}));

    // Without the stale row, the rest goes in one transaction and the new row gets its id.
    ASSERT_TRUE(batch.Open("list_mocang where url in (\"u2\")"));
    ASSERT_TRUE(batch.AddNew());
    batch.SetField("url", "u3");
    batch.SetField("title", "c");
    batch.SetField("username", "12345");
    ASSERT_TRUE(batch.Find("url", "u2"));
    batch.SetField("title", "b2");
    ASSERT_TRUE(batch.UpdateBatch()) << batch.LastError();
    ASSERT_TRUE(batch.Find("url", "u3"));
    EXPECT_EQ(batch.FieldInt32("id"), 3);
    EXPECT_TRUE(batch.UpdateBatch());  // nothing left to store
    EXPECT_EQ(List(""), (std::vector<std::pair<int, std::string>>{{2, "b2"}, {3, "c"}}));
}

// More rows than a recordset takes apart at a time, with addresses long enough to live on
// long-value pages and to make the rows outgrow what a recordset keeps in memory, so that they go
// through a temporary file and are read back window by window.
TEST_F(ConnectionTest, LargeRecordsetsReadEveryRowInOrderWindowByWindow) {
    constexpr int kRows = 1300;
    auto urlOf = [](int i) {
        return "http://buy.example/" + std::to_string(i) + std::string(2000, 'u');
    };
    {
        Database database(path_, kPassword, true);
        Transaction transaction(database, Transaction::Kind::kWrite);
        Table goods = transaction.OpenTable("list_mocang");
        for (int i = 0; i < kRows; ++i) {
            // Titles run against the order rows are stored in, every third row another member's.
            std::u16string title = Utf8ToUtf16("t" + std::to_string(200000 - i));
            goods.Insert({Value{}, Value{}, title, double(i), 0.0, 0.0, int64_t{i}, Value{}, false,
                          Utf8ToUtf16(urlOf(i)), Utf8ToUtf16(i % 3 ? "12345" : "other")});
        }
        transaction.Commit();
    }
    struct Case {
        std::string source;
        std::vector<int> ids;
    };
    std::vector<int> mineByTitle, mineByTable, allBySales;
    for (int i = kRows - 1; i >= 0; --i) {
        if (i % 3) mineByTitle.push_back(i + 1);
    }
    for (int i = 0; i < kRows; ++i) {
        if (i % 3) mineByTable.push_back(i + 1);
        allBySales.insert(allBySales.begin(), i + 1);
    }
    const Case cases[] = {
        {"list_mocang where username=\"12345\" order by title asc", mineByTitle},
        {"list_mocang where username=\"12345\"", mineByTable},
        {"list_mocang where zc=false order by sc desc", allBySales},
    };
    for (const Case& c : cases) {
        Recordset goods;
        goods.Bind(connection_);
        ASSERT_TRUE(goods.Open(c.source)) << goods.LastError();
        ASSERT_EQ(goods.RecordCount(), static_cast<int>(c.ids.size())) << c.source;
        for (int id : c.ids) {
            ASSERT_EQ(goods.FieldInt32("id"), id) << c.source;
            ASSERT_EQ(goods.FieldText("url"), urlOf(id - 1)) << c.source;
            goods.Next();
        }
        EXPECT_TRUE(goods.AtEnd());
    }

    // Rows that cannot be put aside (the temporary folder's disk is full) fail the Open.
    SetIoFaultHook([](IoStep step, const std::string&) {
        return step == IoStep::kWrite ? IoFault::kDiskFull : IoFault::kNone;
    });
    Recordset full;
    full.Bind(connection_);
    EXPECT_FALSE(full.Open(cases[2].source));
    SetIoFaultHook({});
    EXPECT_NE(full.LastError().find("no space left"), std::string::npos) << full.LastError();
    EXPECT_EQ(full.RecordCount(), 0);

    // The rows are read at Open: one deleted later still reads as it was, but cannot be stored;
    // a change to the row after it is stored.
    Recordset goods;
    goods.Bind(connection_);
    ASSERT_TRUE(goods.Open("list_mocang where zc=false"));
    Connection second;
    ASSERT_TRUE(second.Open(path_, kPassword));
    ASSERT_EQ(second.Execute("delete * from list_mocang where id=1001"), 1);
    for (int i = 0; i < 1000; ++i)
        goods.Next();
    EXPECT_EQ(goods.FieldText("url"), urlOf(1000));
    EXPECT_TRUE(goods.SetField("title", "gone"));
    EXPECT_FALSE(goods.Update());
    EXPECT_EQ(goods.LastError(), "the row was deleted by another user");
    goods.Next();
    EXPECT_EQ(goods.FieldInt32("id"), 1002);
    EXPECT_TRUE(goods.SetField("title", "changed"));
    EXPECT_TRUE(goods.Update()) << goods.LastError();
    EXPECT_EQ(List(" and title like \"chan%\""),
              (std::vector<std::pair<int, std::string>>{{1002, "changed"}}));
}

TEST_F(ConnectionTest, AddedRowsGetAutoNumbersAndCount) {
    Recordset goods;
    goods.Bind(connection_);
    ASSERT_TRUE(goods.Open("list_mocang where username=\"12345\""));
    for (int i = 0; i < 3; ++i) {
        ASSERT_TRUE(goods.AddNew());
        goods.SetField("username", "12345");
        ASSERT_TRUE(goods.Update());
        EXPECT_EQ(goods.FieldInt32("id"), i + 1);
    }
    EXPECT_EQ(goods.RecordCount(), 3);
    EXPECT_FALSE(goods.SetField("sc", "many"));
    EXPECT_TRUE(goods.SetField("sc", "42"));
}

}  // namespace
}  // namespace qinghe::store
