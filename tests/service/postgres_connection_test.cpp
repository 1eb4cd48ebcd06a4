// The PostgreSQL store sends what a transaction needs together and does not wait for a reading's
// end, so a pooled connection may go back with answers still on their way. Whatever the
// transaction before it did (read, changed, failed halfway through its statements), the next one
// on the same connection must find it in step with the server: the pool keeps its connections
// rather than opening new ones, and every answer lands where it belongs.
#include <gtest/gtest.h>
#include <libpq-fe.h>

#include <set>
#include <variant>

#include "tests/service/service_fixture.h"

namespace qinghe::service::testing {
namespace {

class PostgresConnection : public ::testing::Test {
  protected:
    void SetUp() override {
        if (!TestDatabase::PostgresServer())
            GTEST_SKIP() << "no PostgreSQL server: run through scripts/with-postgres.sh";
        database_ = std::make_unique<TestDatabase>(Engine::Postgres);
        store_ = database_->Open(PostgresOptions{.poolSize = 1});
    }

    // The server processes serving the store's connections to the test's database.
    std::set<std::string> StoreConnections() const {
        PGconn* connection = PQconnectdb(database_->Location().c_str());
        PGresult* result = PQexec(connection,
                                  "SELECT pid FROM pg_stat_activity WHERE datname = "
                                  "current_database() AND application_name = 'qinghe-service'");
        std::set<std::string> pids;
        for (int row = 0; row < PQntuples(result); ++row)
            pids.insert(PQgetvalue(result, row, 0));
        PQclear(result);
        PQfinish(connection);
        return pids;
    }

    std::unique_ptr<TestDatabase> database_;
    std::unique_ptr<AccountStore> store_;
};

TEST_F(PostgresConnection, ReadingsAndChangesTakeTurnsOnOneConnectionKeptByThePool) {
    AccountRules rules(*store_);
    GiveAvailable(rules, "123456789", 100000);
    ASSERT_TRUE(std::holds_alternative<QueueJoined>(rules.JoinQueue("123456789", 1, "q")));
    const auto connections = StoreConnections();
    ASSERT_EQ(connections.size(), 1u);

    for (int i = 1; i <= 20; ++i) {
        auto applied =
            rules.ApplyForWithdrawal("123456789", 1000, "alipay@example.com", std::to_string(i));
        ASSERT_TRUE(std::holds_alternative<WithdrawalAccepted>(applied)) << i;
        auto snapshot = rules.Snapshot("123456789");
        ASSERT_TRUE(std::holds_alternative<AccountSnapshot>(snapshot)) << i;
        const auto& seen = std::get<AccountSnapshot>(snapshot);
        EXPECT_EQ(seen.withdrawals.size(), static_cast<size_t>(i));
        EXPECT_EQ(seen.member.pending, 1000 * i);
        EXPECT_EQ(seen.places.size(), 1u);
        EXPECT_EQ(seen.queueLength, 1);
    }
    EXPECT_EQ(StoreConnections(), connections);
}

TEST_F(PostgresConnection, AStatementFailingAmongOthersLeavesTheConnectionFitForTheNext) {
    // The snapshot's readings go out together, each prepared the first time the connection runs
    // it; a negative limit makes the server refuse the first of them, so the others never run.
    try {
        store_->Read([](AccountSession& session) { session.Newest(1, -1); });
        ADD_FAILURE() << "a negative limit was taken";
    } catch (const StoreError& error) {
        EXPECT_NE(std::string(error.what()).find("LIMIT"), std::string::npos) << error.what();
    }
    const auto connections = StoreConnections();

    AccountRules rules(*store_);
    GiveAvailable(rules, "123456789", 5000);
    auto snapshot = rules.Snapshot("123456789");
    ASSERT_TRUE(std::holds_alternative<AccountSnapshot>(snapshot));
    EXPECT_EQ(std::get<AccountSnapshot>(snapshot).member.available, 5000);
    EXPECT_EQ(std::get<AccountSnapshot>(snapshot).orders.size(), 1u);
    EXPECT_EQ(StoreConnections(), connections);
}

}  // namespace
}  // namespace qinghe::service::testing
