// The program itself: `qinghe-service serve` started as a child process, the admin commands run
// beside it on the same database, a stop by SIGTERM and a restart that finds everything again.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>

#include "tests/service/service_fixture.h"
#include "util/gbk.h"

extern char** environ;

namespace qinghe::service::testing {
namespace {

int FreeLoopbackPort() {
    int sock = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(sock, reinterpret_cast<sockaddr*>(&address), sizeof address);
    socklen_t length = sizeof address;
    getsockname(sock, reinterpret_cast<sockaddr*>(&address), &length);
    close(sock);
    return ntohs(address.sin_port);
}

// The service as a child process, stopped with SIGTERM.
class ServiceProcess {
  public:
    ServiceProcess(const std::filesystem::path& database, int port,
                   const std::filesystem::path& log)
        : port_(port) {
        std::vector<std::string> arguments = {
            QINGHE_SERVICE_PROGRAM, "serve",    "--db",
            database.string(),      "--listen", "127.0.0.1:" + std::to_string(port)};
        std::vector<char*> argv;
        for (std::string& argument : arguments)
            argv.push_back(argument.data());
        argv.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, log.c_str(),
                                         O_WRONLY | O_CREAT | O_APPEND, 0644);
        int rc = posix_spawn(&pid_, argv[0], &actions, nullptr, argv.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        if (rc != 0) throw std::runtime_error("cannot start the service");
        for (int wait = 0; wait < 500 && !Get("/time/time.asp").status; ++wait)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ~ServiceProcess() {
        if (pid_ > 0) Stop();
    }

    Reply Get(const std::string& path) {
        httplib::Client client("127.0.0.1", port_);
        client.set_url_encode(false);
        auto result = client.Get(path);
        return result ? Reply{.status = result->status, .body = result->body} : Reply{};
    }

    // The exit status after SIGTERM.
    int Stop() {
        kill(pid_, SIGTERM);
        int status = 0;
        waitpid(pid_, &status, 0);
        pid_ = -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

  private:
    int port_;
    pid_t pid_ = -1;
};

// Runs an admin command of the program; its standard output.
std::string Admin(const std::filesystem::path& database, const std::string& command) {
    std::string line = std::string("'") + QINGHE_SERVICE_PROGRAM + "' admin --db '" +
                       database.string() + "' " + command;
    FILE* pipe = popen(line.c_str(), "r");
    std::string out;
    char buffer[512];
    while (size_t n = fread(buffer, 1, sizeof buffer, pipe))
        out.append(buffer, n);
    EXPECT_EQ(pclose(pipe), 0) << line;
    return out;
}

TEST(ServiceProgram, RestartKeepsEverything) {
    TemporaryDirectory dir;
    const auto database = dir.Path() / "accounts.db";
    const auto log = dir.Path() / "service.log";
    const int port = FreeLoopbackPort();
    const std::string member = "123456789";
    std::string before;
    {
        ServiceProcess service(database, port, log);
        ASSERT_NE(service.Get(SnapshotPath(member)).body.find("[st]"), std::string::npos);
        // The vendor works on the database while the service runs.
        EXPECT_NE(Admin(database,
                        "add-order --member 123456789 --title '男装新款 纯棉衬衫' "
                        "--fee 129 --commission 48.5 --trade-id PP77")
                      .find("added order PP77"),
                  std::string::npos);
        EXPECT_NE(Admin(database, "settle --member 123456789").find("settled order PP77"),
                  std::string::npos);
        ASSERT_EQ(service.Get(QueuePath(member, "2", 3)).body, "ok");
        ASSERT_TRUE(service.Get(WithdrawalPath(member, "alipay@example.com", "12.5", 3))
                        .body.ends_with("ok"));
        before = service.Get(SnapshotPath(member)).body;
        EXPECT_EQ(service.Stop(), 0);
    }
    SnapshotView view = ReadSnapshot(before);
    ASSERT_EQ(view.orders.size(), 1u);
    ASSERT_EQ(view.places.size(), 2u);
    ASSERT_EQ(view.withdrawals.size(), 1u);
    EXPECT_EQ(view.available, "16.00");
    EXPECT_EQ(view.pending, "12.50");

    ServiceProcess restarted(database, port, log);
    EXPECT_EQ(restarted.Get(SnapshotPath(member)).body, before);
    EXPECT_NE(
        Admin(database, "members").find("123456789\t123456789\t16.00\t12.50\t0.00\t0.00\t1\t2"),
        std::string::npos);

    std::FILE* file = std::fopen(log.c_str(), "r");
    ASSERT_NE(file, nullptr);
    std::string text(1 << 16, '\0');
    text.resize(std::fread(text.data(), 1, text.size(), file));
    std::fclose(file);
    EXPECT_NE(text.find("GET /newxzb/ph.asp member=123456789 200"), std::string::npos) << text;
    EXPECT_NE(text.find("qinghe-service: stopped"), std::string::npos) << text;
}

TEST(ServiceProgram, RefusesAnAddressItCannotListenOn) {
    TemporaryDirectory dir;
    const int port = FreeLoopbackPort();
    ServiceProcess first(dir.Path() / "a.db", port, dir.Path() / "a.log");
    std::string line = std::string("'") + QINGHE_SERVICE_PROGRAM + "' serve --db '" +
                       (dir.Path() / "b.db").string() +
                       "' --listen 127.0.0.1:" + std::to_string(port) + " 2>/dev/null";
    EXPECT_NE(std::system(line.c_str()), 0);
}

}  // namespace
}  // namespace qinghe::service::testing
