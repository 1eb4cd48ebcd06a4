// The rollback journal, driven by hand: a commit leaves its journal empty for the next, a writer
// that died after its journal reached the disk but before it finished the file is undone on the
// next open, a torn journal is replayed only as far as it is intact, a journal that never reached
// the disk leaves the file alone, and a journal of another file is set aside instead of being
// played into this one.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>

#include "app/client_database.h"
#include "store/create.h"
#include "store/database.h"
#include "store/journal.h"
#include "tests/store/store_test_support.h"

namespace qinghe::store {
namespace {

using testing::ReadAll;
using testing::ScratchDir;
using testing::WriteAll;

constexpr char kPassword[] = "Tq7#mLx2vB9e";

std::vector<JournalPage> Originals(const std::string& bytes, std::vector<uint32_t> pages) {
    std::vector<JournalPage> originals;
    for (uint32_t number : pages) {
        JournalPage page{number, {}};
        std::copy_n(bytes.begin() + number * jet::kPageSize, jet::kPageSize, page.original.begin());
        originals.push_back(page);
    }
    return originals;
}

// The file as a dying writer leaves it: some pages overwritten, some pages appended.
std::string Scribbled(const std::string& bytes, std::vector<uint32_t> pages) {
    std::string damaged = bytes;
    for (uint32_t number : pages)
        std::fill_n(damaged.begin() + number * jet::kPageSize, jet::kPageSize, '\x5A');
    return damaged + std::string(3 * jet::kPageSize, '\x33');
}

// The journal a writer makes for changing `pages` of the file at `path` as it is now.
void JournalFor(const std::string& path, std::vector<uint32_t> pages, uint32_t extraPages = 3) {
    std::string bytes = ReadAll(path);
    OsFile file = OsFile::Open(path, OsFile::Mode::kRead);
    WriteJournal(JournalPathFor(path), file,
                 static_cast<uint32_t>(bytes.size() / jet::kPageSize) + extraPages,
                 Originals(bytes, pages));
}

size_t GoodsRows(const std::string& path) {
    Database db(path, kPassword, true);
    Transaction t(db, Transaction::Kind::kRead);
    return t.OpenTable("list_mocang").ReadAll().size();
}

class JournalTest : public ::testing::Test {
  protected:
    void SetUp() override {
        path_ = dir_.File("qh_lumo.mdb");
        CreateDefaultDatabase(path_, kPassword);
        Database db(path_, kPassword, true);
        Transaction t(db, Transaction::Kind::kWrite);
        Table goods = t.OpenTable("list_mocang");
        for (int i = 0; i < 20; ++i)
            goods.Insert({Value{}, u"tp", u"title", 1.0});
        t.Commit();
        committed_ = ReadAll(path_);
    }

    ScratchDir dir_;
    std::string path_;
    std::string committed_;
};

// The resting state: a commit empties its journal and leaves the file, and the next commit writes
// its journal into that file (no new name to flush). Readers, read-only ones too, and writers take
// an empty journal for none.
TEST_F(JournalTest, ACommitLeavesAnEmptyJournalThatIsNoJournal) {
    const std::string journal = JournalPathFor(path_);
    ASSERT_TRUE(FileExists(journal));
    EXPECT_EQ(ReadAll(journal), "");
    {
        OsFile file = OsFile::Open(path_, OsFile::Mode::kRead);
        EXPECT_FALSE(JournalExists(journal));
        EXPECT_EQ(InspectJournal(journal, file), JournalState::kAbsent);
    }
    {
        Database reader(path_, kPassword, false);
        Transaction t(reader, Transaction::Kind::kRead);
        EXPECT_EQ(t.OpenTable("list_mocang").ReadAll().size(), 20u);
    }
    std::vector<std::pair<IoStep, std::string>> steps;
    SetIoFaultHook([&](IoStep step, const std::string& path) {
        steps.emplace_back(step, path);
        return IoFault::kNone;
    });
    {
        Database db(path_, kPassword, true);
        Transaction t(db, Transaction::Kind::kWrite);
        t.OpenTable("list_mocang").Insert({Value{}, u"tp", u"one more", 2.0});
        t.Commit();
    }
    SetIoFaultHook({});
    for (const auto& [step, path] : steps) {
        EXPECT_NE(step, IoStep::kRemove) << path;
        EXPECT_NE(step, IoStep::kRename) << path;
    }
    EXPECT_EQ(std::count(steps.begin(), steps.end(), std::pair(IoStep::kSync, journal)), 2);
    EXPECT_EQ(ReadAll(journal), "");
    EXPECT_EQ(GoodsRows(path_), 21u);
}

TEST_F(JournalTest, AHotJournalPutsTheCommittedFileBack) {
    std::vector<uint32_t> changed = {1, 2, 5, 12};
    JournalFor(path_, changed);
    WriteAll(path_, Scribbled(committed_, changed));
    EXPECT_EQ(GoodsRows(path_), 20u);
    EXPECT_EQ(ReadAll(path_), committed_);
    EXPECT_FALSE(FileExists(JournalPathFor(path_)));
}

TEST_F(JournalTest, ATornJournalIsReplayedAsFarAsItIsIntact) {
    std::vector<uint32_t> changed = {1, 2, 5};
    std::string journal = JournalPathFor(path_);
    JournalFor(path_, changed);
    std::string bytes = ReadAll(journal);
    bytes[bytes.size() - 100] ^= 1;  // the last record is torn
    WriteAll(journal, bytes);
    // The intact records must be played back even so: the file below has the pages they hold
    // overwritten and pages appended, which only the replay and the cut to the old length undo
    // (ignoring the torn journal would leave them).
    WriteAll(path_, Scribbled(committed_, {1, 2}));
    EXPECT_EQ(GoodsRows(path_), 20u);
    EXPECT_EQ(ReadAll(path_), committed_);
}

TEST_F(JournalTest, AJournalWithoutItsHeaderIsDiscarded) {
    std::string journal = JournalPathFor(path_);
    WriteAll(journal, std::string(100, '\0'));
    EXPECT_EQ(GoodsRows(path_), 20u);
    EXPECT_EQ(ReadAll(path_), committed_);
    EXPECT_FALSE(FileExists(journal));
}

TEST_F(JournalTest, AReadOnlyOpenCannotUndoAndSaysWhatToDo) {
    JournalFor(path_, {2});
    try {
        Database db(path_, kPassword, false);
        ADD_FAILURE() << "opened";
    } catch (const StoreError& error) {
        EXPECT_NE(std::string(error.what()).find("open it once with write access"),
                  std::string::npos)
            << error.what();
    }
    // The first open that may write undoes it at once, before anything is read.
    WriteAll(path_, Scribbled(committed_, {2}));
    { OpenDatabase(path_, kPassword); }
    EXPECT_EQ(ReadAll(path_), committed_);
    EXPECT_FALSE(FileExists(JournalPathFor(path_)));
}

// A backup restored (or another copy put in place) after a crash: the journal left by the crash
// does not belong to this file. Played, it would write old pages into it and cut it short.
TEST_F(JournalTest, AJournalOfAnotherFileIsSetAsideNotPlayed) {
    JournalFor(path_, {1, 2});  // pages outside the goods table's rows
    std::string journal = ReadAll(JournalPathFor(path_));
    std::filesystem::remove(JournalPathFor(path_));
    struct Case {
        const char* name;
        std::function<void(Table&)> change;
        size_t rows;
    } cases[] = {
        {"a longer copy",
         [](Table& goods) {
             for (int i = 0; i < 300; ++i)
                 goods.Insert({Value{}, u"tp", u"restored", 2.0});
         },
         320},
        {"a copy of the same length",
         [](Table& goods) {
             for (const StoredRow& row : goods.ReadAll()) {
                 std::vector<Value> values = row.values;
                 values[2] = std::u16string(u"TITLE");
                 goods.Update(row.id, values);
             }
         },
         20},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WriteAll(path_, committed_);
        {
            Database db(path_, kPassword, true);
            Transaction t(db, Transaction::Kind::kWrite);
            Table goods = t.OpenTable("list_mocang");
            c.change(goods);
            t.Commit();
        }
        std::string restored = ReadAll(path_);
        WriteAll(JournalPathFor(path_), journal);
        {
            Database reader(path_, kPassword, false);  // it does not keep readers out either
        }
        EXPECT_EQ(GoodsRows(path_), c.rows);
        EXPECT_EQ(ReadAll(path_), restored);
        EXPECT_FALSE(FileExists(JournalPathFor(path_)));
        EXPECT_EQ(ReadAll(JournalPathFor(path_) + ".foreign"), journal);
        std::filesystem::remove(JournalPathFor(path_) + ".foreign");
    }
}

TEST_F(JournalTest, ANewFileNeverTakesTheJournalOfTheOldOne) {
    JournalFor(path_, {1, 2, 5, 12});
    std::string journal = ReadAll(JournalPathFor(path_));
    std::filesystem::remove(path_);
    CreateDefaultDatabase(path_, kPassword);
    std::string fresh = ReadAll(path_);
    EXPECT_EQ(GoodsRows(path_), 0u);
    EXPECT_EQ(ReadAll(path_), fresh);
    EXPECT_EQ(ReadAll(JournalPathFor(path_) + ".foreign"), journal);
}

}  // namespace
}  // namespace qinghe::store
