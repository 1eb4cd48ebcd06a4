// The store against mdbtools, the independent Jet reader: every table of every fixture exports to
// exactly the bytes `mdb-export` prints.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <sstream>

#include "app/client_database.h"
#include "store/create.h"
#include "store/csv.h"
#include "store/data_page.h"
#include "store/database.h"
#include "store/index_check.h"
#include "store/jet_date.h"
#include "store/text.h"
#include "store/usage_map.h"

#include <algorithm>
#include <map>
#include <random>

#include "tests/store/fuzz/writer_script.h"
#include "tests/store/store_test_support.h"
#include "util/gbk.h"

namespace qinghe::store {
namespace {

// Runs a shell command in the C locale with stderr thrown away, and returns all it printed on
// stdout. If the pipe cannot be opened, the result is empty.
std::string RunCommand(const std::string& command) {
    std::string output;
    // Setting LC_ALL=C keeps the tools' output independent of the locale of the machine running
    // the tests.
    FILE* pipe = popen(("LC_ALL=C " + command + " 2>/dev/null").c_str(), "r");
    if (!pipe) return output;
    char buffer[4096];
    size_t got;
    // Reads in 4096-byte chunks until fread returns 0 at the end of output. It appends exactly the
    // bytes read, so zero bytes and a missing final newline survive.
    while ((got = fread(buffer, 1, sizeof buffer, pipe)) > 0)
        output.append(buffer, got);
    pclose(pipe);
    return output;
}

// Splits text at newlines and drops empty lines, so a trailing newline never yields an empty table
// name.
std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        if (!line.empty()) lines.push_back(line);
    return lines;
}

// Each .mdb fixture in the fixture folder is opened read-only. Every table mdbtools lists is then
// exported through the store and compared with mdb-export's output.
TEST(Mdbtools, ExportMatchesMdbExportForEveryFixtureTable) {
    int compared = 0;
    for (const auto& entry : std::filesystem::directory_iterator(testing::Fixture(""))) {
        if (entry.path().extension() != ".mdb") continue;
        std::string path = entry.path().string();
        // Only fixtures whose file name contains "with-password" get the password "password". All
        // others get an empty one, which a file without a password accepts.
        std::string password = path.find("with-password") != std::string::npos ? "password" : "";
        Database db(path, password, false);
        // mdb-tables -S -1 lists one name per line with system tables included, so those must
        // export identically too. Each table gets its own read transaction.
        for (const std::string& table : Lines(RunCommand("mdb-tables -S -1 '" + path + "'"))) {
            Transaction t(db, Transaction::Kind::kRead);
            Table opened = t.OpenTable(table);
            std::ostringstream ours;
            ExportCsv(opened, ours);
            // The comparison is byte for byte: header, row order, quoting and number formats all
            // count. The streamed message names the differing file and table.
            EXPECT_EQ(ours.str(), RunCommand("mdb-export '" + path + "' '" + table + "'"))
                << entry.path().filename() << " " << table;
            ++compared;
        }
    }
    // Fails when nothing was compared, such as when mdb-tables is missing and every command prints
    // nothing.
    EXPECT_GT(compared, 0);
}

}  // namespace
}  // namespace qinghe::store

namespace qinghe::store {
namespace {

// Every database these tests create gets this password, and each open passes it again.
constexpr char kPassword[] = "Tq7#mLx2vB9e";

// What mdb-export prints for the values these tests write, formatted here independently of the
// store's own export.
std::string Quote(const std::string& text) {
    // Wraps the text in double quotes and doubles each quote inside: a title holding "x" with its
    // quotes comes out as """x""".
    std::string out = "\"";
    for (char c : text)
        out += c == '"' ? std::string("\"\"") : std::string(1, c);
    return out + "\"";
}

// %.16g prints at most 16 significant digits and no trailing zeros. For row 1, q1 = 10.25 prints
// as 10.25, and q2 = 10.25 / 3 prints as 3.416666666666667.
std::string Real(double value) {
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.16g", value);
    return buffer;
}

// One list_mocang row as the test models it. Values gives the eleven column values in table order
// for Insert and Update. Csv gives the line mdb-export should print for it. q3 is never kept but
// computed as q1 - q2 on both paths, so the two agree.
struct GoodsRow {
    int id;
    std::string tp, title, url, username;
    double q1, q2;
    int sc;
    DateTime ttime;
    bool favourite;

    std::vector<Value> Values() const {
        // Texts go to UTF-16, and the date goes through ToJetDate into its stored form.
        return {int64_t{id}, Utf8ToUtf16(tp),  Utf8ToUtf16(title),   q1,
                q2,          q1 - q2,          int64_t{sc},          ToJetDate(ttime),
                favourite,   Utf8ToUtf16(url), Utf8ToUtf16(username)};
    }
    std::string Csv() const {
        char date[32];
        // Dates print as month/day/two-digit year. For i = 1, DateTime{2011, 2, 2, 1, 1, 7}
        // becomes "02/02/11 01:01:07", quoted like text.
        std::snprintf(date, sizeof date, "%02d/%02d/%02d %02d:%02d:%02d", ttime.month, ttime.day,
                      ttime.year % 100, ttime.hour, ttime.minute, ttime.second);
        return std::to_string(id) + "," + Quote(tp) + "," + Quote(title) + "," + Real(q1) + "," +
               Real(q2) + "," + Real(q1 - q2) + "," + std::to_string(sc) + "," + Quote(date) + "," +
               (favourite ? "1" : "0") + "," + Quote(url) + "," + Quote(username);
    }
};

// Unlike Lines, this keeps empty lines, then sorts. Two exports thus compare as multisets of lines
// when their row order differs.
std::vector<std::string> SortedLines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    std::sort(lines.begin(), lines.end());
    return lines;
}

// Rows of `table` that were moved to another page (their first slot holds a pointer).
int MovedRows(Database& db, const Table& table) {
    int moved = 0;
    // Visits every page the table's owned-pages usage map lists and counts slots flagged
    // kRowPointer. A moved row leaves such a pointer in the slot where it first lived.
    for (uint32_t number : UsageMap(db.GetPager(), table.Def().ownedPages).Pages()) {
        const Page& page = db.GetPager().Read(number);
        for (unsigned row = 0; row < DataPageRowCount(page); ++row)
            moved += DataPageSlot(page, row).flags == jet::kRowPointer;
    }
    return moved;
}

TEST(Mdbtools, ReadsADatabaseWeCreatedFilledAndChanged) {
    testing::ScratchDir dir;
    std::string path = dir.File("qh_lumo.mdb");
    CreateDefaultDatabase(path, kPassword);
    const char* words[] = {"韩版",   "修身", "连衣裙", "女装",    "零食",
                           "化妆品", "饰品", "男装",   "\"特价\""};
    // model holds the expected content keyed by id. ids keeps the RowId Insert returned for each
    // i, so later updates and deletes reach the same rows.
    std::map<int, GoodsRow> model;
    std::map<int, RowId> ids;
    {
        Database db(path, kPassword, true);
        Transaction t(db, Transaction::Kind::kWrite);
        Table goods = t.OpenTable("list_mocang");
        for (int i = 1; i <= 1000; ++i) {
            // For i = 10, the title is words[1] twice plus " No.10". The url carries i % 7 * 150
            // q's, from 0 to 900, so row lengths vary widely. Rows with i divisible by 3 get
            // "67890" and the rest "12345". Every fifth row is a favourite.
            GoodsRow row{
                i,
                "http://img.example/" + std::to_string(i) + ".jpg",
                std::string(words[i % 9]) + words[(i / 9) % 9] + " No." + std::to_string(i),
                "http://buy.example/item?id=" + std::to_string(i) +
                    "&from=" + std::string(static_cast<size_t>(i % 7) * 150, 'q'),
                i % 3 ? "12345" : "67890",
                10 + i * 0.25,
                (10 + i * 0.25) / 3,
                i * 7,
                DateTime{2011, 1 + i % 12, 1 + i % 28, i % 24, i % 60, (i * 7) % 60},
                i % 5 == 0};
            std::vector<Value> values = row.Values();
            // Csv still prints i as the id. The test therefore relies on a fresh table numbering
            // these rows 1 to 1000 in insertion order.
            values[0] = Value{};  // AutoNumber
            ids[i] = goods.Insert(values).id;
            model[i] = row;
        }
        t.Commit();
    }
    {
        // Reopens the committed file, so the updates and deletes work on what the first session
        // wrote.
        Database db(path, kPassword, true);
        Transaction t(db, Transaction::Kind::kWrite);
        Table goods = t.OpenTable("list_mocang");
        for (int i = 1; i <= 1000; ++i) {
            // Only ids with i % 37 in 0 to 5 are updated: 1 to 5, 37 to 42, 74 to 79, and so on.
            if (i % 37 >= 6) continue;
            model[i].favourite = true;
            model[i].title += " 更新后的标题变得更长一些" + std::string(200, 'L');
            // Longer inline values grow the row; on a full page it has to move.
            model[i].tp = std::string(60, 'p');
            model[i].username = std::string(60, 'u');
            goods.Update(ids[i], model[i].Values());
        }
        // Deletes i = 2, 43, 84 … 986, which is 25 rows, leaving 975 in the model. The first of
        // them, i = 2, was updated just above.
        for (int i = 2; i <= 1000; i += 41) {
            goods.Delete(ids[i]);
            model.erase(i);
        }
        Table users = t.OpenTable("lc_mocang");
        // The id is left empty again, and mdb-export then shows it as 1.
        users.Insert({Value{}, u"张三", u"12345"});
        t.Commit();
    }

    // By default mdb-tables prints only user tables, separated by spaces, with a trailing space.
    EXPECT_EQ(RunCommand("mdb-tables '" + path + "'"), "lc_mocang list_mocang \n");
    std::string schema = RunCommand("mdb-schema '" + path + "' access");
    // These are exact mdb-schema texts in the access dialect, so every column type the store wrote
    // must read back under mdbtools' name for it.
    EXPECT_NE(schema.find("CREATE TABLE [lc_mocang]\n (\n\t[id]\t\t\tLong Integer, \n"
                          "\t[username]\t\t\tText (255), \n\t[qq]\t\t\tText (255)\n);"),
              std::string::npos)
        << schema;
    EXPECT_NE(
        schema.find("CREATE TABLE [list_mocang]\n (\n\t[id]\t\t\tLong Integer, \n"
                    "\t[tp]\t\t\tMemo/Hyperlink (255), \n\t[title]\t\t\tMemo/Hyperlink (255), \n"
                    "\t[q1]\t\t\tDouble, \n\t[q2]\t\t\tDouble, \n\t[q3]\t\t\tDouble, \n"
                    "\t[sc]\t\t\tLong Integer, \n\t[ttime]\t\t\tDateTime, \n"
                    "\t[zc]\t\t\tBoolean NOT NULL, \n\t[url]\t\t\tMemo/Hyperlink (255), \n"
                    "\t[username]\t\t\tMemo/Hyperlink (255)\n);"),
        std::string::npos)
        << schema;

    std::string exported = RunCommand("mdb-export '" + path + "' list_mocang");
    std::string expected = "id,tp,title,q1,q2,q3,sc,ttime,zc,url,username\n";
    for (const auto& [id, row] : model)
        expected += row.Csv() + "\n";
    // mdb-export prints rows in page order, which after moves and deletes need not be id order.
    // Only sorted lines are compared, and the header sorts in with them.
    EXPECT_EQ(SortedLines(exported), SortedLines(expected));
    EXPECT_EQ(RunCommand("mdb-export '" + path + "' lc_mocang"),
              "id,username,qq\n1,\"张三\",\"12345\"\n");

    // Our own export reads the rows in the same order as mdbtools.
    Database db(path, kPassword, false);
    Transaction t(db, Transaction::Kind::kRead);
    Table goods = t.OpenTable("list_mocang");
    std::ostringstream ours;
    ExportCsv(goods, ours);
    // Compared unsorted, byte for byte.
    EXPECT_EQ(ours.str(), exported);
    // The definition's row count must equal the 975 live rows: deletes lowered it, and updates
    // left it unchanged.
    EXPECT_EQ(goods.Def().rowCount, model.size());
    // At least one update grew a row past its page's free space and left a pointer behind.
    EXPECT_GT(MovedRows(db, goods), 0);
}

// Runs of writes made from random bytes, as the writer fuzzer makes them: what they leave reads
// the same through mdbtools as through the store.
TEST(Mdbtools, ReadsWhatRandomWritesLeave) {
    // The fixed seed gives the six runs the same 1500 bytes each time, so any failure repeats.
    std::mt19937 random(20261213);
    for (int run = 0; run < 6; ++run) {
        SCOPED_TRACE("run " + std::to_string(run));
        testing::ScratchDir dir;
        std::string path = dir.File("qh_lumo.mdb");
        CreateDefaultDatabase(path, kPassword);
        std::vector<uint8_t> script(1500);
        for (uint8_t& byte : script)
            byte = static_cast<uint8_t>(random());
        // Anything other than an empty string is the script's error text, and the run stops there.
        ASSERT_EQ(testing::RunWriterScript(path, kPassword, {script.data(), script.size()}), "");
        Database db(path, kPassword, false);
        Transaction t(db, Transaction::Kind::kRead);
        Table goods = t.OpenTable("list_mocang");
        std::ostringstream ours;
        ExportCsv(goods, ours);
        EXPECT_EQ(ours.str(), RunCommand("mdb-export '" + path + "' list_mocang"));
    }
}

TEST(Mdbtools, ReadsAFixtureWeAddedToChangedAndDeletedFrom) {
    testing::ScratchDir dir;
    // Works on a copy, so the fixture stays untouched. The copy starts with seven rows.
    std::string path = dir.Copy("overflowTestV2000.mdb");
    // Nine text columns of 50 characters that do not compress: the table's pages fill up quickly.
    std::u16string wide;
    for (int i = 0; i < 50; ++i)
        wide += static_cast<char16_t>(u'一' + i);
    // wideCsv is one CSV field for the wide text. wideRow joins nine of them with commas, for a
    // row whose nine columns all hold it.
    std::string wideCsv = Quote(Utf16ToUtf8(wide));
    std::string wideRow = wideCsv;
    for (int i = 1; i < 9; ++i)
        wideRow += "," + wideCsv;
    {
        Database db(path, "", true);
        Transaction t(db, Transaction::Kind::kWrite);
        Table table = t.OpenTable("Table1");
        std::vector<StoredRow> rows = table.ReadAll();
        ASSERT_EQ(rows.size(), 7u);
        // Each inserted row carries 50 two-byte characters in each of nine columns, about 900
        // bytes of text, so 14 rows span several pages.
        for (int i = 0; i < 14; ++i)
            table.Insert(std::vector<Value>(9, wide));
        // Grow the first row (row1col1) beyond its page, empty the second, delete a moved one.
        table.Update(rows[0].id, std::vector<Value>(9, wide));
        // A vector of nine default Values sets every column of rows[1] to null, which exports as
        // eight commas.
        table.Update(rows[1].id, std::vector<Value>(rows[1].values.size()));
        table.Delete(rows[5].id);
        // Null columns export as empty fields, and mdb-export doubles the quote in x"y.
        table.Insert(
            {u"新行", u"added", Value{}, Value{}, Value{}, Value{}, Value{}, u"x\"y", Value{}});
        t.Commit();
    }
    // There are 21 lines after the header. Fifteen are wide: the 14 inserts plus rows[0]. The rest
    // are the emptied row, four untouched fixture rows and the new row. That is 7 + 14 + 1 - 1
    // deleted = 21, the count checked at the end.
    std::string expected =
        "data1,data3,data4,data5,data6,data7,data8,data9,data10\n"
        ",,,,,,,,\n"
        "\"row4col1\",\"row4col2\",,,,,,,\n"
        ",\"row6col2\",\"row6col3\",,,,,,\n"
        "\"row7col1\",,,,,\"row7col7\",,,\n"
        ",\"row5col2\",,,,,,,\n"
        "\"新行\",\"added\",,,,,,\"x\"\"y\",\n";
    for (int i = 0; i < 15; ++i)
        expected += wideRow + "\n";
    std::string exported = RunCommand("mdb-export '" + path + "' Table1");
    EXPECT_EQ(SortedLines(exported), SortedLines(expected));
    Database db(path, "", false);
    Transaction t(db, Transaction::Kind::kRead);
    Table table = t.OpenTable("Table1");
    std::ostringstream ours;
    ExportCsv(table, ours);
    EXPECT_EQ(ours.str(), exported);
    EXPECT_EQ(table.Def().rowCount, 21u);
    EXPECT_GE(MovedRows(db, table), 2);  // Access moved two; the update above moved another
}

// Table1 of testV2000.mdb has a unique primary key and a second index, both on Text columns.
TEST(Mdbtools, ReadsAnIndexedFixtureTableAfterThousandsOfChanges) {
    testing::ScratchDir dir;
    std::string path = dir.Copy("testV2000.mdb");
    // Prints Table1's schema with its indexes in the postgres dialect. It is taken before and
    // after the writes, so any change in how mdbtools reads the index definitions shows up.
    auto schema = [&] {
        return RunCommand("mdb-schema --indexes -T Table1 '" + path + "' postgres");
    };
    std::string schemaBefore = schema();
    ASSERT_NE(schemaBefore.find("PRIMARY KEY"), std::string::npos);
    // Widens each byte to one UTF-16 unit, which suits only the ASCII texts built here.
    auto text = [](const std::string& ascii) { return std::u16string(ascii.begin(), ascii.end()); };
    {
        Database db(path, "", true);
        Transaction t(db, Transaction::Kind::kWrite);
        Table table = t.OpenTable("Table1");
        for (int i = 0; i < 3000; ++i) {
            // 7919 and 3000 share no factor, so n takes each value from 0 to 2999 exactly once,
            // out of order: i = 1 gives 1919, i = 2 gives 838. The first-column texts stay unique
            // while being inserted out of key order.
            int n = (i * 7919) % 3000;
            table.Insert({text("key " + std::to_string(100000 + n)),
                          text("B_" + std::to_string(n % 97)), int64_t{n % 256}, int64_t{n},
                          int64_t{n * 1000}, n / 8.0, 30000.0 + n, int64_t{n * 10000}, n % 2 == 0});
        }
        // The list holds the fixture's two rows plus the 3000 new ones, and i indexes this list,
        // not n.
        std::vector<StoredRow> rows = table.ReadAll();
        // Every i divisible by 5 (0, 5 … 3000) is deleted, 601 of 3002 rows, leaving 2401. Of the
        // others, those divisible by 3 get a new unique first text and an 80-character second one.
        // Both Text columns, which hold the indexes, then change.
        for (size_t i = 0; i < rows.size(); ++i) {
            if (i % 5 == 0) {
                table.Delete(rows[i].id);
            } else if (i % 3 == 0) {
                rows[i].values[0] = text("renamed " + std::to_string(i));
                rows[i].values[1] = text(std::string(80, 'b'));
                table.Update(rows[i].id, rows[i].values);
            }
        }
        t.Commit();
    }
    Database db(path, "", false);
    Transaction t(db, Transaction::Kind::kRead);
    Table table = t.OpenTable("Table1");
    // Each real index must report no problems and hold exactly one entry per live row, 2401.
    for (size_t i = 0; i < table.Def().realIndexes.size(); ++i) {
        IndexCheck check = CheckIndex(db.GetPager(), table, i);
        for (const std::string& problem : check.problems)
            ADD_FAILURE() << "index " << i << ": " << problem;
        EXPECT_EQ(check.entries, 2401u);
    }
    std::ostringstream ours;
    ExportCsv(table, ours);
    EXPECT_EQ(ours.str(), RunCommand("mdb-export '" + path + "' Table1"));
    EXPECT_EQ(schema(), schemaBefore);
    // mdb-count prints the count followed by a newline.
    EXPECT_EQ(RunCommand("mdb-count '" + path + "' Table1"), "2401\n");
}

}  // namespace
}  // namespace qinghe::store
