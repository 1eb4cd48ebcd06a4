// How many connections the service keeps open, and for whom: a cap on all of them (so that idle
// sockets never use up the process's descriptors) and a share of it per client address (so that
// one address flooding the service leaves room for everyone else). The load balancer in front,
// named as the trusted proxy, carries many clients on its connections: it has no share to keep
// to, and only it may say, in X-Real-IP, which client a request comes from.
#pragma once

#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

namespace qinghe::service {

class ConnectionLimits {
  public:
    // Each client address may hold this part of the cap.
    static constexpr int kShareDivisor = 8;

    ConnectionLimits(int total, std::optional<std::string> trustedProxy);

    int Total() const { return total_; }
    int PerClient() const { return perClient_; }

    // Counts a new connection from `peer`; false (and not counted) when the address holds its
    // share already.
    bool Admit(const std::string& peer);
    void Leave(const std::string& peer);

    bool IsTrustedProxy(std::string_view peer) const;
    // The client a request comes from: the address the trusted proxy names in X-Real-IP (when it
    // is an address), else the peer itself.
    std::string ClientOf(const std::string& peer, std::string_view realIp) const;

  private:
    int total_;
    int perClient_;
    std::optional<std::string> trustedProxy_;
    std::mutex mutex_;
    std::unordered_map<std::string, int> open_;  // connections per address, proxy excepted
};

}  // namespace qinghe::service
