// The account records from the rows of the stores' queries. Both stores select each record's
// columns in the same order, and each gives a row's column as a number (`Int`), a text (`Text`) or
// a flag (`Flag`) in its own way; the mapping from columns to a record is written once, here.
#pragma once

#include "service/account_store.h"

namespace qinghe::service {

// Generic lambdas: `row` can be any type with Int, Text and Flag taking a zero-based column
// number, so each store passes its own row type. Member reads the key, id, code, the three
// balances and the creation time from columns 0 to 6.
inline constexpr auto ReadMember = [](const auto& row) {
    return Member{.key = row.Int(0),
                  .memberId = row.Text(1),
                  .memberCode = row.Text(2),
                  .available = row.Int(3),
                  .pending = row.Int(4),
                  .paidOut = row.Int(5),
                  .createdAt = row.Text(6)};
};

// Order needs eleven columns, 0 to 10, with the settled and reversed flags last; a query that
// selects them in another order fills the wrong fields.
inline constexpr auto ReadOrder = [](const auto& row) {
    return Order{.key = row.Int(0),
                 .memberKey = row.Int(1),
                 .title = row.Text(2),
                 .paidFee = row.Int(3),
                 .pieces = row.Int(4),
                 .commission = row.Int(5),
                 .points = row.Int(6),
                 .payTime = row.Text(7),
                 .tradeId = row.Text(8),
                 .settled = row.Flag(9),
                 .reversed = row.Flag(10)};
};

// Designated initializers must follow Withdrawal's declaration order, so the list names rejectedAt
// before rejected while the columns they come from are 9 and 8: the rejected flag is selected
// before its time.
inline constexpr auto ReadWithdrawal = [](const auto& row) {
    return Withdrawal{.key = row.Int(0),
                      .memberKey = row.Int(1),
                      .amount = row.Int(2),
                      .alipayAccount = row.Text(3),
                      .code = row.Text(4),
                      .appliedAt = row.Text(5),
                      .paidAt = row.Text(6),
                      .paid = row.Flag(7),
                      .rejectedAt = row.Text(9),
                      .rejected = row.Flag(8)};
};

// A queue place has no key of its own; column 0 is its position.
inline constexpr auto ReadQueuePlace = [](const auto& row) {
    return QueuePlace{.position = row.Int(0),
                      .memberKey = row.Int(1),
                      .boughtAt = row.Text(2),
                      .paidOut = row.Flag(3)};
};

// The outcome's time `at` is read as a number, as a staff session's expiry is, while the other
// records read their times as text.
inline constexpr auto ReadOutcome = [](const auto& row) {
    return RememberedOutcome{.memberKey = row.Int(0),
                             .kind = row.Text(1),
                             .requestKey = row.Text(2),
                             .outcome = row.Text(3),
                             .at = row.Int(4)};
};

// Column 0 holds the staff name; this record has no numeric key.
inline constexpr auto ReadStaff = [](const auto& row) {
    return StaffMember{.name = row.Text(0),
                       .role = row.Text(1),
                       .passwordHash = row.Text(2),
                       .disabled = row.Flag(3),
                       .createdAt = row.Text(4)};
};

// expiresAt is read as a number, while the other three columns are text.
inline constexpr auto ReadStaffSession = [](const auto& row) {
    return StaffSession{.idHash = row.Text(0),
                        .staffName = row.Text(1),
                        .formToken = row.Text(2),
                        .expiresAt = row.Int(3)};
};

// Before and after are plain text columns 4 and 5, taken as the store holds them.
inline constexpr auto ReadAuditRecord = [](const auto& row) {
    return AuditRecord{.key = row.Int(0),
                       .staffName = row.Text(1),
                       .action = row.Text(2),
                       .at = row.Text(3),
                       .before = row.Text(4),
                       .after = row.Text(5)};
};

// An import run's five counts come from columns 3 to 7, and its refused lines come from column 8
// as a single text.
inline constexpr auto ReadImportRun = [](const auto& row) {
    return ImportRun{.key = row.Int(0),
                     .at = row.Text(1),
                     .source = row.Text(2),
                     .read = row.Int(3),
                     .added = row.Int(4),
                     .changed = row.Int(5),
                     .unchanged = row.Int(6),
                     .refused = row.Int(7),
                     .refusedLines = row.Text(8)};
};

}  // namespace qinghe::service
