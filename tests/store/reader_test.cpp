// Reading real Access 2000 files: tables, typed values, deleted and moved rows, passwords, and
// clear failures on files that are not (or no longer) Jet 4 databases.
#include <gtest/gtest.h>

#include <sstream>

#include "store/csv.h"
#include "store/database.h"
#include "store/jet_date.h"
#include "store/text.h"
#include "tests/store/store_test_support.h"
#include "util/gbk.h"

namespace qinghe::store {
namespace {

using namespace std::string_literals;
using testing::Fixture;
using testing::ScratchDir;

// Exports a whole table as CSV in its own read transaction. A StoreError from ExportCsv reaches
// the caller, which the damage test relies on.
std::string Export(Database& db, const std::string& table) {
    Transaction t(db, Transaction::Kind::kRead);
    Table opened = t.OpenTable(table);
    std::ostringstream out;
    ExportCsv(opened, out);
    return out.str();
}

TEST(Reader, ListsTheUserTablesOfEveryFixture) {
    // The expected names are vectors, so EXPECT_EQ also checks the order in which TableNames
    // returns them.
    struct Case {
        const char* file;
        std::vector<std::string> tables;
    } cases[] = {
        {"V2000_empty.mdb", {}},
        {"V2000_no-password.mdb", {"Table1"}},
        {"V2000_numeric.mdb", {"test"}},
        {"testV2000.mdb", {"Table1", "Table2", "Table3", "Table4"}},
        {"delTestV2000.mdb", {"Table"}},
        {"overflowTestV2000.mdb", {"Table1"}},
        {"fixedTextTestV2000.mdb", {"users"}},
    };
    for (const Case& c : cases) {
        Database db(Fixture(c.file), "", false);
        Transaction t(db, Transaction::Kind::kRead);
        // With false only user tables are listed. With true, system tables join them, and
        // MSysObjects must appear even in the empty fixture.
        EXPECT_EQ(t.TableNames(false), c.tables) << c.file;
        std::vector<std::string> all = t.TableNames(true);
        EXPECT_NE(std::find(all.begin(), all.end(), "MSysObjects"), all.end()) << c.file;
    }
}

TEST(Reader, DecodesEveryColumnTypeOfARow) {
    Database db(Fixture("testV2000.mdb"), "", false);
    Transaction t(db, Transaction::Kind::kRead);
    Table table = t.OpenTable("table1");  // names are case-insensitive
    std::vector<StoredRow> rows = table.ReadAll();
    ASSERT_EQ(rows.size(), 2u);
    // Columns in table order: two texts, three integers, a double, a date, currency and a boolean.
    const std::vector<Value>& v = rows[0].values;
    EXPECT_EQ(Utf16ToUtf8(std::get<std::u16string>(v[0])), "abcdefg");
    EXPECT_EQ(Utf16ToUtf8(std::get<std::u16string>(v[1])), "hijklmnop");
    EXPECT_EQ(std::get<int64_t>(v[2]), 2);
    EXPECT_EQ(std::get<int64_t>(v[3]), 222);
    EXPECT_EQ(std::get<int64_t>(v[4]), 333333333);
    EXPECT_DOUBLE_EQ(std::get<double>(v[5]), 444.555);
    EXPECT_EQ(FromJetDate(std::get<double>(v[6])), (DateTime{1974, 9, 21, 0, 0, 0}));
    // 35000 ten-thousandths stands for 3.5.
    EXPECT_EQ(std::get<int64_t>(v[7]), 35000);  // Currency in ten-thousandths
    EXPECT_TRUE(std::get<bool>(v[8]));
    // The second row covers the false value of the boolean.
    EXPECT_FALSE(std::get<bool>(rows[1].values[8]));
}

// Stored texts: two bytes a character, or (after the FF FE marker) runs of one-byte characters
// and two-byte ones, a zero byte switching between them; a lone byte left at the end is dropped.
TEST(Reader, DecodesStoredTextInBothForms) {
    struct Case {
        std::vector<uint8_t> stored;
        std::u16string text;
    } cases[] = {
        {{}, u""},
        {{0x61, 0x00, 0x2D, 0x4E}, u"a\u4E2D"},
        {{0x61, 0x00, 0x2D}, u"a"},
        {{0xFF, 0xFE}, u""},
        {{0xFF, 0xFE, 'h', 't', 't', 'p'}, u"http"},
        {{0xFF, 0xFE, 'a', 0x00, 0x2D, 0x4E, 0x87, 0x65, 0x00, 'b', 'c'}, u"a\u4E2D\u6587bc"},
        {{0xFF, 0xFE, 0x00, 0x2D, 0x4E, 0x00, 0x00, 0x2D, 0x4E}, u"\u4E2D\u4E2D"},
        {{0xFF, 0xFE, 'x', 0x00, 0x2D}, u"x"},
    };
    // Each case is compared as UTF-16 and again after conversion to UTF-8. The streamed byte count
    // identifies the case.
    for (const Case& c : cases) {
        EXPECT_EQ(DecodeJetText(c.stored), c.text) << c.stored.size();
        EXPECT_EQ(Utf16ToUtf8(DecodeJetText(c.stored)), Utf16ToUtf8(c.text));
    }
    // Encoding and decoding must round-trip both compressed and uncompressed. The inputs are 300
    // plain letters and a mix of Chinese, ASCII and a digit.
    for (const std::u16string& text :
         {std::u16string(300, u'u'), u"\u97E9\u7248 T\u6064 Nike 9"s}) {
        for (bool compress : {false, true})
            EXPECT_EQ(DecodeJetText(EncodeJetText(text, compress)), text) << compress;
    }
    // Utf16ToUtf8 is checked on its own as well, since the comparisons above go through it.
    EXPECT_EQ(Utf16ToUtf8(u"http://a.example/?id=1"), "http://a.example/?id=1");
    EXPECT_EQ(Utf16ToUtf8(u"\u97E9\u7248 T\u6064"), "\xE9\x9F\xA9\xE7\x89\x88 T\xE6\x81\xA4");
}

TEST(Reader, SkipsDeletedRowsAndFollowsMovedOnes) {
    Database deleted(Fixture("delTestV2000.mdb"), "", false);
    // Only two rows survive in the export of delTestV2000's table; deleted rows leave no line.
    EXPECT_EQ(Export(deleted, "Table"), "a,b\n\"z\",\"y\"\n\"v\",\"u\"\n");

    Database overflow(Fixture("overflowTestV2000.mdb"), "", false);
    Transaction t(overflow, Transaction::Kind::kRead);
    std::vector<StoredRow> rows = t.OpenTable("Table1").ReadAll();
    ASSERT_EQ(rows.size(), 7u);
    // Rows 3 and 5 were moved to other pages; they keep the slot they were first written to.
    std::set<RowId> ids;
    for (const StoredRow& row : rows)
        ids.insert(row.id);
    EXPECT_EQ(ids.size(), 7u);
    for (const StoredRow& row : rows)
        EXPECT_EQ(row.id.page, 27u);
}

TEST(Reader, ChecksTheDatabasePassword) {
    // A temporary Database is opened and closed at once; only whether the constructor throws
    // matters.
    EXPECT_NO_THROW(Database(Fixture("V2000_with-password.mdb"), "password", false));
    // The password must match exactly. An empty one, a case change, a trailing space and a missing
    // last letter are each refused with the same message.
    for (const char* wrong : {"", "Password", "password ", "passwor"}) {
        try {
            Database(Fixture("V2000_with-password.mdb"), wrong, false);
            ADD_FAILURE() << "opened with " << wrong;
        } catch (const StoreError& e) {
            EXPECT_STREQ(e.what(), "wrong database password");
        }
    }
    // A file without a password opens whatever the caller passes, as with Jet.
    EXPECT_NO_THROW(Database(Fixture("V2000_no-password.mdb"), "anything", false));
    Database db(Fixture("V2000_with-password.mdb"), "password", false);
    // With the right password the content decodes normally.
    EXPECT_EQ(Export(db, "Table1"), "ID,Data\n1,\"One\"\n2,\"Two\"\n3,\"Three\"\n");
}

TEST(Reader, RefusesFilesThatAreNotJet4WithAReason) {
    ScratchDir dir;
    std::string good = testing::ReadAll(Fixture("testV2000.mdb"));
    // Returns a copy of the good file with one byte replaced, so each such case differs from a
    // valid database in that byte alone.
    auto withByte = [&](size_t at, char value) {
        std::string bytes = good;
        bytes[at] = value;
        return bytes;
    };
    // Each reason is a substring that must appear in the error text. The cases cover an empty
    // file, text, zeros, two values at offset 0x14, a file cut to two 4096-byte pages, and a
    // changed byte at the start of page 2.
    struct Case {
        const char* name;
        std::string bytes;
        const char* reason;
    } cases[] = {
        {"empty", "", "too short"},
        {"text", std::string(20000, 'x'), "no Jet signature"},
        {"page of zeros", std::string(3 * 4096, '\0'), "no Jet signature"},
        {"Jet 3", withByte(0x14, 0), "Jet 4"},
        {"Access 2007", withByte(0x14, 2), "Jet 4"},
        {"cut after two pages", good.substr(0, 2 * 4096), "too short"},
        {"catalogue page overwritten", withByte(2 * 4096, 7), "catalogue"},
    };
    for (const Case& c : cases) {
        std::string path = dir.File(c.name);
        testing::WriteAll(path, c.bytes);
        // Every case must throw StoreError; getting a Database at all is a failure.
        try {
            Database db(path, "", false);
            ADD_FAILURE() << c.name << " opened";
        } catch (const StoreError& e) {
            EXPECT_NE(std::string(e.what()).find(c.reason), std::string::npos)
                << c.name << ": " << e.what();
        }
    }
    // A path that does not exist also fails with StoreError.
    EXPECT_THROW(Database(dir.File("missing.mdb"), "", false), StoreError);
}

TEST(Reader, DamageInsideATableFailsThatReadOnly) {
    ScratchDir dir;
    std::string bytes = testing::ReadAll(Fixture("testV2000.mdb"));
    // Table1's data page (27): a row offset pointing into the page header.
    bytes[27 * 4096 + 14] = 2;
    bytes[27 * 4096 + 15] = 0;
    std::string path = dir.File("damaged.mdb");
    testing::WriteAll(path, bytes);
    // The damaged file still opens; the damage shows only when Table1's page is read.
    Database db(path, "", false);
    EXPECT_THROW(Export(db, "Table1"), StoreError);
    // Another table of the same open database still exports, so the failure stays with the table
    // that reads the damaged page.
    EXPECT_NO_THROW(Export(db, "Table4"));
}

}  // namespace
}  // namespace qinghe::store
