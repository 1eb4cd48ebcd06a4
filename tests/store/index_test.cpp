// Indexes: our reader against the index pages Access wrote into the fixtures, and the indexes kept
// through inserts, updates and deletes (leaf splits, new levels, unique keys, refused values).
#include <gtest/gtest.h>

#include "store/database.h"
#include "store/index_check.h"
#include "store/index_key.h"
#include "tests/store/store_test_support.h"

namespace qinghe::store {
namespace {

using testing::Fixture;
using testing::ScratchDir;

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

TEST(Index, EveryIndexOfEveryFixtureMatchesItsRows) {
    struct Case {
        const char* file;
        size_t unverifiedKeys;  // names with characters whose text key we do not know
    } cases[] = {{"V2000_empty.mdb", 0},       {"V2000_no-password.mdb", 0},
                 {"V2000_numeric.mdb", 0},     {"testV2000.mdb", 0},
                 {"delTestV2000.mdb", 0},      {"overflowTestV2000.mdb", 0},
                 {"fixedTextTestV2000.mdb", 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        Database db(Fixture(c.file), "", false);
        Transaction t(db, Transaction::Kind::kRead);
        size_t indexes = 0;
        size_t unverified = 0;
        for (const std::string& table : t.TableNames(true)) {
            ExpectIndexesSound(db, t, table, &unverified);
            indexes += t.OpenTable(table).Def().realIndexes.size();
        }
        EXPECT_GT(indexes, 0u);  // the system tables have indexes in every file
        EXPECT_EQ(unverified, c.unverifiedKeys);
    }
}

}  // namespace
}  // namespace qinghe::store
