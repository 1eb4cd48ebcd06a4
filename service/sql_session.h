// One transaction's view of the accounts over either engine: the session is written once, against
// the statements of `SqlSchema`, and each engine gives only a `SqlLink` that runs statements in
// its open transaction.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <span>
#include <string>
#include <string_view>
#include <variant>

#include "service/account_schema.h"
#include "service/account_store.h"

namespace qinghe::service {

// A value a statement binds; texts live as long as the call that runs the statement.
using SqlValue = std::variant<std::int64_t, bool, std::string_view>;

// The values of one statement, in placeholder order, held without allocating.
class SqlValues {
  public:
    static constexpr size_t kMost = 11;  // the widest record a copy writes with its key

    SqlValues() = default;
    SqlValues(std::initializer_list<SqlValue> values);
    std::span<const SqlValue> All() const { return {values_.data(), count_}; }

  private:
    std::array<SqlValue, kMost> values_{};
    size_t count_ = 0;
};

// One row of a statement's result, as the record readers of record_rows.h take it.
class SqlRow {
  public:
    virtual std::int64_t Int(int column) const = 0;
    virtual std::string Text(int column) const = 0;
    virtual bool Flag(int column) const = 0;

  protected:
    ~SqlRow() = default;
};

// A statement to run: its text (one of the schema's, whose address stays put), its values, and
// what takes each of its rows. `changed` comes back with the rows a change touched.
struct SqlQuery {
    const std::string* text;
    SqlValues values{};
    std::function<void(const SqlRow&)> takeRow{};
    std::int64_t changed = 0;
};

// An engine's connection inside an open transaction.
class SqlLink {
  public:
    virtual ~SqlLink() = default;
    // Runs the statements one after the other; an engine that pays a round trip per statement
    // sends them together. The first failure throws, and the statements after it did not run.
    virtual void RunTogether(std::span<SqlQuery> queries) = 0;
};

class SqlSession final : public AccountSession {
  public:
    // In a change (`change`) every record found is locked until the transaction ends, where the
    // engine locks rows, so that what the rules decide on cannot change under them.
    SqlSession(SqlLink& link, const SqlSchema& schema, bool change)
        : link_(link), sql_(schema.Statements()), change_(change) {}

    std::optional<Member> FindMember(std::string_view memberId) override;
    std::optional<Member> FindMemberByCode(std::string_view memberCode) override;
    std::optional<Member> FindMemberByKey(std::int64_t key) override;
    Member AddMember(std::string_view memberId, std::string_view memberCode,
                     std::string_view createdAt) override;
    std::vector<Member> Members() override;
    std::optional<SnapshotVersion> FindSnapshotVersion(std::string_view memberId) override;
    void ChangeAmounts(std::int64_t memberKey, Fen available, Fen pending, Fen paidOut) override;

    std::vector<Order> Orders(std::optional<std::int64_t> memberKey) override;
    std::vector<Order> NewestOrders(std::int64_t memberKey, std::int64_t limit) override;
    std::optional<Order> FindOrder(std::string_view tradeId) override;
    Order AddOrder(const Order& order) override;
    void MarkOrderSettled(std::int64_t orderKey) override;
    void MarkOrderReversed(std::int64_t orderKey) override;

    std::vector<Withdrawal> Withdrawals(std::optional<std::int64_t> memberKey) override;
    std::vector<Withdrawal> NewestWithdrawals(std::int64_t memberKey, std::int64_t limit) override;
    std::optional<Withdrawal> FindWithdrawal(std::int64_t key) override;
    Withdrawal AddWithdrawal(const Withdrawal& withdrawal) override;
    void MarkWithdrawalPaid(std::int64_t key, std::string_view paidAt) override;
    void MarkWithdrawalRejected(std::int64_t key, std::string_view rejectedAt) override;

    std::vector<QueuePlace> QueuePlaces(std::optional<std::int64_t> memberKey) override;
    std::vector<QueuePlace> NewestQueuePlaces(std::int64_t memberKey, std::int64_t limit) override;
    std::int64_t QueueLength() override;
    void AddQueuePlace(const QueuePlace& place) override;
    NewestRecords Newest(std::int64_t memberKey, std::int64_t limit) override;
    std::optional<QueuePlace> FindQueuePlace(std::int64_t position) override;
    void MarkQueuePlacePaidOut(std::int64_t position) override;

    std::optional<std::string> RecentOutcome(std::int64_t memberKey, std::string_view kind,
                                             std::string_view requestKey,
                                             std::int64_t notBefore) override;
    void RememberOutcome(std::int64_t memberKey, std::string_view kind, std::string_view requestKey,
                         std::string_view outcome, std::int64_t at,
                         std::int64_t forgetBefore) override;
    std::vector<RememberedOutcome> RememberedOutcomes() override;

    std::optional<StaffMember> FindStaff(std::string_view name) override;
    void AddStaff(const StaffMember& staff) override;
    bool DisableStaff(std::string_view name) override;
    void AddStaffSession(const StaffSession& session) override;
    std::optional<StaffSession> FindStaffSession(std::string_view idHash,
                                                 std::int64_t now) override;
    void EndStaffSession(std::string_view idHash, std::int64_t now) override;
    void AddAuditRecord(const AuditRecord& record) override;
    std::vector<AuditRecord> NewestAuditRecords(std::int64_t limit) override;
    void AddImportRun(const ImportRun& run) override;
    std::vector<ImportRun> NewestImportRuns(std::int64_t limit) override;

    bool StartCopy() override;
    void CopyMember(const Member& member) override;
    void CopyOrder(const Order& order) override;
    void CopyWithdrawal(const Withdrawal& withdrawal) override;
    void CopyOutcome(const RememberedOutcome& outcome) override;
    void EndCopy() override;

  private:
    // Runs one statement; returns the rows it changed.
    std::int64_t Run(const std::string& text, SqlValues values = {},
                     std::function<void(const SqlRow&)> takeRow = {});
    template <typename Reader>
    auto All(const std::string& text, SqlValues values, Reader read);
    template <typename Reader>
    auto One(const std::string& text, SqlValues values, Reader read);
    // The reading as a change makes it: locking what it finds.
    const std::string& Locking(const FindingStatement& finding) const {
        return change_ ? finding.toChange : finding.reading;
    }
    // Whether reading the queue's length must take the queue's end first: in a change that has
    // not taken it yet, on an engine that runs changes side by side.
    bool TakesQueueEnd() const { return change_ && !holdsQueueEnd_ && !sql_.queueEndLock.empty(); }
    // Runs readings that end with the queue's length, the queue's end taken before it if need be.
    template <size_t N>
    std::int64_t RunWithQueueLength(std::array<SqlQuery, N>& queries, size_t before);

    SqlLink& link_;
    const AccountStatements& sql_;
    bool change_;
    bool holdsQueueEnd_ = false;
};

}  // namespace qinghe::service
