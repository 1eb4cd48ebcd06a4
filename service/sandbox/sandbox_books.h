// The sandbox marketplace's own books of the orders bought through rebate links. The vendor's
// database never sees a purchase directly: it learns of orders, their settling and their refunds
// from the affiliate report these books publish, as it would from a real marketplace.
#pragma once

#include <chrono>
#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "service/account_rules.h"
#include "service/local_time.h"
#include "service/sandbox/catalogue.h"

namespace qinghe::service {

class SandboxBooks {
  public:
    explicit SandboxBooks(Clock clock);

    // A purchase of `pieces` of `goods` through an address carrying `memberCode` (UTF-8).
    ReportedOrder RecordPurchase(const Goods& goods, std::string_view memberCode,
                                 std::int64_t pieces);
    // The marketplace's own decisions: a paid order is settled, a paid or settled one refunded.
    // Nothing when the order is unknown or already past that state.
    std::optional<ReportedOrder> ChangeState(std::string_view tradeId, ReportedState state);
    // The report of the orders changed at or after `since` (seconds since the epoch).
    std::string Report(std::int64_t since) const;

  private:
    struct Booked {
        ReportedOrder order;
        std::int64_t changedAt;
    };

    std::int64_t Now() const;

    Clock clock_;
    mutable std::mutex mutex_;
    std::map<std::string, Booked, std::less<>> orders_;  // by trade id
};

}  // namespace qinghe::service
