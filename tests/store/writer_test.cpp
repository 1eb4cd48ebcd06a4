// Writing: the default database as created, rows added, changed (in place and moved) and deleted,
// long values of every size, AutoNumber and row counts, usage maps beyond one inline window, and
// the refusal to write into tables whose indexes the store would leave stale.
#include <gtest/gtest.h>

#ifndef _WIN32
#include <sys/resource.h>

#include <csignal>
#endif

#include "app/client_database.h"
#include "store/create.h"
#include "store/data_page.h"
#include "store/database.h"
#include "store/journal.h"
#include "store/text.h"
#include "store/usage_map.h"
#include "tests/store/store_test_support.h"

namespace qinghe::store {
namespace {

using testing::ScratchDir;

// Every test here creates and opens its database with this password; the Create test also checks
// that a different one is refused.
constexpr char kPassword[] = "Tq7#mLx2vB9e";

// Appends piece the given number of times, so zero gives an empty string and Repeat(u"ab", 3)
// gives u"ababab"; the tests use it to build values of a chosen length, such as 9000 characters.
std::u16string Repeat(const std::u16string& piece, size_t times) {
    std::u16string text;
    for (size_t i = 0; i < times; ++i)
        text += piece;
    return text;
}

// Builds one list_mocang row in column order: id left empty so AutoNumber fills it, tp, title, q1
// as price, q2 as 1.5, q3 as price minus 1.5, sc as 12, ttime, zc as favourite, url and username.
// With price 10, q3 is 8.5.
std::vector<Value> Goods(const std::u16string& title, const std::u16string& url, double price,
                         bool favourite) {
    return {Value{},     u"http://img.example/1.jpg",
            title,       price,
            1.5,         price - 1.5,
            int64_t{12}, 40000.5,
            favourite,   url,
            u"12345"};
}

TEST(Create, DefaultDatabaseHasTheClientTablesAndTheSystemTables) {
    ScratchDir dir;
    std::string path = dir.File("qh_lumo.mdb");
    // A fixed creation time is passed so that the header's creation date can be converted back
    // from its Jet form and compared field by field further down.
    CreateDefaultDatabase(path, kPassword, DateTime{2024, 5, 1, 10, 20, 30});
    EXPECT_THROW(CreateDefaultDatabase(path, kPassword), StoreError);  // never overwrites
    EXPECT_THROW(Database(path, "wrong", false), StoreError);

    // The tests open with false where they only read the file and with true where they write.
    Database db(path, kPassword, false);
    EXPECT_EQ(db.Header().sortOrder, jet::kSortChinesePrc);
    EXPECT_EQ(db.Header().codePage, jet::kCodePageChinese);
    EXPECT_EQ(FromJetDate(db.Header().creationDate), (DateTime{2024, 5, 1, 10, 20, 30}));
    Transaction t(db, Transaction::Kind::kRead);
    // Without system tables only the two client tables are listed; with them, the five MSys tables
    // come first, in the order the test requires.
    EXPECT_EQ(t.TableNames(false), (std::vector<std::string>{"lc_mocang", "list_mocang"}));
    EXPECT_EQ(t.TableNames(true), (std::vector<std::string>{
                                      "MSysObjects", "MSysACEs", "MSysQueries", "MSysRelationships",
                                      "MSysAccessObjects", "lc_mocang", "list_mocang"}));
    struct Expected {
        const char* name;
        uint8_t type;
        uint16_t length;
        uint16_t sortOrder;
    };
    // For each table, checks every column's name, type, length and sort order in order, requires
    // no indexes, a zero row count and no rows, and requires the first column to be AutoNumber.
    auto check = [&](const char* table, std::vector<Expected> columns) {
        Table opened = t.OpenTable(table);
        const TableDef& def = opened.Def();
        EXPECT_EQ(def.indexCount, 0u) << table;
        EXPECT_EQ(def.rowCount, 0u) << table;
        EXPECT_TRUE(opened.ReadAll().empty()) << table;
        ASSERT_EQ(def.columns.size(), columns.size()) << table;
        for (size_t i = 0; i < columns.size(); ++i) {
            EXPECT_EQ(def.columns[i].name, columns[i].name);
            EXPECT_EQ(def.columns[i].type, columns[i].type) << columns[i].name;
            EXPECT_EQ(def.columns[i].length, columns[i].length) << columns[i].name;
            EXPECT_EQ(def.columns[i].sortOrder, columns[i].sortOrder) << columns[i].name;
        }
        EXPECT_TRUE(def.columns[0].IsAutoNumber()) << table;
    };
    check("lc_mocang", {{"id", jet::kLong, 4, 0x409},
                        {"username", jet::kText, 510, 0x804},
                        {"qq", jet::kText, 510, 0x804}});
    check("list_mocang", {{"id", jet::kLong, 4, 0x409},
                          {"tp", jet::kMemo, 0, 0x804},
                          {"title", jet::kMemo, 0, 0x804},
                          {"q1", jet::kDouble, 8, 0x409},
                          {"q2", jet::kDouble, 8, 0x409},
                          {"q3", jet::kDouble, 8, 0x409},
                          {"sc", jet::kLong, 4, 0x409},
                          {"ttime", jet::kDateTime, 8, 0x409},
                          {"zc", jet::kBoolean, 1, 0x409},
                          {"url", jet::kMemo, 0, 0x804},
                          {"username", jet::kMemo, 0, 0x804}});
}

#ifndef _WIN32
// A disk that fills up while the file is made: the file size limit stands in for it, failing the
// first pages themselves or the first commit that builds the tables on them.
TEST(Create, AFailedCreationLeavesNoFileBehind) {
    // Each limit gets its own scratch directory, so the successful creation at the end of one
    // round never meets a file from another round.
    for (uint64_t limit : {uint64_t{jet::kPageSize}, uint64_t{3 * jet::kPageSize}}) {
        ScratchDir dir;
        std::string path = dir.File("qh_lumo.mdb");
        rlimit saved{};
        ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
        auto previous = std::signal(SIGXFSZ, SIG_IGN);  // a write past the limit fails instead
        rlimit small = saved;
        small.rlim_cur = limit;
        ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
        EXPECT_THROW(CreateDefaultDatabase(path, kPassword), StoreError) << limit;
        // The old limit and signal handler come back before any assertion or the next creation,
        // since anything written past the small limit would fail as well.
        setrlimit(RLIMIT_FSIZE, &saved);
        std::signal(SIGXFSZ, previous);
        EXPECT_FALSE(FileExists(path)) << limit;
        EXPECT_FALSE(FileExists(JournalPathFor(path))) << limit;
        // The same path can be created and opened after the failure, so nothing the failed attempt
        // left behind gets in the way.
        CreateDefaultDatabase(path, kPassword);
        EXPECT_NO_THROW(Database(path, kPassword, false)) << limit;
    }
}
#endif

// Row i gets title i, a url with i*300 extra characters (0 up to 1800), price 10+i, and favourite
// on even i. The last title is built with an explicit length of 10, so its NUL and the text after
// it are stored too.
TEST(Write, RowsRoundTripWithLongValuesOfEverySize) {
    ScratchDir dir;
    std::string path = dir.File("qh_lumo.mdb");
    CreateDefaultDatabase(path, kPassword);
    Database db(path, kPassword, true);
    // Titles from empty to several long-value pages, ASCII, Chinese and mixed.
    std::vector<std::u16string> titles = {u"",
                                          u"女装",
                                          u"Short ASCII title",
                                          Repeat(u"韩版修身连衣裙 ", 20),
                                          Repeat(u"abc女", 700),
                                          Repeat(u"long memo that spans pages ", 1500),
                                          std::u16string(u"nul\0inside", 10)};
    {
        Transaction t(db, Transaction::Kind::kWrite);
        Table goods = t.OpenTable("list_mocang");
        for (size_t i = 0; i < titles.size(); ++i)
            goods.Insert(Goods(titles[i], u"http://buy.example/" + Repeat(u"x", i * 300), 10.0 + i,
                               i % 2 == 0));
        t.Commit();
    }
    Transaction t(db, Transaction::Kind::kRead);
    Table goods = t.OpenTable("list_mocang");
    EXPECT_EQ(goods.Def().rowCount, titles.size());
    // AutoNumber starts at 1, so after seven inserts the last number handed out equals the row
    // count, and row i reads back with id i+1.
    EXPECT_EQ(goods.Def().lastAutoNumber, titles.size());
    std::vector<StoredRow> rows = goods.ReadAll();
    ASSERT_EQ(rows.size(), titles.size());
    for (size_t i = 0; i < rows.size(); ++i) {
        EXPECT_EQ(std::get<int64_t>(rows[i].values[0]), static_cast<int64_t>(i + 1));
        EXPECT_EQ(std::get<std::u16string>(rows[i].values[2]), titles[i]) << i;
        EXPECT_EQ(std::get<std::u16string>(rows[i].values[9]),
                  u"http://buy.example/" + Repeat(u"x", i * 300));
        EXPECT_EQ(std::get<double>(rows[i].values[3]), 10.0 + i);
        EXPECT_EQ(std::get<bool>(rows[i].values[8]), i % 2 == 0);
    }
}

TEST(Write, UpdatesInPlaceOrMovesTheRowAndKeepsItsIdentity) {
    ScratchDir dir;
    std::string path = dir.File("qh_lumo.mdb");
    CreateDefaultDatabase(path, kPassword);
    Database db(path, kPassword, true);
    std::vector<RowId> ids;
    {
        Transaction t(db, Transaction::Kind::kWrite);
        Table users = t.OpenTable("lc_mocang");
        // Fill most of one page, so that growing a row cannot stay on it.
        for (int i = 0; i < 60; ++i)
            ids.push_back(
                users.Insert({Value{}, u"user" + Repeat(u"u", 20), u"1000" + Repeat(u"9", 20)}).id);
        t.Commit();
    }
    // Each call opens its own read transaction and so sees only committed rows.
    auto rowsOf = [&] {
        Transaction t(db, Transaction::Kind::kRead);
        return t.OpenTable("lc_mocang").ReadAll();
    };
    // Looks a row up by RowId rather than by position, since a moved row keeps its id but need not
    // keep its place in the scan.
    auto find = [](const std::vector<StoredRow>& rows, RowId id) -> const StoredRow* {
        for (const StoredRow& row : rows)
            if (row.id == id) return &row;
        return nullptr;
    };
    std::u16string longName = Repeat(u"长用户名", 60);
    {
        Transaction t(db, Transaction::Kind::kWrite);
        Table users = t.OpenTable("lc_mocang");
        users.Update(ids[3], {int64_t{4}, u"renamed", u"42"});  // shrinks: stays
        users.Update(ids[5], {int64_t{6}, longName, u"43"});    // grows past the page: moves
        users.Delete(ids[7]);
        t.Commit();
    }
    std::vector<StoredRow> rows = rowsOf();
    // 60 inserted minus the one deleted leaves 59.
    EXPECT_EQ(rows.size(), 59u);
    EXPECT_EQ(find(rows, ids[7]), nullptr);
    ASSERT_NE(find(rows, ids[3]), nullptr);
    EXPECT_EQ(std::get<std::u16string>(find(rows, ids[3])->values[1]), u"renamed");
    ASSERT_NE(find(rows, ids[5]), nullptr);
    EXPECT_EQ(std::get<std::u16string>(find(rows, ids[5])->values[1]), longName);
    EXPECT_EQ(std::get<int64_t>(find(rows, ids[5])->values[0]), 6);
    {
        // A second Database on the same path checks what reached the file, independent of db.
        Database reread(path, kPassword, false);
        Transaction t(reread, Transaction::Kind::kRead);
        const Page& origin = reread.GetPager().Read(ids[5].page);
        // The moved row's first slot now holds a row pointer, which is how its RowId stays valid
        // while the data lives on another page.
        EXPECT_EQ(DataPageSlot(origin, ids[5].row).flags, jet::kRowPointer);
        EXPECT_EQ(t.OpenTable("lc_mocang").Def().rowCount, 59u);
    }
    // A moved row can move again (its new page filled up meanwhile), shrink back, and be deleted
    // through its first slot.
    {
        Transaction t(db, Transaction::Kind::kWrite);
        Table users = t.OpenTable("lc_mocang");
        // Sixty more rows fill the page the moved row went to, so growing it again at 466 must
        // move it once more; 59 plus 60 gives the 119 expected below.
        for (int i = 0; i < 60; ++i)
            users.Insert({Value{}, u"filler" + Repeat(u"f", 40), u"1"});
        users.Update(ids[5], {int64_t{6}, longName, Repeat(u"号", 255)});
        users.Update(ids[5], {int64_t{6}, u"short again", u"45"});
        t.Commit();
    }
    rows = rowsOf();
    EXPECT_EQ(std::get<std::u16string>(find(rows, ids[5])->values[2]), u"45");
    EXPECT_EQ(rows.size(), 119u);
    {
        Transaction t(db, Transaction::Kind::kWrite);
        t.OpenTable("lc_mocang").Delete(ids[5]);
        // Deleting the same id a second time within the transaction throws rather than removing
        // another row.
        EXPECT_THROW(t.OpenTable("lc_mocang").Delete(ids[5]), StoreError);
        t.Commit();
    }
    // 119 minus the one deleted is 118.
    EXPECT_EQ(rowsOf().size(), 118u);
    EXPECT_EQ(find(rowsOf(), ids[5]), nullptr);
}

TEST(Write, ChangedLongValuesGiveTheirPagesBack) {
    ScratchDir dir;
    std::string path = dir.File("qh_lumo.mdb");
    CreateDefaultDatabase(path, kPassword);
    Database db(path, kPassword, true);
    RowId id;
    {
        Transaction t(db, Transaction::Kind::kWrite);
        // A 9000-character title is long enough to be stored as a long value.
        id = t.OpenTable("list_mocang").Insert(Goods(Repeat(u"x", 9000), u"u", 1, false)).id;
        t.Commit();
    }
    uint32_t pages = 0;
    // Each round replaces the title with another 9000 characters. After round 1 the file may grow
    // by at most one page, so the pages the old value held are reused instead of piling up.
    for (int round = 0; round < 5; ++round) {
        Transaction t(db, Transaction::Kind::kWrite);
        Table goods = t.OpenTable("list_mocang");
        goods.Update(id, Goods(Repeat(u"y", 9000), u"u", 1, false));
        t.Commit();
        Transaction r(db, Transaction::Kind::kRead);
        // The count is taken after round 1 rather than round 0, so the limit applies from round 2
        // on.
        if (round == 1) pages = db.GetPager().PageCount();
        if (round > 1) {
            EXPECT_LE(db.GetPager().PageCount(), pages + 1) << "round " << round;
        }
    }
    Transaction t(db, Transaction::Kind::kRead);
    EXPECT_EQ(std::get<std::u16string>(t.OpenTable("list_mocang").ReadAll().at(0).values[2]),
              Repeat(u"y", 9000));
}

TEST(Write, CoercesValuesAndRefusesWhatDoesNotFit) {
    ScratchDir dir;
    std::string path = dir.File("qh_lumo.mdb");
    CreateDefaultDatabase(path, kPassword);
    Database db(path, kPassword, true);
    Transaction t(db, Transaction::Kind::kWrite);
    Table goods = t.OpenTable("list_mocang");
    Table users = t.OpenTable("lc_mocang");
    // The Text limit is 255 characters whether they are ASCII or Chinese: 256 is refused and 255
    // accepted.
    EXPECT_THROW(users.Insert({Value{}, Repeat(u"a", 256), u""}), StoreError);
    EXPECT_NO_THROW(users.Insert({Value{}, Repeat(u"长", 255), u""}));
    std::vector<Value> wrongType = Goods(u"t", u"u", 1, false);
    wrongType[3] = u"not a number";
    EXPECT_THROW(goods.Insert(wrongType), StoreError);
    std::vector<Value> tooBig = Goods(u"t", u"u", 1, false);
    // Two to the fortieth does not fit the Long column, so the insert throws instead of
    // truncating.
    tooBig[6] = int64_t{1} << 40;
    EXPECT_THROW(goods.Insert(tooBig), StoreError);
    std::vector<Value> fromInteger = Goods(u"t", u"u", 1, false);
    fromInteger[3] = int64_t{7};  // a whole number into a Double column
    fromInteger[6] = 2.5;         // a real into a Long column rounds half to even
    fromInteger[8] = Value{};     // Yes/No is never empty
    goods.Insert(fromInteger);
    // Every earlier goods insert threw, so the last row read is the one just inserted.
    std::vector<Value> row = goods.ReadAll().back().values;
    EXPECT_EQ(std::get<double>(row[3]), 7.0);
    EXPECT_EQ(std::get<int64_t>(row[6]), 2);
    EXPECT_FALSE(std::get<bool>(row[8]));
}

TEST(Write, UsageMapsGrowPastOneInlineWindow) {
    ScratchDir dir;
    std::string path = dir.File("qh_lumo.mdb");
    CreateDefaultDatabase(path, kPassword);
    Database db(path, kPassword, true);
    Transaction t(db, Transaction::Kind::kWrite);
    Pager& pager = db.GetPager();
    Table goods = t.OpenTable("list_mocang");
    UsageMap owned(pager, goods.Def().ownedPages);
    std::vector<uint32_t> added;
    // Sliding the window first, then becoming a reference map with bitmap pages.
    for (int i = 0; i < 1200; ++i) {
        uint32_t page = AllocatePage(pager);
        if (i % 3 == 0) {
            owned.Add(page);
            added.push_back(page);
        }
    }
    EXPECT_EQ(owned.Pages(), added);
    EXPECT_TRUE(owned.Contains(added.back()));
    // The page before the last added one was allocated on a step where i%3 was 2, so it was never
    // added.
    EXPECT_FALSE(owned.Contains(added.back() - 1));
    // Removes the 11th owned page and erases it from the expected list, so both must still match
    // in order.
    owned.Remove(added[10]);
    added.erase(added.begin() + 10);
    EXPECT_EQ(owned.Pages(), added);
    // The global map of free pages kept pace: the last allocated page is in use, the next free.
    UsageMap global(pager, jet::MakeRowPointer(jet::kGlobalUsageMapPage, 0));
    EXPECT_FALSE(global.Contains(pager.PageCount() - 1));
    EXPECT_TRUE(global.Contains(pager.PageCount() + 5));
}

}  // namespace
}  // namespace qinghe::store
