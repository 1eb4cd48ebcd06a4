// A search's goods saved through the address index the store keeps beside the file: a save finds
// the stored goods through it without a scan and leaves it as a rebuild from the file would, also
// when its pages double; when the side file is missing, damaged or stale, or another program
// changed the goods without a stamp, the save scans, stores every address once and rebuilds it;
// a save cut short at any step, or a power cut that keeps some of the side file's writes and loses
// others, leaves rows and an index that agree or that the next save rebuilds.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "goods/found_goods.h"
#include "store/connection.h"
#include "store/journal.h"
#include "store/os_file.h"
#include "store/side_index.h"
#include "store/text.h"
#include "tests/goods/default_database_test.h"
#include "tests/store/store_test_support.h"

namespace qinghe {
namespace {

using store::IoFault;
using store::IoStep;
using store::testing::ReadAll;
using store::testing::WriteAll;

const DateTime kEarlier{2012, 3, 4, 5, 6, 7};
const DateTime kLater{2012, 3, 5, 8, 0, 0};
// Goods stored before each test: the index of 200 fits one bucket page; of 600, four.
constexpr int kStored = 200;
constexpr int kStoredOnPages = 600;
constexpr size_t kSidePageSize = 4096;

std::string Address(int number) {
    return "http://buy.example/item?id=" + std::to_string(number) +
           "&pid=" + std::string(static_cast<size_t>(40 + number % 50), 'x');
}

FoundGoods Goods(std::string url, const std::string& title) {
    return {std::move(url), "http://img/" + title, title, 10, 1, 9, 3};
}

// A search of 20 stored goods and 20 new ones, the way the benchmark's is made.
std::vector<FoundGoods> Answer(int stored = kStored) {
    std::vector<FoundGoods> goods;
    for (int i = 0; i < 20; ++i) {
        goods.push_back(Goods(Address(i * (stored / 20) + 3), "again " + std::to_string(i)));
        goods.push_back(Goods(Address(stored + 100 + i), "new " + std::to_string(i)));
    }
    return goods;
}

std::string Shouted(std::string text) {
    for (char& c : text)
        c = static_cast<char>(c >= 'a' && c <= 'z' ? c - 32 : c);
    return text;
}

struct Row {
    int id;
    std::string url;
    bool favourite;
};

class FoundGoodsIndexTest : public testing::DefaultDatabaseTest {
  protected:
    explicit FoundGoodsIndexTest(int stored = kStored) : stored_(stored) {}

    void SetUp() override {
        DefaultDatabaseTest::SetUp();
        for (int first = 0; first < stored_; first += 40) {
            std::vector<FoundGoods> goods;
            for (int number = first; number < first + 40; ++number)
                goods.push_back(Goods(Address(number), "goods " + std::to_string(number)));
            ASSERT_TRUE(Save(goods, kEarlier));
        }
        ASSERT_EQ(connection_.Execute("update  list_mocang set zc=true where id=34"), 1);
        connection_.Close();
    }
    void TearDown() override {
        store::SetIoFaultHook({});
        DefaultDatabaseTest::TearDown();
    }

    std::string IndexPath() const { return store::SideIndexPathFor(path_); }
    std::string JournalPath() const { return store::JournalPathFor(path_); }

    // Saves through a connection of its own, as the client opens one per search.
    bool Save(const std::vector<FoundGoods>& goods, const DateTime& time) {
        store::Connection connection;
        if (!connection.Open(path_, kPassword)) return false;
        store::Recordset recordset;
        recordset.Bind(connection);
        const bool stored = StoreFoundGoods(recordset, goods, "12345", time);
        EXPECT_TRUE(stored) << recordset.LastError();
        return stored;
    }

    // The save's steps on the disk, and whether it rebuilt the index while it looked the
    // addresses up: the side file is written before the journal is.
    bool SaveRebuilds(const std::vector<FoundGoods>& goods) {
        std::vector<std::string> written;
        store::SetIoFaultHook([&](IoStep step, const std::string& path) {
            if (step == IoStep::kWrite) written.push_back(path);
            return IoFault::kNone;
        });
        const bool stored = Save(goods, kLater);
        store::SetIoFaultHook({});
        EXPECT_TRUE(stored);
        auto first = std::find_if(written.begin(), written.end(), [&](const std::string& path) {
            return path == JournalPath() || path == IndexPath() + "-new";
        });
        return first != written.end() && *first != JournalPath();
    }

    std::vector<Row> Rows() {
        store::Connection connection;
        EXPECT_TRUE(connection.Open(path_, kPassword));
        store::Recordset rows;
        rows.Bind(connection);
        EXPECT_TRUE(rows.Open("list_mocang"));
        std::vector<Row> all;
        for (; !rows.AtEnd(); rows.Next())
            all.push_back(
                {rows.FieldInt32("id"), rows.FieldText("url"), rows.FieldText("zc") == "True"});
        return all;
    }

    // Makes the side file afresh from the file as it is now, as a lookup that finds none does.
    void Rebuild() {
        std::filesystem::remove(IndexPath());
        store::Connection connection;
        ASSERT_TRUE(connection.Open(path_, kPassword));
        store::Recordset none;
        none.Bind(connection);
        ASSERT_TRUE(none.Open("list_mocang where url in (\"-\")"));
        EXPECT_EQ(none.RecordCount(), 0);
    }

    // The side file, as kept by the saves, lists what a rebuild from the file as it is would.
    void ExpectIndexAsRebuilt() {
        const std::optional<store::SideIndexContents> kept = store::ReadSideIndex(IndexPath());
        ASSERT_TRUE(kept.has_value());
        Rebuild();
        const std::optional<store::SideIndexContents> rebuilt = store::ReadSideIndex(IndexPath());
        ASSERT_TRUE(rebuilt.has_value());
        EXPECT_TRUE(kept->state == rebuilt->state);
        EXPECT_TRUE(kept->entries == rebuilt->entries);
        EXPECT_EQ(kept->entries.size(), Rows().size());
    }

    uint32_t BucketPages() {
        const std::optional<store::SideIndexContents> contents = store::ReadSideIndex(IndexPath());
        return contents ? contents->bucketPages : 0;
    }

    // Every address of `goods` in exactly one row, stored rows kept where they were and with
    // their favourite mark, and the rest of the table as it was.
    void ExpectStoredOnce(const std::vector<Row>& before, const std::vector<FoundGoods>& goods) {
        const std::vector<Row> after = Rows();
        std::map<int, const Row*> byId;
        for (const Row& row : after)
            byId[row.id] = &row;
        for (const Row& row : before) {
            ASSERT_TRUE(byId.contains(row.id)) << row.url;
            EXPECT_EQ(byId[row.id]->favourite, row.favourite) << row.url;
        }
        for (const FoundGoods& found : goods) {
            EXPECT_EQ(std::count_if(
                          after.begin(), after.end(),
                          [&](const Row& row) { return Shouted(row.url) == Shouted(found.url); }),
                      1)
                << found.url;
        }
        std::set<std::string> urls;
        for (const Row& row : before)
            urls.insert(Shouted(row.url));
        size_t added = 0;
        for (const FoundGoods& found : goods)
            added += urls.insert(Shouted(found.url)).second ? 1 : 0;
        EXPECT_EQ(after.size(), before.size() + added);
    }

    const int stored_;
};

// The same with an index of several bucket pages.
class FoundGoodsPagedIndexTest : public FoundGoodsIndexTest {
  protected:
    FoundGoodsPagedIndexTest() : FoundGoodsIndexTest(kStoredOnPages) {}
};

TEST_F(FoundGoodsIndexTest, ASaveFindsTheStoredGoodsThroughTheIndexAndKeepsItAsARebuildWould) {
    const std::vector<Row> before = Rows();
    ASSERT_TRUE(std::filesystem::exists(IndexPath()));
    EXPECT_FALSE(SaveRebuilds(Answer()));
    ExpectStoredOnce(before, Answer());
    ExpectIndexAsRebuilt();
    // A stored address in other letters is the same goods.
    const std::vector<FoundGoods> shouted = {Goods(Shouted(Address(33)), "shouted")};
    const std::vector<Row> again = Rows();
    EXPECT_FALSE(SaveRebuilds(shouted));
    ExpectStoredOnce(again, shouted);
    EXPECT_TRUE(Rows()[33].favourite);
}

// What a second program could have left: each case changes the side file or the database behind
// the index's back, and the save must find every stored address all the same.
TEST_F(FoundGoodsIndexTest, AStaleOrDamagedIndexIsRebuiltByTheSaveThatFindsItSo) {
    const std::vector<FoundGoods> answer = Answer();
    // Addresses of the answer's new half that another program stores first.
    const std::vector<FoundGoods> others(answer.begin() + 1, answer.begin() + 6);
    const std::string base = ReadAll(path_);
    const std::string baseJournal = ReadAll(JournalPath());
    const std::string baseIndex = ReadAll(IndexPath());
    auto otherStores = [&](const std::vector<FoundGoods>& goods) {
        ASSERT_TRUE(Save(goods, kEarlier));
    };
    // The stamp and side file as they were, as a program that does not know them leaves them.
    auto stampLeft = [&] {
        WriteAll(JournalPath(), baseJournal);
        WriteAll(IndexPath(), baseIndex);
    };
    // Without a stamp (an earlier version's commit) no index can be trusted or made: the save
    // scans, and leaves a stamp for the next, which rebuilds it.
    const struct {
        const char* name;
        std::function<void()> change;
        bool stampGone = false;
    } cases[] = {
        {"no side file", [&] { std::filesystem::remove(IndexPath()); }},
        {"a damaged side file",
         [&] {
             std::string bytes = baseIndex;
             bytes[bytes.size() / 2] ^= 0x10;
             WriteAll(IndexPath(), bytes);
         }},
        {"a side file cut short",
         [&] { WriteAll(IndexPath(), baseIndex.substr(0, baseIndex.size() - 12)); }},
        {"goods added by this store while the side file was put back",
         [&] {
             otherStores(others);
             WriteAll(IndexPath(), baseIndex);
         }},
        {"goods added by an earlier version (it empties the journal)",
         [&] {
             otherStores(others);
             WriteAll(JournalPath(), "");
             WriteAll(IndexPath(), baseIndex);
         },
         true},
        {"goods added by another program, the stamp left",
         [&] {
             otherStores(others);
             stampLeft();
         }},
        {"goods deleted and as many added by another program, the stamp left",
         [&] {
             store::Connection other;
             ASSERT_TRUE(other.Open(path_, kPassword));
             ASSERT_EQ(other.Execute("delete * from list_mocang where id=7"), 1);
             otherStores({others[0]});
             stampLeft();
         }},
        {"a stored address changed in place by another program, the stamp left",
         [&] {
             // Two stored addresses swap rows, the answer's first among them: no count and no
             // length tells.
             store::Connection other;
             ASSERT_TRUE(other.Open(path_, kPassword));
             ASSERT_EQ(other.Execute("update  list_mocang set url=" +
                                     store::QuoteText(answer[0].url) + " where id=2"),
                       1);
             ASSERT_EQ(other.Execute("update  list_mocang set url=" + store::QuoteText(Address(1)) +
                                     " where id=4"),
                       1);
             stampLeft();
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        WriteAll(path_, base);
        WriteAll(JournalPath(), baseJournal);
        WriteAll(IndexPath(), baseIndex);
        c.change();
        const std::vector<Row> before = Rows();
        EXPECT_NE(SaveRebuilds(answer), c.stampGone);
        ExpectStoredOnce(before, answer);
        if (c.stampGone) {
            EXPECT_TRUE(SaveRebuilds(answer));
        }
        ExpectIndexAsRebuilt();
        EXPECT_FALSE(SaveRebuilds(answer));
        ExpectStoredOnce(before, answer);
    }
}

// A save that fails at any step on the disk, its side file's steps among them (a failed write
// stops the writer there, as a kill between two page writes does), leaves the rows before or after
// it, and the next save finds every address once and leaves the index a rebuild would.
TEST_F(FoundGoodsPagedIndexTest, ASaveCutShortAtAnyStepLeavesRowsAndIndexThatAgree) {
    ASSERT_GT(BucketPages(), 1u);
    const std::vector<FoundGoods> answer = Answer(kStoredOnPages);
    const std::string base = ReadAll(path_);
    const std::string baseJournal = ReadAll(JournalPath());
    const std::string baseIndex = ReadAll(IndexPath());
    auto restore = [&] {
        WriteAll(path_, base);
        WriteAll(JournalPath(), baseJournal);
        WriteAll(IndexPath(), baseIndex);
    };
    const std::vector<Row> before = Rows();
    size_t steps = 0;
    store::SetIoFaultHook([&](IoStep, const std::string&) {
        ++steps;
        return IoFault::kNone;
    });
    ASSERT_TRUE(Save(answer, kLater));
    store::SetIoFaultHook({});
    const size_t after = Rows().size();
    for (size_t at = 0; at < steps; ++at) {
        for (IoFault fault : {IoFault::kShortWrite, IoFault::kFailure}) {
            SCOPED_TRACE("step " + std::to_string(at) + " of " + std::to_string(steps) +
                         ", fault " + std::to_string(static_cast<int>(fault)));
            restore();
            size_t seen = 0;
            store::SetIoFaultHook([&](IoStep step, const std::string&) {
                if (seen++ != at) return IoFault::kNone;
                return step == IoStep::kWrite ? fault : IoFault::kFailure;
            });
            {
                store::Connection connection;
                if (connection.Open(path_, kPassword)) {
                    store::Recordset recordset;
                    recordset.Bind(connection);
                    StoreFoundGoods(recordset, answer, "12345", kLater);
                }
            }
            store::SetIoFaultHook({});
            const std::vector<Row> now = Rows();
            ASSERT_TRUE(now.size() == before.size() || now.size() == after) << now.size();
            ASSERT_TRUE(Save(answer, kLater));
            ExpectStoredOnce(now, answer);
            // A commit whose journal was played back leaves no stamp, and the save after it only
            // a stamp the index does not have; the one after that rebuilds it.
            ASSERT_TRUE(Save(answer, kLater));
            ExpectIndexAsRebuilt();
        }
    }
}

// A power cut after a save can keep any of the side file's writes and lose others, and tear a
// page. Each side page the save changed, taken back alone to what it was, or alone kept of the
// save's writes, or torn, leaves an index the next save does not trust: it rebuilds, and stores
// every address once (a page it trusted while old would miss the addresses the save added, and
// the next save would store them twice).
TEST_F(FoundGoodsPagedIndexTest, ASideFileWriteLostOrTornIsFoundAndTheIndexRebuilt) {
    const std::vector<FoundGoods> answer = Answer(kStoredOnPages);
    const std::string before = ReadAll(IndexPath());
    EXPECT_FALSE(SaveRebuilds(answer));
    const std::string saved = ReadAll(path_);
    const std::string savedJournal = ReadAll(JournalPath());
    const std::string after = ReadAll(IndexPath());
    ASSERT_EQ(before.size(), after.size());
    const std::vector<Row> rows = Rows();
    std::vector<size_t> changed;
    for (size_t at = 0; at < after.size(); at += kSidePageSize) {
        if (before.compare(at, kSidePageSize, after, at, kSidePageSize) != 0) changed.push_back(at);
    }
    // The header and the pages of the 20 new addresses; the stored ones kept their places.
    ASSERT_GE(changed.size(), 3u);
    ASSERT_EQ(changed.front(), 0u);
    auto withPage = [&](std::string bytes, const std::string& from, size_t at) {
        bytes.replace(at, kSidePageSize, from, at, kSidePageSize);
        return bytes;
    };
    for (size_t at : changed) {
        std::string torn = after;
        // The second sector of the page is the save's, the rest as it was.
        torn.replace(at, kSidePageSize, before, at, kSidePageSize);
        torn.replace(at + 512, 512, after, at + 512, 512);
        const struct {
            const char* name;
            std::string side;
        } cases[] = {
            {"this page lost", withPage(after, before, at)},
            {"only this page kept", withPage(before, after, at)},
            {"this page torn", torn},
        };
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(c.name) + " at " + std::to_string(at));
            WriteAll(path_, saved);
            WriteAll(JournalPath(), savedJournal);
            WriteAll(IndexPath(), c.side);
            EXPECT_TRUE(SaveRebuilds(answer));
            ExpectStoredOnce(rows, answer);
        }
    }
}

// Saves that fill the bucket pages double them, written whole beside the file; the saves go on
// through the index without a rebuild, and it stays what a rebuild would make.
TEST_F(FoundGoodsIndexTest, AnIndexThatFillsItsPagesDoublesThemAndStaysRight) {
    ASSERT_EQ(BucketPages(), 1u);
    int next = 10'000;
    for (int round = 0; round < 20 && BucketPages() == 1; ++round) {
        std::vector<FoundGoods> fresh;
        for (int i = 0; i < 40; ++i, ++next)
            fresh.push_back(Goods(Address(next), "fresh " + std::to_string(next)));
        const std::vector<Row> before = Rows();
        EXPECT_FALSE(SaveRebuilds(fresh));
        ExpectStoredOnce(before, fresh);
    }
    ASSERT_EQ(BucketPages(), 2u);
    const std::vector<Row> before = Rows();
    EXPECT_FALSE(SaveRebuilds(Answer()));
    ExpectStoredOnce(before, Answer());
    ExpectIndexAsRebuilt();
}

}  // namespace
}  // namespace qinghe
