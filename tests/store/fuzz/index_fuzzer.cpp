// libFuzzer target for index maintenance: the bytes become inserts, updates and deletes on a copy
// of an Access table with a unique key and a second index (Table1 of testV2000.mdb), with texts
// from an alphabet that holds letters of both cases, digits, blanks, underscores and characters
// the store has no index key for. Each write must succeed exactly when the model says it may (no
// duplicate key, every character indexable), the rows must read back as the model has them, and
// both indexes must match the rows. A mismatch is a finding.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>

#include "store/database.h"
#include "store/index_check.h"
#include "store/journal.h"
#include "tests/store/fuzz/scratch.h"

namespace {
using namespace qinghe::store;

std::string FixturePath() {
    // Built from its source folder; the fixtures lie beside the tests.
    return (std::filesystem::path(__FILE__).parent_path() / "../../fixtures/jet4/testV2000.mdb")
        .string();
}

struct Script {
    const uint8_t* data;
    size_t size;
    size_t at = 0;
    bool Empty() const { return at >= size; }
    uint8_t Byte() { return at < size ? data[at++] : 0; }
    std::u16string Text(size_t longest, bool& indexable) {
        static const char16_t kAlphabet[] = u"aAbB09 _zZ\u00e9\u957f";
        size_t length = 1 + Byte() % longest;
        std::u16string text;
        for (size_t i = 0; i < length; ++i) {
            char16_t c = kAlphabet[Byte() % 12];
            indexable = indexable && c < 0x80;
            text.push_back(c);
        }
        return text;
    }
};

// What the unique key compares: letters without regard to case.
std::u16string KeyOf(std::u16string text) {
    for (char16_t& c : text) {
        if (c >= u'a' && c <= u'z') c = static_cast<char16_t>(c - 32);
    }
    return text;
}

std::vector<Value> RowOf(const std::u16string& a, const std::u16string& b) {
    return {a, b, int64_t{1}, int64_t{2}, int64_t{3}, 4.5, 30000.0, int64_t{50000}, true};
}

[[noreturn]] void Finding(const std::string& what) {
    std::fprintf(stderr, "index fuzzer: %s\n", what.c_str());
    std::abort();
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const std::string path = testing::FuzzScratchPath("store-index-fuzz");
    std::filesystem::copy_file(FixturePath(), path,
                               std::filesystem::copy_options::overwrite_existing);
    std::filesystem::permissions(
        path, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
    std::remove(JournalPathFor(path).c_str());
    // The model: key → (A, B); the fixture's two rows first.
    std::map<std::u16string, std::pair<std::u16string, std::u16string>> model{
        {u"ABCDEFG", {u"abcdefg", u"hijklmnop"}}, {u"A", {u"a", u"b"}}};
    Script script{data, size};
    Database db(path, "", true);
    while (!script.Empty()) {
        Transaction t(db, Transaction::Kind::kWrite);
        Table table = t.OpenTable("Table1");
        std::vector<StoredRow> rows = table.ReadAll();
        uint8_t operation = script.Byte() % 4;
        bool indexable = true;
        std::u16string a = script.Text(8, indexable);
        std::u16string b = script.Text(70, indexable);
        StoredRow* row = rows.empty() ? nullptr : &rows[script.Byte() % rows.size()];
        bool allowed = indexable;
        bool done = true;
        try {
            if (operation < 2 || !row) {
                allowed = allowed && !model.count(KeyOf(a));
                table.Insert(RowOf(a, b));
                if (allowed) model[KeyOf(a)] = {a, b};
            } else if (operation == 2) {
                auto old = KeyOf(std::get<std::u16string>(row->values[0]));
                allowed = allowed && (KeyOf(a) == old || !model.count(KeyOf(a)));
                table.Update(row->id, RowOf(a, b));
                if (allowed) {
                    model.erase(old);
                    model[KeyOf(a)] = {a, b};
                }
            } else {
                allowed = true;
                table.Delete(row->id);
                model.erase(KeyOf(std::get<std::u16string>(row->values[0])));
            }
        } catch (const StoreError&) {
            done = false;
        }
        if (done != allowed)
            Finding(done ? "a write the indexes forbid succeeded" : "a write failed");
        if (done) t.Commit();
    }
    Transaction t(db, Transaction::Kind::kRead);
    Table table = t.OpenTable("Table1");
    std::map<std::u16string, std::pair<std::u16string, std::u16string>> stored;
    for (const StoredRow& row : table.ReadAll()) {
        auto a = std::get<std::u16string>(row.values[0]);
        stored[KeyOf(a)] = {a, std::get<std::u16string>(row.values[1])};
    }
    if (stored != model) Finding("the rows differ from the writes");
    for (size_t i = 0; i < table.Def().realIndexes.size(); ++i) {
        IndexCheck check = CheckIndex(db.GetPager(), table, i);
        if (!check.problems.empty()) Finding(check.problems.front());
    }
    return 0;
}
