// A running vendor service for tests: a fresh database of either engine (a file in a temporary
// directory, or a database of its own on the throw-away PostgreSQL server the test script
// starts), the real HTTP server on a free loopback port in this process or as a child process,
// a client for it, and readers that take a snapshot answer apart with the client's own
// MarkerValue and MarkerRecords.
#pragma once

#include <gtest/gtest.h>
#include <httplib.h>
#include <sys/types.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <latch>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "service/account_rules.h"
#include "service/http_service.h"
#include "service/order_import.h"
#include "service/postgres_store.h"
#include "service/sqlite_store.h"

namespace qinghe::service::testing {

// A directory of its own under the system's temporary directory, removed afterwards.
class TemporaryDirectory {
  public:
    TemporaryDirectory();
    ~TemporaryDirectory();
    const std::filesystem::path& Path() const { return path_; }

  private:
    std::filesystem::path path_;
};

// A clock the test can move forward.
class TestClock {
  public:
    std::chrono::system_clock::time_point Now() const {
        return std::chrono::system_clock::now() + std::chrono::seconds(offset_.load());
    }
    void Advance(std::chrono::seconds by) { offset_ += by.count(); }
    Clock AsClock() {
        return [this] { return Now(); };
    }

  private:
    std::atomic<long long> offset_{0};
};

enum class Engine { Sqlite, Postgres };

// A fresh, empty database, gone again afterwards.
class TestDatabase {
  public:
    explicit TestDatabase(Engine engine);
    ~TestDatabase();
    TestDatabase(const TestDatabase&) = delete;
    TestDatabase& operator=(const TestDatabase&) = delete;

    Engine Kind() const { return engine_; }
    // What --db takes: the file's path or the database's URI.
    const std::string& Location() const { return location_; }
    std::unique_ptr<AccountStore> Open(PostgresOptions options = {}) const;
    const std::filesystem::path& Folder() const { return folder_.Path(); }

    // The test server's URI, or nothing when the tests run without one.
    static std::optional<std::string> PostgresServer();

  private:
    Engine engine_;
    TemporaryDirectory folder_;
    std::string location_;
    std::string postgresName_;
};

// Tests that run once on each engine; the PostgreSQL run is skipped, saying so, without a server.
class EngineTest : public ::testing::TestWithParam<Engine> {
  protected:
    void SetUp() override;
};
inline auto EveryEngine() {
    return ::testing::Values(Engine::Sqlite, Engine::Postgres);
}
std::string EngineName(const ::testing::TestParamInfo<Engine>& info);

struct Reply {
    int status = 0;
    std::string body{};  // as sent: GBK for account answers
    std::string contentType{};
};

// The secret of the test services' order report.
inline constexpr const char* kReportSecret = "report-secret-of-the-tests";

class RunningService {
  public:
    explicit RunningService(const std::filesystem::path& database, Clock clock = SystemNow);
    explicit RunningService(const TestDatabase& database, Clock clock = SystemNow);
    ~RunningService();

    Reply Get(const std::string& pathAndQuery);
    Reply Post(const std::string& pathAndQuery, const std::string& formBody);
    std::string BaseUrl() const { return service_.BaseUrl(); }
    int Port() const { return service_.Port(); }
    AccountRules& Rules() { return rules_; }
    // The sandbox's whole order report, fetched as the vendor's import fetches it.
    std::string OrderReport();
    // One import of that report into this service's accounts.
    ImportSummary ImportOrders();
    std::vector<std::string> LogLines();

  private:
    RunningService(std::unique_ptr<AccountStore> store, Clock clock);

    std::unique_ptr<AccountStore> store_;
    AccountRules rules_;
    std::mutex logMutex_;
    std::vector<std::string> log_;
    VendorService service_;
    std::thread thread_;
};

int FreeLoopbackPort();

// `qinghe-service serve` as a child process on `port`, its standard error appended to `log`;
// ready when the constructor returns.
class ServiceProcess {
  public:
    ServiceProcess(const std::string& database, int port, const std::filesystem::path& log,
                   const std::vector<std::string>& options = {});
    ~ServiceProcess();
    ServiceProcess(const ServiceProcess&) = delete;
    ServiceProcess& operator=(const ServiceProcess&) = delete;

    Reply Get(const std::string& path);
    Reply Post(const std::string& path, const std::string& formBody);
    int Port() const { return port_; }
    pid_t Pid() const { return pid_; }
    // SIGTERM, then the exit status (-1 when it did not exit by itself).
    int Stop();
    void Terminate();  // SIGTERM only
    int Wait();        // the exit status once it has ended
    void Kill();       // SIGKILL: no chance to finish anything

  private:
    int port_;
    pid_t pid_ = -1;
};

// Runs `qinghe-service ARGUMENTS` (a shell command line) and returns its standard output;
// fails the test when it does not exit with 0.
std::string RunProgram(const std::string& arguments);
// An admin command on `database`.
std::string Admin(const std::string& database, const std::string& command);

// The request paths of the client (keys in the protocol's order, values percent-encoded as GBK,
// the `sign` computed from the vendor's multipliers).
std::string SnapshotPath(const std::string& memberIdGbk);
std::string QueuePath(const std::string& memberIdGbk, const std::string& placesGbk, int second);
std::string WithdrawalPath(const std::string& memberIdGbk, const std::string& alipayGbk,
                           const std::string& amountGbk, int second);

// A snapshot answer read the way the client reads it. Texts stay GBK.
struct OrderRecord {
    std::string title, fee, pieces, commission, points, payTime, tradeId, settled;
};
struct WithdrawalRecord {
    std::string amount, appliedAt, paidAt, alipay, code, paid;
};
struct QueueRecord {
    std::string boughtAt, position, state;
};
struct SnapshotView {
    std::string available, paidOut, pending, queueLength;
    std::vector<OrderRecord> orders{};
    std::vector<WithdrawalRecord> withdrawals{};
    std::vector<QueueRecord> places{};
};
SnapshotView ReadSnapshot(const std::string& answerGbk);

// Runs `work(i)` for i in [0, count) on as many threads, all released at the same moment.
template <typename Work>
void RunTogether(int count, Work work) {
    std::latch start(count);
    std::vector<std::thread> threads;
    for (int i = 0; i < count; ++i)
        threads.emplace_back([&, i] {
            start.arrive_and_wait();
            work(i);
        });
    for (std::thread& thread : threads)
        thread.join();
}

// Sets a member up with `available` yuan: one settled order with that commission.
void GiveAvailable(AccountRules& rules, const std::string& memberId, Fen available);

}  // namespace qinghe::service::testing
