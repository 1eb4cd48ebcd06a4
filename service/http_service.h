// The vendor service's HTTP server: the account endpoints, the time endpoint, the marketplace
// sandbox and the navigation page on one address, with one log line per request. Connections are
// served by a few event-driven threads under strict limits (deadlines for headers and bodies,
// sizes of both, unambiguous framing), so slow or hostile clients cost a socket, never a thread.
// There is no admin endpoint: the vendor's operations run only from the command line on the same
// database.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "service/account_rules.h"
#include "service/request_log.h"

namespace qinghe::service {

struct ServiceOptions {
    std::string host = "127.0.0.1";
    int port = 0;     // 0: any free port (tests)
    int threads = 2;  // threads running the connections and the handlers that need no database
    // Threads of each database lane (readings, changes): as many as the database's pool.
    int databaseWorkers = 2;
    // Open connections at most (each client address may hold an eighth of them); at the cap the
    // connection idle longest makes room for a new one.
    int maxConnections = 2048;
    // The address of the load balancer in front: exempt from the share per address, and the
    // only peer whose X-Real-IP names the client.
    std::optional<std::string> trustedProxy{};
    LogSink log = StandardErrorLog();
    // The secret of the sandbox marketplace's order report; empty: the report is off.
    std::string reportSecret{};
};

class VendorService {
  public:
    VendorService(AccountRules& rules, ServiceOptions options, Clock clock = SystemNow);
    ~VendorService();
    VendorService(const VendorService&) = delete;
    VendorService& operator=(const VendorService&) = delete;

    // Binds the listening socket; false when the address is taken or invalid.
    bool Bind();
    int Port() const;
    // "http://host:port": where the links of the sandbox's answers point.
    std::string BaseUrl() const;
    bool IsRunning() const;
    // Serves until Stop() (from another thread or a signal watcher).
    void Run();
    void Stop();

    // The server's state; opaque outside the implementation, whose connections reach it.
    struct Server;

  private:
    std::unique_ptr<Server> server_;
};

}  // namespace qinghe::service
