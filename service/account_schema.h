// The account database's schema and statements, written once for both engines. Each statement
// and migration is a template; what the engines spell differently (value placeholders, key and
// flag columns, row locks, transaction starts, triggers, what a copy needs) is named in one
// `Dialect` per engine, and `SqlSchema` spells the templates in it once per process.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace qinghe::service {

// What the two engines spell differently. Texts are constants of this program, never outside
// input.
struct Dialect {
    char placeholder;          // before a value's number: "?1" or "$1"
    const char* keyColumn;     // a record's key: new rows number themselves, a copy keeps its own
    const char* integer;       // a 64-bit integer column
    const char* flagColumn;    // a yes/no column that starts as no; "@" stands for its name
    const char* rowLock;       // after a reading in a change, to lock the rows it finds
    const char* queueEndLock;  // taken before a change reads the queue's length; "" if not needed
    const char* beginReading;  // one consistent view
    const char* beginChange;   // the latest committed rows, changes kept apart
    const char* copyLock;      // keeps every other writer out while a copy runs; "" if not needed
    std::span<const char* const> afterCopy;  // lets new keys continue after the copied ones
    const char* auditLogKept;                // triggers refusing to change or remove audit records
    // Triggers raising a member's change count with each change: of the member's amounts, and of
    // the records of one table ("@" stands for its name) that belong to a member.
    const char* memberChangeCounting;
    const char* recordChangeCounting;
};

extern const Dialect kSqliteDialect;
extern const Dialect kPostgresDialect;

// A reading of a record that a change may go on to alter, in two forms: as a reading makes it, and
// as a change makes it, locking what it finds until the transaction ends.
struct FindingStatement {
    std::string reading;
    std::string toChange;
};

// The statement texts of the account sessions, spelled for one engine.
struct AccountStatements {
    FindingStatement findMember, findMemberByCode, findMemberByKey, findOrder, findWithdrawal,
        findQueuePlace;
    std::string members, addMember, copyMember, anyMember, findSnapshotVersion, changeAmounts;
    std::string orders, allOrders, newestOrders, addOrder, copyOrder, settleOrder, reverseOrder;
    std::string withdrawals, allWithdrawals, newestWithdrawals, addWithdrawal, copyWithdrawal,
        payWithdrawal, rejectWithdrawal;
    std::string queuePlaces, allQueuePlaces, newestQueuePlaces, queueLength, addQueuePlace,
        payQueuePlace;
    std::string recentOutcome, forgetOutcomes, rememberOutcome, allOutcomes;
    std::string findStaff, addStaff, disableStaff, endSessionsOf, addStaffSession, findStaffSession,
        endStaffSession, addAuditRecord, newestAuditRecords, addImportRun, newestImportRuns;
    // Transaction control and the locks a change or a copy takes ("" where the engine needs none).
    std::string beginReading, beginChange, commit, queueEndLock, copyLock;
    std::vector<std::string> afterCopy;
};

// The schema of one engine: its dialect, its migrations and its statements.
class SqlSchema {
  public:
    static const SqlSchema& Sqlite();
    static const SqlSchema& Postgres();

    // The version this build writes: the number of migrations.
    static std::int64_t Version();

    const Dialect& Spelling() const { return dialect_; }
    const AccountStatements& Statements() const { return statements_; }
    // The migrations that bring a database from `version` to this build's; throws StoreError
    // when the database was written by a newer build. Entry i of the list brings a database from
    // version i to version i + 1; a released entry is never edited, a change of the schema is a
    // new entry.
    std::vector<std::string> MigrationsFrom(std::int64_t version) const;

  private:
    explicit SqlSchema(const Dialect& dialect);

    const Dialect& dialect_;
    AccountStatements statements_;
    std::vector<std::string> migrations_;
};

}  // namespace qinghe::service
