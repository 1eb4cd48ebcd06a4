// The marketplace's affiliate report of orders, in the layout the sandbox writes and the import
// reads: UTF-8 CSV, one order a line (LF or CRLF), after this header line:
//
//   trade_id,member_code,title,pieces,paid_fee,commission,state,pay_time,changed_at
//
// trade_id: 1 to 64 of A-Z a-z 0-9 _ -; member_code: the rebate identity the purchase address
// carried; pieces: 1 to 99999; paid_fee and commission: yuan with at most two decimals, never
// negative; state: paid, settled or refunded; pay_time: as the member's snapshot shows it;
// changed_at: seconds since the epoch of the order's last change. A field holding a comma or a
// quote is quoted ("…", a quote doubled); no field holds a line break.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "service/account_rules.h"

namespace qinghe::service {

inline constexpr std::string_view kOrderReportHeader =
    "trade_id,member_code,title,pieces,paid_fee,commission,state,pay_time,changed_at";
// A longer line is no order of any marketplace: refused without being taken apart.
inline constexpr size_t kMaxReportLineBytes = 4096;

std::string_view ReportedStateName(ReportedState state);

// One line of the report, header excluded, ending with "\n".
std::string OrderReportLine(const ReportedOrder& order, std::int64_t changedAt);

// A line of a report as read: the order, or why it is not one.
struct ReportLine {
    size_t number = 0;  // 1 is the header
    std::variant<ReportedOrder, std::string> content;
};

// The lines of a report (empty lines skipped); nothing when the text does not start with the
// header, so a page of some other kind is never taken for an empty report.
std::optional<std::vector<ReportLine>> ReadOrderReport(std::string_view text);

}  // namespace qinghe::service
