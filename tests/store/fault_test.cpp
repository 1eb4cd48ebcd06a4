// The store under I/O faults injected through the file layer's hook, at every step of each write
// the client makes: whatever step fails, the file opens afterwards and holds the rows as they were
// before the write or, only when the write was reported done, after it; never anything between.
// A lock another program keeps is waited for a bounded time.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>

#include "app/client_database.h"
#include "store/connection.h"
#include "store/create.h"
#include "store/database.h"
#include "store/index_check.h"
#include "store/journal.h"
#include "tests/store/store_test_support.h"

namespace qinghe::store {
namespace {

using testing::ReadAll;
using testing::WriteAll;

constexpr char kPassword[] = "Tq7#mLx2vB9e";

// Every row of both client tables. The open may write, so it undoes an interrupted write first.
std::vector<std::vector<Value>> Rows(const std::string& path) {
    Database db(path, kPassword, true);
    Transaction t(db, Transaction::Kind::kRead);
    std::vector<std::vector<Value>> rows;
    for (const char* table : {"lc_mocang", "list_mocang"}) {
        for (StoredRow& row : t.OpenTable(table).ReadAll())
            rows.push_back(std::move(row.values));
    }
    return rows;
}

// The goods row write of a search (look the address up, add a row when there is none, set the
// fields, store) and the users row write of registration.
bool StoreGoods(Connection& connection, const std::string& url, const std::string& title) {
    Recordset goods;
    goods.Bind(connection);
    if (!goods.Open("list_mocang where url=" + QuoteText(url))) return false;
    if (goods.RecordCount() == 0) goods.AddNew();
    goods.SetField("tp", "http://img.example/" + title + ".jpg");
    goods.SetField("title", title);
    goods.SetField("q1", 19.99);
    goods.SetField("q2", 1.5);
    goods.SetField("q3", 18.49);
    goods.SetField("sc", int32_t{17});
    goods.SetField("ttime", DateTime{2012, 3, 4, 5, 6, 7});
    goods.SetField("url", url);
    goods.SetField("username", "12345");
    return goods.Update();
}

bool Register(Connection& connection, const std::string& user, const std::string& member) {
    Recordset users;
    users.Bind(connection);
    if (!users.Open("lc_mocang where username=" + QuoteText(user))) return false;
    if (users.RecordCount() == 0) {
        users.AddNew();
        users.SetField("username", user);
    }
    users.SetField("qq", member);
    return users.Update();
}

struct Operation {
    const char* name;
    std::function<bool(Connection&)> run;
};

const Operation kOperations[] = {
    {"a search adds goods",
     [](Connection& c) { return StoreGoods(c, "http://buy.example/new", "新商品"); }},
    {"a search rewrites goods, moving the row",
     [](Connection& c) { return StoreGoods(c, "http://buy.example/3", std::string(3000, 't')); }},
    {"registration", [](Connection& c) { return Register(c, "alice", "10001"); }},
    {"a favourite",
     [](Connection& c) { return c.Execute("update  list_mocang set zc=true where id=2") == 1; }},
    {"deleting one",
     [](Connection& c) { return c.Execute("delete * from list_mocang where id=3") == 1; }},
    {"deleting the non-favourites",
     [](Connection& c) {
         return c.Execute("delete * from list_mocang where zc<>true").has_value();
     }},
};

std::vector<IoFault> FaultsOf(IoStep step) {
    if (step == IoStep::kWrite)
        return {IoFault::kShortWrite, IoFault::kDiskFull, IoFault::kFailure};
    return {IoFault::kFailure};
}

class FaultTest : public ::testing::Test {
  protected:
    void SetUp() override {
        path_ = dir_.File("qh_lumo.mdb");
        CreateDefaultDatabase(path_, kPassword);
        Connection connection;
        ASSERT_TRUE(connection.Open(path_, kPassword));
        for (int i = 0; i < 30; ++i) {
            ASSERT_TRUE(StoreGoods(connection, "http://buy.example/" + std::to_string(i),
                                   std::string(static_cast<size_t>(i * 97 % 700), 'g')));
        }
        ASSERT_TRUE(Register(connection, "bob", "20002"));
        ASSERT_EQ(connection.Execute("update  list_mocang set zc=true where id=5"), 1);
        base_ = ReadAll(path_);
    }
    void TearDown() override { SetIoFaultHook({}); }

    // Runs `operation` on a fresh copy of the base file with `hook` installed; beside it the empty
    // journal earlier commits leave, or none (a file no commit of this store has ended yet).
    bool RunWith(const Operation& operation, IoFaultHook hook, bool emptyJournal = true) {
        WriteAll(path_, base_);
        if (emptyJournal) {
            WriteAll(JournalPathFor(path_), "");
        } else {
            std::filesystem::remove(JournalPathFor(path_));
        }
        Connection connection;
        EXPECT_TRUE(connection.Open(path_, kPassword)) << connection.LastError();
        SetIoFaultHook(std::move(hook));
        bool done = operation.run(connection);
        SetIoFaultHook({});
        return done;
    }

    testing::ScratchDir dir_;
    std::string path_;
    std::string base_;
};

// Only the last step, the flush of the emptied journal, comes after the commit took effect: every
// program reads the new rows by then, so a fault there cannot undo it and the write is done.
TEST_F(FaultTest, AFaultAtAnyStepOfAWriteLeavesTheRowsBeforeOrAfterIt) {
    for (bool emptyJournal : {true, false}) {
        SCOPED_TRACE(emptyJournal ? "an empty journal is reused" : "the journal is made");
        for (const Operation& operation : kOperations) {
            SCOPED_TRACE(operation.name);
            WriteAll(path_, base_);
            std::vector<std::vector<Value>> before = Rows(path_);
            std::vector<std::pair<IoStep, std::string>> steps;
            ASSERT_TRUE(RunWith(
                operation,
                [&](IoStep step, const std::string& path) {
                    steps.emplace_back(step, path);
                    return IoFault::kNone;
                },
                emptyJournal));
            std::vector<std::vector<Value>> after = Rows(path_);
            ASSERT_NE(before, after);
            ASSERT_GT(steps.size(), 5u);
            ASSERT_EQ(steps.back(), std::pair(IoStep::kSync, JournalPathFor(path_)));
            for (size_t at = 0; at < steps.size(); ++at) {
                for (IoFault fault : FaultsOf(steps[at].first)) {
                    SCOPED_TRACE("step " + std::to_string(at) + " of " +
                                 std::to_string(steps.size()) + ", fault " +
                                 std::to_string(static_cast<int>(fault)));
                    size_t seen = 0;
                    bool done = RunWith(
                        operation,
                        [&](IoStep, const std::string&) {
                            return seen++ == at ? fault : IoFault::kNone;
                        },
                        emptyJournal);
                    const bool committed = at + 1 == steps.size();
                    EXPECT_EQ(done, committed);
                    // The next writer puts back what the failed one left half-done.
                    EXPECT_EQ(Rows(path_), committed ? after : before);
                    EXPECT_FALSE(JournalExists(JournalPathFor(path_)));
                }
            }
        }
    }
}

// The next writer's undoing may itself be cut short by a fault; the one after it finishes it.
TEST_F(FaultTest, AnInterruptedUndoIsFinishedByTheNextWriter) {
    const Operation& operation = kOperations[1];
    WriteAll(path_, base_);
    std::vector<std::vector<Value>> before = Rows(path_);
    size_t writes = 0;
    // Stop the write after its journal and its first page reached the file.
    RunWith(operation, [&](IoStep step, const std::string& path) {
        bool ofFile = step == IoStep::kWrite && path == path_;
        return ofFile && writes++ == 1 ? IoFault::kFailure : IoFault::kNone;
    });
    std::string torn = ReadAll(path_);
    std::string journal = ReadAll(JournalPathFor(path_));
    ASSERT_FALSE(journal.empty());
    for (size_t at = 0;; ++at) {
        SCOPED_TRACE("undo step " + std::to_string(at));
        WriteAll(path_, torn);
        WriteAll(JournalPathFor(path_), journal);
        size_t seen = 0;
        bool faulted = false;
        SetIoFaultHook([&](IoStep, const std::string&) {
            faulted = seen++ == at;
            return faulted ? IoFault::kShortWrite : IoFault::kNone;
        });
        try {
            Database db(path_, kPassword, true);
        } catch (const StoreError&) {
        }
        SetIoFaultHook({});
        EXPECT_EQ(Rows(path_), before);
        EXPECT_FALSE(FileExists(JournalPathFor(path_)));
        if (!faulted) break;
    }
}

TEST(LockWait, AFileAnotherProgramKeepsLockedFailsAfterAFewSeconds) {
    testing::ScratchDir dir;
    std::string path = dir.File("qh_lumo.mdb");
    CreateDefaultDatabase(path, kPassword);
    OsFile holder = OsFile::Open(path, OsFile::Mode::kReadWrite);
    holder.SetLock(OsFile::Lock::kExclusive);
    Connection connection;
    auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(connection.Open(path, kPassword));
    auto waited = std::chrono::steady_clock::now() - start;
    EXPECT_NE(connection.LastError().find("another program holds"), std::string::npos)
        << connection.LastError();
    EXPECT_GE(waited, kLockWait);
    EXPECT_LT(waited, kLockWait + std::chrono::seconds(10));
    holder.SetLock(OsFile::Lock::kNone);
    EXPECT_TRUE(connection.Open(path, kPassword)) << connection.LastError();
}

// A table with indexes (Table1 of an Access file: a unique key and a second index, on texts, the
// second over several leaves): statements that move every entry of an index or empty whole leaves,
// cut short at every step, leave the rows and both indexes as they were (or, past the commit, as
// the statement left them).
TEST(IndexFault, AFaultAtAnyStepLeavesTheRowsAndIndexesAsTheyWere) {
    testing::ScratchDir dir;
    std::string path = dir.Copy("testV2000.mdb");
    auto rows = [&] {
        Database db(path, "", true);
        Transaction t(db, Transaction::Kind::kRead);
        Table table = t.OpenTable("Table1");
        for (size_t i = 0; i < table.Def().realIndexes.size(); ++i) {
            for (const std::string& problem : CheckIndex(db.GetPager(), table, i).problems)
                ADD_FAILURE() << "index " << i << ": " << problem;
        }
        std::vector<std::vector<Value>> values;
        for (StoredRow& row : table.ReadAll())
            values.push_back(std::move(row.values));
        return values;
    };
    {
        Database db(path, "", true);
        Transaction t(db, Transaction::Kind::kWrite);
        Table table = t.OpenTable("Table1");
        for (int i = 0; i < 150; ++i) {
            std::string a = "row " + std::to_string(1000 + i);
            table.Insert({std::u16string(a.begin(), a.end()), std::u16string(40, u'b'),
                          int64_t{i % 3}, int64_t{0}, int64_t{0}, 0.0, 0.0, int64_t{0}, false});
        }
        t.Commit();
    }
    std::string base = ReadAll(path);
    std::vector<std::vector<Value>> before = rows();
    for (const char* statement :
         {"update Table1 set B = \"x\" where C <> 7", "delete from Table1 where C <> 2"}) {
        SCOPED_TRACE(statement);
        std::vector<IoStep> steps;
        auto run = [&](IoFaultHook hook) {
            WriteAll(path, base);
            WriteAll(JournalPathFor(path), "");  // as the commits before left it
            Connection connection;
            EXPECT_TRUE(connection.Open(path, "")) << connection.LastError();
            SetIoFaultHook(std::move(hook));
            bool done = connection.Execute(statement).has_value();
            SetIoFaultHook({});
            return done;
        };
        ASSERT_TRUE(run([&](IoStep step, const std::string&) {
            steps.push_back(step);
            return IoFault::kNone;
        }));
        std::vector<std::vector<Value>> after = rows();
        ASSERT_NE(after, before);
        ASSERT_EQ(steps.back(), IoStep::kSync);
        for (size_t at = 0; at < steps.size(); ++at) {
            for (IoFault fault : FaultsOf(steps[at])) {
                SCOPED_TRACE("step " + std::to_string(at) + ", fault " +
                             std::to_string(static_cast<int>(fault)));
                size_t seen = 0;
                // Only the flush of the emptied journal comes after the commit took effect.
                const bool committed = at + 1 == steps.size();
                EXPECT_EQ(run([&](IoStep, const std::string&) {
                              return seen++ == at ? fault : IoFault::kNone;
                          }),
                          committed);
                EXPECT_EQ(rows(), committed ? after : before);
            }
        }
    }
}

}  // namespace
}  // namespace qinghe::store
