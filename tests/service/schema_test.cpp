// Databases that earlier builds left behind: one at every older schema version, with a member and
// an order in it, opens on both engines, is brought up to date once, and its records read and
// change as in a new database.
#include <gtest/gtest.h>
#include <libpq-fe.h>
#include <sqlite3.h>

#include "service/account_schema.h"
#include "tests/service/service_fixture.h"

namespace qinghe::service::testing {
namespace {

// Statements without values straight on the database, as an older build would have run them.
void RunOnDatabase(const TestDatabase& database, const std::string& script) {
    std::string message;
    if (database.Kind() == Engine::Sqlite) {
        sqlite3* db = nullptr;
        sqlite3_open(database.Location().c_str(), &db);
        char* error = nullptr;
        if (sqlite3_exec(db, script.c_str(), nullptr, nullptr, &error) != SQLITE_OK)
            message = error ? error : sqlite3_errmsg(db);
        sqlite3_free(error);
        sqlite3_close(db);
    } else {
        PGconn* connection = PQconnectdb(database.Location().c_str());
        PGresult* result = PQexec(connection, script.c_str());
        if (PQresultStatus(result) != PGRES_COMMAND_OK) message = PQerrorMessage(connection);
        PQclear(result);
        PQfinish(connection);
    }
    ASSERT_EQ(message, "") << script;
}

// What a build of schema version `version` left: its migrations, its version mark, and records
// written with only the columns that version had.
void WriteOlderDatabase(const TestDatabase& database, std::int64_t version) {
    const SqlSchema& schema =
        database.Kind() == Engine::Sqlite ? SqlSchema::Sqlite() : SqlSchema::Postgres();
    std::vector<std::string> migrations = schema.MigrationsFrom(0);
    std::string script;
    for (std::int64_t v = 0; v < version; ++v)
        script += migrations[static_cast<size_t>(v)];
    script += database.Kind() == Engine::Sqlite
                  ? "PRAGMA user_version = " + std::to_string(version) + ";\n"
                  : "CREATE TABLE qinghe_schema (version INTEGER NOT NULL);\n"
                    "INSERT INTO qinghe_schema (version) VALUES (" +
                        std::to_string(version) + ");\n";
    script +=
        "INSERT INTO members (member_id, member_code, available_fen, created_at) "
        "VALUES ('123456789', '123456789', 4550, '2026-01-01 08:00:00');\n"
        "INSERT INTO orders (member, title, paid_fee_fen, pieces, commission_fen, points, "
        "pay_time, trade_id) SELECT id, '韩版修身连衣裙', 12990, 2, 4550, 0, '2026-01-01 "
        "08:00:00', "
        "'PP0001' FROM members;\n";
    RunOnDatabase(database, script);
}

class OlderDatabases : public EngineTest {};
INSTANTIATE_TEST_SUITE_P(Engines, OlderDatabases, EveryEngine(), EngineName);

TEST_P(OlderDatabases, OpenAtEveryOlderVersionAndKeepTheirRecords) {
    for (std::int64_t version = 1; version < SqlSchema::Version(); ++version) {
        SCOPED_TRACE("schema version " + std::to_string(version));
        TestDatabase database(GetParam());
        WriteOlderDatabase(database, version);

        // Opened twice: the second opening finds the schema up to date and migrates nothing.
        for (int opening = 0; opening < 2; ++opening) {
            auto store = database.Open();
            store->Read([&](AccountSession& session) {
                auto member = session.FindMember("123456789");
                ASSERT_TRUE(member);
                EXPECT_EQ(member->available, 4550);
                auto orders = session.Orders(member->key);
                ASSERT_EQ(orders.size(), 1u);
                EXPECT_EQ(orders[0].title, "韩版修身连衣裙");
                EXPECT_FALSE(orders[0].settled);
                EXPECT_FALSE(orders[0].reversed);
            });
        }

        // The newer columns and triggers work on the old records, and new keys follow the old.
        auto store = database.Open();
        std::optional<SnapshotVersion> before, after;
        store->Read(
            [&](AccountSession& session) { before = session.FindSnapshotVersion("123456789"); });
        store->Write([&](AccountSession& session) {
            session.MarkOrderReversed(session.FindOrder("PP0001")->key);
            EXPECT_EQ(session.AddMember("987654321", "987654321", "2026-01-02 08:00:00").key, 2);
        });
        store->Read([&](AccountSession& session) {
            after = session.FindSnapshotVersion("123456789");
            EXPECT_TRUE(session.FindOrder("PP0001")->reversed);
        });
        ASSERT_TRUE(before && after);
        EXPECT_GT(after->memberChanges, before->memberChanges);
    }
}

}  // namespace
}  // namespace qinghe::service::testing
