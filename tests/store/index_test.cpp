// Indexes: our reader against the index pages Access wrote into the fixtures, and the indexes kept
// through inserts, updates and deletes (leaf splits, new levels, unique keys, refused values).
#include <gtest/gtest.h>

#include "store/database.h"
#include "store/index_check.h"
#include "store/index_key.h"
#include "store/index_page.h"
#include "store/index_scan.h"
#include "tests/store/store_test_support.h"

namespace qinghe::store {
namespace {

using testing::Fixture;
using testing::ScratchDir;

// Runs CheckIndex over each of the table's real indexes, reports every problem as a non-fatal
// failure naming the table and the index's position, and, when a counter is passed, adds the
// index's unverified keys to it so that callers can total them across tables.
void ExpectIndexesSound(Database& db, Transaction& t, const std::string& table,
                        size_t* unverified = nullptr) {
    Table opened = t.OpenTable(table);
    for (size_t i = 0; i < opened.Def().realIndexes.size(); ++i) {
        IndexCheck check = CheckIndex(db.GetPager(), opened, i);
        for (const std::string& problem : check.problems)
            ADD_FAILURE() << table << " index " << i << ": " << problem;
        if (unverified) *unverified += check.unverifiedKeys;
    }
}

// Opens each fixture read-only and checks every index of every table that TableNames(true) lists
// against the rows, so index pages that Access wrote must pass the same checks as the ones the
// store writes.
TEST(Index, EveryIndexOfEveryFixtureMatchesItsRows) {
    struct Case {
        const char* file;
        const char* password;
        size_t unverifiedKeys;  // texts with characters whose key we do not know ("-1")
    } cases[] = {{"V2000_empty.mdb", "", 0},
                 {"V2000_no-password.mdb", "", 0},
                 {"V2000_with-password.mdb", "password", 0},
                 {"V2000_numeric.mdb", "", 0},
                 {"testV2000.mdb", "", 0},
                 {"delTestV2000.mdb", "", 0},
                 {"overflowTestV2000.mdb", "", 0},
                 {"fixedTextTestV2000.mdb", "", 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        Database db(Fixture(c.file), c.password, false);
        Transaction t(db, Transaction::Kind::kRead);
        size_t indexes = 0;
        size_t unverified = 0;
        for (const std::string& table : t.TableNames(true)) {
            ExpectIndexesSound(db, t, table, &unverified);
            indexes += t.OpenTable(table).Def().realIndexes.size();
        }
        EXPECT_GT(indexes, 0u);  // the system tables have indexes in every file
        // Exact equality: a fixture that gains or loses texts whose key cannot be verified fails
        // here, not only one that has more of them.
        EXPECT_EQ(unverified, c.unverifiedKeys);
    }
}

// Table1 of testV2000.mdb: a unique, required primary key on Text column A and an index on Text
// column B, both written by Access.
std::vector<Value> Table1Row(const std::u16string& a, const std::u16string& b) {
    // Gives one value for each of Table1's nine columns in column order; only A and B vary, so
    // each row differs from another only in the two indexed columns.
    return {a, b, int64_t{1}, int64_t{2}, int64_t{3}, 4.5, 30000.0, int64_t{50000}, true};
}

// Adding 100000 gives a fixed six digits for numbers up to 899999, so text order follows numeric
// order; for example, Numbered(u"key ", 42) yields "key 100042".
std::u16string Numbered(const char16_t* stem, int number) {
    std::u16string text = stem;
    std::string digits = std::to_string(100000 + number);
    text.append(digits.begin(), digits.end());
    return text;
}

// Opens a new read-only Database, so the check reads what the last commit left in the file after
// the writing Database has been closed.
void ExpectAllIndexesSound(const std::string& path, const std::string& table) {
    Database db(path, "", false);
    Transaction t(db, Transaction::Kind::kRead);
    ExpectIndexesSound(db, t, table);
}

TEST(Index, InsertsUpdatesAndDeletesKeepEveryIndexSound) {
    ScratchDir dir;
    std::string path = dir.Copy("testV2000.mdb");
    constexpr int kRows = 3000;  // some dozens of leaves under a new intermediate root
    {
        Database db(path, "", true);
        Transaction t(db, Transaction::Kind::kWrite);
        Table table = t.OpenTable("Table1");
        // Keys arrive out of order, so that entries go into the middle of full leaves.
        for (int i = 0; i < kRows; ++i) {
            // 7919 is prime and does not divide 3000, so n visits each of 0..2999 exactly once,
            // keeping A unique for the primary key; for example, i=1 gives 1919 and i=2 gives
            // 15838 % 3000 = 838.
            int n = (i * 7919) % kRows;
            // Long texts in B give its index a third level.
            table.Insert(Table1Row(Numbered(u"key ", n),
                                   std::u16string(60, u'b') + Numbered(u"_", kRows - n)));
        }
        t.Commit();
    }
    ExpectAllIndexesSound(path, "Table1");
    {
        Database db(path, "", false);
        Transaction t(db, Transaction::Kind::kRead);
        Table table = t.OpenTable("Table1");
        // Each index root must now be an intermediate node page and not a leaf, so every index has
        // grown at least one level.
        for (const RealIndex& index : table.Def().realIndexes)
            EXPECT_EQ(db.GetPager().Read(index.rootPage)[0], jet::kIndexNodePage);
        // The second index is the one on B; its root's first child also being a node page shows
        // the third level that the long B texts were meant to build.
        uint32_t rootPage = table.Def().realIndexes[1].rootPage;
        IndexPage root = ReadIndexPage(db.GetPager().Read(rootPage), rootPage);
        EXPECT_EQ(db.GetPager().Read(ChildPage(root.entries.front()))[0], jet::kIndexNodePage);
    }
    {
        Database db(path, "", true);
        Transaction t(db, Transaction::Kind::kWrite);
        Table table = t.OpenTable("Table1");
        // The table held two rows before the test, so the primary key counts 3000 + 2 entries.
        EXPECT_EQ(table.Def().realIndexes[0].entryCount, kRows + 2u);
        std::vector<StoredRow> rows = table.ReadAll();
        for (size_t i = 0; i < rows.size(); ++i) {
            // Deletes one row in three and gives another one in three a new A, which removes its
            // old key from the unique index and adds the new one; the index i makes each new key
            // unique, for example "changed 100004".
            if (i % 3 == 0) {
                table.Delete(rows[i].id);
            } else if (i % 3 == 1) {
                rows[i].values[0] = Numbered(u"changed ", static_cast<int>(i));
                table.Update(rows[i].id, rows[i].values);
            }
        }
        t.Commit();
    }
    ExpectAllIndexesSound(path, "Table1");
    {
        // Emptying the table folds the levels back into one leaf.
        Database db(path, "", true);
        Transaction t(db, Transaction::Kind::kWrite);
        Table table = t.OpenTable("Table1");
        // The rows are read into a vector before any delete, so the deletes do not run over a
        // table that is changing under them.
        for (const StoredRow& row : table.ReadAll())
            table.Delete(row.id);
        // One row is left so that the final check runs over an index that still has an entry.
        table.Insert(Table1Row(u"last", u"one"));
        t.Commit();
    }
    ExpectAllIndexesSound(path, "Table1");
}

// Each case starts from a fresh copy; the refused Insert and, where tried, the refused Update must
// throw StoreError, and after a commit the file must be byte for byte as it was, so no refused
// write may leave a row or an index entry behind.
TEST(Index, RefusedWritesLeaveTheTableAsItWas) {
    struct Case {
        const char* name;
        std::u16string a;
        std::u16string b;
        bool nullKey;
    } cases[] = {
        {"a key the unique primary key already holds", u"A", u"other", false},
        {"a character without a known index key", u"caf\u00e9", u"b", false},
        {"a Chinese text", u"\u9752\u79be", u"b", false},
        {"no value for a required key", u"", u"b", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScratchDir dir;
        std::string path = dir.Copy("testV2000.mdb");
        std::string before = testing::ReadAll(path);
        Database db(path, "", true);
        Transaction t(db, Transaction::Kind::kWrite);
        Table table = t.OpenTable("Table1");
        std::vector<Value> row = Table1Row(c.a, c.b);
        // A null, shown by monostate, replaces A to test the required key.
        if (c.nullKey) row[0] = std::monostate{};
        EXPECT_THROW(table.Insert(row), StoreError);
        EXPECT_EQ(table.ReadAll().size(), 2u);
        StoredRow first = table.ReadAll()[0];
        std::vector<Value> changed = first.values;
        changed[0] = row[0];
        // The Update is tried only for the two cases whose A has no known index key; the null and
        // duplicate-key cases test Insert alone.
        if (!std::holds_alternative<std::monostate>(row[0]) && c.a != u"A") {
            EXPECT_THROW(table.Update(first.id, changed), StoreError);
            EXPECT_EQ(table.ReadRow(first.id), first.values);
        }
        t.Commit();
        EXPECT_EQ(testing::ReadAll(path), before);
    }
}

TEST(Index, TablesWithAnIndexTheStoreCannotKeepStayReadOnly) {
    // Table4's primary key is on a Replication ID (GUID) column.
    ScratchDir dir;
    std::string path = dir.Copy("testV2000.mdb");
    Database db(path, "", true);
    Transaction t(db, Transaction::Kind::kWrite);
    Table table = t.OpenTable("Table4");
    // Table4's key column has no known key, so even an Insert is refused and the table must stay
    // empty.
    EXPECT_THROW(table.Insert({u"c", Bytes(16, 1)}), StoreError);
    EXPECT_TRUE(table.ReadAll().empty());
}

// Builds a one-column definition for each type and direction, then checks that the keys of null
// followed by each value in ascending order compare strictly increasing in an ascending index and
// never increasing in a descending one.
TEST(Index, KeysSortAsTheValuesDo) {
    struct Case {
        uint8_t type;
        std::vector<Value> ascending;
    } cases[] = {
        {jet::kByte, {int64_t{0}, int64_t{1}, int64_t{127}, int64_t{128}, int64_t{255}}},
        {jet::kInteger, {int64_t{-32768}, int64_t{-1}, int64_t{0}, int64_t{1}, int64_t{32767}}},
        {jet::kLong,
         {int64_t{INT32_MIN}, int64_t{-256}, int64_t{0}, int64_t{255}, int64_t{INT32_MAX}}},
        {jet::kCurrency, {int64_t{-10000000}, int64_t{-1}, int64_t{0}, int64_t{99999999999}}},
        {jet::kDouble, {-1e300, -2.5, -0.0001, 0.0, 1e-300, 3.25, 1e300}},
        {jet::kSingle, {-1e30, -2.5, 0.0, 0.5, 1e30}},
        {jet::kDateTime, {-700000.0, -1.5, 0.0, 36526.25, 2958465.99}},
        {jet::kText,
         {std::u16string(u"ab"), std::u16string(u"abc"), std::u16string(u"B"),
          std::u16string(u"b1"), std::u16string(u"Z")}},
    };
    for (const Case& c : cases) {
        for (bool ascending : {true, false}) {
            SCOPED_TRACE(std::to_string(c.type) + (ascending ? " ascending" : " descending"));
            TableDef def;
            Column column;
            column.type = c.type;
            column.sortOrder = jet::kSortGeneral;
            def.columns.push_back(column);
            RealIndex index;
            index.columns.push_back({0, ascending});
            // The null key comes first, so an ascending index must place null before every value
            // and a descending one must not.
            std::vector<Bytes> keys{IndexKey(def, index, {std::monostate{}})};
            for (const Value& value : c.ascending)
                keys.push_back(IndexKey(def, index, {value}));
            for (size_t i = 1; i < keys.size(); ++i)
                EXPECT_EQ(CompareKeys(keys[i - 1], keys[i]) < 0, ascending) << i;
        }
    }
}

// Kinds of key no Access-written index in the test files shows (Yes/No and GUID columns, text in
// another sort order): refused, never guessed.
TEST(Index, ColumnsWhoseKeysAreNotKnownHaveNoKey) {
    struct Case {
        const char* name;
        uint8_t type;
        uint16_t sortOrder;
        Value value;
    } cases[] = {
        {"text in the Chinese (PRC) sort order", jet::kText, jet::kSortChinesePrc,
         std::u16string(u"abc")},
        {"Yes/No", jet::kBoolean, 0, true},
        {"GUID", jet::kGuid, 0, Bytes(16, 0x5A)},
        {"memo", jet::kMemo, jet::kSortGeneral, std::u16string(u"abc")},
    };
    // For each kind, the column must be reported as not indexable and IndexKey must throw
    // UnindexableValue rather than return a key, even for a memo column with the general sort
    // order.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TableDef def;
        Column column;
        column.type = c.type;
        column.sortOrder = c.sortOrder;
        def.columns.push_back(column);
        RealIndex index;
        index.columns.push_back({0, true});
        EXPECT_FALSE(IsIndexableColumn(column));
        EXPECT_THROW(IndexKey(def, index, {c.value}), UnindexableValue);
    }
}

// Of the 1000 rows added, every tenth one (i = 0, 10, ..., 990) has B "tenth", so the lookup on
// the B index must find exactly 100 rows.
TEST(Index, LooksUpRowsThroughTheIndex) {
    ScratchDir dir;
    std::string path = dir.Copy("testV2000.mdb");
    Database db(path, "", true);
    Transaction t(db, Transaction::Kind::kWrite);
    Table table = t.OpenTable("Table1");
    for (int i = 0; i < 1000; ++i)
        table.Insert(Table1Row(Numbered(u"k", i), i % 10 == 0 ? u"tenth" : u"other"));
    TableDef def = table.Def();
    // The key is built from a whole row, and only the B value decides it for index 1, so A is left
    // empty.
    Bytes key = IndexKey(def, def.realIndexes[1], Table1Row(u"", u"tenth"));
    std::optional<std::vector<RowId>> rows = table.FindByIndex(1, key);
    ASSERT_TRUE(rows);
    EXPECT_EQ(rows->size(), 100u);
    for (const RowId& id : *rows)
        EXPECT_EQ(std::get<std::u16string>(table.ReadRow(id)->at(1)), u"tenth");
}

// Rows are added, some are updated (90 x's in B may move a row) and some are deleted; then, for
// each condition, the rows found through the chosen index must equal those a full scan finds, in
// the same order.
TEST(Index, WhereLookupsThroughAnIndexMeetTheRowsAScanMeets) {
    ScratchDir dir;
    std::string path = dir.Copy("testV2000.mdb");
    Database db(path, "", true);
    Transaction t(db, Transaction::Kind::kWrite);
    Table table = t.OpenTable("Table1");
    for (int i = 0; i < 1200; ++i)
        table.Insert(Table1Row(Numbered(u"k", i), i % 10 == 0 ? u"Tenth" : Numbered(u"b", i)));
    // Moved and deleted rows: the index names their original slots.
    std::vector<StoredRow> rows = table.ReadAll();
    for (size_t i = 0; i < rows.size(); i += 7) {
        rows[i].values[1] = i % 10 == 0 ? std::u16string(u"tenth") : std::u16string(90, u'x');
        table.Update(rows[i].id, rows[i].values);
    }
    for (size_t i = 3; i < rows.size(); i += 11)
        table.Delete(rows[i].id);

    for (const char* where : {"B = \"TENTH\"", "A = \"k100500\"", "A = \"k100500\" and B = \"x\"",
                              "B = \"nowhere\"", "A = \"a\""}) {
        SCOPED_TRACE(where);
        Source source = ParseSource(std::string("Table1 where ") + where);
        // Each of these conditions must be answered through an index, so the comparison below
        // tests an index lookup against a scan.
        ASSERT_TRUE(ChooseIndex(table.Def(), source.where));
        RowFilter filter(table.Def(), source.where);
        // Runs the given scan, keeps the ids of the rows the filter accepts, then uses the map the
        // scan returns to turn the id of each moved row into its original id, so both lists name
        // the same row the same way.
        auto collect = [&](auto scan) {
            std::vector<RowId> found;
            std::map<RowId, RowId> movedFrom = scan([&](const RowId& here, const RowReader& row) {
                if (filter.Matches(row)) found.push_back(here);
            });
            for (RowId& id : found)
                id = OriginalRowId(movedFrom, id);
            return found;
        };
        std::vector<RowId> indexed = collect(
            [&](const Table::RowVisitor& visit) { return ScanWhere(table, source.where, visit); });
        std::vector<RowId> scanned =
            collect([&](const Table::RowVisitor& visit) { return table.Scan(visit); });
        EXPECT_EQ(indexed, scanned);
    }
    // Conditions an index cannot answer exactly are left to the scan.
    for (const char* where : {"A <> \"a\"", "C = 2", "A like \"k*\"", "A = \"caf\u00e9\""}) {
        SCOPED_TRACE(where);
        EXPECT_FALSE(
            ChooseIndex(table.Def(), ParseSource(std::string("Table1 where ") + where).where));
    }
}

}  // namespace
}  // namespace qinghe::store
