// A running vendor service for tests: a fresh database file in a temporary directory, the real
// HTTP server on a free loopback port in this process, a client for it, and readers that take a
// snapshot answer apart with the client's own MarkerValue and MarkerRecords.
#pragma once

#include <httplib.h>

#include <sys/types.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "service/account_rules.h"
#include "service/http_service.h"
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

struct Reply {
    int status = 0;
    std::string body{};  // as sent: GBK for account answers
    std::string contentType{};
};

class RunningService {
  public:
    explicit RunningService(const std::filesystem::path& database, Clock clock = SystemNow);
    ~RunningService();

    Reply Get(const std::string& pathAndQuery);
    Reply Post(const std::string& pathAndQuery, const std::string& formBody);
    std::string BaseUrl() const { return service_.BaseUrl(); }
    int Port() const { return service_.Port(); }
    AccountRules& Rules() { return rules_; }
    std::vector<std::string> LogLines();

  private:
    SqliteStore store_;
    AccountRules rules_;
    std::mutex logMutex_;
    std::vector<std::string> log_;
    VendorService service_;
    std::thread thread_;
};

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

// A loopback port nobody listens on (at the moment of asking).
int FreeLoopbackPort();

// The service program as a child process (`serve`), its standard error appended to `log`; stopped
// with SIGTERM.
class ServiceProcess {
  public:
    ServiceProcess(const std::filesystem::path& database, int port,
                   const std::filesystem::path& log,
                   const std::vector<std::string>& extraArguments = {});
    ~ServiceProcess();
    ServiceProcess(const ServiceProcess&) = delete;
    ServiceProcess& operator=(const ServiceProcess&) = delete;

    Reply Get(const std::string& path);
    int Port() const { return port_; }
    pid_t Pid() const { return pid_; }
    // The exit status after SIGTERM.
    int Stop();

  private:
    int port_;
    pid_t pid_ = -1;
};

// Runs an admin command of the program; its standard output (expects success).
std::string Admin(const std::filesystem::path& database, const std::string& command);

// Sets a member up with `available` yuan: one settled order with that commission.
void GiveAvailable(AccountRules& rules, const std::string& memberId, Fen available);

}  // namespace qinghe::service::testing
