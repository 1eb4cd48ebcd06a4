#include "service/sqlite_store.h"

#include <sqlite3.h>

#include <string>
#include <unordered_map>
#include <utility>

#include "service/record_rows.h"

namespace qinghe::service {

namespace {

constexpr int kBusyTimeoutMs = 10000;

// Schema migrations: entry i brings a file from version i to version i + 1. A released entry is
// never edited; a change of the schema is a new entry.
constexpr const char* kMigrations[] = {
    R"sql(
CREATE TABLE members (
    id INTEGER PRIMARY KEY,
    member_id TEXT NOT NULL UNIQUE,
    member_code TEXT NOT NULL,
    available_fen INTEGER NOT NULL DEFAULT 0 CHECK (available_fen >= 0),
    pending_fen INTEGER NOT NULL DEFAULT 0 CHECK (pending_fen >= 0),
    paid_fen INTEGER NOT NULL DEFAULT 0 CHECK (paid_fen >= 0),
    created_at TEXT NOT NULL
);
CREATE INDEX members_by_code ON members (member_code, id);
CREATE TABLE orders (
    id INTEGER PRIMARY KEY,
    member INTEGER NOT NULL REFERENCES members (id),
    title TEXT NOT NULL,
    paid_fee_fen INTEGER NOT NULL CHECK (paid_fee_fen >= 0),
    pieces INTEGER NOT NULL CHECK (pieces > 0),
    commission_fen INTEGER NOT NULL CHECK (commission_fen >= 0),
    points INTEGER NOT NULL CHECK (points >= 0),
    pay_time TEXT NOT NULL,
    trade_id TEXT NOT NULL UNIQUE,
    settled INTEGER NOT NULL DEFAULT 0 CHECK (settled IN (0, 1))
);
CREATE INDEX orders_by_member ON orders (member, id);
CREATE TABLE withdrawals (
    id INTEGER PRIMARY KEY,
    member INTEGER NOT NULL REFERENCES members (id),
    amount_fen INTEGER NOT NULL CHECK (amount_fen > 0),
    alipay_account TEXT NOT NULL,
    code TEXT NOT NULL,
    applied_at TEXT NOT NULL,
    paid_at TEXT NOT NULL DEFAULT '',
    paid INTEGER NOT NULL DEFAULT 0 CHECK (paid IN (0, 1))
);
CREATE INDEX withdrawals_by_member ON withdrawals (member, id);
CREATE TABLE queue_places (
    position INTEGER PRIMARY KEY CHECK (position > 0),
    member INTEGER NOT NULL REFERENCES members (id),
    bought_at TEXT NOT NULL,
    paid_out INTEGER NOT NULL DEFAULT 0 CHECK (paid_out IN (0, 1))
);
CREATE INDEX queue_places_by_member ON queue_places (member, position);
CREATE TABLE recent_requests (
    member INTEGER NOT NULL REFERENCES members (id),
    kind TEXT NOT NULL,
    request_key TEXT NOT NULL,
    outcome TEXT NOT NULL,
    at_unix INTEGER NOT NULL,
    PRIMARY KEY (member, kind, request_key)
);
CREATE INDEX recent_requests_by_time ON recent_requests (at_unix);
)sql",
    R"sql(
ALTER TABLE orders ADD COLUMN reversed INTEGER NOT NULL DEFAULT 0 CHECK (reversed IN (0, 1));
ALTER TABLE withdrawals ADD COLUMN rejected INTEGER NOT NULL DEFAULT 0 CHECK (rejected IN (0, 1));
ALTER TABLE withdrawals ADD COLUMN rejected_at TEXT NOT NULL DEFAULT '';
)sql",
    R"sql(
CREATE TABLE staff (
    name TEXT PRIMARY KEY,
    role TEXT NOT NULL CHECK (role IN ('look', 'pay')),
    password_hash TEXT NOT NULL,
    disabled INTEGER NOT NULL DEFAULT 0 CHECK (disabled IN (0, 1)),
    created_at TEXT NOT NULL
);
CREATE TABLE staff_sessions (
    id_hash TEXT PRIMARY KEY,
    staff TEXT NOT NULL REFERENCES staff (name),
    form_token TEXT NOT NULL,
    expires_unix INTEGER NOT NULL
);
CREATE INDEX staff_sessions_by_expiry ON staff_sessions (expires_unix);
CREATE TABLE audit_log (
    id INTEGER PRIMARY KEY,
    staff TEXT NOT NULL,
    action TEXT NOT NULL,
    at TEXT NOT NULL,
    before TEXT NOT NULL,
    after TEXT NOT NULL
);
CREATE TRIGGER audit_log_no_update BEFORE UPDATE ON audit_log
BEGIN SELECT RAISE(ABORT, 'the audit log is only added to'); END;
CREATE TRIGGER audit_log_no_delete BEFORE DELETE ON audit_log
BEGIN SELECT RAISE(ABORT, 'the audit log is only added to'); END;
)sql",
    R"sql(
CREATE TABLE import_runs (
    id INTEGER PRIMARY KEY,
    at TEXT NOT NULL,
    source TEXT NOT NULL,
    read_lines INTEGER NOT NULL CHECK (read_lines >= 0),
    new_lines INTEGER NOT NULL CHECK (new_lines >= 0),
    changed_lines INTEGER NOT NULL CHECK (changed_lines >= 0),
    unchanged_lines INTEGER NOT NULL CHECK (unchanged_lines >= 0),
    refused_lines INTEGER NOT NULL CHECK (refused_lines >= 0),
    refusals TEXT NOT NULL
);
)sql",
    // A member's change count: raised with every change to what the member's snapshot shows, in
    // the same transaction, by whichever program makes it, so that a process that keeps answers
    // learns of another's change with one short reading.
    R"sql(
ALTER TABLE members ADD COLUMN change_count INTEGER NOT NULL DEFAULT 0;
CREATE TRIGGER members_amounts_changed AFTER UPDATE OF available_fen, pending_fen, paid_fen
ON members BEGIN UPDATE members SET change_count = change_count + 1 WHERE id = NEW.id; END;
CREATE TRIGGER orders_added AFTER INSERT ON orders
BEGIN UPDATE members SET change_count = change_count + 1 WHERE id = NEW.member; END;
CREATE TRIGGER orders_changed AFTER UPDATE ON orders BEGIN
    UPDATE members SET change_count = change_count + 1 WHERE id IN (OLD.member, NEW.member);
END;
CREATE TRIGGER orders_removed AFTER DELETE ON orders
BEGIN UPDATE members SET change_count = change_count + 1 WHERE id = OLD.member; END;
CREATE TRIGGER withdrawals_added AFTER INSERT ON withdrawals
BEGIN UPDATE members SET change_count = change_count + 1 WHERE id = NEW.member; END;
CREATE TRIGGER withdrawals_changed AFTER UPDATE ON withdrawals BEGIN
    UPDATE members SET change_count = change_count + 1 WHERE id IN (OLD.member, NEW.member);
END;
CREATE TRIGGER withdrawals_removed AFTER DELETE ON withdrawals
BEGIN UPDATE members SET change_count = change_count + 1 WHERE id = OLD.member; END;
CREATE TRIGGER queue_places_added AFTER INSERT ON queue_places
BEGIN UPDATE members SET change_count = change_count + 1 WHERE id = NEW.member; END;
CREATE TRIGGER queue_places_changed AFTER UPDATE ON queue_places BEGIN
    UPDATE members SET change_count = change_count + 1 WHERE id IN (OLD.member, NEW.member);
END;
CREATE TRIGGER queue_places_removed AFTER DELETE ON queue_places
BEGIN UPDATE members SET change_count = change_count + 1 WHERE id = OLD.member; END;
)sql",
};

// Every statement with a value in it binds the value as a parameter. The texts are the only SQL
// the service runs; they are kept together so that the schema and its uses can be read side by
// side.
namespace sql {
constexpr const char* kBegin = "BEGIN";
constexpr const char* kBeginImmediate = "BEGIN IMMEDIATE";
constexpr const char* kCommit = "COMMIT";

constexpr const char* kFindMember =
    "SELECT id, member_id, member_code, available_fen, pending_fen, paid_fen, created_at "
    "FROM members WHERE member_id = ?1";
constexpr const char* kFindMemberByCode =
    "SELECT id, member_id, member_code, available_fen, pending_fen, paid_fen, created_at "
    "FROM members WHERE member_code = ?1 ORDER BY id LIMIT 1";
constexpr const char* kFindMemberByKey =
    "SELECT id, member_id, member_code, available_fen, pending_fen, paid_fen, created_at "
    "FROM members WHERE id = ?1";
constexpr const char* kMembers =
    "SELECT id, member_id, member_code, available_fen, pending_fen, paid_fen, created_at "
    "FROM members ORDER BY id";
constexpr const char* kAddMember =
    "INSERT INTO members (member_id, member_code, created_at) VALUES (?1, ?2, ?3)";
constexpr const char* kFindSnapshotVersion =
    "SELECT change_count, (SELECT coalesce(max(position), 0) FROM queue_places) FROM members "
    "WHERE member_id = ?1";
constexpr const char* kChangeAmounts =
    "UPDATE members SET available_fen = available_fen + ?2, pending_fen = pending_fen + ?3, "
    "paid_fen = paid_fen + ?4 WHERE id = ?1";

constexpr const char* kOrders =
    "SELECT id, member, title, paid_fee_fen, pieces, commission_fen, points, pay_time, trade_id, "
    "settled, reversed FROM orders WHERE member = ?1 ORDER BY id";
constexpr const char* kNewestOrders =
    "SELECT id, member, title, paid_fee_fen, pieces, commission_fen, points, pay_time, trade_id, "
    "settled, reversed FROM orders WHERE member = ?1 AND reversed = 0 ORDER BY id DESC LIMIT ?2";
constexpr const char* kFindOrder =
    "SELECT id, member, title, paid_fee_fen, pieces, commission_fen, points, pay_time, trade_id, "
    "settled, reversed FROM orders WHERE trade_id = ?1";
constexpr const char* kAddOrder =
    "INSERT INTO orders (member, title, paid_fee_fen, pieces, commission_fen, points, pay_time, "
    "trade_id, settled) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9)";
constexpr const char* kSettleOrder = "UPDATE orders SET settled = 1 WHERE id = ?1";
constexpr const char* kReverseOrder = "UPDATE orders SET reversed = 1 WHERE id = ?1";

constexpr const char* kAllWithdrawals =
    "SELECT id, member, amount_fen, alipay_account, code, applied_at, paid_at, paid, rejected, "
    "rejected_at "
    "FROM withdrawals ORDER BY id";
constexpr const char* kWithdrawals =
    "SELECT id, member, amount_fen, alipay_account, code, applied_at, paid_at, paid, rejected, "
    "rejected_at "
    "FROM withdrawals WHERE member = ?1 ORDER BY id";
constexpr const char* kNewestWithdrawals =
    "SELECT id, member, amount_fen, alipay_account, code, applied_at, paid_at, paid, rejected, "
    "rejected_at FROM withdrawals WHERE member = ?1 ORDER BY id DESC LIMIT ?2";
constexpr const char* kFindWithdrawal =
    "SELECT id, member, amount_fen, alipay_account, code, applied_at, paid_at, paid, rejected, "
    "rejected_at "
    "FROM withdrawals WHERE id = ?1";
constexpr const char* kAddWithdrawal =
    "INSERT INTO withdrawals (member, amount_fen, alipay_account, code, applied_at, paid_at, paid) "
    "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7)";
constexpr const char* kPayWithdrawal =
    "UPDATE withdrawals SET paid = 1, paid_at = ?2 WHERE id = ?1";
constexpr const char* kRejectWithdrawal =
    "UPDATE withdrawals SET rejected = 1, rejected_at = ?2 WHERE id = ?1";

constexpr const char* kQueuePlaces =
    "SELECT position, member, bought_at, paid_out FROM queue_places WHERE member = ?1 "
    "ORDER BY position";
constexpr const char* kNewestQueuePlaces =
    "SELECT position, member, bought_at, paid_out FROM queue_places WHERE member = ?1 "
    "ORDER BY position DESC LIMIT ?2";
// Places are never removed, so the highest position is their number.
constexpr const char* kQueueLength = "SELECT coalesce(max(position), 0) FROM queue_places";
constexpr const char* kAddQueuePlace =
    "INSERT INTO queue_places (position, member, bought_at, paid_out) VALUES (?1, ?2, ?3, ?4)";
constexpr const char* kFindQueuePlace =
    "SELECT position, member, bought_at, paid_out FROM queue_places WHERE position = ?1";
constexpr const char* kPayQueuePlace = "UPDATE queue_places SET paid_out = 1 WHERE position = ?1";

constexpr const char* kRecentOutcome =
    "SELECT outcome FROM recent_requests WHERE member = ?1 AND kind = ?2 AND request_key = ?3 "
    "AND at_unix >= ?4";
constexpr const char* kForgetOutcomes = "DELETE FROM recent_requests WHERE at_unix < ?1";
constexpr const char* kRememberOutcome =
    "INSERT OR REPLACE INTO recent_requests (member, kind, request_key, outcome, at_unix) "
    "VALUES (?1, ?2, ?3, ?4, ?5)";

constexpr const char* kFindStaff =
    "SELECT name, role, password_hash, disabled, created_at FROM staff WHERE name = ?1";
constexpr const char* kAddStaff =
    "INSERT INTO staff (name, role, password_hash, created_at) VALUES (?1, ?2, ?3, ?4)";
constexpr const char* kDisableStaff = "UPDATE staff SET disabled = 1 WHERE name = ?1";
constexpr const char* kEndSessionsOf = "DELETE FROM staff_sessions WHERE staff = ?1";
constexpr const char* kAddStaffSession =
    "INSERT INTO staff_sessions (id_hash, staff, form_token, expires_unix) VALUES (?1, ?2, ?3, ?4)";
constexpr const char* kFindStaffSession =
    "SELECT id_hash, staff, form_token, expires_unix FROM staff_sessions "
    "WHERE id_hash = ?1 AND expires_unix > ?2";
constexpr const char* kEndStaffSession =
    "DELETE FROM staff_sessions WHERE id_hash = ?1 OR expires_unix <= ?2";
constexpr const char* kAddAuditRecord =
    "INSERT INTO audit_log (staff, action, at, before, after) VALUES (?1, ?2, ?3, ?4, ?5)";
constexpr const char* kNewestAuditRecords =
    "SELECT id, staff, action, at, before, after FROM audit_log ORDER BY id DESC LIMIT ?1";
constexpr const char* kAddImportRun =
    "INSERT INTO import_runs (at, source, read_lines, new_lines, changed_lines, unchanged_lines, "
    "refused_lines, refusals) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8)";
constexpr const char* kNewestImportRuns =
    "SELECT id, at, source, read_lines, new_lines, changed_lines, unchanged_lines, refused_lines, "
    "refusals FROM import_runs ORDER BY id DESC LIMIT ?1";

// The whole database, for a copy to another engine; keys are kept.
constexpr const char* kAllOrders =
    "SELECT id, member, title, paid_fee_fen, pieces, commission_fen, points, pay_time, trade_id, "
    "settled, reversed FROM orders ORDER BY id";
constexpr const char* kAllQueuePlaces =
    "SELECT position, member, bought_at, paid_out FROM queue_places ORDER BY position";
constexpr const char* kAllOutcomes =
    "SELECT member, kind, request_key, outcome, at_unix FROM recent_requests "
    "ORDER BY member, kind, request_key";
constexpr const char* kAnyMember = "SELECT 1 FROM members LIMIT 1";
constexpr const char* kCopyMember =
    "INSERT INTO members (id, member_id, member_code, available_fen, pending_fen, paid_fen, "
    "created_at) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7)";
constexpr const char* kCopyOrder =
    "INSERT INTO orders (id, member, title, paid_fee_fen, pieces, commission_fen, points, "
    "pay_time, trade_id, settled, reversed) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11)";
constexpr const char* kCopyWithdrawal =
    "INSERT INTO withdrawals (id, member, amount_fen, alipay_account, code, applied_at, paid_at, "
    "paid, rejected, rejected_at) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10)";
}  // namespace sql

}  // namespace

// One open database handle with its prepared statements, used by one thread at a time.
class SqliteConnection {
  public:
    SqliteConnection(const std::filesystem::path& file, bool create) {
        int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX | (create ? SQLITE_OPEN_CREATE : 0);
        int rc = sqlite3_open_v2(file.c_str(), &db_, flags, nullptr);
        if (rc != SQLITE_OK) {
            std::string message = db_ ? sqlite3_errmsg(db_) : sqlite3_errstr(rc);
            sqlite3_close(db_);
            throw StoreError("cannot open: " + message);
        }
        sqlite3_busy_timeout(db_, kBusyTimeoutMs);
        Execute("PRAGMA foreign_keys = ON");
        // Money moves here: a committed change must survive a power cut, not only a crash.
        Execute("PRAGMA synchronous = FULL");
    }
    ~SqliteConnection() {
        for (auto& [text, statement] : statements_)
            sqlite3_finalize(statement);
        sqlite3_close(db_);
    }
    SqliteConnection(const SqliteConnection&) = delete;
    SqliteConnection& operator=(const SqliteConnection&) = delete;

    // Statements without values only (transaction control, pragmas, the schema).
    void Execute(const char* text) {
        char* error = nullptr;
        if (sqlite3_exec(db_, text, nullptr, nullptr, &error) != SQLITE_OK) {
            std::string message = error ? error : sqlite3_errmsg(db_);
            sqlite3_free(error);
            throw StoreError(message);
        }
    }

    sqlite3_stmt* Prepared(const char* text) {
        auto found = statements_.find(text);
        if (found != statements_.end()) return found->second;
        sqlite3_stmt* statement = nullptr;
        if (sqlite3_prepare_v3(db_, text, -1, SQLITE_PREPARE_PERSISTENT, &statement, nullptr) !=
            SQLITE_OK)
            throw StoreError(sqlite3_errmsg(db_));
        statements_.emplace(text, statement);
        return statement;
    }

    sqlite3* Handle() const { return db_; }

  private:
    sqlite3* db_ = nullptr;
    // Keyed by the address of the statement text: all texts are constants of this file.
    std::unordered_map<const char*, sqlite3_stmt*> statements_;
};

namespace {

// One execution of a prepared statement: binds its values in order, steps through its rows and
// leaves the statement reset for its next use.
class Statement {
  public:
    Statement(SqliteConnection& connection, const char* text)
        : db_(connection.Handle()), statement_(connection.Prepared(text)) {}
    ~Statement() {
        sqlite3_reset(statement_);
        sqlite3_clear_bindings(statement_);
    }
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    Statement& Bind(std::int64_t value) {
        Check(sqlite3_bind_int64(statement_, ++bound_, value));
        return *this;
    }
    Statement& Bind(std::string_view text) {
        Check(sqlite3_bind_text(statement_, ++bound_, text.data(), static_cast<int>(text.size()),
                                SQLITE_TRANSIENT));
        return *this;
    }

    // True while there is a row to read.
    bool Step() {
        int rc = sqlite3_step(statement_);
        if (rc == SQLITE_ROW) return true;
        if (rc == SQLITE_DONE) return false;
        throw StoreError(sqlite3_errmsg(db_));
    }
    // Runs a statement that returns no rows.
    void Run() {
        while (Step()) {
        }
    }

    std::int64_t Int(int column) const { return sqlite3_column_int64(statement_, column); }
    bool Flag(int column) const { return Int(column) != 0; }
    std::string Text(int column) const {
        auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement_, column));
        return text ? std::string(text,
                                  static_cast<size_t>(sqlite3_column_bytes(statement_, column)))
                    : std::string();
    }

  private:
    void Check(int rc) {
        if (rc != SQLITE_OK) throw StoreError(sqlite3_errmsg(db_));
    }

    sqlite3* db_;
    sqlite3_stmt* statement_;
    int bound_ = 0;
};

template <typename Record, typename Reader>
std::vector<Record> ReadAll(Statement& statement, Reader read) {
    std::vector<Record> records;
    while (statement.Step())
        records.push_back(read(statement));
    return records;
}

template <typename Record, typename Reader>
std::optional<Record> ReadOne(Statement& statement, Reader read) {
    if (!statement.Step()) return std::nullopt;
    return read(statement);
}

class SqliteSession final : public AccountSession {
  public:
    explicit SqliteSession(SqliteConnection& connection) : connection_(connection) {}

    std::optional<Member> FindMember(std::string_view memberId) override {
        Statement s(connection_, sql::kFindMember);
        s.Bind(memberId);
        return ReadOne<Member>(s, ReadMember);
    }
    std::optional<Member> FindMemberByCode(std::string_view memberCode) override {
        Statement s(connection_, sql::kFindMemberByCode);
        s.Bind(memberCode);
        return ReadOne<Member>(s, ReadMember);
    }
    std::optional<Member> FindMemberByKey(std::int64_t key) override {
        Statement s(connection_, sql::kFindMemberByKey);
        s.Bind(key);
        return ReadOne<Member>(s, ReadMember);
    }
    Member AddMember(std::string_view memberId, std::string_view memberCode,
                     std::string_view createdAt) override {
        Statement s(connection_, sql::kAddMember);
        s.Bind(memberId).Bind(memberCode).Bind(createdAt).Run();
        return Member{.key = LastKey(),
                      .memberId = std::string(memberId),
                      .memberCode = std::string(memberCode),
                      .createdAt = std::string(createdAt)};
    }
    std::vector<Member> Members() override {
        Statement s(connection_, sql::kMembers);
        return ReadAll<Member>(s, ReadMember);
    }
    std::optional<SnapshotVersion> FindSnapshotVersion(std::string_view memberId) override {
        Statement s(connection_, sql::kFindSnapshotVersion);
        s.Bind(memberId);
        if (!s.Step()) return std::nullopt;
        return SnapshotVersion{.memberChanges = s.Int(0), .queueLength = s.Int(1)};
    }
    void ChangeAmounts(std::int64_t memberKey, Fen available, Fen pending, Fen paidOut) override {
        Statement s(connection_, sql::kChangeAmounts);
        s.Bind(memberKey).Bind(available).Bind(pending).Bind(paidOut).Run();
        ExpectOneChange("member");
    }

    std::vector<Order> Orders(std::int64_t memberKey) override {
        Statement s(connection_, sql::kOrders);
        s.Bind(memberKey);
        return ReadAll<Order>(s, ReadOrder);
    }
    std::vector<Order> NewestOrders(std::int64_t memberKey, std::int64_t limit) override {
        Statement s(connection_, sql::kNewestOrders);
        s.Bind(memberKey).Bind(limit);
        return ReadAll<Order>(s, ReadOrder);
    }
    std::optional<Order> FindOrder(std::string_view tradeId) override {
        Statement s(connection_, sql::kFindOrder);
        s.Bind(tradeId);
        return ReadOne<Order>(s, ReadOrder);
    }
    Order AddOrder(const Order& order) override {
        Statement s(connection_, sql::kAddOrder);
        s.Bind(order.memberKey)
            .Bind(order.title)
            .Bind(order.paidFee)
            .Bind(order.pieces)
            .Bind(order.commission)
            .Bind(order.points)
            .Bind(order.payTime)
            .Bind(order.tradeId)
            .Bind(std::int64_t{order.settled})
            .Run();
        Order added = order;
        added.key = LastKey();
        return added;
    }
    void MarkOrderSettled(std::int64_t orderKey) override {
        Statement s(connection_, sql::kSettleOrder);
        s.Bind(orderKey).Run();
        ExpectOneChange("order");
    }
    void MarkOrderReversed(std::int64_t orderKey) override {
        Statement s(connection_, sql::kReverseOrder);
        s.Bind(orderKey).Run();
        ExpectOneChange("order");
    }

    std::vector<Withdrawal> Withdrawals(std::optional<std::int64_t> memberKey) override {
        Statement s(connection_, memberKey ? sql::kWithdrawals : sql::kAllWithdrawals);
        if (memberKey) s.Bind(*memberKey);
        return ReadAll<Withdrawal>(s, ReadWithdrawal);
    }
    std::vector<Withdrawal> NewestWithdrawals(std::int64_t memberKey, std::int64_t limit) override {
        Statement s(connection_, sql::kNewestWithdrawals);
        s.Bind(memberKey).Bind(limit);
        return ReadAll<Withdrawal>(s, ReadWithdrawal);
    }
    std::optional<Withdrawal> FindWithdrawal(std::int64_t key) override {
        Statement s(connection_, sql::kFindWithdrawal);
        s.Bind(key);
        return ReadOne<Withdrawal>(s, ReadWithdrawal);
    }
    Withdrawal AddWithdrawal(const Withdrawal& withdrawal) override {
        Statement s(connection_, sql::kAddWithdrawal);
        s.Bind(withdrawal.memberKey)
            .Bind(withdrawal.amount)
            .Bind(withdrawal.alipayAccount)
            .Bind(withdrawal.code)
            .Bind(withdrawal.appliedAt)
            .Bind(withdrawal.paidAt)
            .Bind(std::int64_t{withdrawal.paid})
            .Run();
        Withdrawal added = withdrawal;
        added.key = LastKey();
        return added;
    }
    void MarkWithdrawalPaid(std::int64_t key, std::string_view paidAt) override {
        Statement s(connection_, sql::kPayWithdrawal);
        s.Bind(key).Bind(paidAt).Run();
        ExpectOneChange("withdrawal");
    }
    void MarkWithdrawalRejected(std::int64_t key, std::string_view rejectedAt) override {
        Statement s(connection_, sql::kRejectWithdrawal);
        s.Bind(key).Bind(rejectedAt).Run();
        ExpectOneChange("withdrawal");
    }

    std::vector<QueuePlace> QueuePlaces(std::int64_t memberKey) override {
        Statement s(connection_, sql::kQueuePlaces);
        s.Bind(memberKey);
        return ReadAll<QueuePlace>(s, ReadQueuePlace);
    }
    std::vector<QueuePlace> NewestQueuePlaces(std::int64_t memberKey, std::int64_t limit) override {
        Statement s(connection_, sql::kNewestQueuePlaces);
        s.Bind(memberKey).Bind(limit);
        return ReadAll<QueuePlace>(s, ReadQueuePlace);
    }
    std::int64_t QueueLength() override {
        Statement s(connection_, sql::kQueueLength);
        s.Step();
        return s.Int(0);
    }
    void AddQueuePlace(const QueuePlace& place) override {
        Statement s(connection_, sql::kAddQueuePlace);
        s.Bind(place.position)
            .Bind(place.memberKey)
            .Bind(place.boughtAt)
            .Bind(std::int64_t{place.paidOut})
            .Run();
    }
    std::optional<QueuePlace> FindQueuePlace(std::int64_t position) override {
        Statement s(connection_, sql::kFindQueuePlace);
        s.Bind(position);
        return ReadOne<QueuePlace>(s, ReadQueuePlace);
    }
    void MarkQueuePlacePaidOut(std::int64_t position) override {
        Statement s(connection_, sql::kPayQueuePlace);
        s.Bind(position).Run();
        ExpectOneChange("queue place");
    }

    std::optional<std::string> RecentOutcome(std::int64_t memberKey, std::string_view kind,
                                             std::string_view requestKey,
                                             std::int64_t notBefore) override {
        Statement s(connection_, sql::kRecentOutcome);
        s.Bind(memberKey).Bind(kind).Bind(requestKey).Bind(notBefore);
        if (!s.Step()) return std::nullopt;
        return s.Text(0);
    }
    void RememberOutcome(std::int64_t memberKey, std::string_view kind, std::string_view requestKey,
                         std::string_view outcome, std::int64_t at,
                         std::int64_t forgetBefore) override {
        Statement forget(connection_, sql::kForgetOutcomes);
        forget.Bind(forgetBefore).Run();
        Statement s(connection_, sql::kRememberOutcome);
        s.Bind(memberKey).Bind(kind).Bind(requestKey).Bind(outcome).Bind(at).Run();
    }

    std::optional<StaffMember> FindStaff(std::string_view name) override {
        Statement s(connection_, sql::kFindStaff);
        s.Bind(name);
        return ReadOne<StaffMember>(s, ReadStaff);
    }
    void AddStaff(const StaffMember& staff) override {
        Statement(connection_, sql::kAddStaff)
            .Bind(staff.name)
            .Bind(staff.role)
            .Bind(staff.passwordHash)
            .Bind(staff.createdAt)
            .Run();
    }
    bool DisableStaff(std::string_view name) override {
        Statement(connection_, sql::kDisableStaff).Bind(name).Run();
        if (sqlite3_changes(connection_.Handle()) != 1) return false;
        Statement(connection_, sql::kEndSessionsOf).Bind(name).Run();
        return true;
    }
    void AddStaffSession(const StaffSession& session) override {
        Statement(connection_, sql::kAddStaffSession)
            .Bind(session.idHash)
            .Bind(session.staffName)
            .Bind(session.formToken)
            .Bind(session.expiresAt)
            .Run();
    }
    std::optional<StaffSession> FindStaffSession(std::string_view idHash,
                                                 std::int64_t now) override {
        Statement s(connection_, sql::kFindStaffSession);
        s.Bind(idHash).Bind(now);
        return ReadOne<StaffSession>(s, ReadStaffSession);
    }
    void EndStaffSession(std::string_view idHash, std::int64_t now) override {
        Statement(connection_, sql::kEndStaffSession).Bind(idHash).Bind(now).Run();
    }
    void AddAuditRecord(const AuditRecord& record) override {
        Statement(connection_, sql::kAddAuditRecord)
            .Bind(record.staffName)
            .Bind(record.action)
            .Bind(record.at)
            .Bind(record.before)
            .Bind(record.after)
            .Run();
    }
    std::vector<AuditRecord> NewestAuditRecords(std::int64_t limit) override {
        Statement s(connection_, sql::kNewestAuditRecords);
        s.Bind(limit);
        return ReadAll<AuditRecord>(s, ReadAuditRecord);
    }
    void AddImportRun(const ImportRun& run) override {
        Statement(connection_, sql::kAddImportRun)
            .Bind(run.at)
            .Bind(run.source)
            .Bind(run.read)
            .Bind(run.added)
            .Bind(run.changed)
            .Bind(run.unchanged)
            .Bind(run.refused)
            .Bind(run.refusedLines)
            .Run();
    }
    std::vector<ImportRun> NewestImportRuns(std::int64_t limit) override {
        Statement s(connection_, sql::kNewestImportRuns);
        s.Bind(limit);
        return ReadAll<ImportRun>(s, ReadImportRun);
    }

    SqliteConnection& Connection() { return connection_; }

  private:
    std::int64_t LastKey() const { return sqlite3_last_insert_rowid(connection_.Handle()); }
    void ExpectOneChange(const char* what) const {
        if (sqlite3_changes(connection_.Handle()) != 1)
            throw StoreError(std::string("no such ") + what);
    }

    SqliteConnection& connection_;
};

// Whether a file that was there before the service opened it holds the service's accounts: its
// schema version is set and its members table is there. Anything else (an empty file, another
// program's database, a typo that names some other file) is left exactly as it was.
bool IsServiceDatabase(SqliteConnection& connection) {
    Statement version(connection, "PRAGMA user_version");
    if (!version.Step() || version.Int(0) < 1) return false;
    Statement members(connection,
                      "SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = 'members'");
    return members.Step();
}

}  // namespace

SqliteStore::SqliteStore(const std::filesystem::path& file, Opening opening) : file_(file) {
    try {
        bool existed = std::filesystem::exists(file_);
        auto connection =
            std::make_unique<SqliteConnection>(file_, opening == Opening::CreateIfMissing);
        if (existed && !IsServiceDatabase(*connection))
            throw StoreError("not a qinghe-service database; it is left as it is");
        Migrate(*connection);
        Release(std::move(connection));
    } catch (const StoreError& e) {
        throw StoreError(file_.string() + ": " + e.what());
    }
}

void SqliteStore::Migrate(SqliteConnection& connection) {
    // Readers then never wait for the writer; the mode is kept in the file.
    connection.Execute("PRAGMA journal_mode = WAL");
    connection.Execute("BEGIN IMMEDIATE");
    try {
        std::int64_t version = 0;
        {
            Statement s(connection, "PRAGMA user_version");
            if (s.Step()) version = s.Int(0);
        }
        if (version > SchemaVersion())
            throw StoreError("schema version " + std::to_string(version) +
                             ", newer than this service (" + std::to_string(SchemaVersion()) + ")");
        for (auto v = version; v < SchemaVersion(); ++v)
            connection.Execute(kMigrations[v]);
        // The version is a constant of this build, not outside input.
        std::string setVersion = "PRAGMA user_version = " + std::to_string(SchemaVersion());
        connection.Execute(setVersion.c_str());
        connection.Execute("COMMIT");
    } catch (...) {
        connection.Execute("ROLLBACK");
        throw;
    }
}

SqliteStore::~SqliteStore() = default;

int SqliteStore::SchemaVersion() {
    return static_cast<int>(std::size(kMigrations));
}

std::unique_ptr<SqliteConnection> SqliteStore::Acquire() {
    {
        std::lock_guard lock(poolMutex_);
        if (!idle_.empty()) {
            auto connection = std::move(idle_.back());
            idle_.pop_back();
            return connection;
        }
    }
    // The file exists by now; should it vanish, an error beats a new empty database.
    try {
        return std::make_unique<SqliteConnection>(file_, false);
    } catch (const StoreError& e) {
        throw StoreError(file_.string() + ": " + e.what());
    }
}

void SqliteStore::Release(std::unique_ptr<SqliteConnection> connection) {
    std::lock_guard lock(poolMutex_);
    idle_.push_back(std::move(connection));
}

void SqliteStore::RunTransaction(const char* begin,
                                 const std::function<void(AccountSession&)>& work) {
    auto connection = Acquire();
    // Prepared like every other statement of the connection: a snapshot is a handful of short
    // reads, and parsing BEGIN and COMMIT anew would cost as much as one of them.
    Statement(*connection, begin).Run();
    try {
        SqliteSession session(*connection);
        work(session);
        Statement(*connection, sql::kCommit).Run();
    } catch (...) {
        // A connection whose transaction cannot be rolled back is not reused.
        bool rolledBack = true;
        try {
            connection->Execute("ROLLBACK");
        } catch (const StoreError&) {
            rolledBack = false;
        }
        if (rolledBack) Release(std::move(connection));
        throw;
    }
    Release(std::move(connection));
}

void SqliteStore::Read(const std::function<void(AccountSession&)>& work) {
    RunTransaction(sql::kBegin, work);
}

void SqliteStore::Write(const std::function<void(AccountSession&)>& work) {
    std::lock_guard lock(writeMutex_);
    RunTransaction(sql::kBeginImmediate, work);
}

AccountRecords SqliteStore::ExportRecords() {
    AccountRecords records;
    Read([&](AccountSession& session) {
        records.members = session.Members();
        records.withdrawals = session.Withdrawals(std::nullopt);
        SqliteConnection& connection = static_cast<SqliteSession&>(session).Connection();
        Statement orders(connection, sql::kAllOrders);
        records.orders = ReadAll<Order>(orders, ReadOrder);
        Statement places(connection, sql::kAllQueuePlaces);
        records.places = ReadAll<QueuePlace>(places, ReadQueuePlace);
        Statement outcomes(connection, sql::kAllOutcomes);
        records.outcomes = ReadAll<RememberedOutcome>(outcomes, ReadOutcome);
    });
    return records;
}

void SqliteStore::ImportRecords(const AccountRecords& records) {
    Write([&](AccountSession& session) {
        SqliteConnection& connection = static_cast<SqliteSession&>(session).Connection();
        Statement any(connection, sql::kAnyMember);
        if (any.Step())
            throw StoreError("the database already holds members; a copy goes into an empty one");
        for (const Member& m : records.members)
            Statement(connection, sql::kCopyMember)
                .Bind(m.key)
                .Bind(m.memberId)
                .Bind(m.memberCode)
                .Bind(m.available)
                .Bind(m.pending)
                .Bind(m.paidOut)
                .Bind(m.createdAt)
                .Run();
        for (const Order& o : records.orders)
            Statement(connection, sql::kCopyOrder)
                .Bind(o.key)
                .Bind(o.memberKey)
                .Bind(o.title)
                .Bind(o.paidFee)
                .Bind(o.pieces)
                .Bind(o.commission)
                .Bind(o.points)
                .Bind(o.payTime)
                .Bind(o.tradeId)
                .Bind(std::int64_t{o.settled})
                .Bind(std::int64_t{o.reversed})
                .Run();
        for (const Withdrawal& w : records.withdrawals)
            Statement(connection, sql::kCopyWithdrawal)
                .Bind(w.key)
                .Bind(w.memberKey)
                .Bind(w.amount)
                .Bind(w.alipayAccount)
                .Bind(w.code)
                .Bind(w.appliedAt)
                .Bind(w.paidAt)
                .Bind(std::int64_t{w.paid})
                .Bind(std::int64_t{w.rejected})
                .Bind(w.rejectedAt)
                .Run();
        for (const QueuePlace& p : records.places)
            session.AddQueuePlace(p);
        for (const RememberedOutcome& r : records.outcomes)
            Statement(connection, sql::kRememberOutcome)
                .Bind(r.memberKey)
                .Bind(r.kind)
                .Bind(r.requestKey)
                .Bind(r.outcome)
                .Bind(r.at)
                .Run();
    });
}

}  // namespace qinghe::service
