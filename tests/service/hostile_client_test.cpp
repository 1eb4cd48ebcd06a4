// Clients that try to take the service down or bloat it, against the real program: slow and
// oversized requests, idle and pipelined connections, ambiguous framing, HEAD on pages that
// write. During each, another client's request must still be answered at once, the process must
// stay small, and the accounts must not change.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "tests/service/service_fixture.h"

namespace qinghe::service::testing {
namespace {

using namespace std::chrono_literals;

constexpr auto kProbeBound = 100ms;
// Growth of the resident set allowed while an attack runs (the sanitizers' quarantine included):
// the attacks send hundreds of megabytes' worth of requests in the old form, so holding any of
// it shows far beyond this.
constexpr long kGrowthBoundKiB = 48 * 1024;

const std::string kMember = "123456789";

// A plain TCP connection to the service, for writing requests byte by byte.
class RawConnection {
  public:
    // From 127.0.0.1, or another loopback address `from`.
    explicit RawConnection(int port, const char* from = nullptr) {
        fd_ = socket(AF_INET, SOCK_STREAM, 0);
        if (from) {
            sockaddr_in source{};
            source.sin_family = AF_INET;
            inet_pton(AF_INET, from, &source.sin_addr);
            if (bind(fd_, reinterpret_cast<sockaddr*>(&source), sizeof source) != 0)
                ADD_FAILURE() << "cannot bind to " << from;
        }
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(static_cast<uint16_t>(port));
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (connect(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0)
            ADD_FAILURE() << "cannot connect";
    }
    ~RawConnection() { close(fd_); }
    RawConnection(const RawConnection&) = delete;
    RawConnection& operator=(const RawConnection&) = delete;

    // False once the service closed the connection (or refused more bytes).
    bool Send(std::string_view bytes) {
        while (!bytes.empty()) {
            ssize_t sent = send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL);
            if (sent <= 0) return false;
            bytes.remove_prefix(static_cast<size_t>(sent));
        }
        return true;
    }

    // Everything the service sends until it closes the connection or `within` passes.
    std::string ReceiveUntilClosed(std::chrono::milliseconds within) {
        std::string received;
        auto deadline = std::chrono::steady_clock::now() + within;
        while (ReceiveSome(received, deadline)) {
        }
        return received;
    }

    // Reads until `text` has arrived `count` times, the connection closes or `within` passes.
    std::string ReceiveUntil(std::string_view text, int count, std::chrono::milliseconds within) {
        std::string received;
        auto deadline = std::chrono::steady_clock::now() + within;
        while (Occurrences(received, text) < count && ReceiveSome(received, deadline)) {
        }
        return received;
    }

    // True when the service has closed the connection (within `within`), reading what it sends.
    bool ClosedWithin(std::chrono::milliseconds within) {
        std::string ignored;
        auto deadline = std::chrono::steady_clock::now() + within;
        while (ReceiveSome(ignored, deadline)) {
        }
        return closed_;
    }

    static int Occurrences(std::string_view text, std::string_view part) {
        int count = 0;
        for (size_t at = text.find(part); at != std::string_view::npos;
             at = text.find(part, at + part.size()))
            ++count;
        return count;
    }

  private:
    bool ReceiveSome(std::string& into, std::chrono::steady_clock::time_point deadline) {
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (left <= 0ms) return false;
        pollfd p{.fd = fd_, .events = POLLIN, .revents = 0};
        if (poll(&p, 1, static_cast<int>(left.count())) <= 0) return false;
        char buffer[16384];
        ssize_t n = recv(fd_, buffer, sizeof buffer, 0);
        if (n <= 0) {
            closed_ = true;
            return false;
        }
        into.append(buffer, static_cast<size_t>(n));
        return true;
    }

    int fd_ = -1;
    bool closed_ = false;
};

long ResidentKiB(pid_t pid) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line))
        if (line.starts_with("VmRSS:")) return std::stol(line.substr(6));
    return -1;
}

std::string LogText(const std::filesystem::path& file) {
    std::ifstream log(file);
    return std::string((std::istreambuf_iterator<char>(log)), std::istreambuf_iterator<char>());
}

// The time taken of each log line that holds `part`, in milliseconds.
std::vector<double> LoggedTimes(const std::string& log, const std::string& part) {
    std::vector<double> times;
    size_t start = 0;
    for (size_t end = log.find('\n'); end != std::string::npos;
         start = end + 1, end = log.find('\n', start)) {
        std::string line = log.substr(start, end - start);
        if (line.find(part) == std::string::npos || !line.ends_with(" ms")) continue;
        line.resize(line.size() - 3);
        times.push_back(std::stod(line.substr(line.rfind(' ') + 1)));
    }
    return times;
}

// Established connections to the local `port`, as the kernel lists them.
int OpenConnections(int port) {
    std::ifstream table("/proc/net/tcp");
    std::string line;
    std::getline(table, line);  // the column names
    int count = 0;
    char local[64], remote[64];
    unsigned state = 0;
    while (std::getline(table, line)) {
        if (std::sscanf(line.c_str(), "%*d: %63s %63s %x", local, remote, &state) != 3) continue;
        std::string address(local);
        if (state == 1 && std::stoi(address.substr(address.find(':') + 1), nullptr, 16) == port)
            ++count;
    }
    return count;
}

std::string StatusLine(const std::string& response) {
    return response.substr(0, response.find("\r\n"));
}

// A request of the time page with `count` header lines "<name><i>:<value>".
std::string WithHeaderLines(int count, const std::string& name, const std::string& value) {
    std::string request = "GET /time/time.asp HTTP/1.1\r\n";
    for (int i = 0; i < count; ++i)
        request += name + std::to_string(i) + ":" + value + "\r\n";
    return request + "\r\n";
}

// A request the service answers with a recorded withdrawal, were it let through.
std::string WithdrawalTarget() {
    return WithdrawalPath(kMember, "alipay@example.com", "10", 7);
}

class HostileClients : public ::testing::Test {
  protected:
    void SetUp() override {
        {
            // A member with money, a place and an order, so that a write that slips through shows.
            SqliteStore store(database_);
            AccountRules rules(store);
            GiveAvailable(rules, kMember, 5000);
            ASSERT_TRUE(std::holds_alternative<QueueJoined>(rules.JoinQueue(kMember, 1, "seed")));
        }
        service_ = std::make_unique<ServiceProcess>(database_, FreeLoopbackPort(),
                                                    dir_.Path() / "service.log");
        ASSERT_EQ(service_->Get("/time/time.asp").status, 200);
        accountsBefore_ = Accounts();
        // Warm up: the first answers allocate the service's lasting buffers.
        for (int i = 0; i < 20; ++i)
            service_->Get(SnapshotPath(kMember));
        residentBefore_ = ResidentKiB(service_->Pid());
    }

    void TearDown() override {
        if (!service_) return;
        EXPECT_EQ(Accounts(), accountsBefore_) << "the accounts changed";
        long grown = ResidentKiB(service_->Pid()) - residentBefore_;
        EXPECT_LT(grown, kGrowthBoundKiB) << "resident set grew by " << grown << " KiB";
    }

    // What the vendor sees of every account, read beside the running service.
    std::string Accounts() {
        SqliteStore store(database_, SqliteStore::Opening::ExistingOnly);
        AccountRules rules(store);
        std::string text;
        for (const MemberSummary& s : rules.ListMembers())
            text += s.member.memberId + " " + std::to_string(s.member.available) + " " +
                    std::to_string(s.member.pending) + " " + std::to_string(s.orders) + " " +
                    std::to_string(s.places) + "\n";
        text += std::to_string(rules.ListWithdrawals(false).size()) + " withdrawals\n";
        return text;
    }

    // Another client's request is answered within the bound (the best of three, so that one
    // scheduling hiccup of the shared machine does not count; a server that is taken down
    // misses all three).
    void ExpectProbeAnswered() {
        auto best = std::chrono::steady_clock::duration::max();
        for (int i = 0; i < 3; ++i) {
            auto start = std::chrono::steady_clock::now();
            Reply reply = service_->Get("/time/time.asp");
            auto took = std::chrono::steady_clock::now() - start;
            EXPECT_EQ(reply.status, 200);
            best = std::min(best, took);
        }
        EXPECT_LT(best, kProbeBound)
            << std::chrono::duration_cast<std::chrono::milliseconds>(best).count() << " ms";
    }

    std::vector<std::unique_ptr<RawConnection>> Open(int count, const char* from = nullptr) {
        std::vector<std::unique_ptr<RawConnection>> connections;
        for (int i = 0; i < count; ++i)
            connections.push_back(std::make_unique<RawConnection>(service_->Port(), from));
        return connections;
    }

    TemporaryDirectory dir_;
    std::filesystem::path database_ = dir_.Path() / "accounts.db";
    std::unique_ptr<ServiceProcess> service_;
    std::string accountsBefore_;
    long residentBefore_ = 0;
};

TEST_F(HostileClients, SlowAndIdleConnectionsTakeNoOneElsesTurn) {
    // More than any thread pool: slow headers, idle keep-alives and unfinished long lines.
    auto slow = Open(32);
    auto idle = Open(32);
    auto unfinished = Open(32);
    for (auto& c : slow)
        ASSERT_TRUE(c->Send("GET /time/time.asp HTTP/1.1\r\nHost: a\r\n"));
    for (auto& c : idle) {
        ASSERT_TRUE(c->Send("GET /time/time.asp HTTP/1.1\r\nHost: a\r\n\r\n"));
        ASSERT_NE(c->ReceiveUntil("\r\n\r\n", 1, 2000ms).find("200 OK"), std::string::npos);
    }
    for (auto& c : unfinished)
        ASSERT_TRUE(c->Send("GET /" + std::string(4000, 'a')));
    ExpectProbeAnswered();
    for (int round = 0; round < 3; ++round) {
        std::this_thread::sleep_for(1s);
        for (auto& c : slow)
            c->Send("X-Slow: " + std::to_string(round) + "\r\n");
        ExpectProbeAnswered();
    }
    // The header deadline ends them all.
    for (auto* group : {&slow, &idle, &unfinished})
        for (auto& c : *group)
            EXPECT_TRUE(c->ClosedWithin(12s));
    ExpectProbeAnswered();
    std::ifstream log(dir_.Path() / "service.log");
    std::string text((std::istreambuf_iterator<char>(log)), std::istreambuf_iterator<char>());
    EXPECT_NE(text.find("GET /time/time.asp member=- 408 refused: request too slow"),
              std::string::npos)
        << text;
}

TEST_F(HostileClients, OversizedRequestsAreRefusedWithoutBeingHeld) {
    struct Case {
        std::string name;
        std::function<std::string()> request;  // sent until the service stops taking it
        std::string status;
    } cases[] = {
        {"request line of a megabyte",
         [] { return "GET /" + std::string(1 << 20, 'a') + " HTTP/1.1\r\n\r\n"; },
         "HTTP/1.1 431 Request Header Fields Too Large"},
        {"10,000 header lines", [] { return WithHeaderLines(10000, "X-H", " v"); },
         "HTTP/1.1 431 Request Header Fields Too Large"},
        {"100 short header lines", [] { return WithHeaderLines(100, "A", ""); },
         "HTTP/1.1 431 Request Header Fields Too Large"},
        {"Content-Length body of 8 MiB",
         [] {
             return "POST /cps/buy.xhtml?commId=100001&outInfo=123456789 HTTP/1.1\r\n"
                    "Host: a\r\nContent-Type: application/x-www-form-urlencoded\r\n"
                    "Content-Length: 8388608\r\n\r\npieces=1&" +
                    std::string(8 << 20, 'a');
         },
         "HTTP/1.1 413 Payload Too Large"},
        {"chunked body of 8 MiB",
         [] {
             std::string request =
                 "POST /cps/buy.xhtml?commId=100001&outInfo=123456789 HTTP/1.1\r\n"
                 "Host: a\r\nContent-Type: application/x-www-form-urlencoded\r\n"
                 "Transfer-Encoding: chunked\r\n\r\n9\r\npieces=1&\r\n";
             std::string chunk = "4000\r\n" + std::string(0x4000, 'a') + "\r\n";
             for (int i = 0; i < 512; ++i)
                 request += chunk;
             return request + "0\r\n\r\n";
         },
         "HTTP/1.1 413 Payload Too Large"},
    };
    for (const Case& c : cases) {
        RawConnection attacker(service_->Port());
        attacker.Send(c.request());
        EXPECT_EQ(StatusLine(attacker.ReceiveUntilClosed(5s)), c.status) << c.name;
        ExpectProbeAnswered();
    }
}

TEST_F(HostileClients, ManyRangesGetTheAnswerOnce) {
    const std::string snapshot = service_->Get(SnapshotPath(kMember)).body;
    std::string ranges = "bytes=0-";
    for (int i = 0; i < 2600; ++i)
        ranges += ",0-";
    RawConnection attacker(service_->Port());
    attacker.Send("GET " + SnapshotPath(kMember) + " HTTP/1.1\r\nHost: a\r\nRange: " +
                  ranges.substr(0, 7000) + "\r\nConnection: close\r\n\r\n");
    std::string answer = attacker.ReceiveUntilClosed(5s);
    EXPECT_EQ(StatusLine(answer), "HTTP/1.1 200 OK");
    EXPECT_TRUE(answer.ends_with("\r\n\r\n" + snapshot)) << answer.size() << " bytes";
    ExpectProbeAnswered();
}

TEST_F(HostileClients, PipelinedRequestsAreAllAnsweredInOrder) {
    RawConnection client(service_->Port());
    std::string requests;
    for (const std::string& path :
         {SnapshotPath(kMember), std::string("/time/time.asp"), std::string("/nowhere")})
        requests += "GET " + path + " HTTP/1.1\r\nHost: a\r\n\r\n";
    ASSERT_TRUE(client.Send(requests));
    std::string answers = client.ReceiveUntil("HTTP/1.1 ", 3, 5000ms);
    size_t snapshot = answers.find("HTTP/1.1 200 OK");
    size_t time = answers.find("HTTP/1.1 200 OK", snapshot + 1);
    size_t missing = answers.find("HTTP/1.1 404 Not Found");
    ASSERT_NE(time, std::string::npos) << answers;
    ASSERT_NE(missing, std::string::npos) << answers;
    EXPECT_LT(snapshot, time);
    EXPECT_LT(time, missing);
    EXPECT_NE(answers.find("[st]"), std::string::npos);
    ExpectProbeAnswered();
}

TEST_F(HostileClients, AmbiguousFramingAndHeadOnWritesAreRefused) {
    const std::string buy = "POST /cps/buy.xhtml?commId=100001&outInfo=" + kMember +
                            " HTTP/1.1\r\nHost: a\r\nContent-Type: "
                            "application/x-www-form-urlencoded\r\n";
    struct Case {
        std::string name;
        std::string request;
        std::string status;
    } cases[] = {
        {"Content-Length and Transfer-Encoding",
         buy + "Content-Length: 8\r\nTransfer-Encoding: chunked\r\n\r\n8\r\npieces=1\r\n0\r\n\r\n",
         "HTTP/1.1 400 Bad Request"},
        {"two equal Content-Lengths",
         buy + "Content-Length: 8\r\nContent-Length: 8\r\n\r\npieces=1",
         "HTTP/1.1 400 Bad Request"},
        {"two different Content-Lengths",
         buy + "Content-Length: 8\r\nContent-Length: 9\r\n\r\npieces=1&",
         "HTTP/1.1 400 Bad Request"},
        {"an encoding other than chunked",
         buy + "Transfer-Encoding: gzip, chunked\r\n\r\n8\r\npieces=1\r\n0\r\n\r\n",
         "HTTP/1.1 400 Bad Request"},
        {"HEAD on the withdrawal page",
         "HEAD " + WithdrawalTarget() + " HTTP/1.1\r\nHost: a\r\n\r\n",
         "HTTP/1.1 405 Method Not Allowed"},
        {"HEAD on the queue page",
         "HEAD " + QueuePath(kMember, "1", 7) + " HTTP/1.1\r\nHost: a\r\n\r\n",
         "HTTP/1.1 405 Method Not Allowed"},
        {"POST on the withdrawal page",
         "POST " + WithdrawalTarget() + " HTTP/1.1\r\nHost: a\r\n\r\n",
         "HTTP/1.1 405 Method Not Allowed"},
    };
    for (const Case& c : cases) {
        RawConnection attacker(service_->Port());
        attacker.Send(c.request);
        EXPECT_EQ(StatusLine(attacker.ReceiveUntil("\r\n\r\n", 1, 5000ms)), c.status) << c.name;
    }
    // HEAD on a page that only reads carries the length of the page and no body.
    RawConnection reader(service_->Port());
    reader.Send("HEAD /time/time.asp HTTP/1.1\r\nHost: a\r\nConnection: close\r\n\r\n");
    std::string head = reader.ReceiveUntilClosed(5s);
    EXPECT_EQ(StatusLine(head), "HTTP/1.1 200 OK");
    EXPECT_TRUE(head.ends_with("\r\n\r\n")) << head;
    EXPECT_NE(head.find("Content-Length: 19"), std::string::npos) << head;
    ExpectProbeAnswered();

    // The refusals are logged with what was asked for.
    std::ifstream log(dir_.Path() / "service.log");
    std::string text((std::istreambuf_iterator<char>(log)), std::istreambuf_iterator<char>());
    EXPECT_NE(text.find("POST /cps/buy.xhtml member=- 400 refused: ambiguous framing"),
              std::string::npos)
        << text;
    EXPECT_NE(text.find("HEAD /newxzb/tj.asp member=- 405"), std::string::npos) << text;
}

// Another process (a vendor's long command, a backup) holds the database's write lock for 8 s
// while changes queue up behind it: pages that need no change, the health check and other
// readings are answered at once, and the changes are answered once the lock is gone.
TEST_F(HostileClients, AWriteLockHeldElsewhereHoldsOnlyTheChangesThatNeedIt) {
    constexpr int kWaitingChanges = 6;  // more than the service has threads of any kind
    const std::string holdLock =
        "python3 -c \"import sqlite3, sys, time\n"
        "db = sqlite3.connect(sys.argv[1], isolation_level=None, timeout=10)\n"
        "db.execute('BEGIN IMMEDIATE')\n"
        "print('locked', flush=True)\n"
        "time.sleep(8)\n"
        "db.execute('COMMIT')\" '" +
        database_.string() + "'";
    FILE* holder = popen(holdLock.c_str(), "r");
    ASSERT_NE(holder, nullptr);
    char line[16] = {};
    ASSERT_NE(fgets(line, sizeof line, holder), nullptr) << "the lock was never taken";
    ASSERT_EQ(std::string(line), "locked\n");
    auto locked = std::chrono::steady_clock::now();

    std::vector<Reply> changes(kWaitingChanges);
    std::thread writers([&] {
        RunTogether(kWaitingChanges, [&](int i) {
            changes[i] = service_->Get(WithdrawalPath(kMember, "alipay@example.com", "10", i));
        });
    });
    // The changes are under way (queued behind the lock) before the probes go out.
    for (auto until = locked + 5s; OpenConnections(service_->Port()) < kWaitingChanges;) {
        ASSERT_LT(std::chrono::steady_clock::now(), until) << "the changes never connected";
        std::this_thread::sleep_for(10ms);
    }

    for (const std::string& probe :
         {std::string("/healthz"), std::string("/time/time.asp"), SnapshotPath(kMember)}) {
        auto start = std::chrono::steady_clock::now();
        Reply reply = service_->Get(probe);
        auto took = std::chrono::steady_clock::now() - start;
        EXPECT_EQ(reply.status, 200) << probe << ": " << reply.body;
        // 50 ms as a rule; the bound leaves room for a busy shared machine, not for a lock.
        EXPECT_LT(took, 1s) << probe << " took "
                            << std::chrono::duration_cast<std::chrono::milliseconds>(took).count()
                            << " ms while the lock was held";
        EXPECT_LT(std::chrono::steady_clock::now() - locked, 7s) << "the probes came too late";
    }
    writers.join();
    pclose(holder);
    // Answered, accepted or refused for want of money, once the lock was gone.
    for (const Reply& change : changes)
        EXPECT_TRUE(change.status == 200 || change.status == 409) << change.status << change.body;

    // Each change's log line counts the time it waited for its turn, not only its own work.
    std::vector<double> logged =
        LoggedTimes(LogText(dir_.Path() / "service.log"), "/newxzb/tj.asp");
    ASSERT_EQ(logged.size(), static_cast<size_t>(kWaitingChanges));
    for (double ms : logged)
        EXPECT_GT(ms, 5000.0) << "a change waiting for the lock was logged as quick";
    accountsBefore_ = Accounts();  // the withdrawals are meant to change them
}

// What RFC 9112 asks of a server: Host in every HTTP/1.1 request, targets in absolute form
// served like their paths, and the methods a page takes named with a 405.
TEST_F(HostileClients, RequestsAreReadAsHttpOneOneSaysAndRefusalsSayWhatIsAllowed) {
    struct Case {
        std::string name;
        std::string request;
        std::string status;
        std::string header;  // a header line the answer carries
    } cases[] = {
        {"HTTP/1.1 without Host", "GET /time/time.asp HTTP/1.1\r\n\r\n", "HTTP/1.1 400 Bad Request",
         ""},
        {"HTTP/1.0 without Host", "GET /time/time.asp HTTP/1.0\r\n\r\n", "HTTP/1.1 200 OK", ""},
        {"absolute form",
         "GET http://127.0.0.1" + SnapshotPath(kMember).substr(0) +
             " HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n",
         "HTTP/1.1 200 OK", ""},
        {"absolute form without a path", "GET HTTP://127.0.0.1 HTTP/1.1\r\nHost: a\r\n\r\n",
         "HTTP/1.1 404 Not Found", ""},
        {"POST on a page that reads", "POST /time/time.asp HTTP/1.1\r\nHost: a\r\n\r\n",
         "HTTP/1.1 405 Method Not Allowed", "Allow: GET, HEAD"},
        {"HEAD on a page that writes",
         "HEAD " + WithdrawalTarget() + " HTTP/1.1\r\nHost: a\r\n\r\n",
         "HTTP/1.1 405 Method Not Allowed", "Allow: GET"},
        {"GET on the buying form", "GET /cps/buy.xhtml?commId=100001 HTTP/1.1\r\nHost: a\r\n\r\n",
         "HTTP/1.1 405 Method Not Allowed", "Allow: POST"},
    };
    for (const Case& c : cases) {
        RawConnection client(service_->Port());
        client.Send(c.request);
        std::string answer = client.ReceiveUntil("\r\n\r\n", 1, 5000ms);
        EXPECT_EQ(StatusLine(answer), c.status) << c.name;
        if (!c.header.empty()) {
            EXPECT_NE(answer.find("\r\n" + c.header + "\r\n"), std::string::npos)
                << c.name << ": " << answer;
        }
    }
    EXPECT_NE(
        LogText(dir_.Path() / "service.log").find("GET /newxzb/user.asp member=123456789 200"),
        std::string::npos);
}

// One address opening connection after connection keeps to its share (an eighth of the cap);
// the proxy in front has none to keep to and names its clients; once idle connections of many
// addresses fill the cap, the one idle longest gives way to a new client.
TEST_F(HostileClients, AFloodFromOneAddressLeavesRoomForEveryoneElse) {
    constexpr int kCap = 64, kShare = kCap / 8;
    service_.reset();
    service_ = std::make_unique<ServiceProcess>(
        database_.string(), FreeLoopbackPort(), dir_.Path() / "service.log",
        std::vector<std::string>{"--connections", std::to_string(kCap), "--trusted-proxy",
                                 "127.0.0.9"});
    residentBefore_ = ResidentKiB(service_->Pid());

    auto flood = Open(kShare + 12, "127.0.0.2");
    for (int i = kShare; i < kShare + 12; ++i)
        EXPECT_TRUE(flood[i]->ClosedWithin(2000ms)) << "connection " << i << " beyond the share";
    for (int i = 0; i < kShare; ++i)
        EXPECT_FALSE(flood[i]->ClosedWithin(20ms)) << "connection " << i << " within the share";
    ExpectProbeAnswered();

    // The proxy's connections are many clients': beyond a share, and each request names its own.
    auto proxied = Open(kShare + 4, "127.0.0.9");
    for (auto& c : proxied)
        EXPECT_FALSE(c->ClosedWithin(20ms)) << "a connection of the trusted proxy was closed";
    proxied.back()->Send(
        "GET /time/time.asp HTTP/1.1\r\nHost: a\r\nX-Real-IP: 203.0.113.7\r\n\r\n");
    EXPECT_NE(proxied.back()->ReceiveUntil("\r\n\r\n", 1, 5000ms).find("200 OK"),
              std::string::npos);
    RawConnection pretender(service_->Port(), "127.0.0.3");
    pretender.Send("GET /time/time.asp HTTP/1.1\r\nHost: a\r\nX-Real-IP: 198.51.100.1\r\n\r\n");
    EXPECT_NE(pretender.ReceiveUntil("\r\n\r\n", 1, 5000ms).find("200 OK"), std::string::npos);
    std::string log = LogText(dir_.Path() / "service.log");
    EXPECT_NE(log.find(" 203.0.113.7 GET /time/time.asp"), std::string::npos) << log;
    EXPECT_NE(log.find(" 127.0.0.3 GET /time/time.asp"), std::string::npos) << log;
    EXPECT_EQ(log.find("198.51.100.1"), std::string::npos) << "a client named itself";

    // Idle connections of many addresses up to the cap: a new client still gets in.
    int open = kShare + static_cast<int>(proxied.size()) + 1;
    std::vector<std::vector<std::unique_ptr<RawConnection>>> others;
    for (int address = 4; open < kCap; ++address) {
        std::string from = "127.0.0." + std::to_string(address);
        int count = std::min(kShare, kCap - open);
        others.push_back(Open(count, from.c_str()));
        open += count;
    }
    ExpectProbeAnswered();
    EXPECT_TRUE(flood[0]->ClosedWithin(2000ms)) << "the connection idle longest was kept";
}

// A client that has the member's current snapshot (by its entity tag) is told so instead of
// being sent it again; once the account changes, the tag does too.
TEST_F(HostileClients, ASnapshotTheClientHasAlreadyIsNotSentAgain) {
    auto ask = [&](const std::string& ifNoneMatch) {
        RawConnection client(service_->Port());
        client.Send("GET " + SnapshotPath(kMember) + " HTTP/1.1\r\nHost: a\r\n" +
                    (ifNoneMatch.empty() ? "" : "If-None-Match: " + ifNoneMatch + "\r\n") +
                    "Connection: close\r\n\r\n");
        return client.ReceiveUntilClosed(5s);
    };
    auto tagOf = [](const std::string& answer) {
        size_t at = answer.find("\r\nETag: ");
        if (at == std::string::npos) return std::string();
        at += 8;
        return answer.substr(at, answer.find("\r\n", at) - at);
    };
    std::string first = ask("");
    std::string tag = tagOf(first);
    ASSERT_FALSE(tag.empty()) << first;
    EXPECT_EQ(tagOf(ask("")), tag) << "the same account, another tag";

    struct Case {
        std::string ifNoneMatch;
        std::string status;
    } cases[] = {
        {tag, "HTTP/1.1 304 Not Modified"},
        {"\"0\", W/" + tag, "HTTP/1.1 304 Not Modified"},
        {"*", "HTTP/1.1 304 Not Modified"},
        {"\"0\"", "HTTP/1.1 200 OK"},
    };
    for (const Case& c : cases) {
        std::string answer = ask(c.ifNoneMatch);
        EXPECT_EQ(StatusLine(answer), c.status) << c.ifNoneMatch;
        if (c.status.ends_with("304 Not Modified")) {
            EXPECT_TRUE(answer.ends_with("\r\n\r\n")) << "a 304 with a body: " << answer;
            EXPECT_EQ(tagOf(answer), tag);
        }
    }

    // The vendor settles an order beside the service: the old tag no longer matches.
    Admin(database_.string(), "add-order --member " + kMember +
                                  " --title T --fee 1.00 --commission 0.50 --trade-id ETAG1");
    std::string changed = ask(tag);
    EXPECT_EQ(StatusLine(changed), "HTTP/1.1 200 OK");
    EXPECT_NE(tagOf(changed), tag);
    accountsBefore_ = Accounts();  // the order is meant to change them
}

}  // namespace
}  // namespace qinghe::service::testing
