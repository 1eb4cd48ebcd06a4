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

constexpr uint8_t kScribble = 0x5A;

// The pages a writer changes, each overwritten with kScribble.
std::vector<JournalPage> Changes(const std::string& bytes, std::vector<uint32_t> pages) {
    std::vector<JournalPage> changes;
    for (uint32_t number : pages) {
        JournalPage page{number, {}, {}};
        std::copy_n(bytes.begin() + number * jet::kPageSize, jet::kPageSize, page.original.begin());
        page.written.fill(kScribble);
        changes.push_back(page);
    }
    return changes;
}

// The file as a dying writer leaves it: some pages overwritten, some pages appended.
std::string Scribbled(const std::string& bytes, std::vector<uint32_t> pages) {
    std::string damaged = bytes;
    for (uint32_t number : pages)
        std::fill_n(damaged.begin() + number * jet::kPageSize, jet::kPageSize, char{kScribble});
    return damaged + std::string(3 * jet::kPageSize, '\x33');
}

// The journal a writer makes for changing `pages` of the file at `path` as it is now.
void JournalFor(const std::string& path, std::vector<uint32_t> pages, uint32_t extraPages = 3) {
    std::string bytes = ReadAll(path);
    OsFile file = OsFile::Open(path, OsFile::Mode::kRead);
    WriteJournal(JournalPathFor(path), file,
                 static_cast<uint32_t>(bytes.size() / jet::kPageSize) + extraPages,
                 Changes(bytes, pages));
}

// Commits `count` goods rows in one transaction.
void AddGoods(const std::string& path, int count, const char16_t* title, double price) {
    Database db(path, kPassword, true);
    Transaction t(db, Transaction::Kind::kWrite);
    Table goods = t.OpenTable("list_mocang");
    for (int i = 0; i < count; ++i)
        goods.Insert({Value{}, u"tp", title, price});
    t.Commit();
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
        AddGoods(path_, 20, u"title", 1.0);
        committed_ = ReadAll(path_);
    }

    ScratchDir dir_;
    std::string path_;
    std::string committed_;
};

// The resting state: a commit cuts its journal down to a stamp of its own and leaves the file, and
// the next commit writes its journal into that file (no new name to flush) and leaves a new stamp.
// Readers, read-only ones too, and writers take a stamp, or the empty journal an earlier version
// leaves, for none.
TEST_F(JournalTest, ACommitLeavesAStampThatIsNoJournal) {
    const std::string journal = JournalPathFor(path_);
    ASSERT_TRUE(FileExists(journal));
    const std::string stamp = ReadAll(journal);
    ASSERT_EQ(stamp.size(), kCommitStampSize);
    for (const std::string& left : {std::string(), stamp}) {
        SCOPED_TRACE(left.size());
        WriteAll(journal, left);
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
    const std::string next = ReadAll(journal);
    EXPECT_EQ(next.size(), kCommitStampSize);
    EXPECT_NE(next, stamp);
    {
        Database db(path_, kPassword, true);
        Transaction t(db, Transaction::Kind::kRead);
        EXPECT_EQ(db.GetPager().CommitStamp(),
                  Get64(ByteView(reinterpret_cast<const uint8_t*>(next.data()), next.size()), 0));
    }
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

// A journal in the layout of the previous version (no checksums of what the commit wrote), as a
// writer of that version left it: still played back, judged by the file's size and the pages the
// commit left alone.
TEST_F(JournalTest, AJournalOfThePreviousLayoutIsStillPlayedBack) {
    auto fnv = [](const std::string& bytes, uint32_t hash = 2166136261u) {
        for (unsigned char byte : bytes) {
            hash ^= byte;
            hash *= 16777619u;
        }
        return hash;
    };
    auto le = [](uint64_t value, int size) {
        std::string out;
        for (int i = 0; i < size; ++i)
            out.push_back(static_cast<char>(value >> (8 * i)));
        return out;
    };
    const uint64_t nonce = 0x0123456789ABCDEFu;
    const auto pages = static_cast<uint32_t>(committed_.size() / jet::kPageSize);
    std::string header = "QHJRNL02" + le(jet::kPageSize, 4) + le(pages, 4) +
                         le(committed_.size(), 8) + le(pages + 3, 4) + le(nonce, 8) + le(0, 4) +
                         std::string(4 * 32, '\0') + le(fnv(""), 4);
    std::string journal = header + le(fnv(header), 4);
    for (uint32_t number : {1u, 2u}) {
        std::string record =
            le(number, 4) + committed_.substr(number * jet::kPageSize, jet::kPageSize);
        journal += record + le(fnv(record, fnv(le(nonce, 8))), 4);
    }
    WriteAll(JournalPathFor(path_), journal);
    WriteAll(path_, Scribbled(committed_, {1, 2}));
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

// A writer adding goods dies mid-commit, and a backup is copied over the file before anything
// opens it again: a backup of the same length that differs from the file the writer was changing
// only in its last data page and its table definition (one more small row). Its header, length
// and every page the commit leaves alone are those of the file the journal was written for; only
// the pages the journal would write back tell the two apart. Played, the journal would take the
// backup's newest row away, or put rows of the other file into it.
TEST_F(JournalTest, ABackupOfTheSameLengthRestoredAfterACrashIsLeftAsItIs) {
    const std::string journal = JournalPathFor(path_);
    AddGoods(path_, 1, u"only in the backup", 3.0);
    const std::string backup = ReadAll(path_);
    ASSERT_EQ(backup.size(), committed_.size());

    struct Case {
        const char* when;
        IoStep step;
        IoFault fault;
        int occurrence;  // of that step on the database file
    } cases[] = {
        {"before the commit wrote a page", IoStep::kWrite, IoFault::kFailure, 1},
        {"with a page half written", IoStep::kWrite, IoFault::kShortWrite, 2},
        {"after the commit wrote every page", IoStep::kSync, IoFault::kFailure, 1},
    };
    // The file as the writer that died leaves it, with its journal.
    auto crash = [&](const Case& c) {
        WriteAll(path_, committed_);
        std::filesystem::remove(journal);
        int seen = 0;
        SetIoFaultHook([&](IoStep step, const std::string& path) {
            if (path != path_ || step != c.step || ++seen != c.occurrence) return IoFault::kNone;
            return c.fault;
        });
        try {
            AddGoods(path_, 5, u"being written", 4.0);
            ADD_FAILURE() << "the commit did not fail";
        } catch (const StoreError&) {
        }
        SetIoFaultHook({});
        ASSERT_TRUE(JournalExists(journal));
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.when);
        // The file the journal was written for is put back as the last commit left it...
        crash(c);
        {
            Database db(path_, kPassword, true);
            EXPECT_EQ(db.GetPager().JournalSetAside(), std::nullopt);
        }
        EXPECT_EQ(ReadAll(path_), committed_);
        EXPECT_FALSE(FileExists(journal));

        // ...and the backup is left exactly as it was restored, the journal kept aside.
        crash(c);
        std::string left = ReadAll(journal);
        WriteAll(path_, backup);
        {
            Database db(path_, kPassword, true);
            ASSERT_TRUE(db.GetPager().JournalSetAside().has_value());
            EXPECT_NE(db.GetPager().JournalSetAside()->find("was not written for the file"),
                      std::string::npos);
        }
        EXPECT_EQ(GoodsRows(path_), 21u);
        EXPECT_EQ(ReadAll(path_), backup);
        EXPECT_FALSE(FileExists(journal));
        EXPECT_EQ(ReadAll(journal + ".foreign"), left);
        std::filesystem::remove(journal + ".foreign");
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
