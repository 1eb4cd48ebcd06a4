// qinghe-service: the vendor's rebate account service with the marketplace sandbox, and the
// vendor's command-line operations on the same database.
//
//   qinghe-service serve [--db PATH] [--listen HOST:PORT] [--threads N] [--log FILE]
//   qinghe-service admin [--db PATH] COMMAND [OPTIONS]   (see `qinghe-service help`)
//
// The database defaults to $QINGHE_SERVICE_DB, else qinghe-service.db in the working directory;
// the address to 127.0.0.1 and the port the client's vendor configuration points to.
#include <pthread.h>
#include <signal.h>

#include <algorithm>
#include <cstdlib>
#include <exception>
#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "service/admin.h"
#include "service/http_service.h"
#include "service/sqlite_store.h"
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
};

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
           "  qinghe-service serve [--db PATH] [--listen HOST:PORT] [--threads N] [--log FILE]\n"
        << AdminUsage()
        << "The database defaults to $QINGHE_SERVICE_DB, else ./qinghe-service.db;\n"
           "the address to 127.0.0.1:"
        << qinghe::Vendor().servicePort << ".\n";
}

// Takes "--db PATH" out of the arguments, wherever it stands.
std::string TakeDatabase(std::vector<std::string>& arguments) {
    std::string database = DefaultDatabase();
    for (size_t i = 0; i + 1 < arguments.size(); ++i)
        if (arguments[i] == "--db") {
            database = arguments[i + 1];
            arguments.erase(arguments.begin() + static_cast<long>(i),
                            arguments.begin() + static_cast<long>(i) + 2);
            break;
        }
    return database;
}

int Serve(std::vector<std::string> arguments) {
    Settings settings;
    settings.database = TakeDatabase(arguments);
    for (size_t i = 0; i < arguments.size(); ++i) {
        const std::string& name = arguments[i];
        if (i + 1 >= arguments.size()) {
            PrintUsage(std::cerr);
            return kUsageError;
        }
        const std::string& value = arguments[++i];
        if (name == "--listen") {
            size_t colon = value.rfind(':');
            auto port = colon == std::string::npos
                            ? std::nullopt
                            : ReadNumberInRange(value.substr(colon + 1), 1, 65535);
            if (!port || colon == 0) {
                std::cerr << "--listen takes HOST:PORT, e.g. 127.0.0.1:17080\n";
                return kUsageError;
            }
            settings.host = value.substr(0, colon);
            settings.port = *port;
        } else if (name == "--threads") {
            auto threads = ReadNumberInRange(value, 1, 256);
            if (!threads) {
                std::cerr << "--threads takes a number from 1 to 256\n";
                return kUsageError;
            }
            settings.threads = *threads;
        } else if (name == "--log") {
            settings.log = value;
        } else {
            PrintUsage(std::cerr);
            return kUsageError;
        }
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
    SqliteStore store(settings.database);
    AccountRules rules(store);
    VendorService service(rules,
                          ServiceOptions{.host = settings.host,
                                         .port = settings.port,
                                         .threads = settings.threads,
                                         .log = logFile ? logFile->Sink() : StandardErrorLog()});
    if (!service.Bind()) {
        std::cerr << "qinghe-service: cannot listen on " << settings.host << ":" << settings.port
                  << " (database " << settings.database << ")\n";
        return 1;
    }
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
              << settings.database << "\n";
    service.Run();
    // When the server ended by itself, the watcher is still waiting: wake it.
    pthread_kill(watcher.native_handle(), SIGTERM);
    watcher.join();
    std::cerr << "qinghe-service: stopped\n";
    return 0;
}

int Admin(std::vector<std::string> arguments) {
    std::string database = TakeDatabase(arguments);
    SqliteStore store(database, SqliteStore::Opening::ExistingOnly);
    AccountRules rules(store);
    return RunAdminCommand(rules, arguments, std::cout, std::cerr);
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
    } catch (const std::exception& e) {
        // Store errors name the database file themselves.
        std::cerr << "qinghe-service: " << e.what() << "\n";
        return 1;
    }
    PrintUsage(std::cerr);
    return kUsageError;
}
