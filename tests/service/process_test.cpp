// The program itself: `qinghe-service serve` started as a child process, the admin commands run
// beside it on the same database, a stop by SIGTERM and a restart that finds everything again.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>

#include <cstdio>
#include <fstream>
#include <thread>

#include "tests/service/service_fixture.h"
#include "util/gbk.h"

namespace qinghe::service::testing {
namespace {

// Instantiated with EveryEngine(), so the restart test below runs once for each engine that
// yields, each named by EngineName.
class ServiceRestart : public EngineTest {};
INSTANTIATE_TEST_SUITE_P(Engines, ServiceRestart, EveryEngine(), EngineName);

// The first service lives only inside the block and is stopped there. `before` carries its last
// snapshot out, and the second process, on the same database, port and log, must serve exactly the
// same body.
TEST_P(ServiceRestart, KeepsEverything) {
    TestDatabase db(GetParam());
    const std::string& database = db.Location();
    const auto log = db.Folder() / "service.log";
    // One port serves both runs, so the restart can only listen if the stopped service let the
    // port go.
    const int port = FreeLoopbackPort();
    const std::string member = "123456789";
    std::string before;
    {
        ServiceProcess service(database, port, log);
        // Asks for the member's snapshot before the admin commands below name that member; the
        // body must hold "[st]".
        ASSERT_NE(service.Get(SnapshotPath(member)).body.find("[st]"), std::string::npos);
        // The vendor works on the database while the service runs.
        EXPECT_NE(Admin(database,
                        "add-order --member 123456789 --title '男装新款 纯棉衬衫' "
                        "--fee 129 --commission 48.5 --trade-id PP77")
                      .find("added order PP77"),
                  std::string::npos);
        // The order is settled before the service is asked for a queue place and a withdrawal, so
        // the expected sums below come after the settled commission.
        EXPECT_NE(Admin(database, "settle --member 123456789").find("settled order PP77"),
                  std::string::npos);
        ASSERT_EQ(service.Get(QueuePath(member, "2", 3)).body, "ok");
        ASSERT_TRUE(service.Get(WithdrawalPath(member, "alipay@example.com", "12.5", 3))
                        .body.ends_with("ok"));
        // Taken last, so the snapshot holds the order, both places and the withdrawal; after Stop
        // the first run is known only through this string.
        before = service.Get(SnapshotPath(member)).body;
        // A zero exit status means the stop must be an orderly exit, not a crash or a kill.
        EXPECT_EQ(service.Stop(), 0);
    }
    // Checks the captured body, so a wrong figure here points at the first run, before any
    // restart.
    SnapshotView view = ReadSnapshot(before);
    ASSERT_EQ(view.orders.size(), 1u);
    ASSERT_EQ(view.places.size(), 2u);
    ASSERT_EQ(view.withdrawals.size(), 1u);
    EXPECT_EQ(view.available, "16.00");
    // The withdrawal of 12.5 shows as 12.50 pending.
    EXPECT_EQ(view.pending, "12.50");

    // The log file is the same as in the first run. The restarted service is still running when
    // the log is read, so the "stopped" line can only come from the first process.
    ServiceProcess restarted(database, port, log);
    EXPECT_EQ(restarted.Get(SnapshotPath(member)).body, before);
    // The admin listing runs beside the restarted service and repeats the member's figures, 16.00
    // available and 12.50 pending, separated by tabs.
    EXPECT_NE(
        Admin(database, "members").find("123456789\t123456789\t16.00\t12.50\t0.00\t0.00\t1\t2"),
        std::string::npos);

    std::FILE* file = std::fopen(log.c_str(), "r");
    ASSERT_NE(file, nullptr);
    // Reads at most 64 KiB (1 << 16) in one fread and shrinks the string to what was read; text
    // beyond that is not searched.
    std::string text(1 << 16, '\0');
    text.resize(std::fread(text.data(), 1, text.size(), file));
    std::fclose(file);
    // A request line carries the path, the member and the status.
    EXPECT_NE(text.find("GET /newxzb/ph.asp member=123456789 200"), std::string::npos) << text;
    EXPECT_NE(text.find("qinghe-service: stopped"), std::string::npos) << text;
}

// The first service holds the port, so a second program on the same port with another database
// must exit with a nonzero status. Its standard error is thrown away.
TEST(ServiceProgram, RefusesAnAddressItCannotListenOn) {
    TemporaryDirectory dir;
    const int port = FreeLoopbackPort();
    ServiceProcess first((dir.Path() / "a.db").string(), port, dir.Path() / "a.log");
    std::string line = std::string("'") + QINGHE_SERVICE_PROGRAM + "' serve --db '" +
                       (dir.Path() / "b.db").string() +
                       "' --listen 127.0.0.1:" + std::to_string(port) + " 2>/dev/null";
    EXPECT_NE(std::system(line.c_str()), 0);
}

// Runs a command line; its exit status and standard error.
std::pair<int, std::string> RunCapturingErrors(const std::string& line,
                                               const std::filesystem::path& errors) {
    // std::system returns a wait status, not an exit code. An exit(1) comes back as 1 through
    // WEXITSTATUS, while a death by signal gives -1. Standard output is discarded, and standard
    // error goes to `errors`, which is overwritten on each call.
    int status = std::system((line + " 2>'" + errors.string() + "' >/dev/null").c_str());
    std::ifstream file(errors);
    std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, text};
}

// A missing file gives an empty string, since the stream fails to open and the two iterators meet
// at once.
std::string ReadWhole(const std::filesystem::path& path) {
    std::ifstream file(path);
    return std::string((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
}

// A misspelt path must be named in the error, end with status 1, and not be created as a new
// database.
TEST(ServiceProgram, AdminOpensExistingDatabasesOnly) {
    TemporaryDirectory dir;
    const auto mistyped = dir.Path() / "acounts.db";
    auto [status, errors] =
        RunCapturingErrors(std::string("'") + QINGHE_SERVICE_PROGRAM + "' admin --db '" +
                               mistyped.string() + "' members",
                           dir.Path() / "errors.txt");
    EXPECT_EQ(status, 1);
    EXPECT_NE(errors.find(mistyped.string()), std::string::npos) << errors;
    EXPECT_FALSE(std::filesystem::exists(mistyped));
}

// Usage needs no database: asking for it names none that exists, and creates none.
TEST(ServiceProgram, AdminUsageOpensNoDatabase) {
    TemporaryDirectory dir;
    const auto nowhere = dir.Path() / "nowhere.db";
    const std::string admin =
        std::string("'") + QINGHE_SERVICE_PROGRAM + "' admin --db '" + nowhere.string() + "'";
    struct Case {
        std::string arguments;
        std::string shows;
    } cases[] = {
        {"", "admin [--db PATH|URI] settle"},
        {" --help", "admin [--db PATH|URI] pay-withdrawal"},
        {" settle --help", "usage: qinghe-service admin [--db PATH|URI] settle"},
        {" add-order --member 123456 --help", "--commission YUAN"},
    };
    // Both streams go through the pipe (2>&1), at most 4096 bytes are read, and pclose must report
    // exit status 0: asking for usage, even with no command at all, is not an error. After every
    // case the named database must still not exist.
    for (const Case& c : cases) {
        std::string line = admin + c.arguments;
        FILE* pipe = popen((line + " 2>&1").c_str(), "r");
        std::string out(4096, '\0');
        out.resize(std::fread(out.data(), 1, out.size(), pipe));
        EXPECT_EQ(pclose(pipe), 0) << line << "\n" << out;
        EXPECT_NE(out.find(c.shows), std::string::npos) << line << "\n" << out;
        EXPECT_FALSE(std::filesystem::exists(nowhere)) << line;
    }
}

// A file that holds no accounts (an empty file, another program's SQLite database) is refused by
// every command as what it is, and keeps every byte it had.
TEST(ServiceProgram, FilesThatAreNotServiceDatabasesAreRefusedAndLeftAlone) {
    TemporaryDirectory dir;
    const auto empty = dir.Path() / "empty.db";
    std::ofstream(empty).close();
    const auto other = dir.Path() / "other.db";
    // The second file is made with the sqlite3 command-line tool: a real SQLite database whose
    // only table has nothing to do with the service.
    ASSERT_EQ(std::system(("sqlite3 '" + other.string() +
                           "' 'CREATE TABLE notes (text TEXT); INSERT INTO notes VALUES (1)'")
                              .c_str()),
              0);
    // Bounded: a service that took the file would serve until stopped.
    const std::string program = std::string("timeout 20 '") + QINGHE_SERVICE_PROGRAM + "'";
    // Each file goes through three commands, each wrapped in `timeout 20`. A run that hangs is
    // killed and gives timeout's own status (124), so the status check fails instead of the test
    // waiting.
    for (const auto& file : {empty, other}) {
        const std::string before = ReadWhole(file);
        for (const std::string& command :
             {" admin --db '" + file.string() + "' members",
              " serve --listen 127.0.0.1:" + std::to_string(FreeLoopbackPort()) + " --db '" +
                  file.string() + "'",
              " copy-database --from '" + file.string() + "' --to '" +
                  (dir.Path() / "copy.db").string() + "'"}) {
            auto [status, errors] = RunCapturingErrors(program + command, dir.Path() / "errors");
            EXPECT_EQ(status, 1) << command;
            EXPECT_NE(errors.find(file.string() + ": not a qinghe-service database"),
                      std::string::npos)
                << command << ": " << errors;
            // Compared byte for byte with the contents read before the first command.
            EXPECT_EQ(ReadWhole(file), before) << command << " wrote into " << file;
        }
        // No "-wal" companion file may appear next to the refused file either.
        EXPECT_FALSE(std::filesystem::exists(file.string() + "-wal"));
    }
}

TEST(ServiceProgram, ReopensItsLogOnHangupAndLogsTheClient) {
    TemporaryDirectory dir;
    const auto log = dir.Path() / "requests.log";
    ServiceProcess service(dir.Path() / "accounts.db", FreeLoopbackPort(),
                           dir.Path() / "service.log", {"--log", log.string()});
    ASSERT_EQ(service.Get("/time/time.asp").status, 200);
    // Rotation: the file is moved away, the service told, and the next lines go to a new file.
    const auto rotated = dir.Path() / "requests.log.1";
    // The file is renamed, not deleted, so the service's open file would keep taking lines until
    // SIGHUP makes it open the path anew.
    std::filesystem::rename(log, rotated);
    ASSERT_EQ(kill(service.Pid(), SIGHUP), 0);
    // Waits up to 500 × 10 ms = 5 s for the reopened file to appear; if it never does, the later
    // checks on it fail.
    for (int wait = 0; wait < 500 && !std::filesystem::exists(log); ++wait)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ASSERT_EQ(service.Get("/qhad/index.asp?var=V3.0").status, 200);
    // Stop still succeeds, so the hangup was handled and did not end the process.
    EXPECT_EQ(service.Stop(), 0) << "SIGHUP must not end the service";

    // The rotated file must hold the first request only, and the new file the second only.
    std::string before = ReadWhole(rotated);
    std::string after = ReadWhole(log);
    // A line names the client address, method, path, member ("-" when none) and status, then the
    // word after the status as it stands.
    EXPECT_NE(before.find(" 127.0.0.1 GET /time/time.asp member=- 200 time"), std::string::npos)
        << before;
    EXPECT_EQ(after.find("/time/time.asp"), std::string::npos) << after;
    EXPECT_NE(after.find(" 127.0.0.1 GET /qhad/index.asp"), std::string::npos) << after;
    // The time carries its zone: "2024-03-09 14:05:07 +0800".
    ASSERT_GE(before.size(), 25u);
    // Date and time take 19 characters, then a space, so index 20 is the sign of the zone offset;
    // 25 characters are needed to reach the end of that offset.
    EXPECT_TRUE(before[20] == '+' || before[20] == '-') << before;
}

}  // namespace
}  // namespace qinghe::service::testing
