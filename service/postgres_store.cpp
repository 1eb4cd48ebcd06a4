#include "service/postgres_store.h"

#include <libpq-fe.h>

#include <charconv>
#include <iostream>
#include <optional>
#include <span>
#include <string_view>
#include <thread>
#include <unordered_map>
#include <utility>
#include <variant>

#include "service/account_schema.h"
#include "service/sql_session.h"
#include "service/write_retry.h"

namespace qinghe::service {

namespace {

// A transaction-level advisory lock key: a constant of this program, not outside input.
constexpr const char* kLockSchema = "SELECT pg_advisory_xact_lock(7172931001)";
constexpr auto kStartupPoll = std::chrono::milliseconds(250);

// SQLSTATEs of a collision with another transaction: running the change again gives the answer
// it would have given had it come second (a key taken first is then found by the check).
bool IsCollision(const char* state) {
    std::string_view code = state ? state : "";
    return code == "40001"      // serialization_failure
           || code == "40P01"   // deadlock_detected
           || code == "23505";  // unique_violation
}

// The server went away under a statement (a restart, a dropped network): the transaction did
// not commit, so it may run again on a new connection.
class ConnectionLost : public StoreError {
  public:
    using StoreError::StoreError;
};

// The libpq keywords every connection and every ping of the service uses; the URI's own values
// win over the defaults before it, but the texts are always UTF-8.
struct ConnectionKeywords {
    explicit ConnectionKeywords(const std::string& uri) {
        keys = {"connect_timeout", "application_name", "dbname", "client_encoding", nullptr};
        values = {"10", "qinghe-service", uri.c_str(), "UTF8", nullptr};
    }
    std::vector<const char*> keys;
    std::vector<const char*> values;
};

std::int64_t ToInt(const char* text) {
    std::int64_t value = 0;
    std::string_view view(text);
    auto [end, error] = std::from_chars(view.data(), view.data() + view.size(), value);
    if (error != std::errc() || end != view.data() + view.size())
        throw StoreError("not a number from the database: " + std::string(view));
    return value;
}

// One result of a statement, freed when it goes.
class Result {
  public:
    explicit Result(PGresult* result) : result_(result) {}
    ~Result() { PQclear(result_); }
    Result(Result&& other) noexcept : result_(std::exchange(other.result_, nullptr)) {}
    Result(const Result&) = delete;
    Result& operator=(const Result&) = delete;

    int Rows() const { return PQntuples(result_); }
    std::int64_t Int(int row, int column) const { return ToInt(PQgetvalue(result_, row, column)); }
    std::string Text(int row, int column) const {
        return std::string(PQgetvalue(result_, row, column),
                           static_cast<size_t>(PQgetlength(result_, row, column)));
    }
    bool Flag(int row, int column) const { return PQgetvalue(result_, row, column)[0] == 't'; }
    // Rows an UPDATE or INSERT touched; none for a statement that touches no rows (a lock).
    std::int64_t Changed() const {
        const char* changed = PQcmdTuples(result_);
        return *changed ? ToInt(changed) : 0;
    }
    const PGresult* Raw() const { return result_; }

  private:
    PGresult* result_;
};

// The values of one statement: numbers as text, texts as their bytes with their length (so a
// text with a NUL byte is refused by the server, never cut short).
class Values {
  public:
    Values& Add(std::int64_t value) {
        texts_.push_back(std::to_string(value));
        binary_.push_back(0);
        return *this;
    }
    Values& Add(bool value) {
        texts_.emplace_back(value ? "true" : "false");
        binary_.push_back(0);
        return *this;
    }
    Values& Add(std::string_view text) {
        texts_.emplace_back(text);
        binary_.push_back(1);
        return *this;
    }
    Values& Add(const SqlValue& value) {
        return std::visit([&](const auto& v) -> Values& { return Add(v); }, value);
    }

    int Count() const { return static_cast<int>(texts_.size()); }
    std::vector<const char*> Pointers() const {
        std::vector<const char*> pointers;
        for (const std::string& text : texts_)
            pointers.push_back(text.c_str());
        return pointers;
    }
    std::vector<int> Lengths() const {
        std::vector<int> lengths;
        for (const std::string& text : texts_)
            lengths.push_back(static_cast<int>(text.size()));
        return lengths;
    }
    const int* Formats() const { return binary_.data(); }

  private:
    std::vector<std::string> texts_;
    std::vector<int> binary_;
};

// One statement of a trip to the server, with its values.
struct Statement {
    std::string text;
    Values values{};
};

}  // namespace

// One server connection with its prepared statements, used by one transaction at a time. It
// talks to the server in pipeline mode, so that what a transaction sends together costs one round
// trip: its start goes out with its first statement, related statements go out together, and a
// reading's end goes out without waiting for the answer (read with the connection's next trip).
class PostgresConnection {
  public:
    explicit PostgresConnection(const std::string& uri) {
        ConnectionKeywords keywords(uri);
        connection_ = PQconnectdbParams(keywords.keys.data(), keywords.values.data(), 1);
        if (PQstatus(connection_) != CONNECTION_OK) {
            std::string message = PQerrorMessage(connection_);
            PQfinish(connection_);
            throw StoreError("cannot connect to the database: " + Trimmed(message));
        }
        if (PQenterPipelineMode(connection_) != 1) {
            std::string message = PQerrorMessage(connection_);
            PQfinish(connection_);
            throw StoreError("cannot talk to the database in pipeline mode: " + Trimmed(message));
        }
    }
    ~PostgresConnection() { PQfinish(connection_); }
    PostgresConnection(const PostgresConnection&) = delete;
    PostgresConnection& operator=(const PostgresConnection&) = delete;

    // Starts a transaction; the server hears of it with the transaction's first statement, and a
    // transaction that runs none costs nothing.
    void Begin(const char* begin) { begin_ = begin; }
    // Ends the transaction and waits for the server to confirm it: a change must know it
    // committed.
    void Commit() { End("COMMIT"); }
    void Rollback() { End("ROLLBACK"); }
    // Ends a reading without waiting: it changed nothing, so there is nothing to confirm. A
    // server that went away meanwhile shows at the connection's next trip, as if it went then.
    void EndReading() {
        if (std::exchange(begin_, nullptr)) return;
        Trip trip(*this);
        trip.SendControl("COMMIT");
        trip.Sync();
        ++unreadEnds_;
        trip.Done();
    }

    // Statements in one round trip; their results in the same order. The first failure throws,
    // and the statements after it did not run.
    std::vector<Result> RunTogether(std::span<const Statement> statements) {
        Trip trip(*this);
        trip.SendBegin();
        for (const Statement& statement : statements)
            trip.SendPrepared(statement);
        trip.Sync();
        return trip.Results();
    }
    Result Run(const std::string& text, const Values& values = {}) {
        Statement statement{text, values};
        return std::move(RunTogether({&statement, 1}).front());
    }
    // Statements without values, several in one text (the schema's migrations), in the open
    // transaction.
    void RunScript(const char* text) {
        if (begin_) RunTogether({});
        Trip trip(*this);
        trip.ReadUnreadEnds();
        if (PQexitPipelineMode(connection_) != 1) throw ConnectionLost(Message(nullptr));
        Result result(PQexec(connection_, text));
        if (PQenterPipelineMode(connection_) != 1) throw ConnectionLost(Message(nullptr));
        trip.Done();
        if (!Succeeded(result)) Fail(result);
    }

    // Fit for the next transaction: connected, in step with the server, and no transaction left
    // open (a reading's end on its way counts as ended).
    bool IsIdle() const {
        return !broken_ && !begin_ && PQstatus(connection_) == CONNECTION_OK &&
               (unreadEnds_ > 0 || PQtransactionStatus(connection_) == PQTRANS_IDLE);
    }

    static std::string Trimmed(std::string message) {
        while (!message.empty() && (message.back() == '\n' || message.back() == ' '))
            message.pop_back();
        return message;
    }

  private:
    // One round trip: what is sent, then every answer read in order. A trip that does not end
    // with every answer read (the connection broke, an answer came out of step) leaves the
    // connection broken, and the pool lets it go.
    class Trip {
      public:
        explicit Trip(PostgresConnection& connection) : c_(connection) { c_.broken_ = true; }

        void SendBegin() {
            if (const char* begin = std::exchange(c_.begin_, nullptr)) SendControl(begin);
        }
        void SendControl(const char* text) {
            Sent(PQsendQueryParams(c_.connection_, text, 0, nullptr, nullptr, nullptr, nullptr, 0));
            steps_.push_back({Kind::Control, nullptr});
        }
        void SendPrepared(const Statement& statement) {
            auto found = c_.prepared_.find(statement.text);
            if (found == c_.prepared_.end()) {
                // Built in two steps: GCC 12's optimiser warns falsely (-Wrestrict) on "q" + text.
                std::string name = "q";
                name += std::to_string(c_.nextName_++);
                found = c_.prepared_.emplace(statement.text, std::move(name)).first;
                Sent(PQsendPrepare(c_.connection_, found->second.c_str(), statement.text.c_str(), 0,
                                   nullptr));
                steps_.push_back({Kind::Prepare, &found->first});
            }
            auto pointers = statement.values.Pointers();
            auto lengths = statement.values.Lengths();
            Sent(PQsendQueryPrepared(c_.connection_, found->second.c_str(),
                                     statement.values.Count(), pointers.data(), lengths.data(),
                                     statement.values.Formats(), 0));
            steps_.push_back({Kind::Statement, nullptr});
        }
        void Sync() { Sent(PQpipelineSync(c_.connection_)); }

        // Reads the answers of the readings' ends sent before this trip.
        void ReadUnreadEnds() {
            for (; c_.unreadEnds_ > 0; --c_.unreadEnds_) {
                Next();  // failed or not, the reading it ended was already answered
                ExpectSync();
            }
        }

        // The statements' results; throws the first failure once every answer is read, so that
        // the connection stays in step for the rollback.
        std::vector<Result> Results() {
            ReadUnreadEnds();
            std::vector<Result> answers;
            answers.reserve(steps_.size());
            for (size_t i = 0; i < steps_.size(); ++i)
                answers.push_back(Next());
            ExpectSync();
            Done();
            std::optional<size_t> firstFailure;
            for (size_t i = 0; i < steps_.size(); ++i) {
                bool failed = !Succeeded(answers[i]);
                // A statement whose preparation failed or never ran is prepared again next time.
                if (failed && steps_[i].kind == Kind::Prepare) c_.prepared_.erase(*steps_[i].text);
                if (failed && !firstFailure) firstFailure = i;
            }
            if (firstFailure) c_.Fail(answers[*firstFailure]);
            std::vector<Result> results;
            for (size_t i = 0; i < steps_.size(); ++i)
                if (steps_[i].kind == Kind::Statement) results.push_back(std::move(answers[i]));
            return results;
        }

        void Done() { c_.broken_ = false; }

      private:
        enum class Kind { Control, Prepare, Statement };
        struct Step {
            Kind kind;
            const std::string* text;  // a preparation's statement
        };

        void Sent(int ok) {
            if (ok != 1) throw ConnectionLost(c_.Message(nullptr));
        }
        // The answer of the next statement sent.
        Result Next() {
            Result answer(PQgetResult(c_.connection_));
            Result end(PQgetResult(c_.connection_));
            if (PQstatus(c_.connection_) == CONNECTION_BAD)
                throw ConnectionLost(c_.Message(answer.Raw()));
            if (!answer.Raw() || end.Raw())
                throw StoreError("the database's answers came out of step");
            return answer;
        }
        void ExpectSync() {
            Result sync(PQgetResult(c_.connection_));
            if (PQstatus(c_.connection_) == CONNECTION_BAD)
                throw ConnectionLost(c_.Message(sync.Raw()));
            if (PQresultStatus(sync.Raw()) != PGRES_PIPELINE_SYNC)
                throw StoreError("the database's answers came out of step");
        }

        PostgresConnection& c_;
        std::vector<Step> steps_;
    };

    // Ends the open transaction, if the server heard of it.
    void End(const char* text) {
        if (std::exchange(begin_, nullptr)) return;
        Trip trip(*this);
        trip.SendControl(text);
        trip.Sync();
        trip.Results();
    }

    static bool Succeeded(const Result& result) {
        ExecStatusType status = PQresultStatus(result.Raw());
        return status == PGRES_COMMAND_OK || status == PGRES_TUPLES_OK;
    }
    // The server's message, else libpq's, else at least what became of the statement.
    std::string Message(const PGresult* raw) const {
        std::string message =
            Trimmed(raw && *PQresultErrorMessage(raw) ? PQresultErrorMessage(raw)
                                                      : PQerrorMessage(connection_));
        if (message.empty()) message = raw ? PQresStatus(PQresultStatus(raw)) : "no answer";
        return message;
    }
    [[noreturn]] void Fail(const Result& result) const {
        std::string message = Message(result.Raw());
        if (PQstatus(connection_) == CONNECTION_BAD) throw ConnectionLost(message);
        if (result.Raw() && IsCollision(PQresultErrorField(result.Raw(), PG_DIAG_SQLSTATE)))
            throw Collision(message);
        throw StoreError(message);
    }

    PGconn* connection_ = nullptr;
    const char* begin_ = nullptr;  // the start of a transaction the server has not heard of yet
    int unreadEnds_ = 0;           // readings' ends sent, their answers not read yet
    bool broken_ = false;          // out of step with the server
    // Statement text → name of its prepared form on this connection.
    std::unordered_map<std::string, std::string> prepared_;
    int nextName_ = 0;
};

namespace {

// One row of a result, as the record readers take it.
class ResultRow final : public SqlRow {
  public:
    ResultRow(const Result& result, int row) : result_(result), row_(row) {}
    std::int64_t Int(int column) const override { return result_.Int(row_, column); }
    std::string Text(int column) const override { return result_.Text(row_, column); }
    bool Flag(int column) const override { return result_.Flag(row_, column); }

  private:
    const Result& result_;
    int row_;
};

// The connection's open transaction, as the shared session runs statements in it: the
// statements go out together, in one round trip.
class PostgresLink final : public SqlLink {
  public:
    explicit PostgresLink(PostgresConnection& connection) : connection_(connection) {}

    void RunTogether(std::span<SqlQuery> queries) override {
        std::vector<Statement> statements;
        statements.reserve(queries.size());
        for (const SqlQuery& query : queries) {
            Values values;
            for (const SqlValue& value : query.values.All())
                values.Add(value);
            statements.push_back({*query.text, std::move(values)});
        }
        std::vector<Result> results = connection_.RunTogether(statements);
        for (size_t i = 0; i < queries.size(); ++i) {
            SqlQuery& query = queries[i];
            if (query.takeRow)
                for (int row = 0; row < results[i].Rows(); ++row)
                    query.takeRow(ResultRow(results[i], row));
            query.changed = results[i].Changed();
        }
    }

  private:
    PostgresConnection& connection_;
};

// A reading sees one snapshot throughout; a change sees each statement's latest committed rows
// and locks what it finds.
enum class Access { Reading, Changing };

// Runs `work` in a transaction, committed when it returns and rolled back when it throws. A
// connection whose rollback failed is left in its transaction and so not taken back into the pool.
template <typename Work>
void InTransaction(PostgresConnection& connection, Access access, Work work) {
    const AccountStatements& sql = SqlSchema::Postgres().Statements();
    connection.Begin(access == Access::Reading ? sql.beginReading.c_str()
                                               : sql.beginChange.c_str());
    try {
        work();
    } catch (...) {
        try {
            connection.Rollback();
        } catch (const StoreError&) {
        }
        throw;
    }
    if (access == Access::Reading) return connection.EndReading();
    try {
        connection.Commit();
    } catch (const ConnectionLost& lost) {
        // Whether the server committed before the connection broke is unknown: running the
        // change again could make it twice, so this one is a failure.
        throw StoreError(std::string("the connection broke while committing: ") + lost.what());
    } catch (...) {
        try {
            connection.Rollback();
        } catch (const StoreError&) {
        }
        throw;
    }
}

void WaitForServer(const std::string& uri, std::chrono::seconds patience) {
    ConnectionKeywords keywords(uri);
    auto deadline = std::chrono::steady_clock::now() + patience;
    bool told = false;
    for (;;) {
        PGPing ping = PQpingParams(keywords.keys.data(), keywords.values.data(), 1);
        if (ping == PQPING_OK) return;
        if (ping == PQPING_NO_ATTEMPT) throw StoreError("not a usable database address");
        if (std::chrono::steady_clock::now() >= deadline)
            throw StoreError("the database did not answer within " +
                             std::to_string(patience.count()) + " s");
        if (!told) {
            std::cerr << "qinghe-service: waiting for the database\n";
            told = true;
        }
        std::this_thread::sleep_for(kStartupPoll);
    }
}

}  // namespace

// A connection borrowed from the pool for one transaction; given back when it goes, unless it
// broke or was left inside a transaction.
class PostgresStore::Lease {
  public:
    explicit Lease(PostgresStore& store) : store_(store), connection_(store.Acquire()) {}
    ~Lease() { store_.Release(std::move(connection_)); }
    Lease(const Lease&) = delete;
    Lease& operator=(const Lease&) = delete;

    PostgresConnection& Connection() { return *connection_; }

  private:
    PostgresStore& store_;
    std::unique_ptr<PostgresConnection> connection_;
};

bool PostgresStore::IsUri(const std::string& location) {
    return location.starts_with("postgresql://") || location.starts_with("postgres://");
}

int PostgresStore::SchemaVersion() {
    return static_cast<int>(SqlSchema::Version());
}

PostgresStore::PostgresStore(const std::string& uri, PostgresOptions options)
    : uri_(uri), options_(options) {
    char* error = nullptr;
    PQconninfoOption* parsed = PQconninfoParse(uri.c_str(), &error);
    if (!parsed) {
        std::string message = error ? PostgresConnection::Trimmed(error) : "not a connection URI";
        PQfreemem(error);
        throw StoreError("cannot read the database address: " + message);
    }
    bool hasPassword = false;
    for (PQconninfoOption* option = parsed; option->keyword; ++option)
        if (std::string_view(option->keyword) == "password" && option->val && *option->val)
            hasPassword = true;
    PQconninfoFree(parsed);
    if (hasPassword)
        throw StoreError(
            "the database address carries a password; give it in PGPASSWORD or ~/.pgpass instead");

    WaitForServer(uri_, options_.startupWait);
    Lease lease(*this);
    Migrate(lease.Connection());
}

PostgresStore::~PostgresStore() = default;

void PostgresStore::Migrate(PostgresConnection& connection) {
    InTransaction(connection, Access::Changing, [&] {
        // Several processes may start at once: one migrates, the others then find it done.
        connection.Run(kLockSchema);
        std::int64_t version = 0;
        if (connection.Run("SELECT to_regclass('qinghe_schema') IS NULL").Flag(0, 0))
            connection.Run("CREATE TABLE qinghe_schema (version INTEGER NOT NULL)");
        else
            version =
                connection.Run("SELECT coalesce(max(version), 0) FROM qinghe_schema").Int(0, 0);
        for (const std::string& migration : SqlSchema::Postgres().MigrationsFrom(version))
            connection.RunScript(migration.c_str());
        connection.Run("DELETE FROM qinghe_schema");
        connection.Run("INSERT INTO qinghe_schema (version) VALUES ($1)",
                       Values().Add(std::int64_t{SchemaVersion()}));
    });
}

std::unique_ptr<PostgresConnection> PostgresStore::Acquire() {
    std::unique_lock lock(poolMutex_);
    poolFreed_.wait(lock, [&] { return !idle_.empty() || open_ < options_.poolSize; });
    if (!idle_.empty()) {
        auto connection = std::move(idle_.back());
        idle_.pop_back();
        return connection;
    }
    ++open_;
    lock.unlock();
    try {
        return std::make_unique<PostgresConnection>(uri_);
    } catch (...) {
        lock.lock();
        --open_;
        poolFreed_.notify_one();
        throw;
    }
}

void PostgresStore::Release(std::unique_ptr<PostgresConnection> connection) {
    {
        std::lock_guard lock(poolMutex_);
        if (connection && connection->IsIdle())
            idle_.push_back(std::move(connection));
        else
            --open_;
    }
    poolFreed_.notify_one();
}

void PostgresStore::RunTransaction(bool change, const std::function<void(AccountSession&)>& work) {
    for (bool retried = false;; retried = true) {
        try {
            Lease lease(*this);
            PostgresConnection& connection = lease.Connection();
            InTransaction(connection, change ? Access::Changing : Access::Reading, [&] {
                PostgresLink link(connection);
                SqlSession session(link, SqlSchema::Postgres(), change);
                work(session);
            });
            return;
        } catch (const ConnectionLost&) {
            // The server restarted, most likely: its other idle connections are broken as well,
            // so they go, and the transaction (which did not commit) runs once more on a new one.
            if (retried) throw;
            DropIdleConnections();
        }
    }
}

void PostgresStore::DropIdleConnections() {
    std::vector<std::unique_ptr<PostgresConnection>> dropped;
    {
        std::lock_guard lock(poolMutex_);
        open_ -= static_cast<int>(idle_.size());
        dropped.swap(idle_);
    }
    poolFreed_.notify_all();
}

void PostgresStore::Read(const std::function<void(AccountSession&)>& work) {
    RunTransaction(false, work);
}

void PostgresStore::Write(const std::function<void(AccountSession&)>& work) {
    RunWrite([&] { RunTransaction(true, work); });
}

}  // namespace qinghe::service
