// The rollback journal, driven by hand: a writer that died after its journal reached the disk but
// before it finished the file is undone on the next open, a torn journal is replayed only as far
// as it is intact, and a journal that never reached the disk leaves the file alone.
#include <gtest/gtest.h>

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

TEST_F(JournalTest, AHotJournalPutsTheCommittedFileBack) {
    std::vector<uint32_t> changed = {1, 2, 5, 12};
    WriteJournal(JournalPathFor(path_), static_cast<uint32_t>(committed_.size() / jet::kPageSize),
                 Originals(committed_, changed));
    WriteAll(path_, Scribbled(committed_, changed));
    EXPECT_EQ(GoodsRows(path_), 20u);
    EXPECT_EQ(ReadAll(path_), committed_);
    EXPECT_FALSE(FileExists(JournalPathFor(path_)));
}

TEST_F(JournalTest, ATornJournalIsReplayedAsFarAsItIsIntact) {
    std::vector<uint32_t> changed = {1, 2, 5};
    std::string journal = JournalPathFor(path_);
    WriteJournal(journal, static_cast<uint32_t>(committed_.size() / jet::kPageSize),
                 Originals(committed_, changed));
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

TEST_F(JournalTest, AReadOnlyOpenCannotUndoAndSaysSo) {
    WriteJournal(JournalPathFor(path_), static_cast<uint32_t>(committed_.size() / jet::kPageSize),
                 Originals(committed_, {2}));
    try {
        Database db(path_, kPassword, false);
        ADD_FAILURE() << "opened";
    } catch (const StoreError& error) {
        EXPECT_NE(std::string(error.what()).find("interrupted write"), std::string::npos);
    }
    EXPECT_EQ(GoodsRows(path_), 20u);
}

}  // namespace
}  // namespace qinghe::store
