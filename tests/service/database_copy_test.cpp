// A vendor's move from SQLite to PostgreSQL: `qinghe-service copy-database` copies every record
// into an empty database, and the members see the same accounts afterwards.
#include <gtest/gtest.h>

#include "tests/service/service_fixture.h"

namespace qinghe::service::testing {
namespace {

// A SQLite database with a bit of everything: orders settled, waiting and reversed, places paid
// out and waiting, withdrawals paid, rejected and pending, remembered answers (a refusal among
// them), and Chinese texts.
void FillWithHistory(AccountRules& rules) {
    const std::string members[] = {"123456789", "987654321", "55566677788"};
    for (const std::string& member : members)
        GiveAvailable(rules, member, 4550);
    for (const char* tradeId : {"PP0001", "PP0002"})
        ASSERT_TRUE(std::holds_alternative<RecordedOrder>(
            rules.AddOrder(OrderDraft{.member = "123456789",
                                      .title = "韩版修身连衣裙 女装",
                                      .paidFee = 12990,
                                      .pieces = 2,
                                      .commission = 4550,
                                      .tradeId = std::string(tradeId)})));
    ASSERT_TRUE(std::holds_alternative<ReversedOrder>(rules.ReverseOrder("PP0002")));
    for (const std::string& member : members)
        ASSERT_TRUE(std::holds_alternative<QueueJoined>(rules.JoinQueue(member, 2, "q" + member)));
    std::vector<std::string> codes;
    for (const std::string& member : members) {
        auto applied = rules.ApplyForWithdrawal(member, 1000, "alipay@example.com", "w" + member);
        ASSERT_TRUE(std::holds_alternative<WithdrawalAccepted>(applied));
        codes.push_back(std::get<WithdrawalAccepted>(applied).code);
    }
    ASSERT_TRUE(std::holds_alternative<Refusal>(
        rules.ApplyForWithdrawal("123456789", 999900, "alipay@example.com", "too much")));
    ASSERT_TRUE(std::holds_alternative<DecidedWithdrawal>(rules.MarkWithdrawalPaid(2, codes[1])));
    ASSERT_TRUE(std::holds_alternative<DecidedWithdrawal>(rules.RejectWithdrawal(3)));
}

class DatabaseCopy : public ::testing::Test {
  protected:
    void SetUp() override {
        if (!TestDatabase::PostgresServer())
            GTEST_SKIP() << "no PostgreSQL server: run through scripts/with-postgres.sh";
    }
};

TEST_F(DatabaseCopy, CopiesEverySqliteRecordIntoAnEmptyPostgresDatabase) {
    TestDatabase sqlite(Engine::Sqlite);
    TestDatabase postgres(Engine::Postgres);
    {
        auto store = sqlite.Open();
        AccountRules rules(*store);
        FillWithHistory(rules);
    }

    std::string said = RunProgram("copy-database --from '" + sqlite.Location() + "' --to '" +
                                  postgres.Location() + "'");
    EXPECT_NE(said.find("copied 3 members, 5 orders, 3 withdrawals, 6 queue places and 7 "
                        "remembered answers"),
              std::string::npos)
        << said;

    // Both read back the same, record for record, and answer every member the same bytes.
    EXPECT_EQ(postgres.Open()->ExportRecords(), sqlite.Open()->ExportRecords());
    for (const char* command : {"members", "withdrawals"})
        EXPECT_EQ(Admin(postgres.Location(), command), Admin(sqlite.Location(), command));
    {
        RunningService before(sqlite), after(postgres);
        for (const char* member : {"123456789", "987654321", "55566677788"})
            EXPECT_EQ(after.Get(SnapshotPath(member)).body, before.Get(SnapshotPath(member)).body)
                << member;
        // A repeat of a request answered before the move still gets its first answer.
        auto repeated =
            after.Rules().ApplyForWithdrawal("123456789", 1000, "alipay@example.com", "w123456789");
        ASSERT_TRUE(std::holds_alternative<WithdrawalAccepted>(repeated));
        EXPECT_EQ(after.Rules().ListWithdrawals(false).size(), 3u);
        // New records continue after the copied keys.
        GiveAvailable(after.Rules(), "11122233344", 2000);
        ASSERT_TRUE(
            std::holds_alternative<QueueJoined>(after.Rules().JoinQueue("11122233344", 1, "new")));
        ASSERT_TRUE(std::holds_alternative<WithdrawalAccepted>(
            after.Rules().ApplyForWithdrawal("11122233344", 1000, "alipay@example.com", "new")));
        EXPECT_EQ(after.Rules().ListWithdrawals(false).back().withdrawal.key, 4);
    }

    // A second copy into the database, no longer empty, is refused and changes nothing.
    const AccountRecords copied = postgres.Open()->ExportRecords();
    std::string line = std::string("'") + QINGHE_SERVICE_PROGRAM + "' copy-database --from '" +
                       sqlite.Location() + "' --to '" + postgres.Location() + "' 2>/dev/null";
    EXPECT_NE(std::system(line.c_str()), 0);
    EXPECT_EQ(postgres.Open()->ExportRecords(), copied);
}

TEST_F(DatabaseCopy, RefusesAPasswordOnTheCommandLine) {
    TestDatabase sqlite(Engine::Sqlite);
    sqlite.Open();
    std::string uri = *TestDatabase::PostgresServer();
    std::string withPassword = uri.replace(uri.find("@"), 1, ":secret@");
    std::string line = std::string("'") + QINGHE_SERVICE_PROGRAM + "' copy-database --from '" +
                       sqlite.Location() + "' --to '" + withPassword + "' 2>&1";
    FILE* pipe = popen(line.c_str(), "r");
    std::string out;
    char buffer[512];
    while (size_t n = fread(buffer, 1, sizeof buffer, pipe))
        out.append(buffer, n);
    EXPECT_NE(pclose(pipe), 0);
    EXPECT_NE(out.find("PGPASSWORD"), std::string::npos) << out;
    EXPECT_EQ(out.find("secret"), std::string::npos) << "the password is echoed: " << out;
}

}  // namespace
}  // namespace qinghe::service::testing
