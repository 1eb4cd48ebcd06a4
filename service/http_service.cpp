#include "service/http_service.h"

#include <httplib.h>
#include <sys/socket.h>

#include <chrono>
#include <functional>
#include <optional>
#include <vector>

#include "service/account_handlers.h"
#include "service/sandbox/marketplace_sandbox.h"

namespace qinghe::service {

namespace {

constexpr size_t kKeepAliveRequests = 100;
constexpr size_t kMaxBodyBytes = 64 * 1024;

// What the handler of the current request noted for its log line. The HTTP library runs the
// routing, the handler and the logger of one request on the same worker thread, one after the
// other, so a thread-local note carries it from the handler to the line.
struct RequestNote {
    std::optional<std::chrono::steady_clock::time_point> start;
    std::string member;
    std::string result;
};
thread_local RequestNote currentNote;

void Send(const WebReply& reply, httplib::Response& res) {
    res.status = reply.status;
    res.set_content(reply.body, reply.contentType.c_str());
    currentNote.member = reply.member;
    currentNote.result = reply.result;
}

// The library listens with a backlog of 5, fixed when it was built. A burst of connections (a
// few dozen browsers, or wrk) then overflows the accept queue, and with SYN cookies the kernel
// answers the overflow with resets. Listening again on the bound socket raises the backlog.
class ListeningServer : public httplib::Server {
  public:
    void RaiseBacklog() { ::listen(svr_sock_, kListenBacklog); }

  private:
    static constexpr int kListenBacklog = 1024;
};

}  // namespace

struct VendorService::Server {
    Server(AccountRules& rules, ServiceOptions serviceOptions, Clock serviceClock)
        : rules(rules),
          options(std::move(serviceOptions)),
          clock(std::move(serviceClock)),
          account(rules, clock) {}

    using Handler = std::function<WebReply(const httplib::Request&)>;

    void Route(bool post, const char* pattern, Handler handler) {
        auto wrapped = [handler = std::move(handler)](const httplib::Request& req,
                                                      httplib::Response& res) {
            Send(handler(req), res);
        };
        if (post)
            http.Post(pattern, wrapped);
        else
            http.Get(pattern, wrapped);
    }

    void AddRoutes() {
        struct Entry {
            bool post;
            const char* pattern;
            Handler handler;
        };
        const Entry routes[] = {
            {false, "/newxzb/user.asp", [this](auto& r) { return account.Snapshot(r.params); }},
            {false, "/newxzb/ph.asp", [this](auto& r) { return account.JoinQueue(r.params); }},
            {false, "/newxzb/tj.asp",
             [this](auto& r) { return account.ApplyForWithdrawal(r.params); }},
            {false, "/time/time.asp", [this](auto&) { return account.Time(); }},
            {false, "/healthz", [this](auto&) { return account.Health(); }},
            {false, "/cps/cpsCommSearch.xhtml",
             [this](auto& r) { return sandbox->Search(r.params); }},
            {false, "/cps/item.xhtml", [this](auto& r) { return sandbox->GoodsPage(r.params); }},
            {true, "/cps/buy.xhtml", [this](auto& r) { return sandbox->Buy(r.params); }},
            {false, R"(/cps/pic/(\d{1,9})\.png)",
             [this](auto& r) { return sandbox->Picture(r.matches[1].str()); }},
            {false, "/transfer.php", [this](auto& r) { return sandbox->Transfer(r.params); }},
            {false, "/search.php", [this](auto& r) { return sandbox->DangdangSearch(r.params); }},
            {false, "/qhad/index.asp", [this](auto& r) { return sandbox->Navigation(r.params); }},
        };
        for (const Entry& route : routes)
            Route(route.post, route.pattern, route.handler);
    }

    void SetUpServer() {
        int threads = options.threads;
        http.new_task_queue = [threads] {
            return new httplib::ThreadPool(static_cast<size_t>(threads));
        };
        // The library's default shares the port (SO_REUSEPORT), so a second service started on
        // the same address would silently take half of the requests into another database.
        // SO_REUSEADDR alone still lets a restart bind while old connections linger.
        http.set_socket_options([](socket_t sock) {
            int yes = 1;
            setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
        });
        // Headers and body go out in separate writes; with Nagle's algorithm the body would wait
        // for the client's delayed acknowledgement, some 40 ms per answer on a kept-alive
        // connection.
        http.set_tcp_nodelay(true);
        http.set_keep_alive_max_count(kKeepAliveRequests);
        http.set_payload_max_length(kMaxBodyBytes);
        http.set_pre_routing_handler([](const httplib::Request&, httplib::Response&) {
            currentNote = RequestNote{};
            currentNote.start = std::chrono::steady_clock::now();
            return httplib::Server::HandlerResponse::Unhandled;
        });
        http.set_error_handler([](const httplib::Request&, httplib::Response& res) {
            if (res.body.empty())
                res.set_content(res.status == 404 ? "not found" : "request refused",
                                "text/plain; charset=UTF-8");
            if (currentNote.result.empty()) currentNote.result = "no such page";
        });
        http.set_exception_handler(
            [](const httplib::Request&, httplib::Response& res, std::exception_ptr error) {
                res.status = 500;
                res.set_content("service error", "text/plain; charset=UTF-8");
                try {
                    std::rethrow_exception(error);
                } catch (const std::exception& e) {
                    currentNote.result = std::string("error: ") + e.what();
                } catch (...) {
                    currentNote.result = "error";
                }
            });
        http.set_logger([this](const httplib::Request& req, const httplib::Response& res) {
            RequestLogEntry entry{.when = std::chrono::system_clock::now(),
                                  .method = req.method,
                                  .path = req.path,
                                  .member = currentNote.member,
                                  .status = res.status,
                                  .result = currentNote.result,
                                  .elapsed = std::nullopt};
            if (currentNote.start)
                entry.elapsed = std::chrono::steady_clock::now() - *currentNote.start;
            options.log(RequestLogLine(entry));
            currentNote = RequestNote{};
        });
        AddRoutes();
    }

    AccountRules& rules;
    ServiceOptions options;
    Clock clock;
    AccountHandlers account;
    std::unique_ptr<MarketplaceSandbox> sandbox;
    ListeningServer http;
    int port = 0;
};

VendorService::VendorService(AccountRules& rules, ServiceOptions options, Clock clock)
    : server_(std::make_unique<Server>(rules, std::move(options), std::move(clock))) {
    server_->SetUpServer();
}

VendorService::~VendorService() {
    Stop();
}

bool VendorService::Bind() {
    Server& s = *server_;
    if (s.options.port == 0) {
        s.port = s.http.bind_to_any_port(s.options.host);
        if (s.port <= 0) return false;
    } else {
        if (!s.http.bind_to_port(s.options.host, s.options.port)) return false;
        s.port = s.options.port;
    }
    s.http.RaiseBacklog();
    s.sandbox = std::make_unique<MarketplaceSandbox>(s.rules, s.clock, BaseUrl());
    return true;
}

int VendorService::Port() const {
    return server_->port;
}

std::string VendorService::BaseUrl() const {
    return "http://" + server_->options.host + ":" + std::to_string(server_->port);
}

bool VendorService::IsRunning() const {
    return server_->http.is_running();
}

void VendorService::Run() {
    server_->http.listen_after_bind();
}

void VendorService::Stop() {
    server_->http.stop();
}

}  // namespace qinghe::service
