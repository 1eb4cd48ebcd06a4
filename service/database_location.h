// The --db option of every command: a SQLite file path, or a PostgreSQL connection URI.
#pragma once

#include <memory>
#include <string>

#include "service/account_store.h"
#include "service/postgres_store.h"
#include "service/sqlite_store.h"

namespace qinghe::service {

// Opens the store `location` names, creating or upgrading its schema; throws StoreError. A
// PostgreSQL database must exist already; `opening` says whether a missing file is created.
std::unique_ptr<AccountStore> OpenStore(
    const std::string& location, const PostgresOptions& postgres = {},
    SqliteStore::Opening opening = SqliteStore::Opening::CreateIfMissing);

// `location` for messages and logs: a URI without its query (which could carry settings the
// vendor would not want printed), a path as it is.
std::string LocationText(const std::string& location);

// What a copy moved, table by table.
struct CopiedRecords {
    size_t members = 0, orders = 0, withdrawals = 0, places = 0, outcomes = 0;
};

// Copies every record of `from` into the empty `to`, then reads `to` back and compares it with
// what was read from `from`; throws StoreError when `to` is not empty or the two differ.
CopiedRecords CopyRecords(AccountStore& from, AccountStore& to);

}  // namespace qinghe::service
