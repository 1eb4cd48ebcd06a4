// Writers killed at random moments, two at a time on one file: the file always opens afterwards,
// mdbtools still reads it, and it holds every write a writer reported as committed (plus, at most,
// the one it was in the middle of), each row once. The writers work either on the client's goods
// table or on a table with two indexes, whose indexes must also match its rows after every kill.
// The number of kills per table comes from QINGHE_CRASH_KILLS (50 unless set; `make
// crash-campaign` runs 1,000), and each run ends with a line counting unreadable files, lost rows,
// doubled rows and index problems. On the goods table the address index beside the file is kept
// too: after every kill, when it still describes the file it must list every row's address, and
// when it does not the next lookup rebuilds it.
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <map>
#include <random>
#include <set>
#include <thread>

#include "app/client_database.h"
#include "store/connection.h"
#include "store/create.h"
#include "store/database.h"
#include "store/index_check.h"
#include "store/index_page.h"
#include "store/side_index.h"
#include "store/text.h"
#include "tests/store/goods_script.h"
#include "tests/store/indexed_script.h"
#include "tests/store/store_test_support.h"
#include "util/gbk.h"

namespace qinghe::store {
namespace {

// A writer's rows, in the test's model and as read back: key → the one other value its steps
// change (title → address for goods, A → B for the indexed table).
using Rows = std::map<std::string, std::string>;

// What the writers of one test do: the script the writer process runs, the file they share, and
// how the test models their steps and reads their rows back.
struct Campaign {
    const char* script;  // the writer's name for it
    const char* table;
    std::string password;
    std::function<void(const std::string& path)> prepare;
    std::function<void(Rows&, const std::string& writer, long step)> apply;
    // Where the key and the value lie in a row's values.
    size_t keyColumn;
    size_t valueColumn;
    // Rounds go on past the kills wanted until the writers hold this many rows between them
    // (within four times the kills), so that a check on what their rows did always has them.
    size_t rowsWanted = 0;
    // The column the store's side index keeps (side_index.h), on a table that has one.
    const char* sideIndexed = nullptr;
};

struct Writer {
    std::string name;
    long next = 0;  // first step not known to be committed
    Rows committed;
    pid_t pid = -1;
    FILE* output = nullptr;
};

void Start(const Campaign& campaign, Writer& writer, const std::string& path) {
    int pipeFds[2];
    ASSERT_EQ(pipe(pipeFds), 0);
    writer.pid = fork();
    ASSERT_GE(writer.pid, 0);
    if (writer.pid == 0) {
        dup2(pipeFds[1], STDOUT_FILENO);
        close(pipeFds[0]);
        close(pipeFds[1]);
        std::string step = std::to_string(writer.next);
        execl(STORE_CRASH_WRITER, STORE_CRASH_WRITER, path.c_str(), campaign.password.c_str(),
              campaign.script, writer.name.c_str(), step.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    close(pipeFds[1]);
    writer.output = fdopen(pipeFds[0], "r");
    char line[128];
    ASSERT_TRUE(std::fgets(line, sizeof line, writer.output)) << writer.name << " did not start";
    ASSERT_STREQ(line, "ready\n");
}

// Takes in one step the writer reported as committed; false at the end of its output.
bool TakeStep(const Campaign& campaign, Writer& writer) {
    char line[128];
    if (!std::fgets(line, sizeof line, writer.output)) return false;
    long step = -1;
    if (std::sscanf(line, "done %ld", &step) == 1) {
        EXPECT_EQ(step, writer.next);
        campaign.apply(writer.committed, writer.name, step);
        writer.next = step + 1;
    }
    return true;
}

// Waits (a bounded time) until the writer has committed a step, so that however slowly a loaded
// machine starts the writers, every round kills one of them in the middle of its work.
void AwaitWork(const Campaign& campaign, Writer& writer) {
    pollfd ready{fileno(writer.output), POLLIN, 0};
    ASSERT_EQ(poll(&ready, 1, 60'000), 1) << writer.name << " did no work for a minute";
    TakeStep(campaign, writer);
}

// Kills the writer and takes in the steps it reported as committed.
void Kill(const Campaign& campaign, Writer& writer) {
    kill(writer.pid, SIGKILL);
    int status = 0;
    waitpid(writer.pid, &status, 0);
    EXPECT_TRUE(WIFSIGNALED(status)) << writer.name << " stopped by itself: " << status;
    while (TakeStep(campaign, writer)) {
    }
    std::fclose(writer.output);
    writer.output = nullptr;
}

// What the file holds after a kill, read through the store (which first undoes an interrupted
// write): each writer's rows, key → value in the order read, and every problem CheckIndex finds
// in the table's indexes.
struct Found {
    std::map<std::string, std::multimap<std::string, std::string>> rowsByWriter;
    std::vector<std::string> indexProblems;
    std::vector<size_t> leaves;  // per index
    bool sideIndexTrusted = false;
};

// Leaves of an index: down its first entries, then along their chain.
size_t LeafCount(Pager& pager, uint32_t root) {
    uint32_t number = root;
    IndexPage page = ReadIndexPage(pager.Read(number), number);
    while (!page.IsLeaf() && !page.entries.empty()) {
        number = ChildPage(page.entries.front());
        page = ReadIndexPage(pager.Read(number), number);
    }
    std::set<uint32_t> seen{number};
    while (page.next != 0 && seen.insert(page.next).second) {
        number = page.next;
        page = ReadIndexPage(pager.Read(number), number);
    }
    return seen.size();
}

// A side index that describes the file as it is lists exactly its rows' texts; one that does not
// is not trusted, and costs a rebuild but no wrong answer.
void CheckSideIndex(Pager& pager, Table& table, const char* name, const std::string& path,
                    Found& found) {
    const std::optional<SideIndexContents> kept = ReadSideIndex(SideIndexPathFor(path));
    const std::optional<uint64_t> stamp = pager.CommitStamp();
    const TableDef& def = table.Def();
    const Column* indexed = def.Find(name);
    ASSERT_NE(indexed, nullptr);
    const auto column = static_cast<size_t>(indexed - def.columns.data());
    if (!kept || !stamp ||
        kept->state != SideIndexState{*stamp, pager.PageCount(), def.page, def.rowCount,
                                      def.lastAutoNumber, def.columns[column].number})
        return;
    found.sideIndexTrusted = true;
    std::vector<std::pair<uint64_t, RowId>> filed;
    std::u16string text;
    const std::map<RowId, RowId> movedFrom =
        table.Scan([&](const RowId& here, const RowReader& row) {
            if (row.Text(column, text)) filed.emplace_back(SideIndexKey(text), here);
        });
    for (auto& [key, row] : filed)
        row = OriginalRowId(movedFrom, row);
    std::sort(filed.begin(), filed.end());
    if (filed != kept->entries)
        found.indexProblems.push_back("the side index describes the file but not its rows");
}

void RebuildSideIndex(const Campaign& campaign, const std::string& path) {
    Connection connection;
    ASSERT_TRUE(connection.Open(path, campaign.password)) << connection.LastError();
    Recordset none;
    none.Bind(connection);
    ASSERT_TRUE(
        none.Open(std::string(campaign.table) + " where " + campaign.sideIndexed + " in (\"-\")"));
}

Found Read(const Campaign& campaign, const std::string& path) {
    Database db(path, campaign.password, true);
    Transaction t(db, Transaction::Kind::kRead);
    Table table = t.OpenTable(campaign.table);
    Found found;
    for (const StoredRow& row : table.ReadAll()) {
        std::string key = Utf16ToUtf8(std::get<std::u16string>(row.values[campaign.keyColumn]));
        std::string value = Utf16ToUtf8(std::get<std::u16string>(row.values[campaign.valueColumn]));
        size_t end = key.find_first_of("- ");
        if (end != std::string::npos)
            found.rowsByWriter[key.substr(0, end)].emplace(key, std::move(value));
    }
    for (size_t i = 0; i < table.Def().realIndexes.size(); ++i) {
        for (std::string& problem : CheckIndex(db.GetPager(), table, i).problems)
            found.indexProblems.push_back("index " + std::to_string(i) + ": " + problem);
        found.leaves.push_back(LeafCount(db.GetPager(), table.Def().realIndexes[i].rootPage));
    }
    if (campaign.sideIndexed)
        CheckSideIndex(db.GetPager(), table, campaign.sideIndexed, path, found);
    return found;
}

struct Tally {
    long kills = 0;
    long unreadable = 0;
    long lost = 0;
    long doubled = 0;
    long indexProblems = 0;
};

long KillsWanted() {
    const char* wanted = std::getenv("QINGHE_CRASH_KILLS");
    long kills = wanted ? std::atol(wanted) : 0;
    return kills > 0 ? kills : 50;
}

// Leaves of each index before the first writer started and after the last kill.
struct Leaves {
    std::vector<size_t> atStart;
    std::vector<size_t> atEnd;
    size_t writersRows = 0;  // at the end
};

std::string Listed(const std::vector<size_t>& numbers) {
    std::string text;
    for (size_t n : numbers)
        text += (text.empty() ? "" : "/") + std::to_string(n);
    return text.empty() ? "-" : text;
}

Leaves RunCampaign(const Campaign& campaign) {
    testing::ScratchDir dir;
    std::string path = dir.File("crash.mdb");
    campaign.prepare(path);
    if (campaign.sideIndexed) RebuildSideIndex(campaign, path);
    Found found = Read(campaign, path);
    Leaves leaves{found.leaves, {}};
    long sideIndexTrusted = 0;
    unsigned seed = static_cast<unsigned>(std::random_device{}());
    SCOPED_TRACE("seed " + std::to_string(seed));
    std::mt19937 random(seed);
    Writer writers[2];
    writers[0].name.push_back('A');
    writers[1].name.push_back('B');
    Tally tally;
    auto rowsNow = [&] { return writers[0].committed.size() + writers[1].committed.size(); };
    for (long round = 0; (tally.kills < KillsWanted() || rowsNow() < campaign.rowsWanted) &&
                         tally.kills < 4 * KillsWanted() && tally.unreadable == 0;
         ++round) {
        for (Writer& writer : writers)
            Start(campaign, writer, path);
        // One writer is killed at a random moment of its work; the other a moment later,
        // wherever it is (starting, undoing the first one's write, writing).
        Writer& first = writers[random() % 2];
        AwaitWork(campaign, first);
        std::this_thread::sleep_for(std::chrono::milliseconds(random() % 300));
        Kill(campaign, first);
        std::this_thread::sleep_for(std::chrono::milliseconds(random() % 100));
        for (Writer& writer : writers) {
            if (writer.output) Kill(campaign, writer);
        }
        tally.kills += 2;
        // The file opens (undoing an interrupted write) and holds exactly the committed state,
        // or that state with the step in flight completed.
        try {
            found = Read(campaign, path);
        } catch (const StoreError& error) {
            ADD_FAILURE() << "round " << round << ": " << error.what();
            ++tally.unreadable;
            break;
        }
        for (const std::string& problem : found.indexProblems)
            ADD_FAILURE() << "round " << round << ": " << problem;
        tally.indexProblems += static_cast<long>(found.indexProblems.size());
        for (Writer& writer : writers) {
            Rows stored;
            for (const auto& [key, value] : found.rowsByWriter[writer.name]) {
                if (!stored.emplace(key, value).second) ++tally.doubled;
            }
            Rows withNext = writer.committed;
            campaign.apply(withNext, writer.name, writer.next);
            if (stored == withNext && stored != writer.committed) {
                writer.committed = withNext;
                ++writer.next;
            }
            for (const auto& [key, value] : writer.committed) {
                auto it = stored.find(key);
                if (it == stored.end() || it->second != value) ++tally.lost;
            }
            EXPECT_EQ(stored, writer.committed) << "round " << round << " writer " << writer.name;
            // Go on from what the file holds, so that one fault is counted once.
            writer.committed = stored;
        }
        if (found.sideIndexTrusted) ++sideIndexTrusted;
        if (campaign.sideIndexed && !found.sideIndexTrusted) RebuildSideIndex(campaign, path);
        std::string exported = "mdb-export '" + path + "' " + campaign.table + " > /dev/null 2>&1";
        if (std::system(exported.c_str()) != 0) {
            ADD_FAILURE() << "round " << round << ": mdb-export cannot read the file";
            ++tally.unreadable;
        }
    }
    leaves.atEnd = found.leaves;
    leaves.writersRows = rowsNow();
    std::printf(
        "crash campaign on %s: %ld kills, %ld steps committed, %zu rows at the end, index leaves "
        "%s at the start and %s at the end, %ld unreadable files, %ld rows lost, %ld rows "
        "doubled, %ld index problems\n",
        campaign.table, tally.kills, writers[0].next + writers[1].next,
        writers[0].committed.size() + writers[1].committed.size(), Listed(leaves.atStart).c_str(),
        Listed(leaves.atEnd).c_str(), tally.unreadable, tally.lost, tally.doubled,
        tally.indexProblems);
    if (campaign.sideIndexed)
        std::printf("the side index described the file after %ld of the rounds\n",
                    sideIndexTrusted);
    EXPECT_EQ(tally.unreadable, 0);
    EXPECT_EQ(tally.lost, 0);
    EXPECT_EQ(tally.doubled, 0);
    EXPECT_EQ(tally.indexProblems, 0);
    EXPECT_GT(writers[0].next + writers[1].next, 10);  // the writers did get work done
    return leaves;
}

TEST(Crash, KilledWritersNeverCostCommittedRows) {
    RunCampaign({"goods", "list_mocang", "Tq7#mLx2vB9e",
                 [](const std::string& path) { CreateDefaultDatabase(path, "Tq7#mLx2vB9e"); },
                 testing::Apply, 2, 9, 0, "url"});
}

// Table1 of testV2000.mdb, written by Access with a unique key on A and an index on B, filled
// until both indexes have an intermediate level: inserts that split leaves, updates that change
// both keys and deletes, each interrupted at random.
void PrepareIndexedTable(const std::string& path) {
    std::filesystem::copy_file(testing::Fixture("testV2000.mdb"), path);
    std::filesystem::permissions(
        path, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
    Database db(path, "", true);
    Transaction t(db, Transaction::Kind::kWrite);
    Table table = t.OpenTable("Table1");
    for (int i = 0; i < 400; ++i) {
        std::string a = "F " + std::to_string(i * 7919 % 100003) + " " + std::to_string(i) +
                        std::string(30, 'f');
        std::string b =
            std::string(static_cast<size_t>(50 + i * 31 % 30), static_cast<char>('a' + i % 26)) +
            " filled_" + std::to_string(i);
        table.Insert({Utf8ToUtf16(a), Utf8ToUtf16(b), int64_t{0}, int64_t{0}, int64_t{i}, 0.0, 0.0,
                      int64_t{0}, false});
    }
    t.Commit();
}

// Enough of the writers' long B keys to fill the leaves they go to.
constexpr size_t kRowsThatSplitLeaves = 40;

TEST(Crash, KilledWritersLeaveEveryIndexMatchingTheRows) {
    Leaves leaves = RunCampaign({"indexed", "Table1", "", PrepareIndexedTable,
                                 testing::ApplyIndexed, 0, 1, kRowsThatSplitLeaves});
    ASSERT_EQ(leaves.atStart.size(), 2u);
    ASSERT_EQ(leaves.atEnd.size(), 2u);
    EXPECT_GT(leaves.atStart[0], 1u);
    EXPECT_GT(leaves.atStart[1], 1u);
    // The writers' inserts did split leaves of B: their long keys go to three places of the
    // index, and some dozens fill the leaves there (a run of 50 kills leaves about a hundred).
    ASSERT_GE(leaves.writersRows, kRowsThatSplitLeaves)
        << "the writers did not reach the rows that split a leaf";
    EXPECT_GT(leaves.atEnd[1], leaves.atStart[1]);
}

}  // namespace
}  // namespace qinghe::store
