/*
 * Counts open connections per client address under a mutex, admitting each address until it holds
 * its share, and works out which client a request is from when the trusted proxy relays it.
 */
#include "service/connection_limits.h"

#include <boost/asio/ip/address.hpp>

#include <algorithm>

namespace qinghe::service {

ConnectionLimits::ConnectionLimits(int total, std::optional<std::string> trustedProxy)
    : total_(total),
      perClient_(std::max(1, total / kShareDivisor)),
      trustedProxy_(std::move(trustedProxy)) {}

bool ConnectionLimits::Admit(const std::string& peer) {
    // The proxy is neither counted nor refused, and Leave skips it to match.
    if (IsTrustedProxy(peer)) return true;
    std::lock_guard lock(mutex_);
    int& open = open_[peer];
    if (open >= perClient_) return false;
    ++open;
    return true;
}

void ConnectionLimits::Leave(const std::string& peer) {
    if (IsTrustedProxy(peer)) return;
    std::lock_guard lock(mutex_);
    auto found = open_.find(peer);
    // An address is dropped when its count reaches zero, so the map holds only addresses with open
    // connections.
    if (found != open_.end() && --found->second <= 0) open_.erase(found);
}

bool ConnectionLimits::IsTrustedProxy(std::string_view peer) const {
    return trustedProxy_ && *trustedProxy_ == peer;
}

std::string ConnectionLimits::ClientOf(const std::string& peer, std::string_view realIp) const {
    if (realIp.empty() || !IsTrustedProxy(peer)) return peer;
    boost::system::error_code error;
    // A value that does not parse as an address falls back to the peer; one that does is returned
    // in the library's own text form.
    auto address = boost::asio::ip::make_address(std::string(realIp), error);
    return error ? peer : address.to_string();
}

}  // namespace qinghe::service
