// The rules of the rebate account: members, orders and their settling, the paid queue with its
// payouts, withdrawals and their payment. Every operation is one transaction of the store, so no
// interleaving of requests can overdraw an account, pay a place twice or lose an order. Texts are
// UTF-8; the HTTP handlers and the admin commands translate to and from their own forms.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "account/account_rules.h"
#include "service/account_store.h"
#include "service/local_time.h"

namespace qinghe::service {

// The most records of each kind a snapshot carries (the newest): more than a member scrolls
// through, and the answer of a member with thousands of orders stays small.
inline constexpr std::int64_t kSnapshotRecordLimit = 500;

enum class Refusal {
    InvalidMemberId,
    UnknownMember,
    NotEnoughAvailable,
    BelowMinimumWithdrawal,
    AlipayAccountTooShort,
    NoQueuePlace,
    InvalidText,
    InvalidAmount,
    DuplicateTradeId,
    UnknownOrder,
    AlreadySettled,
    NothingToSettle,
    UnknownWithdrawal,
    AlreadyPaid,
    AlreadyRejected,
    WrongCode,
    AlreadyReversed,
};

// A few plain ASCII words for logs and the admin commands.
std::string_view RefusalText(Refusal refusal);

template <typename T>
using Outcome = std::variant<T, Refusal>;

struct AccountSnapshot {
    Member member{};
    std::vector<Order> orders{};
    std::vector<Withdrawal> withdrawals{};
    std::vector<QueuePlace> places{};
    std::int64_t queueLength = 0;  // places of all members
    // Read before everything else of it, so never newer than what the snapshot shows.
    SnapshotVersion version{};
};

struct QueueJoined {
    std::int64_t places = 0;
};

struct WithdrawalAccepted {
    std::string code{};
};

// An order the vendor enters by hand; left out, the points are the whole yuan paid (as for a
// purchase through a link) and time and trade id are made up.
struct OrderDraft {
    std::string member{};  // member number or member code
    std::string title{};
    Fen paidFee = 0;
    std::int64_t pieces = 1;
    Fen commission = 0;
    std::optional<std::int64_t> points{};
    std::optional<std::string> payTime{};
    std::optional<std::string> tradeId{};
};

struct RecordedOrder {
    Member member{};
    Order order{};
};

// Orders settled by one command, and the member's account afterwards.
struct SettledOrders {
    Member member{};
    std::vector<Order> orders{};
};

// A withdrawal the vendor paid or rejected, and the member's account afterwards.
struct DecidedWithdrawal {
    Member member{};
    Withdrawal withdrawal{};
};

struct ReversedOrder {
    Member member{};
    Order order{};
    Fen takenBack = 0;  // the commission taken back from the available amount (settled orders)
};

struct MemberSummary {
    Member member{};
    Fen unsettled = 0;
    std::int64_t orders = 0;
    std::int64_t places = 0;
};

struct WithdrawalListing {
    Withdrawal withdrawal{};
    std::string memberId{};
};

// The marketplace's word on an order, from its affiliate report: the member is named by the
// rebate identity the purchase address carried (the member code).
enum class ReportedState { Paid, Settled, Refunded };

struct ReportedOrder {
    std::string tradeId{};
    std::string memberCode{};
    std::string title{};
    std::int64_t pieces = 0;
    Fen paidFee = 0;
    Fen commission = 0;
    ReportedState state = ReportedState::Paid;
    std::string payTime{};

    bool operator==(const ReportedOrder&) const = default;
};

// What applying one reported order did: recorded it (new), moved it to the reported state
// (changed), found it already so (unchanged), or refused it, changing nothing.
enum class ReportVerdict { New, Changed, Unchanged, Refused };

struct AppliedReportLine {
    ReportVerdict verdict = ReportVerdict::Unchanged;
    std::string reason{};  // why it was refused (plain ASCII words)
};

// Called inside the transaction of a vendor change once it is made, with the member's account
// before and after it: what the witness writes (the console's audit record) commits or rolls back
// together with the change.
using ChangeWitness =
    std::function<void(AccountSession& session, const Member& before, const Member& after)>;

class AccountRules {
  public:
    explicit AccountRules(AccountStore& store, Clock clock = SystemNow);

    // The member's account; the first snapshot of a valid member number creates the member.
    Outcome<AccountSnapshot> Snapshot(std::string_view memberId);
    // The version of what the member's snapshot would show now, in one short reading: an answer
    // made from a snapshot of the same version is still the answer. Nothing for an unknown
    // member.
    std::optional<SnapshotVersion> CurrentSnapshotVersion(std::string_view memberId);

    // Buys `places` queue places at 10 yuan each. `requestKey` names the request: the client
    // fetches the same address again to read the answer, and a repeat within a short time is
    // answered with the first outcome, a refusal included, instead of trying again.
    Outcome<QueueJoined> JoinQueue(std::string_view memberId, std::int64_t places,
                                   std::string_view requestKey);

    // Moves `amount` from available to pending with a fresh verification code; repeats are
    // recognised as for JoinQueue and get the same code (or the same refusal).
    Outcome<WithdrawalAccepted> ApplyForWithdrawal(std::string_view memberId, Fen amount,
                                                   std::string_view alipayAccount,
                                                   std::string_view requestKey);

    // Vendor operations.
    Outcome<RecordedOrder> AddOrder(const OrderDraft& draft);
    Outcome<SettledOrders> SettleOrder(std::string_view tradeId, const ChangeWitness& witness = {});
    Outcome<SettledOrders> SettleMember(std::string_view member);
    // Refuses a reversed order; takes a settled order's commission back from the available
    // amount, and refuses when less than that is available.
    Outcome<ReversedOrder> ReverseOrder(std::string_view tradeId,
                                        const ChangeWitness& witness = {});
    // `code` is the verification code the member sent from the QQ account: the only proof that
    // the application came from the member (case and the "A" the client shows before it aside).
    Outcome<DecidedWithdrawal> MarkWithdrawalPaid(std::int64_t withdrawalKey, std::string_view code,
                                                  const ChangeWitness& witness = {});
    // Gives a pending withdrawal's amount back to the available amount.
    Outcome<DecidedWithdrawal> RejectWithdrawal(std::int64_t withdrawalKey,
                                                const ChangeWitness& witness = {});
    std::vector<MemberSummary> ListMembers();
    // Whether the database answers a query now (for the load balancer's health check).
    bool DatabaseAnswers();
    std::vector<WithdrawalListing> ListWithdrawals(bool unpaidOnly);

    // Applies the marketplace's reported orders in one transaction, one verdict per order in
    // their order. Orders already known move only forward (unsettled → settled → reversed), by
    // the rules of SettleOrder and ReverseOrder; an unknown member, a changed amount or a state
    // going back is refused. Applying the same orders again changes nothing.
    std::vector<AppliedReportLine> ApplyReportedOrders(const std::vector<ReportedOrder>& orders);

    // A member number the client can have registered (a UTF-8 text whose GBK form the account
    // rules take).
    static bool IsMemberId(std::string_view memberId);

  private:
    AccountStore& store_;
    Clock clock_;
};

}  // namespace qinghe::service
