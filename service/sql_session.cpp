/*
 * Implements the account session once, over the schema's statements, for any engine that supplies
 * an SqlLink. Each method packs its values into an SqlValues, runs one statement through Run as a
 * one-element batch, and turns rows into records with the readers of record_rows.h: All collects
 * every row, and One keeps a single record or none. In a change, the finding statements use their
 * locking form. Readings that end with the queue's length go out as one RunTogether batch, with
 * the queue's end lock added at most once per change.
 */
#include "service/sql_session.h"

#include <algorithm>
#include <utility>

#include "service/record_rows.h"

namespace qinghe::service {

namespace {

// A row reader that adds each row's record to `records`.
template <typename Record, typename Reader>
std::function<void(const SqlRow&)> Collect(std::vector<Record>& records, Reader read) {
    // The lambda holds `records` by reference, so the vector must outlive the run. All and Newest
    // keep it as a local until RunTogether has returned.
    return [&records, read](const SqlRow& row) { records.push_back(read(row)); };
}

}  // namespace

SqlValues::SqlValues(std::initializer_list<SqlValue> values) {
    // kMost is 11, which is exactly what CopyOrder binds, so any wider statement throws before
    // anything is copied.
    if (values.size() > kMost) throw StoreError("a statement with more values than a record has");
    // Slots past `count_` keep their default value and are never exposed, because All() spans only
    // the first `count_`.
    std::copy(values.begin(), values.end(), values_.begin());
    count_ = values.size();
}

std::int64_t SqlSession::Run(const std::string& text, SqlValues values,
                             std::function<void(const SqlRow&)> takeRow) {
    SqlQuery query{&text, values, std::move(takeRow)};
    // A single statement still goes through the batch interface, as a span of length one, so
    // engines need only RunTogether.
    link_.RunTogether({&query, 1});
    // For a reading this is 0, because the SQLite link reports changes only for statements that
    // are not read-only.
    return query.changed;
}

template <typename Reader>
auto SqlSession::All(const std::string& text, SqlValues values, Reader read) {
    // The element type is whatever the reader returns; for example, ReadMember yields
    // std::vector<Member>.
    std::vector<decltype(read(std::declval<const SqlRow&>()))> records;
    Run(text, values, Collect(records, read));
    return records;
}

template <typename Reader>
auto SqlSession::One(const std::string& text, SqlValues values, Reader read) {
    std::optional<decltype(read(std::declval<const SqlRow&>()))> record;
    // Each row overwrites `record`, so with several rows the last one wins and with none the
    // result is empty.
    Run(text, values, [&](const SqlRow& row) { record = read(row); });
    return record;
}

template <size_t N>
std::int64_t SqlSession::RunWithQueueLength(std::array<SqlQuery, N>& queries, size_t before) {
    // Slots [0, before) hold the caller's readings. The lock and the length are appended after
    // them, so N must be at least before + 2, as with 2 and 0 in QueueLength or 5 and 3 in Newest.
    size_t count = before;
    if (TakesQueueEnd()) queries[count++] = SqlQuery{&sql_.queueEndLock};
    std::int64_t length = 0;
    queries[count++] =
        SqlQuery{&sql_.queueLength, {}, [&](const SqlRow& row) { length = row.Int(0); }};
    // Only the first `count` slots are sent, so an unused trailing slot is never run.
    link_.RunTogether({queries.data(), count});
    // In a change, later calls in the same session skip the lock; in a reading `change_` is false,
    // so the lock is never recorded as held.
    holdsQueueEnd_ = change_;
    return length;
}

namespace {

void ExpectOneChange(std::int64_t changed, const char* what) {
    // Zero rows (an unknown key) and more than one row both throw; for example, MarkOrderReversed
    // on a missing key gives "no such order".
    if (changed != 1) throw StoreError(std::string("no such ") + what);
}

// The key a statement "… RETURNING id" gave back.
std::function<void(const SqlRow&)> TakeKey(std::int64_t& key) {
    // `key` refers to the caller's `added.key`, which stays alive until Run returns.
    return [&key](const SqlRow& row) { key = row.Int(0); };
}

}  // namespace

std::optional<Member> SqlSession::FindMember(std::string_view memberId) {
    // Inside a change this uses `toChange`, so the member row stays locked until the transaction
    // ends.
    return One(Locking(sql_.findMember), {memberId}, ReadMember);
}

std::optional<Member> SqlSession::FindMemberByCode(std::string_view memberCode) {
    return One(Locking(sql_.findMemberByCode), {memberCode}, ReadMember);
}

std::optional<Member> SqlSession::FindMemberByKey(std::int64_t key) {
    return One(Locking(sql_.findMemberByKey), {key}, ReadMember);
}

Member SqlSession::AddMember(std::string_view memberId, std::string_view memberCode,
                             std::string_view createdAt) {
    // Only the key comes back from the database, through RETURNING; every other field is taken
    // from the arguments or from Member's defaults.
    Member added{.memberId = std::string(memberId),
                 .memberCode = std::string(memberCode),
                 .createdAt = std::string(createdAt)};
    Run(sql_.addMember, {memberId, memberCode, createdAt}, TakeKey(added.key));
    return added;
}

std::vector<Member> SqlSession::Members() {
    return All(sql_.members, {}, ReadMember);
}

std::optional<SnapshotVersion> SqlSession::FindSnapshotVersion(std::string_view memberId) {
    // This uses the plain statement, not Locking, so it takes no row lock even in a change; it
    // reads column 0 as memberChanges and column 1 as queueLength.
    return One(sql_.findSnapshotVersion, {memberId}, [](const SqlRow& row) {
        return SnapshotVersion{.memberChanges = row.Int(0), .queueLength = row.Int(1)};
    });
}

void SqlSession::ChangeAmounts(std::int64_t memberKey, Fen available, Fen pending, Fen paidOut) {
    ExpectOneChange(Run(sql_.changeAmounts, {memberKey, available, pending, paidOut}), "member");
}

std::vector<Order> SqlSession::Orders(std::optional<std::int64_t> memberKey) {
    // With no key given, this reads every member's orders through the unfiltered statement.
    if (!memberKey) return All(sql_.allOrders, {}, ReadOrder);
    return All(sql_.orders, {*memberKey}, ReadOrder);
}

std::vector<Order> SqlSession::NewestOrders(std::int64_t memberKey, std::int64_t limit) {
    return All(sql_.newestOrders, {memberKey, limit}, ReadOrder);
}

std::optional<Order> SqlSession::FindOrder(std::string_view tradeId) {
    return One(Locking(sql_.findOrder), {tradeId}, ReadOrder);
}

Order SqlSession::AddOrder(const Order& order) {
    // The result is the caller's order unchanged, apart from the key the insert returns.
    Order added = order;
    Run(sql_.addOrder,
        {order.memberKey, order.title, order.paidFee, order.pieces, order.commission, order.points,
         order.payTime, order.tradeId, order.settled},
        TakeKey(added.key));
    return added;
}

void SqlSession::MarkOrderSettled(std::int64_t orderKey) {
    ExpectOneChange(Run(sql_.settleOrder, {orderKey}), "order");
}

void SqlSession::MarkOrderReversed(std::int64_t orderKey) {
    ExpectOneChange(Run(sql_.reverseOrder, {orderKey}), "order");
}

std::vector<Withdrawal> SqlSession::Withdrawals(std::optional<std::int64_t> memberKey) {
    if (!memberKey) return All(sql_.allWithdrawals, {}, ReadWithdrawal);
    return All(sql_.withdrawals, {*memberKey}, ReadWithdrawal);
}

std::vector<Withdrawal> SqlSession::NewestWithdrawals(std::int64_t memberKey, std::int64_t limit) {
    return All(sql_.newestWithdrawals, {memberKey, limit}, ReadWithdrawal);
}

std::optional<Withdrawal> SqlSession::FindWithdrawal(std::int64_t key) {
    return One(Locking(sql_.findWithdrawal), {key}, ReadWithdrawal);
}

Withdrawal SqlSession::AddWithdrawal(const Withdrawal& withdrawal) {
    Withdrawal added = withdrawal;
    Run(sql_.addWithdrawal,
        {withdrawal.memberKey, withdrawal.amount, withdrawal.alipayAccount, withdrawal.code,
         withdrawal.appliedAt, withdrawal.paidAt, withdrawal.paid},
        TakeKey(added.key));
    return added;
}

void SqlSession::MarkWithdrawalPaid(std::int64_t key, std::string_view paidAt) {
    ExpectOneChange(Run(sql_.payWithdrawal, {key, paidAt}), "withdrawal");
}

void SqlSession::MarkWithdrawalRejected(std::int64_t key, std::string_view rejectedAt) {
    ExpectOneChange(Run(sql_.rejectWithdrawal, {key, rejectedAt}), "withdrawal");
}

std::vector<QueuePlace> SqlSession::QueuePlaces(std::optional<std::int64_t> memberKey) {
    if (!memberKey) return All(sql_.allQueuePlaces, {}, ReadQueuePlace);
    return All(sql_.queuePlaces, {*memberKey}, ReadQueuePlace);
}

std::vector<QueuePlace> SqlSession::NewestQueuePlaces(std::int64_t memberKey, std::int64_t limit) {
    return All(sql_.newestQueuePlaces, {memberKey, limit}, ReadQueuePlace);
}

std::int64_t SqlSession::QueueLength() {
    // Two slots are needed: one for the optional queue-end lock and one for the length.
    std::array<SqlQuery, 2> queries;
    return RunWithQueueLength(queries, 0);
}

NewestRecords SqlSession::Newest(std::int64_t memberKey, std::int64_t limit) {
    NewestRecords records;
    // Only three slots are filled here; RunWithQueueLength fills the last two, so all the readings
    // travel in one batch.
    std::array<SqlQuery, 5> queries = {
        SqlQuery{&sql_.newestOrders, {memberKey, limit}, Collect(records.orders, ReadOrder)},
        SqlQuery{&sql_.newestWithdrawals,
                 {memberKey, limit},
                 Collect(records.withdrawals, ReadWithdrawal)},
        SqlQuery{
            &sql_.newestQueuePlaces, {memberKey, limit}, Collect(records.places, ReadQueuePlace)},
    };
    records.queueLength = RunWithQueueLength(queries, 3);
    return records;
}

void SqlSession::AddQueuePlace(const QueuePlace& place) {
    // Nothing is taken back from this insert; the position comes from the caller and serves as the
    // place's key.
    Run(sql_.addQueuePlace, {place.position, place.memberKey, place.boughtAt, place.paidOut});
}

std::optional<QueuePlace> SqlSession::FindQueuePlace(std::int64_t position) {
    return One(Locking(sql_.findQueuePlace), {position}, ReadQueuePlace);
}

void SqlSession::MarkQueuePlacePaidOut(std::int64_t position) {
    ExpectOneChange(Run(sql_.payQueuePlace, {position}), "queue place");
}

std::optional<std::string> SqlSession::RecentOutcome(std::int64_t memberKey, std::string_view kind,
                                                     std::string_view requestKey,
                                                     std::int64_t notBefore) {
    return One(sql_.recentOutcome, {memberKey, kind, requestKey, notBefore},
               [](const SqlRow& row) { return row.Text(0); });
}

void SqlSession::RememberOutcome(std::int64_t memberKey, std::string_view kind,
                                 std::string_view requestKey, std::string_view outcome,
                                 std::int64_t at, std::int64_t forgetBefore) {
    std::array<SqlQuery, 2> queries = {
        SqlQuery{&sql_.forgetOutcomes, {forgetBefore}},
        SqlQuery{&sql_.rememberOutcome, {memberKey, kind, requestKey, outcome, at}}};
    link_.RunTogether(queries);
}

std::vector<RememberedOutcome> SqlSession::RememberedOutcomes() {
    return All(sql_.allOutcomes, {}, ReadOutcome);
}

std::optional<StaffMember> SqlSession::FindStaff(std::string_view name) {
    return One(sql_.findStaff, {name}, ReadStaff);
}

void SqlSession::AddStaff(const StaffMember& staff) {
    Run(sql_.addStaff, {staff.name, staff.role, staff.passwordHash, staff.createdAt});
}

bool SqlSession::DisableStaff(std::string_view name) {
    // This returns false when no staff row changed, and in that case the staff member's sessions
    // are left untouched.
    if (Run(sql_.disableStaff, {name}) != 1) return false;
    Run(sql_.endSessionsOf, {name});
    return true;
}

void SqlSession::AddStaffSession(const StaffSession& session) {
    Run(sql_.addStaffSession,
        {session.idHash, session.staffName, session.formToken, session.expiresAt});
}

std::optional<StaffSession> SqlSession::FindStaffSession(std::string_view idHash,
                                                         std::int64_t now) {
    return One(sql_.findStaffSession, {idHash, now}, ReadStaffSession);
}

void SqlSession::EndStaffSession(std::string_view idHash, std::int64_t now) {
    Run(sql_.endStaffSession, {idHash, now});
}

void SqlSession::AddAuditRecord(const AuditRecord& record) {
    Run(sql_.addAuditRecord,
        {record.staffName, record.action, record.at, record.before, record.after});
}

std::vector<AuditRecord> SqlSession::NewestAuditRecords(std::int64_t limit) {
    return All(sql_.newestAuditRecords, {limit}, ReadAuditRecord);
}

void SqlSession::AddImportRun(const ImportRun& run) {
    Run(sql_.addImportRun, {run.at, run.source, run.read, run.added, run.changed, run.unchanged,
                            run.refused, run.refusedLines});
}

std::vector<ImportRun> SqlSession::NewestImportRuns(std::int64_t limit) {
    return All(sql_.newestImportRuns, {limit}, ReadImportRun);
}

bool SqlSession::StartCopy() {
    // An engine with no statement here takes no lock. The result is true only when the anyMember
    // reading returns no row at all.
    if (!sql_.copyLock.empty()) Run(sql_.copyLock);
    bool any = false;
    Run(sql_.anyMember, {}, [&](const SqlRow&) { any = true; });
    return !any;
}

void SqlSession::CopyMember(const Member& m) {
    // A copy binds the record's own key instead of taking one back, so keys in the target match
    // the source.
    Run(sql_.copyMember,
        {m.key, m.memberId, m.memberCode, m.available, m.pending, m.paidOut, m.createdAt});
}

void SqlSession::CopyOrder(const Order& o) {
    Run(sql_.copyOrder, {o.key, o.memberKey, o.title, o.paidFee, o.pieces, o.commission, o.points,
                         o.payTime, o.tradeId, o.settled, o.reversed});
}

void SqlSession::CopyWithdrawal(const Withdrawal& w) {
    Run(sql_.copyWithdrawal, {w.key, w.memberKey, w.amount, w.alipayAccount, w.code, w.appliedAt,
                              w.paidAt, w.paid, w.rejected, w.rejectedAt});
}

void SqlSession::CopyOutcome(const RememberedOutcome& r) {
    Run(sql_.rememberOutcome, {r.memberKey, r.kind, r.requestKey, r.outcome, r.at});
}

void SqlSession::EndCopy() {
    // The after-copy statements run one by one in the schema's order, each as its own Run.
    for (const std::string& text : sql_.afterCopy)
        Run(text);
}

}  // namespace qinghe::service
