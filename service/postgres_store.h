// The PostgreSQL backend of the account store, for a vendor who runs several service processes
// (on one machine or several) on one database. The database, not a process, keeps the money rules
// true: a change locks the rows it reads (the queue's end with a transaction lock), so changes of
// different members run side by side and those of one member one after the other in every
// process; a change that still collides (a deadlock, a key another process took first) is run
// again by the retry rule of write_retry.h. The schema is versioned and brought up to date on
// start, by one process at a time.
#pragma once

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "service/account_store.h"

namespace qinghe::service {

class PostgresConnection;

struct PostgresOptions {
    int poolSize = 8;  // connections at most; a transaction waits for a free one
    // How long the start waits for a database that does not answer yet (it may be starting).
    std::chrono::seconds startupWait{30};
};

class PostgresStore final : public AccountStore {
  public:
    // `uri` is a libpq connection URI ("postgresql://user@host:port/database"). The password
    // comes from PGPASSWORD or ~/.pgpass: a URI that carries one is refused (it would show in
    // the process list and the logs). Waits for the server, migrates the schema; throws
    // StoreError when it cannot, or when the schema is newer than this service.
    PostgresStore(const std::string& uri, PostgresOptions options);
    ~PostgresStore() override;

    void Read(const std::function<void(AccountSession&)>& work) override;
    void Write(const std::function<void(AccountSession&)>& work) override;

    static int SchemaVersion();
    // Whether `location` of the --db option names a PostgreSQL database rather than a file.
    static bool IsUri(const std::string& location);

  private:
    class Lease;

    std::unique_ptr<PostgresConnection> Acquire();
    void Release(std::unique_ptr<PostgresConnection> connection);
    void DropIdleConnections();
    void RunTransaction(bool change, const std::function<void(AccountSession&)>& work);
    void Migrate(PostgresConnection& connection);

    std::string uri_;
    PostgresOptions options_;
    std::mutex poolMutex_;
    std::condition_variable poolFreed_;
    std::vector<std::unique_ptr<PostgresConnection>> idle_;
    int open_ = 0;  // connections handed out or idle
};

}  // namespace qinghe::service
