// The SQLite backend of the account store: one database file, a versioned schema brought up to
// date when the file is opened, and a small pool of connections so that readers run side by side
// (write-ahead log) while changes are made one at a time.
#pragma once

#include <filesystem>
#include <memory>
#include <mutex>
#include <vector>

#include "service/account_store.h"

namespace qinghe::service {

class SqliteConnection;

class SqliteStore final : public AccountStore {
  public:
    // The service creates its database on first start; the vendor's commands only open one, so
    // a mistyped path is an error rather than a new, empty database.
    enum class Opening { CreateIfMissing, ExistingOnly };

    // Opens (or creates) the file and migrates its schema; throws StoreError, naming the file,
    // when it cannot, or when the file was written by a newer version of the service.
    explicit SqliteStore(const std::filesystem::path& file,
                         Opening opening = Opening::CreateIfMissing);
    ~SqliteStore() override;

    void Read(const std::function<void(AccountSession&)>& work) override;
    void Write(const std::function<void(AccountSession&)>& work) override;

    // The schema version this build writes.
    static int SchemaVersion();

  private:
    void Migrate(SqliteConnection& connection);
    std::unique_ptr<SqliteConnection> Acquire();
    void Release(std::unique_ptr<SqliteConnection> connection);
    void RunTransaction(bool change, const std::function<void(AccountSession&)>& work);

    std::filesystem::path file_;
    std::mutex poolMutex_;
    std::vector<std::unique_ptr<SqliteConnection>> idle_;
    // Changes by this process wait here rather than in SQLite's busy loop; other processes (the
    // admin commands) are kept out by BEGIN IMMEDIATE, the busy timeout and the retry rule.
    std::mutex writeMutex_;
};

}  // namespace qinghe::service
