// The account database's schema and statements, written once for both engines. Each statement
// and migration is a template; what the engines spell differently (value placeholders, key and
// flag columns, row locks, transaction starts, triggers, what a copy needs) is named in one
// `Dialect` per engine, and `SqlSchema` spells the templates in it once per process.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace qinghe::service {

// What the two engines spell differently: one table of values per engine, in account_schema.cpp.
struct Dialect;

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

// The schema of one engine: its migrations and its statements, spelled in its dialect.
class SqlSchema {
  public:
    static const SqlSchema& Sqlite();
    static const SqlSchema& Postgres();

    // The version this build writes: the number of migrations.
    static std::int64_t Version();

    const AccountStatements& Statements() const { return statements_; }
    // The migrations that bring a database from `version` to this build's; throws StoreError
    // when the database was written by a newer build. Entry i of the list brings a database from
    // version i to version i + 1; a released entry is never edited, a change of the schema is a
    // new entry.
    std::vector<std::string> MigrationsFrom(std::int64_t version) const;

  private:
    explicit SqlSchema(const Dialect& dialect);

    AccountStatements statements_;
    std::vector<std::string> migrations_;
};

}  // namespace qinghe::service
