// The storage interface of the account service: the records it keeps and one transaction's view
// of them. The account rules are written against this interface only, so a second backend
// (PostgreSQL) can follow the SQLite one without touching them. Texts are UTF-8; amounts are fen.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "util/money.h"

namespace qinghe::service {

struct Member {
    std::int64_t key = 0;
    std::string memberId{};    // the QQ number the client sends as `u`
    std::string memberCode{};  // its first 12 GBK bytes: the rebate identity in marketplace links
    Fen available = 0;         // may be withdrawn or spent on queue places
    Fen pending = 0;           // applied for, not yet paid out
    Fen paidOut = 0;
    std::string createdAt{};

    bool operator==(const Member&) const = default;
};

struct Order {
    std::int64_t key = 0;
    std::int64_t memberKey = 0;
    std::string title{};
    Fen paidFee = 0;
    std::int64_t pieces = 0;
    Fen commission = 0;  // the member's rebate
    std::int64_t points = 0;
    std::string payTime{};
    std::string tradeId{};
    bool settled = false;
    bool reversed =
        false;  // taken back by the vendor (refunded or fraudulent); never settles again

    bool operator==(const Order&) const = default;
};

struct Withdrawal {
    std::int64_t key = 0;
    std::int64_t memberKey = 0;
    Fen amount = 0;
    std::string alipayAccount{};
    std::string code{};  // the verification code the member sends to customer service
    std::string appliedAt{};
    std::string paidAt{};  // empty until paid
    bool paid = false;
    std::string rejectedAt{};  // empty unless rejected
    bool rejected = false;     // refused by the vendor, the amount given back; never both

    bool operator==(const Withdrawal&) const = default;
};

struct QueuePlace {
    std::int64_t position = 0;  // 1, 2, 3 … over all members, in order of purchase
    std::int64_t memberKey = 0;
    std::string boughtAt{};
    bool paidOut = false;

    bool operator==(const QueuePlace&) const = default;
};

// The answer once given to a request, kept so that a repeat of the request gets it again.
struct RememberedOutcome {
    std::int64_t memberKey = 0;
    std::string kind{};
    std::string requestKey{};
    std::string outcome{};
    std::int64_t at = 0;  // seconds since the epoch

    bool operator==(const RememberedOutcome&) const = default;
};

// A person of the vendor's staff who signs in to the console. `role` is "look" (reads only) or
// "pay" (also pays, rejects, settles and reverses); the password is kept only as an Argon2id hash.
struct StaffMember {
    std::string name{};
    std::string role{};
    std::string passwordHash{};
    bool disabled = false;
    std::string createdAt{};

    bool operator==(const StaffMember&) const = default;
};

// A signed-in console session. Only a hash of the cookie's id is kept, so a copy of the database
// signs no one in.
struct StaffSession {
    std::string idHash{};
    std::string staffName{};
    std::string formToken{};     // the token every form of the session carries back
    std::int64_t expiresAt = 0;  // seconds since the epoch

    bool operator==(const StaffSession&) const = default;
};

// One change made through the console: who, what, when, and the member's amounts before and
// after. The log is only ever added to.
struct AuditRecord {
    std::int64_t key = 0;
    std::string staffName{};
    std::string action{};
    std::string at{};
    std::string before{};
    std::string after{};

    bool operator==(const AuditRecord&) const = default;
};

// One import of the marketplace's order report, as the console lists it. `source` is the report
// address (never its secret) or the downloaded file's name; `refusedLines` holds the first
// refusals, one a line, cut to a bounded size.
struct ImportRun {
    std::int64_t key = 0;
    std::string at{};
    std::string source{};
    std::int64_t read = 0;
    std::int64_t added = 0;
    std::int64_t changed = 0;
    std::int64_t unchanged = 0;
    std::int64_t refused = 0;
    std::string refusedLines{};

    bool operator==(const ImportRun&) const = default;
};

// What a member's snapshot shows changes only when one of these does: the member's change count,
// which the database raises in the same transaction as every change to the member's amounts,
// orders, withdrawals or queue places (whoever makes it: any service process, an admin command,
// the console, an import), and the length of the queue, which every snapshot shows. Equal
// versions read at two moments mean an equal snapshot.
struct SnapshotVersion {
    std::int64_t memberChanges = 0;
    std::int64_t queueLength = 0;

    bool operator==(const SnapshotVersion&) const = default;
};

// What a member's snapshot lists: the member's newest standing orders, newest withdrawals and
// newest queue places (each at most a limit, newest first), and the queue's length.
struct NewestRecords {
    std::vector<Order> orders{};
    std::vector<Withdrawal> withdrawals{};
    std::vector<QueuePlace> places{};
    std::int64_t queueLength = 0;
};

// Every record of a database, in key order: what moves when a vendor changes engines.
struct AccountRecords {
    std::vector<Member> members{};
    std::vector<Order> orders{};
    std::vector<Withdrawal> withdrawals{};
    std::vector<QueuePlace> places{};
    std::vector<RememberedOutcome> outcomes{};  // in member, kind and request key order

    bool operator==(const AccountRecords&) const = default;
};

// A storage failure (the file cannot be opened, the disk is full, a constraint was violated).
// The transaction it happened in is rolled back.
class StoreError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// The operations of one transaction. Lists come in key order (positions for queue places).
class AccountSession {
  public:
    virtual ~AccountSession() = default;

    virtual std::optional<Member> FindMember(std::string_view memberId) = 0;
    // The earliest member with this code (codes of members with 13 to 15 bytes may coincide).
    virtual std::optional<Member> FindMemberByCode(std::string_view memberCode) = 0;
    virtual std::optional<Member> FindMemberByKey(std::int64_t key) = 0;
    virtual Member AddMember(std::string_view memberId, std::string_view memberCode,
                             std::string_view createdAt) = 0;
    virtual std::vector<Member> Members() = 0;
    // One short reading, so that a kept answer costs little to check; nothing for an unknown
    // member.
    virtual std::optional<SnapshotVersion> FindSnapshotVersion(std::string_view memberId) = 0;
    // Adds the three differences to the member's amounts; throws StoreError (and so rolls the
    // transaction back) when an amount would fall below zero.
    virtual void ChangeAmounts(std::int64_t memberKey, Fen available, Fen pending, Fen paidOut) = 0;

    // Every order (of one member, or of all), reversed ones included.
    virtual std::vector<Order> Orders(std::optional<std::int64_t> memberKey) = 0;
    // The member's newest orders that stand (not reversed), at most `limit`, newest first.
    virtual std::vector<Order> NewestOrders(std::int64_t memberKey, std::int64_t limit) = 0;
    virtual std::optional<Order> FindOrder(std::string_view tradeId) = 0;
    virtual Order AddOrder(const Order& order) = 0;  // returns it with its key
    virtual void MarkOrderSettled(std::int64_t orderKey) = 0;
    virtual void MarkOrderReversed(std::int64_t orderKey) = 0;

    // Every withdrawal, or those of one member.
    virtual std::vector<Withdrawal> Withdrawals(std::optional<std::int64_t> memberKey) = 0;
    // The member's newest withdrawals (rejected ones included), at most `limit`, newest first.
    virtual std::vector<Withdrawal> NewestWithdrawals(std::int64_t memberKey,
                                                      std::int64_t limit) = 0;
    virtual std::optional<Withdrawal> FindWithdrawal(std::int64_t key) = 0;
    virtual Withdrawal AddWithdrawal(const Withdrawal& withdrawal) = 0;
    virtual void MarkWithdrawalPaid(std::int64_t key, std::string_view paidAt) = 0;
    virtual void MarkWithdrawalRejected(std::int64_t key, std::string_view rejectedAt) = 0;

    // Every place (of one member, or of all).
    virtual std::vector<QueuePlace> QueuePlaces(std::optional<std::int64_t> memberKey) = 0;
    // The member's newest places, at most `limit`, highest position first.
    virtual std::vector<QueuePlace> NewestQueuePlaces(std::int64_t memberKey,
                                                      std::int64_t limit) = 0;
    // Places of all members. In a change, reading it also reserves the end of the queue until the
    // transaction ends, so two changes never number places from the same length. A change that
    // also touches members reads it first: the queue is always taken before any member, which
    // keeps two changes from waiting on each other.
    virtual std::int64_t QueueLength() = 0;
    virtual void AddQueuePlace(const QueuePlace& place) = 0;
    // The four readings of a snapshot in that order, one after the other; a backend that pays a
    // round trip for each reading sends them together.
    virtual NewestRecords Newest(std::int64_t memberKey, std::int64_t limit) = 0;
    virtual std::optional<QueuePlace> FindQueuePlace(std::int64_t position) = 0;
    virtual void MarkQueuePlacePaidOut(std::int64_t position) = 0;

    // The remembered outcome of a request (`kind` and `requestKey` name it) handled for the
    // member at or after `notBefore` (seconds since the epoch).
    virtual std::optional<std::string> RecentOutcome(std::int64_t memberKey, std::string_view kind,
                                                     std::string_view requestKey,
                                                     std::int64_t notBefore) = 0;
    // Remembers an outcome (a text of the rules' own making: refusals are remembered too);
    // outcomes older than `forgetBefore` are dropped.
    virtual void RememberOutcome(std::int64_t memberKey, std::string_view kind,
                                 std::string_view requestKey, std::string_view outcome,
                                 std::int64_t at, std::int64_t forgetBefore) = 0;
    // Every remembered outcome, in member, kind and request key order.
    virtual std::vector<RememberedOutcome> RememberedOutcomes() = 0;

    virtual std::optional<StaffMember> FindStaff(std::string_view name) = 0;
    // Throws StoreError when the name is taken.
    virtual void AddStaff(const StaffMember& staff) = 0;
    // Disables the account and ends its sessions; false when there is no such account.
    virtual bool DisableStaff(std::string_view name) = 0;
    virtual void AddStaffSession(const StaffSession& session) = 0;
    // The session with this id hash that has not expired at `now` (seconds since the epoch).
    virtual std::optional<StaffSession> FindStaffSession(std::string_view idHash,
                                                         std::int64_t now) = 0;
    // Ends the session, and drops every session that expired before `now`.
    virtual void EndStaffSession(std::string_view idHash, std::int64_t now) = 0;
    virtual void AddAuditRecord(const AuditRecord& record) = 0;
    // The newest records, at most `limit`, newest first.
    virtual std::vector<AuditRecord> NewestAuditRecords(std::int64_t limit) = 0;
    virtual void AddImportRun(const ImportRun& run) = 0;
    // The newest runs, at most `limit`, newest first.
    virtual std::vector<ImportRun> NewestImportRuns(std::int64_t limit) = 0;

    // A copy of another database, written with the records' own keys. Starting it keeps every
    // other writer out until the transaction ends; false when the database already holds members
    // (a copy goes into an empty one). Ending it lets new keys continue after the copied ones.
    virtual bool StartCopy() = 0;
    virtual void CopyMember(const Member& member) = 0;
    virtual void CopyOrder(const Order& order) = 0;
    virtual void CopyWithdrawal(const Withdrawal& withdrawal) = 0;
    virtual void CopyOutcome(const RememberedOutcome& outcome) = 0;
    virtual void EndCopy() = 0;
};

class AccountStore {
  public:
    virtual ~AccountStore() = default;
    // Runs `work` in one transaction: a consistent view for reading, or exclusive access for
    // changes, committed when `work` returns and rolled back when it throws. A change that
    // collided with another process's may be rolled back and run again from the start, so
    // `work` sets its results afresh each time it runs.
    virtual void Read(const std::function<void(AccountSession&)>& work) = 0;
    virtual void Write(const std::function<void(AccountSession&)>& work) = 0;

    // Every record, read in one transaction.
    AccountRecords ExportRecords();
    // Writes `records` with their keys into this database in one transaction; throws StoreError
    // when the database already holds a member.
    void ImportRecords(const AccountRecords& records);
};

}  // namespace qinghe::service
