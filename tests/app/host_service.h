// The tests' hand on the vendor service CTest started for them (client_service.sh): running
// commands on the Linux side, and stopping the service or standing a silent listener on its port.
// The including test target defines QINGHE_HOST_SERVICE, the service program as Linux sees it.
#pragma once

// Winsock before windows.h.
#include <winsock2.h>

#include <windows.h>

#include <functional>
#include <string>

namespace qinghe::testing {

// Runs window messages until `condition` holds or the bound passes; whether it held.
bool WaitFor(const std::function<bool()>& condition, DWORD bound = 20'000);

// Runs a bash script on the Linux side (Wine starts Unix programs directly), in the service's
// directory, and returns what it printed.
std::string RunOnHost(const std::string& script);

// The loopback port the service listens on.
int ServicePort();

// Takes the service's port over while it lives: the service is stopped (connections are refused),
// and after Listen() a socket listens on the port and never answers. Afterwards the service is
// started again on the same database.
class SilentService {
  public:
    SilentService();
    ~SilentService();
    SilentService(const SilentService&) = delete;
    SilentService& operator=(const SilentService&) = delete;
    // Connections are taken but never answered.
    void Listen();
    void Close();

  private:
    SOCKET listener_ = INVALID_SOCKET;
};

}  // namespace qinghe::testing
