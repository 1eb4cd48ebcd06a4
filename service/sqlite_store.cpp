#include "service/sqlite_store.h"

#include <sqlite3.h>

#include <string>
#include <type_traits>
#include <unordered_map>
#include <utility>
#include <variant>

#include "service/account_schema.h"
#include "service/sql_session.h"
#include "service/write_retry.h"

namespace qinghe::service {

namespace {

constexpr int kBusyTimeoutMs = 10000;

// Another process (an admin command, the console of another service) held the database past the
// busy timeout: the change did not start or did not finish, and may run again.
bool IsCollision(int rc) {
    return (rc & 0xff) == SQLITE_BUSY;
}

[[noreturn]] void Fail(sqlite3* db, int rc) {
    if (IsCollision(rc)) throw Collision(sqlite3_errmsg(db));
    throw StoreError(sqlite3_errmsg(db));
}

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
    // Keyed by the address of the statement text: all texts are constants of the schema or of this
    // file.
    std::unordered_map<const char*, sqlite3_stmt*> statements_;
};

namespace {

// One execution of a prepared statement: binds its values in order, steps through its rows and
// leaves the statement reset for its next use.
class Statement final : public SqlRow {
  public:
    Statement(SqliteConnection& connection, const char* text)
        : db_(connection.Handle()), statement_(connection.Prepared(text)) {}
    ~Statement() {
        sqlite3_reset(statement_);
        sqlite3_clear_bindings(statement_);
    }
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    Statement& Bind(const SqlValue& value) {
        int rc = std::visit(
            [&](const auto& v) {
                using Value = std::decay_t<decltype(v)>;
                if constexpr (std::is_same_v<Value, std::string_view>)
                    return sqlite3_bind_text(statement_, ++bound_, v.data(),
                                             static_cast<int>(v.size()), SQLITE_TRANSIENT);
                else
                    return sqlite3_bind_int64(statement_, ++bound_, std::int64_t{v});
            },
            value);
        if (rc != SQLITE_OK) Fail(db_, rc);
        return *this;
    }

    // True while there is a row to read.
    bool Step() {
        int rc = sqlite3_step(statement_);
        if (rc == SQLITE_ROW) return true;
        if (rc == SQLITE_DONE) return false;
        Fail(db_, rc);
    }
    // Rows a change touched; none for a reading.
    std::int64_t Changed() const {
        return sqlite3_stmt_readonly(statement_) ? 0 : sqlite3_changes64(db_);
    }

    std::int64_t Int(int column) const override { return sqlite3_column_int64(statement_, column); }
    bool Flag(int column) const override { return Int(column) != 0; }
    std::string Text(int column) const override {
        auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement_, column));
        return text ? std::string(text,
                                  static_cast<size_t>(sqlite3_column_bytes(statement_, column)))
                    : std::string();
    }

  private:
    sqlite3* db_;
    sqlite3_stmt* statement_;
    int bound_ = 0;
};

// The connection's open transaction, as the shared session runs statements in it.
class SqliteLink final : public SqlLink {
  public:
    explicit SqliteLink(SqliteConnection& connection) : connection_(connection) {}

    void RunTogether(std::span<SqlQuery> queries) override {
        for (SqlQuery& query : queries) {
            Statement statement(connection_, query.text->c_str());
            for (const SqlValue& value : query.values.All())
                statement.Bind(value);
            while (statement.Step())
                if (query.takeRow) query.takeRow(statement);
            query.changed = statement.Changed();
        }
    }

  private:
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
        for (const std::string& migration : SqlSchema::Sqlite().MigrationsFrom(version))
            connection.Execute(migration.c_str());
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
    return static_cast<int>(SqlSchema::Version());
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

void SqliteStore::RunTransaction(bool change, const std::function<void(AccountSession&)>& work) {
    const AccountStatements& sql = SqlSchema::Sqlite().Statements();
    auto connection = Acquire();
    // Prepared like every other statement of the connection: a snapshot is a handful of short
    // reads, and parsing BEGIN and COMMIT anew would cost as much as one of them.
    try {
        Statement(*connection, (change ? sql.beginChange : sql.beginReading).c_str()).Step();
    } catch (...) {
        Release(std::move(connection));
        throw;
    }
    try {
        SqliteLink link(*connection);
        SqlSession session(link, SqlSchema::Sqlite(), change);
        work(session);
        Statement(*connection, sql.commit.c_str()).Step();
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
    RunTransaction(false, work);
}

// Changes of this process take turns on the write mutex; a change that another process kept out
// past the busy timeout is run again by the shared retry rule.
void SqliteStore::Write(const std::function<void(AccountSession&)>& work) {
    RunWrite([&] {
        std::lock_guard lock(writeMutex_);
        RunTransaction(true, work);
    });
}

}  // namespace qinghe::service
