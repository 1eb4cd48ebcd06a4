/*
 * Builds the pieces the service tests run against: temporary directories, a fresh SQLite file or a
 * newly created PostgreSQL database, the HTTP service on its own thread, and the service program
 * as a spawned child process. Both kinds of service are waited on until they answer, within
 * kStartPatience, and they are queried through a fresh loopback client per request. Free functions
 * run the program through the shell, build signed client request paths, take snapshot answers
 * apart section by section, and credit a member through AccountRules.
 */
#include "tests/service/service_fixture.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <libpq-fe.h>
#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <random>
#include <variant>

#include "account/account_protocol.h"
#include "service/sqlite_store.h"
#include "util/vendor_config.h"

// posix_spawn is handed this process's environment, so the child sees the same variables as the
// test.
extern char** environ;

namespace qinghe::service::testing {

TemporaryDirectory::TemporaryDirectory() {
    std::random_device random;
    // The name joins two random_device draws, e.g. "qinghe-service-test-" + "3141" + "2718" gives
    // "qinghe-service-test-31412718".
    path_ = std::filesystem::temp_directory_path() /
            ("qinghe-service-test-" + std::to_string(random()) + std::to_string(random()));
    std::filesystem::create_directories(path_);
}

TemporaryDirectory::~TemporaryDirectory() {
    // The error_code overload keeps a failed removal from throwing out of the destructor.
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
}

namespace {

// How long a service may take to start on a busy machine before the test gives up on it.
constexpr std::chrono::seconds kStartPatience{30};

// A statement without values on the test server's maintenance database.
void RunOnServer(const std::string& statement) {
    // Each call opens and closes its own connection; it dereferences PostgresServer(), so
    // QINGHE_TEST_POSTGRES must be set.
    PGconn* connection = PQconnectdb(TestDatabase::PostgresServer()->c_str());
    PGresult* result = PQexec(connection, statement.c_str());
    // CREATE and DROP DATABASE return no rows, so only PGRES_COMMAND_OK counts as success.
    bool done = PQresultStatus(result) == PGRES_COMMAND_OK;
    // The message is copied before PQfinish, because the text belongs to the connection.
    std::string message = PQerrorMessage(connection);
    PQclear(result);
    PQfinish(connection);
    if (!done) throw std::runtime_error(statement + ": " + message);
}

}  // namespace

std::optional<std::string> TestDatabase::PostgresServer() {
    const char* uri = std::getenv("QINGHE_TEST_POSTGRES");
    // An empty variable counts as no server, just like an unset one.
    if (!uri || !*uri) return std::nullopt;
    return std::string(uri);
}

TestDatabase::TestDatabase(Engine engine) : engine_(engine) {
    if (engine_ == Engine::Sqlite) {
        // Only a path is chosen here; the file lives in folder_ and is removed with it.
        location_ = (folder_.Path() / "accounts.db").string();
        return;
    }
    std::random_device random;
    // The name is letters, digits and underscores only, so it can go straight into the statement
    // without quoting.
    postgresName_ = "qinghe_test_" + std::to_string(random()) + std::to_string(random());
    RunOnServer("CREATE DATABASE " + postgresName_);
    std::string server = *PostgresServer();
    location_ = server.substr(0, server.rfind('/') + 1) + postgresName_;
}

TestDatabase::~TestDatabase() {
    // An empty name marks the SQLite engine, which has no server database to drop.
    if (postgresName_.empty()) return;
    try {
        // FORCE ends sessions still connected to the database, which would otherwise make the drop
        // fail; errors become a non-fatal test failure because a destructor must not throw.
        RunOnServer("DROP DATABASE " + postgresName_ + " WITH (FORCE)");
    } catch (const std::exception& e) {
        ADD_FAILURE() << e.what();
    }
}

std::unique_ptr<AccountStore> TestDatabase::Open(PostgresOptions options) const {
    if (engine_ == Engine::Sqlite) return std::make_unique<SqliteStore>(location_);
    // The options reach only the PostgreSQL store; SqliteStore ignores them.
    return std::make_unique<PostgresStore>(location_, options);
}

void EngineTest::SetUp() {
    if (GetParam() == Engine::Postgres && !TestDatabase::PostgresServer())
        GTEST_SKIP() << "no PostgreSQL server: run through scripts/with-postgres.sh";
}

std::string EngineName(const ::testing::TestParamInfo<Engine>& info) {
    return info.param == Engine::Sqlite ? "SQLite" : "PostgreSQL";
}

RunningService::RunningService(const std::filesystem::path& database, Clock clock)
    : RunningService(std::make_unique<SqliteStore>(database), std::move(clock)) {}

RunningService::RunningService(const TestDatabase& database, Clock clock)
    : RunningService(database.Open(), std::move(clock)) {}

// The header declares logMutex_ and log_ before service_, so both exist before the service can
// call the log lambda; port 0 lets the system choose, and Port() reports the result.
RunningService::RunningService(std::unique_ptr<AccountStore> store, Clock clock)
    : store_(std::move(store)),
      rules_(*store_, clock),
      service_(rules_,
               ServiceOptions{.host = "127.0.0.1",
                              .port = 0,
                              .threads = 8,
                              .log =
                                  [this](const std::string& line) {
                                      std::lock_guard lock(logMutex_);
                                      log_.push_back(line);
                                  },
                              .reportSecret = kReportSecret},
               clock) {
    // Binding happens before the thread starts, so the port is known once the constructor returns.
    if (!service_.Bind()) throw std::runtime_error("cannot bind a loopback port");
    thread_ = std::thread([this] { service_.Run(); });
    const auto end = std::chrono::steady_clock::now() + kStartPatience;
    while (!service_.IsRunning()) {
        if (std::chrono::steady_clock::now() >= end) {
            // The destructor does not run when a constructor throws, and destroying a joinable
            // std::thread terminates the program, so the thread is stopped and joined here first.
            service_.Stop();
            thread_.join();
            throw std::runtime_error("the service did not start serving within " +
                                     std::to_string(kStartPatience.count()) + " s");
        }
        // Polls every millisecond until IsRunning() or the deadline.
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

std::string RunningService::OrderReport() {
    return FetchOrderReport(BaseUrl() + "/cps/orderReport.xhtml", kReportSecret, 0);
}

ImportSummary RunningService::ImportOrders() {
    return ImportOrderReport(rules_, OrderReport());
}

RunningService::~RunningService() {
    // Stop comes before join, so the serving thread can finish.
    service_.Stop();
    thread_.join();
}

namespace {

// Requests wait on each other in the database, and the machine may be busy: a late answer is
// still an answer.
constexpr time_t kAnswerPatienceSeconds = 60;

// A client that sends paths as they are: they are already exactly what the client sends.
std::unique_ptr<httplib::Client> LoopbackClient(int port) {
    // A new client for each request lets the threads of RunTogether query at the same time without
    // sharing one.
    auto client = std::make_unique<httplib::Client>("127.0.0.1", port);
    // The paths are already percent-encoded as GBK; encoding them again would change the bytes
    // that are sent.
    client->set_url_encode(false);
    client->set_read_timeout(kAnswerPatienceSeconds, 0);
    return client;
}

Reply ToReply(const httplib::Result& result) {
    if (!result)
        return Reply{.status = 0, .body = "no answer: " + httplib::to_string(result.error())};
    return Reply{.status = result->status,
                 .body = result->body,
                 .contentType = result->get_header_value("Content-Type")};
}
}  // namespace

Reply RunningService::Get(const std::string& pathAndQuery) {
    auto client = LoopbackClient(Port());
    return ToReply(client->Get(pathAndQuery));
}

Reply RunningService::Post(const std::string& pathAndQuery, const std::string& formBody) {
    auto client = LoopbackClient(Port());
    return ToReply(client->Post(pathAndQuery, formBody, "application/x-www-form-urlencoded"));
}

std::vector<std::string> RunningService::LogLines() {
    std::lock_guard lock(logMutex_);
    // A copy is returned under the lock, so the caller can read it while the service keeps
    // appending.
    return log_;
}

// The kernel picks a free port for port 0 and the socket is then closed, so another process may
// take it before the service binds.
int FreeLoopbackPort() {
    // Close-on-exec: a service another thread starts meanwhile must not inherit the socket, which
    // would hold the port it is meant to listen on.
    int sock = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(sock, reinterpret_cast<sockaddr*>(&address), sizeof address);
    socklen_t length = sizeof address;
    getsockname(sock, reinterpret_cast<sockaddr*>(&address), &length);
    close(sock);
    return ntohs(address.sin_port);
}

ServiceProcess::ServiceProcess(const std::string& database, int port,
                               const std::filesystem::path& log,
                               const std::vector<std::string>& options)
    : port_(port) {
    std::vector<std::string> arguments = {QINGHE_SERVICE_PROGRAM,
                                          "serve",
                                          "--db",
                                          database,
                                          "--listen",
                                          "127.0.0.1:" + std::to_string(port)};
    arguments.insert(arguments.end(), options.begin(), options.end());
    std::vector<char*> argv;
    // data() gives the mutable char* that argv needs; the strings in arguments must outlive
    // posix_spawn.
    for (std::string& argument : arguments)
        argv.push_back(argument.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The child's standard error opens onto the log in append mode, so several services or
    // restarts can share one file.
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, log.c_str(),
                                     O_WRONLY | O_CREAT | O_APPEND, 0644);
    // posix_spawn does not search PATH, so argv[0] must be a usable path.
    int rc = posix_spawn(&pid_, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0) throw std::runtime_error("cannot start the service");
    const auto end = std::chrono::steady_clock::now() + kStartPatience;
    // Any HTTP status counts as ready; status 0 keeps the loop polling every 10 ms.
    while (!Get("/time/time.asp").status) {
        int status = 0;
        // WNOHANG checks for an exited child without blocking; if it has ended, it is already
        // reaped, so pid_ is cleared instead of signalling a pid that may be reused.
        const bool ended = waitpid(pid_, &status, WNOHANG) == pid_;
        if (ended || std::chrono::steady_clock::now() >= end) {
            if (ended)
                pid_ = -1;
            else
                Kill();
            throw std::runtime_error((ended ? std::string("the service ended before it answered")
                                            : "the service did not answer /time/time.asp within " +
                                                  std::to_string(kStartPatience.count()) + " s") +
                                     "; its log is " + log.string());
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

ServiceProcess::~ServiceProcess() {
    // pid_ is positive only while the child has not been reaped, so a child that was already
    // waited on or killed is not stopped twice.
    if (pid_ > 0) Stop();
}

Reply ServiceProcess::Get(const std::string& path) {
    auto client = LoopbackClient(port_);
    return ToReply(client->Get(path));
}

Reply ServiceProcess::Post(const std::string& path, const std::string& formBody) {
    auto client = LoopbackClient(port_);
    return ToReply(client->Post(path, formBody, "application/x-www-form-urlencoded"));
}

int ServiceProcess::Stop() {
    Terminate();
    return Wait();
}

void ServiceProcess::Terminate() {
    kill(pid_, SIGTERM);
}

void ServiceProcess::Kill() {
    kill(pid_, SIGKILL);
    Wait();
}

int ServiceProcess::Wait() {
    int status = 0;
    // Blocks until the child ends; pid_ is cleared, and a child ended by a signal yields -1.
    waitpid(pid_, &status, 0);
    pid_ = -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::string RunProgram(const std::string& arguments) {
    // The program path is quoted for the shell, but arguments go to the shell as they are, so
    // callers quote values themselves, as Admin does.
    std::string line = std::string("'") + QINGHE_SERVICE_PROGRAM + "' " + arguments;
    FILE* pipe = popen(line.c_str(), "r");
    std::string out;
    char buffer[512];
    // Reads standard output in 512-byte chunks until end of file.
    while (size_t n = fread(buffer, 1, sizeof buffer, pipe))
        out.append(buffer, n);
    // pclose returns the wait status, which is 0 only for a normal exit with code 0; the output is
    // returned even when the check fails.
    EXPECT_EQ(pclose(pipe), 0) << line;
    return out;
}

std::string Admin(const std::string& database, const std::string& command) {
    return RunProgram("admin --db '" + database + "' " + command);
}

std::string SnapshotPath(const std::string& memberIdGbk) {
    // The snapshot and withdrawal paths are signed with the account multiplier, and the queue path
    // with the queue multiplier.
    return SnapshotRequest(memberIdGbk, AccountSign(memberIdGbk, Vendor().signMultiplierAccount));
}

std::string QueuePath(const std::string& memberIdGbk, const std::string& placesGbk, int second) {
    return QueueRequest(memberIdGbk, AccountSign(memberIdGbk, Vendor().signMultiplierQueue),
                        placesGbk, second);
}

std::string WithdrawalPath(const std::string& memberIdGbk, const std::string& alipayGbk,
                           const std::string& amountGbk, int second) {
    return WithdrawalRequest(memberIdGbk, AccountSign(memberIdGbk, Vendor().signMultiplierAccount),
                             alipayGbk, amountGbk, second);
}

SnapshotView ReadSnapshot(const std::string& answer) {
    SnapshotView view{.available = MarkerValue(answer, "[kt]"),
                      .paidOut = MarkerValue(answer, "[yt]"),
                      .pending = MarkerValue(answer, "[st]"),
                      .queueLength = MarkerValue(answer, "[sph]")};
    // The presence tests of the client decide which sections it reads.
    if (answer.find("[bii]") != std::string::npos)
        for (const std::string& r : MarkerRecords(answer, "[bii]"))
            view.orders.push_back({MarkerValue(r, "[item_title]"), MarkerValue(r, "[real_pay_fee]"),
                                   MarkerValue(r, "[item_num]"), MarkerValue(r, "[ucommission]"),
                                   MarkerValue(r, "[jf]"), MarkerValue(r, "[pay_time]"),
                                   MarkerValue(r, "[trade_id]"), MarkerValue(r, "[yn]")});
    if (answer.find("[ttime1]") != std::string::npos)
        for (const std::string& r : MarkerRecords(answer, "[aii]"))
            view.withdrawals.push_back({MarkerValue(r, "[tj]"), MarkerValue(r, "[ttime1]"),
                                        MarkerValue(r, "[ttime2]"), MarkerValue(r, "[zfb]"),
                                        MarkerValue(r, "[code]"), MarkerValue(r, "[yn]")});
    if (answer.find("[hc]") != std::string::npos)
        for (const std::string& r : MarkerRecords(answer, "[cii]"))
            view.places.push_back(
                {MarkerValue(r, "[starttime]"), MarkerValue(r, "[ph]"), MarkerValue(r, "[hc]")});
    return view;
}

void GiveAvailable(AccountRules& rules, const std::string& memberId, Fen available) {
    // The paid fee is ten times the commission, e.g. available 3000 gives paidFee 30000 and
    // commission 3000, which settling makes available.
    auto added = rules.AddOrder(OrderDraft{.member = memberId,
                                           .title = "测试订单",
                                           .paidFee = available * 10,
                                           .commission = available});
    // A failed ASSERT here returns only from this helper; the calling test keeps running.
    ASSERT_TRUE(std::holds_alternative<RecordedOrder>(added));
    auto settled = rules.SettleOrder(std::get<RecordedOrder>(added).order.tradeId);
    ASSERT_TRUE(std::holds_alternative<SettledOrders>(settled));
}

}  // namespace qinghe::service::testing
