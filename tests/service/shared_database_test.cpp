// Several service processes on one PostgreSQL database: a request the client fetches twice that
// lands on two processes at once, a process killed in the middle of its work, a stop by SIGTERM
// while a request waits for the database, and the health check through a database outage.
#include <gtest/gtest.h>
#include <libpq-fe.h>

#include <atomic>
#include <regex>
#include <set>

#include "tests/service/service_fixture.h"
#include "util/gbk.h"

namespace qinghe::service::testing {
namespace {

// A connection of the test's own to the database under test, for holding locks and
// taking the database away.
class DirectConnection {
  public:
    explicit DirectConnection(const std::string& uri) : connection_(PQconnectdb(uri.c_str())) {
        EXPECT_EQ(PQstatus(connection_), CONNECTION_OK) << PQerrorMessage(connection_);
    }
    ~DirectConnection() { PQfinish(connection_); }
    DirectConnection(const DirectConnection&) = delete;
    DirectConnection& operator=(const DirectConnection&) = delete;

    // Runs a statement without values; its rows' first column.
    std::vector<std::string> Run(const std::string& statement) {
        PGresult* result = PQexec(connection_, statement.c_str());
        ExecStatusType status = PQresultStatus(result);
        EXPECT_TRUE(status == PGRES_COMMAND_OK || status == PGRES_TUPLES_OK)
            << statement << ": " << PQerrorMessage(connection_);
        std::vector<std::string> values;
        for (int row = 0; row < PQntuples(result); ++row)
            values.emplace_back(PQgetvalue(result, row, 0));
        PQclear(result);
        return values;
    }

  private:
    PGconn* connection_;
};

// Waits (bounded) until `condition` holds.
template <typename Condition>
bool WaitFor(Condition condition) {
    for (int i = 0; i < 1000; ++i) {
        if (condition()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
}

class SharedDatabase : public ::testing::Test {
  protected:
    void SetUp() override {
        if (!TestDatabase::PostgresServer())
            GTEST_SKIP() << "no PostgreSQL server: run through scripts/with-postgres.sh";
        database_ = std::make_unique<TestDatabase>(Engine::Postgres);
        store_ = database_->Open();
        rules_ = std::make_unique<AccountRules>(*store_);
    }

    std::unique_ptr<ServiceProcess> Start(int index) {
        return std::make_unique<ServiceProcess>(
            database_->Location(), FreeLoopbackPort(),
            database_->Folder() / ("service" + std::to_string(index) + ".log"));
    }

    std::unique_ptr<TestDatabase> database_;
    std::unique_ptr<AccountStore> store_;
    std::unique_ptr<AccountRules> rules_;
};

TEST_F(SharedDatabase, OneRequestFetchedFromTwoProcessesAtOnceActsOnce) {
    auto first = Start(0);
    auto second = Start(1);
    const std::string member = "123456789";
    GiveAvailable(*rules_, member, 100000);
    ASSERT_EQ(first->Get(QueuePath(member, "1", 59)).body, "ok");

    constexpr int kRounds = 12;
    for (int round = 0; round < kRounds; ++round) {
        // Each round a new request: another account, so the repeat guard tells them apart.
        std::string withdraw =
            WithdrawalPath(member, "alipay" + std::to_string(round) + "@example.com", "10", round);
        std::string join = QueuePath(member, "1", round);
        Reply withdrawals[2], joins[2];
        RunTogether(4, [&](int i) {
            ServiceProcess& process = i % 2 ? *second : *first;
            if (i < 2)
                withdrawals[i] = process.Get(withdraw);
            else
                joins[i - 2] = process.Get(join);
        });
        ASSERT_TRUE(std::regex_match(withdrawals[0].body, std::regex("[A-Z0-9]{4}ok")))
            << withdrawals[0].body;
        EXPECT_EQ(withdrawals[1].body, withdrawals[0].body) << "round " << round;
        EXPECT_EQ(joins[0].body, "ok");
        EXPECT_EQ(joins[1].body, "ok");
    }
    SnapshotView view = ReadSnapshot(second->Get(SnapshotPath(member)).body);
    EXPECT_EQ(view.withdrawals.size(), static_cast<size_t>(kRounds));
    EXPECT_EQ(view.places.size(), static_cast<size_t>(kRounds + 1));
    EXPECT_EQ(view.pending, YuanText(kRounds * 1000));
}

TEST_F(SharedDatabase, ProcessKilledInTheMiddleLosesNoAnsweredRequest) {
    auto victim = Start(0);
    auto survivor = Start(1);
    constexpr int kMembers = 60;
    constexpr Fen kGiven = 3000;
    auto memberId = [](int i) { return std::to_string(200000000 + i); };
    for (int i = 0; i < kMembers; ++i)
        GiveAvailable(*rules_, memberId(i), kGiven);

    // Every member buys one place; even members ask the process that is killed after a few of
    // its answers, while its other requests are still under way.
    std::vector<Reply> replies(kMembers);
    std::atomic<int> victimAnswers{0};
    std::thread killer([&] {
        WaitFor([&] { return victimAnswers.load() >= 5; });
        victim->Kill();
    });
    RunTogether(kMembers, [&](int i) {
        ServiceProcess& process = i % 2 ? *survivor : *victim;
        replies[i] = process.Get(QueuePath(memberId(i), "1", 7));
        if (i % 2 == 0 && replies[i].status != 0) ++victimAnswers;
    });
    killer.join();

    int answered = 0, lost = 0;
    std::set<std::int64_t> positions;
    std::int64_t length = 0;
    for (int i = 0; i < kMembers; ++i) {
        SnapshotView view = ReadSnapshot(survivor->Get(SnapshotPath(memberId(i))).body);
        length = std::stoll(view.queueLength);
        if (replies[i].body == "ok") {
            ++answered;
            EXPECT_EQ(view.places.size(), 1u) << "an answered join of member " << i << " is lost";
        } else {
            lost += replies[i].status == 0;
            EXPECT_LE(view.places.size(), 1u) << i;
        }
        // Whatever happened to the request, the account is whole: each place cost 10 yuan and
        // each place paid out brought 20.
        Fen expected = kGiven;
        for (const QueueRecord& place : view.places) {
            positions.insert(std::stoll(place.position));
            expected += place.state == Utf8ToGbk("已成功翻钱") ? 1000 : -1000;
        }
        EXPECT_EQ(view.available, YuanText(expected)) << "member " << i;
    }
    EXPECT_GE(answered, kMembers / 2) << "the survivor answered all its requests";
    EXPECT_GT(lost, 0) << "the kill came after the victim had answered everything";
    EXPECT_EQ(static_cast<std::int64_t>(positions.size()), length);
    EXPECT_EQ(positions.empty() ? 0 : *positions.rbegin(), length) << "no gap in the queue";
}

TEST_F(SharedDatabase, SigtermFinishesTheRequestInFlightThenStops) {
    auto service = Start(0);
    const std::string member = "123456789";
    GiveAvailable(*rules_, member, 5000);
    ASSERT_EQ(service->Get(QueuePath(member, "1", 1)).body, "ok");

    // The test holds the member's row, so the withdrawal waits in the database.
    DirectConnection holder(database_->Location());
    holder.Run("BEGIN");
    holder.Run("SELECT id FROM members WHERE member_id = '" + member + "' FOR UPDATE");
    Reply withdrawal;
    std::thread client(
        [&] { withdrawal = service->Get(WithdrawalPath(member, "alipay@example.com", "10", 2)); });
    DirectConnection watcher(database_->Location());
    ASSERT_TRUE(WaitFor(
        [&] { return watcher.Run("SELECT count(*) FROM pg_locks WHERE NOT granted")[0] != "0"; }));

    service->Terminate();
    // It no longer takes new requests, but still owes the one it has.
    EXPECT_TRUE(WaitFor([&] { return service->Get("/healthz").status == 0; }));
    holder.Run("ROLLBACK");
    client.join();
    EXPECT_TRUE(std::regex_match(withdrawal.body, std::regex("[A-Z0-9]{4}ok"))) << withdrawal.body;
    EXPECT_EQ(service->Wait(), 0);
    EXPECT_EQ(rules_->ListWithdrawals(false).size(), 1u);
}

TEST_F(SharedDatabase, HealthCheckFollowsTheDatabase) {
    RunningService service(*database_);
    Reply healthy = service.Get("/healthz");
    EXPECT_EQ(healthy.status, 200);
    EXPECT_EQ(healthy.body, "ok\n");
    EXPECT_EQ(healthy.contentType, "text/plain; charset=UTF-8");

    // The database goes away: its connections are ended and no new ones are let in.
    DirectConnection admin(*TestDatabase::PostgresServer());
    std::string name = database_->Location().substr(database_->Location().rfind('/') + 1);
    admin.Run("ALTER DATABASE " + name + " ALLOW_CONNECTIONS false");
    admin.Run("SELECT pg_terminate_backend(pid) FROM pg_stat_activity WHERE datname = '" + name +
              "'");
    Reply down = service.Get("/healthz");
    EXPECT_EQ(down.status, 503);
    EXPECT_EQ(down.body, "database unavailable\n");

    // Back again: the service reconnects by itself.
    admin.Run("ALTER DATABASE " + name + " ALLOW_CONNECTIONS true");
    EXPECT_EQ(service.Get("/healthz").status, 200);
    EXPECT_NE(service.Get(SnapshotPath("123456789")).body.find("[st]"), std::string::npos);
}

// The database server restarts under a running service: every pooled connection is broken,
// and each is found out by the request that takes it. Those requests are run again on a new
// connection (a reading always; a change because it never committed), so no client sees the
// restart.
TEST_F(SharedDatabase, ARestartOfTheDatabaseServerCostsNoAnswer) {
    const char* restart = std::getenv("QINGHE_TEST_POSTGRES_RESTART");
    if (!restart || !*restart) GTEST_SKIP() << "the PostgreSQL server cannot be restarted here";
    RunningService service(*database_);
    const std::string member = "123456789";
    GiveAvailable(*rules_, member, 5000);
    // Several connections in the pool, all idle when the server goes.
    RunTogether(8, [&](int) { EXPECT_EQ(service.Get(SnapshotPath(member)).status, 200); });

    ASSERT_EQ(std::system(restart), 0) << "the server did not restart";
    for (int i = 0; i < 8; ++i) {
        Reply snapshot = service.Get(SnapshotPath(member));
        EXPECT_EQ(snapshot.status, 200) << "reading " << i << ": " << snapshot.body;
    }
    ASSERT_EQ(std::system(restart), 0) << "the server did not restart";
    Reply join = service.Get(QueuePath(member, "1", 3));
    EXPECT_EQ(join.body, "ok");
    EXPECT_EQ(ReadSnapshot(service.Get(SnapshotPath(member)).body).places.size(), 1u);
    EXPECT_EQ(service.Get("/healthz").status, 200);
}

}  // namespace
}  // namespace qinghe::service::testing
