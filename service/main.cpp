// qinghe-service: the vendor's rebate account service with the marketplace sandbox, and the
// vendor's command-line operations on the same database.
//
//   qinghe-service serve [--db PATH|URI] [--listen HOST:PORT] [--threads N] [--log FILE]
//                        [--pool N] [--db-wait SECONDS] [--connections N]
//                        [--trusted-proxy ADDRESS] [--import-url URL [--import-every SECONDS]]
//                        [--console-listen HOST:PORT]
//   qinghe-service admin [--db PATH|URI] COMMAND [OPTIONS]   (see `qinghe-service help`)
//   qinghe-service copy-database --from PATH|URI --to PATH|URI
//   qinghe-service import-orders [--db PATH|URI] (--url URL [--since SECONDS] | --file PATH)
//
// The database is a SQLite file or a PostgreSQL URI; it defaults to $QINGHE_SERVICE_DB, else
// qinghe-service.db in the working directory; the address to 127.0.0.1 and the port the client's
// vendor configuration points to.
#include <pthread.h>
#include <signal.h>

#include <boost/asio/ip/address.hpp>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "service/admin.h"
#include "service/connection_limits.h"
#include "service/console/console_server.h"
#include "service/database_location.h"
#include "service/http_service.h"
#include "service/order_import.h"
#include "service/staff_accounts.h"
#include "service/staff_admin.h"
#include "service/wire_text.h"
#include "util/vendor_config.h"

namespace {

using namespace qinghe::service;

constexpr int kUsageError = 2;

struct Settings {
    std::string database;
    std::string host = "127.0.0.1";
    int port = qinghe::Vendor().servicePort;
    int threads = static_cast<int>(std::max(2u, std::thread::hardware_concurrency()));
    std::optional<std::string> log;  // standard error when not given
    int connections = ServiceOptions{}.maxConnections;
    std::optional<std::string> trustedProxy;
    PostgresOptions postgres{};
    std::optional<std::string> importUrl;   // the marketplace's report, imported on a schedule
    std::optional<int> importEverySeconds;  // kDefaultImportEverySeconds when not given
    std::optional<std::pair<std::string, int>> console;  // the staff console's host and port
};

constexpr int kDefaultImportEverySeconds = 300;
constexpr int kMaxImportEverySeconds = 24 * 3600;

// The secret of the marketplace's order report, a setting of the environment (the service's
// settings file), so it is never on a command line that every user of the machine can read.
std::string ReportSecret() {
    const char* secret = std::getenv("QINGHE_REPORT_SECRET");
    return secret ? secret : "";
}

std::string DefaultDatabase() {
    const char* fromEnvironment = std::getenv("QINGHE_SERVICE_DB");
    return fromEnvironment && *fromEnvironment ? fromEnvironment : "qinghe-service.db";
}

std::optional<int> ReadNumberInRange(const std::string& text, int lowest, int highest) {
    auto value = ParseWhole<int>(text);
    if (value && (*value < lowest || *value > highest)) return std::nullopt;
    return value;
}

void PrintUsage(std::ostream& out) {
    out << "usage:\n"
           "  qinghe-service serve [--db PATH|URI] [--listen HOST:PORT] [--threads N] [--log "
           "FILE]\n"
           "                       [--pool N] [--db-wait SECONDS] [--connections N]\n"
           "                       [--trusted-proxy ADDRESS]\n"
           "                       [--import-url URL [--import-every SECONDS]]\n"
           "                       [--console-listen HOST:PORT]\n"
        << AdminUsage() << StaffUsage()
        << "  qinghe-service copy-database --from PATH|URI --to PATH|URI\n"
           "  qinghe-service import-orders [--db PATH|URI] (--url URL [--since SECONDS] | --file "
           "PATH)\n"
           "The order report's secret is taken from $QINGHE_REPORT_SECRET.\n"
           "The database is a SQLite file or a postgresql:// URI (the password in PGPASSWORD or\n"
           "~/.pgpass); it defaults to $QINGHE_SERVICE_DB, else ./qinghe-service.db;\n"
           "the address to 127.0.0.1:"
        << qinghe::Vendor().servicePort << ".\n";
}

// Takes "NAME VALUE" out of the arguments, wherever it stands.
std::optional<std::string> TakeOption(std::vector<std::string>& arguments, std::string_view name) {
    for (size_t i = 0; i + 1 < arguments.size(); ++i)
        if (arguments[i] == name) {
            std::string value = arguments[i + 1];
            arguments.erase(arguments.begin() + static_cast<long>(i),
                            arguments.begin() + static_cast<long>(i) + 2);
            return value;
        }
    return std::nullopt;
}

// The database options every command that opens the database takes: --db, and for PostgreSQL
// --pool and --db-wait. False (after a message) when a value is not a number in its range.
bool TakeDatabaseOptions(std::vector<std::string>& arguments, std::string& database,
                         PostgresOptions& postgres) {
    database = TakeOption(arguments, "--db").value_or(DefaultDatabase());
    if (auto pool = TakeOption(arguments, "--pool")) {
        auto size = ReadNumberInRange(*pool, 1, 1000);
        if (!size) {
            std::cerr << "--pool takes a number from 1 to 1000\n";
            return false;
        }
        postgres.poolSize = *size;
    }
    if (auto wait = TakeOption(arguments, "--db-wait")) {
        auto seconds = ReadNumberInRange(*wait, 0, 3600);
        if (!seconds) {
            std::cerr << "--db-wait takes seconds from 0 to 3600\n";
            return false;
        }
        postgres.startupWait = std::chrono::seconds(*seconds);
    }
    return true;
}

// "HOST:PORT" (the host may be an IPv6 address: the port follows the last colon).
std::optional<std::pair<std::string, int>> ReadListenAddress(const std::string& value) {
    size_t colon = value.rfind(':');
    auto port = colon == std::string::npos ? std::nullopt
                                           : ReadNumberInRange(value.substr(colon + 1), 1, 65535);
    if (!port || colon == 0) return std::nullopt;
    return std::pair{value.substr(0, colon), *port};
}

int Serve(std::vector<std::string> arguments) {
    Settings settings;
    // As many connections as threads serve requests, unless told otherwise.
    const bool poolGiven = std::ranges::find(arguments, "--pool") != arguments.end();
    if (!TakeDatabaseOptions(arguments, settings.database, settings.postgres)) return kUsageError;
    for (size_t i = 0; i < arguments.size(); ++i) {
        const std::string& name = arguments[i];
        if (i + 1 >= arguments.size()) {
            PrintUsage(std::cerr);
            return kUsageError;
        }
        const std::string& value = arguments[++i];
        if (name == "--listen") {
            auto address = ReadListenAddress(value);
            if (!address) {
                std::cerr << "--listen takes HOST:PORT, e.g. 127.0.0.1:17080\n";
                return kUsageError;
            }
            std::tie(settings.host, settings.port) = *address;
        } else if (name == "--console-listen") {
            settings.console = ReadListenAddress(value);
            if (!settings.console) {
                std::cerr << "--console-listen takes HOST:PORT, e.g. 127.0.0.1:17090\n";
                return kUsageError;
            }
        } else if (name == "--threads") {
            auto threads = ReadNumberInRange(value, 1, 256);
            if (!threads) {
                std::cerr << "--threads takes a number from 1 to 256\n";
                return kUsageError;
            }
            settings.threads = *threads;
        } else if (name == "--log") {
            settings.log = value;
        } else if (name == "--import-url") {
            settings.importUrl = value;
        } else if (name == "--import-every") {
            auto seconds = ReadNumberInRange(value, 10, kMaxImportEverySeconds);
            if (!seconds) {
                std::cerr << "--import-every takes seconds from 10 to " << kMaxImportEverySeconds
                          << "\n";
                return kUsageError;
            }
            settings.importEverySeconds = *seconds;
        } else if (name == "--connections") {
            auto connections = ReadNumberInRange(value, ConnectionLimits::kShareDivisor, 1000000);
            if (!connections) {
                std::cerr << "--connections takes a number from 8 to 1000000\n";
                return kUsageError;
            }
            settings.connections = *connections;
        } else if (name == "--trusted-proxy") {
            boost::system::error_code error;
            auto address = boost::asio::ip::make_address(value, error);
            if (error) {
                std::cerr << "--trusted-proxy takes an IP address, e.g. 127.0.0.1\n";
                return kUsageError;
            }
            settings.trustedProxy = address.to_string();
        } else {
            PrintUsage(std::cerr);
            return kUsageError;
        }
    }

    if (settings.importEverySeconds && !settings.importUrl) {
        std::cerr << "--import-every goes with --import-url\n";
        return kUsageError;
    }

    // SIGINT and SIGTERM are taken by a watcher thread that stops the server, SIGHUP by the same
    // thread to reopen the log file (after rotation); blocked here first so that every server
    // thread inherits the mask.
    sigset_t watchedSignals;
    sigemptyset(&watchedSignals);
    sigaddset(&watchedSignals, SIGINT);
    sigaddset(&watchedSignals, SIGTERM);
    sigaddset(&watchedSignals, SIGHUP);
    pthread_sigmask(SIG_BLOCK, &watchedSignals, nullptr);

    std::unique_ptr<LogFile> logFile;
    if (settings.log) logFile = std::make_unique<LogFile>(*settings.log);
    // A PostgreSQL connection spends most of a request waiting for the server's answer, so a
    // process keeps several per thread; SQLite's work is the process's own processor time.
    if (!poolGiven) {
        const int perThread = PostgresStore::IsUri(settings.database) ? 4 : 1;
        settings.postgres.poolSize = settings.threads * perThread;
    }
    auto store = OpenStore(settings.database, settings.postgres);
    AccountRules rules(*store);
    VendorService service(rules,
                          ServiceOptions{.host = settings.host,
                                         .port = settings.port,
                                         .threads = settings.threads,
                                         .databaseWorkers = settings.postgres.poolSize,
                                         .maxConnections = settings.connections,
                                         .trustedProxy = settings.trustedProxy,
                                         .log = logFile ? logFile->Sink() : StandardErrorLog(),
                                         .reportSecret = ReportSecret()});
    if (!service.Bind()) {
        std::cerr << "qinghe-service: cannot listen on " << settings.host << ":" << settings.port
                  << " (database " << LocationText(settings.database) << ")\n";
        return 1;
    }
    // The staff console is off unless asked for; it listens on its own address so that the
    // vendor can keep it on loopback behind a TLS proxy while the member service faces the world.
    std::optional<StaffAccounts> staff;
    std::optional<ConsolePages> consolePages;
    std::optional<ConsoleServer> console;
    if (settings.console) {
        staff.emplace(*store);
        consolePages.emplace(rules, *store, *staff);
        console.emplace(*consolePages, settings.console->first, settings.console->second);
        if (!console->Bind()) {
            std::cerr << "qinghe-service: cannot listen for the console on "
                      << settings.console->first << ":" << settings.console->second << "\n";
            return 1;
        }
    }
    std::thread consoleThread;
    if (console) consoleThread = std::thread([&] { console->Run(); });
    std::thread watcher([&] {
        for (;;) {
            int signal = 0;
            sigwait(&watchedSignals, &signal);
            if (signal != SIGHUP) break;
            if (logFile) logFile->Reopen();
        }
        service.Stop();
    });
    std::cerr << "qinghe-service: serving " << service.BaseUrl() << " with database "
              << LocationText(settings.database) << "\n";
    if (console) std::cerr << "qinghe-service: staff console at " << console->BaseUrl() << "\n";
    std::optional<ScheduledImport> imports;
    if (settings.importUrl)
        imports.emplace(
            rules, *store, *settings.importUrl, ReportSecret(),
            std::chrono::seconds(settings.importEverySeconds.value_or(kDefaultImportEverySeconds)),
            logFile ? logFile->Sink() : StandardErrorLog());
    service.Run();
    imports.reset();
    if (console) {
        console->Stop();
        consoleThread.join();
    }
    // When the server ended by itself, the watcher is still waiting: wake it.
    pthread_kill(watcher.native_handle(), SIGTERM);
    watcher.join();
    std::cerr << "qinghe-service: stopped\n";
    return 0;
}

int Admin(std::vector<std::string> arguments) {
    std::string database;
    PostgresOptions postgres;
    postgres.poolSize = 1;
    if (!TakeDatabaseOptions(arguments, database, postgres)) return kUsageError;
    // Usage needs no database, for the staff commands as for the others.
    const bool staffCommand = !arguments.empty() && IsStaffCommand(arguments[0]);
    if (staffCommand && std::ranges::find(arguments, "--help") != arguments.end()) {
        std::cout << "usage:\n" << StaffUsage();
        return 0;
    }
    if (auto help = AdminHelp(arguments)) {
        std::cout << *help;
        // The whole list (not one command's line) names the staff commands too.
        if (help->starts_with("usage:\n")) std::cout << StaffUsage();
        return 0;
    }
    // The vendor's commands work on a database that exists: a mistyped path is an error.
    auto store = OpenStore(database, postgres, SqliteStore::Opening::ExistingOnly);
    if (staffCommand) return RunStaffCommand(*store, arguments, std::cin, std::cout, std::cerr);
    AccountRules rules(*store);
    return RunAdminCommand(rules, arguments, std::cout, std::cerr);
}

// A vendor's move to another engine: every record of one database into an empty other one.
int CopyDatabase(std::vector<std::string> arguments) {
    auto from = TakeOption(arguments, "--from");
    auto to = TakeOption(arguments, "--to");
    if (!from || !to || !arguments.empty()) {
        PrintUsage(std::cerr);
        return kUsageError;
    }
    PostgresOptions postgres{.poolSize = 1};
    // A mistyped source must not become a new empty file that copies nothing.
    auto source = OpenStore(*from, postgres, SqliteStore::Opening::ExistingOnly);
    auto target = OpenStore(*to, postgres);
    CopiedRecords copied = CopyRecords(*source, *target);
    std::cout << "copied " << copied.members << " members, " << copied.orders << " orders, "
              << copied.withdrawals << " withdrawals, " << copied.places << " queue places and "
              << copied.outcomes << " remembered answers from " << LocationText(*from) << " to "
              << LocationText(*to) << "; read back, the two are the same\n";
    return 0;
}

// One import of the marketplace's order report, from its address or a downloaded file; the
// summary goes to standard output, each refused line after it.
int ImportOrders(std::vector<std::string> arguments) {
    std::string database;
    PostgresOptions postgres{.poolSize = 1};
    if (!TakeDatabaseOptions(arguments, database, postgres)) return kUsageError;
    auto url = TakeOption(arguments, "--url");
    auto file = TakeOption(arguments, "--file");
    auto sinceText = TakeOption(arguments, "--since");
    auto since = sinceText ? ParseWhole<std::int64_t>(*sinceText) : std::int64_t{0};
    if (url.has_value() == file.has_value() || (file && sinceText) || !since || *since < 0 ||
        !arguments.empty()) {
        PrintUsage(std::cerr);
        return kUsageError;
    }
    std::string report;
    if (url) {
        report = FetchOrderReport(*url, ReportSecret(), *since);
    } else {
        report = ReadOrderReportFile(*file);
    }
    auto store = OpenStore(database, postgres, SqliteStore::Opening::ExistingOnly);
    AccountRules rules(*store);
    ImportSummary summary = ImportOrderReport(rules, report);
    RecordImportRun(*store, url ? *url : std::filesystem::path(*file).filename().string(), summary);
    std::cout << "imported " << (url ? *url : *file) << ": " << SummaryText(summary) << "\n";
    for (const std::string& refusal : summary.refusals)
        std::cout << "refused " << refusal << "\n";
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string> arguments(argv + 1, argv + argc);
    if (arguments.empty() || arguments[0] == "help" || arguments[0] == "--help") {
        PrintUsage(arguments.empty() ? std::cerr : std::cout);
        return arguments.empty() ? kUsageError : 0;
    }
    std::string command = arguments[0];
    arguments.erase(arguments.begin());
    try {
        if (command == "serve") return Serve(std::move(arguments));
        if (command == "admin") return Admin(std::move(arguments));
        if (command == "copy-database") return CopyDatabase(std::move(arguments));
        if (command == "import-orders") return ImportOrders(std::move(arguments));
    } catch (const std::exception& e) {
        // Store errors name the database file themselves.
        std::cerr << "qinghe-service: " << e.what() << "\n";
        return 1;
    }
    PrintUsage(std::cerr);
    return kUsageError;
}
