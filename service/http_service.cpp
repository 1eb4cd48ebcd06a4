#include "service/http_service.h"

// Asio's headers of Boost 1.74 use std::exchange without including <utility>.
#include <utility>

#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/strand.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>

#include <array>
#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string_view>
#include <thread>
#include <unordered_map>
#include <vector>

#include "service/account_handlers.h"
#include "service/connection_limits.h"
#include "service/database_workers.h"
#include "service/query_text.h"
#include "service/request_target.h"
#include "service/sandbox/marketplace_sandbox.h"
#include "service/wire_text.h"

namespace qinghe::service {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
using tcp = asio::ip::tcp;

namespace {

// Limits of a request beyond its header block: a form body of the sandbox is a few fields.
constexpr size_t kMaxHeaderFields = 64;
constexpr std::uint64_t kMaxBodyBytes = 64 * 1024;
// Pipelined requests wait in the read buffer; what does not fit waits in the socket.
constexpr size_t kMaxBufferedBytes = kMaxHeaderBytes + kMaxBodyBytes + 4096;

// A connection gets this long for the headers of its next request (keep-alive idling included),
// then for the body, then for taking the answer; a slow client then costs one socket, never a
// thread.
constexpr std::chrono::seconds kHeaderDeadline{10};
constexpr std::chrono::seconds kBodyDeadline{10};
constexpr std::chrono::seconds kWriteDeadline{10};
constexpr std::chrono::seconds kLingerDeadline{2};

constexpr int kListenBacklog = 1024;
// When accept fails for want of descriptors, try again after this pause instead of spinning.
constexpr std::chrono::milliseconds kAcceptRetry{50};

constexpr const char* kPlainText = "text/plain; charset=UTF-8";

// What a route's handler reads: the query (and for a form POST the form fields) and, for a route
// that names a prefix, the rest of the path.
struct WebRequest {
    QueryParams params;
    std::string_view pathTail;
};

using Handler = std::function<WebReply(const WebRequest&)>;

enum class Method { Get, Post };

struct Route {
    Method method;
    // A route that changes the store answers no HEAD: a HEAD must never record anything.
    bool writes;
    // Where the handler runs: a route that uses the database runs on the database workers of
    // its lane, one that does not on the network thread that read the request.
    std::optional<DatabaseLane> database;
    std::string path;
    bool prefix;  // `path` is a prefix, the rest goes to the handler as `pathTail`
    Handler handler;
};

std::string_view View(beast::string_view text) {
    return {text.data(), text.size()};
}

// Whether If-None-Match (a list of tags, or "*") names `tag`; weak tags compare by their value.
bool NamesTag(std::string_view ifNoneMatch, std::string_view tag) {
    while (!ifNoneMatch.empty()) {
        size_t comma = ifNoneMatch.find(',');
        std::string_view item = ifNoneMatch.substr(0, comma);
        while (!item.empty() && (item.front() == ' ' || item.front() == '\t'))
            item.remove_prefix(1);
        while (!item.empty() && (item.back() == ' ' || item.back() == '\t'))
            item.remove_suffix(1);
        if (item.starts_with("W/")) item.remove_prefix(2);
        if (item == "*" || item == tag) return true;
        if (comma == std::string_view::npos) break;
        ifNoneMatch.remove_prefix(comma + 1);
    }
    return false;
}

// The methods a route takes, for the Allow header of a 405.
std::string_view AllowedMethods(const Route& route) {
    if (route.method == Method::Post) return "POST";
    return route.writes ? "GET" : "GET, HEAD";
}

// "<digits>.png" with 1 to 9 digits: the goods number of a picture's path.
std::optional<std::string_view> PictureNumber(std::string_view tail) {
    constexpr std::string_view suffix = ".png";
    if (!tail.ends_with(suffix)) return std::nullopt;
    tail.remove_suffix(suffix.size());
    if (tail.empty() || tail.size() > 9 || !IsDigits(tail)) return std::nullopt;
    return tail;
}

bool IsFormBody(const http::request<http::string_body>& request) {
    auto type = request[http::field::content_type];
    return beast::iequals(type.substr(0, type.find(';')), "application/x-www-form-urlencoded");
}

// A request whose length the server and a proxy in front of it could read differently is
// refused: two Content-Lengths, or one with Transfer-Encoding, or an encoding other than chunked.
bool HasAmbiguousFraming(const http::request_parser<http::string_body>& parser) {
    const auto& header = parser.get();
    size_t lengths = header.count(http::field::content_length);
    size_t encodings = header.count(http::field::transfer_encoding);
    if (lengths > 1 || encodings > 1 || (lengths == 1 && encodings == 1)) return true;
    return encodings == 1 && !beast::iequals(header[http::field::transfer_encoding], "chunked");
}

size_t FieldCount(const http::request_parser<http::string_body>& parser) {
    const auto& header = parser.get();
    return static_cast<size_t>(std::distance(header.begin(), header.end()));
}

class Connection;

}  // namespace

struct VendorService::Server {
    Server(AccountRules& accountRules, ServiceOptions serviceOptions, Clock serviceClock)
        : rules(accountRules),
          options(std::move(serviceOptions)),
          clock(std::move(serviceClock)),
          account(accountRules, clock),
          limits(options.maxConnections, options.trustedProxy),
          io(options.threads),
          acceptor(io),
          workers(options.databaseWorkers) {}

    // The routes of the service. A new endpoint is one more line here.
    void AddRoutes() {
        constexpr std::optional<DatabaseLane> kNoDatabase;
        auto get = [this](std::string path, bool writes, std::optional<DatabaseLane> database,
                          Handler handler) {
            AddRoute(
                Route{Method::Get, writes, database, std::move(path), false, std::move(handler)});
        };
        // The snapshot creates the member it is asked for, so it counts as writing; a known
        // member's snapshot only reads, and a new member's is the rare case.
        get("/newxzb/user.asp", true, DatabaseLane::Read,
            [this](auto& r) { return account.Snapshot(r.params); });
        get("/newxzb/ph.asp", true, DatabaseLane::Write,
            [this](auto& r) { return account.JoinQueue(r.params); });
        get("/newxzb/tj.asp", true, DatabaseLane::Write,
            [this](auto& r) { return account.ApplyForWithdrawal(r.params); });
        get("/time/time.asp", false, kNoDatabase, [this](auto&) { return account.Time(); });
        get("/healthz", false, DatabaseLane::Read, [this](auto&) { return account.Health(); });
        get("/cps/cpsCommSearch.xhtml", false, kNoDatabase,
            [this](auto& r) { return sandbox->Search(r.params); });
        get("/cps/item.xhtml", false, kNoDatabase,
            [this](auto& r) { return sandbox->GoodsPage(r.params); });
        AddRoute(Route{Method::Post, true, DatabaseLane::Write, "/cps/buy.xhtml", false,
                       [this](auto& r) { return sandbox->Buy(r.params); }});
        AddRoute(
            Route{Method::Get, false, kNoDatabase, "/cps/pic/", true, [this](const WebRequest& r) {
                      auto number = PictureNumber(r.pathTail);
                      return number ? sandbox->Picture(*number)
                                    : MakeReply(404, kPlainText, "not found", "no such page");
                  }});
        get("/transfer.php", false, kNoDatabase,
            [this](auto& r) { return sandbox->Transfer(r.params); });
        get("/search.php", false, kNoDatabase,
            [this](auto& r) { return sandbox->SearchPage(r.params); });
        get("/qhad/index.asp", false, kNoDatabase,
            [this](auto& r) { return sandbox->Navigation(r.params); });
        get("/forum.php", false, kNoDatabase,
            [this](auto& r) { return sandbox->ForumThread(r.params); });
        // The sandbox's books are its own, in memory: the report and the marketplace's own state
        // changes never touch the vendor's database.
        AddRoute(Route{Method::Post, false, kNoDatabase, "/cps/orderReport.xhtml", false,
                       [this](auto& r) { return sandbox->OrderReport(r.params); }});
        AddRoute(Route{Method::Post, true, kNoDatabase, "/cps/orderState.xhtml", false,
                       [this](auto& r) { return sandbox->ChangeOrderState(r.params); }});
    }

    void AddRoute(Route route) {
        if (route.prefix)
            prefixRoutes.push_back(std::move(route));
        else
            exactRoutes.emplace(route.path, std::move(route));
    }

    const Route* FindRoute(std::string_view path, std::string_view& tail) const {
        if (auto found = exactRoutes.find(std::string(path)); found != exactRoutes.end())
            return &found->second;
        for (const Route& route : prefixRoutes)
            if (path.starts_with(route.path)) {
                tail = path.substr(route.path.size());
                return &route;
            }
        return nullptr;
    }

    void Accept();
    // Ends the connection that has waited longest for a request; false when none is idle.
    bool CloseLongestIdle();

    AccountRules& rules;
    ServiceOptions options;
    Clock clock;
    AccountHandlers account;
    ConnectionLimits limits;
    std::unique_ptr<MarketplaceSandbox> sandbox;
    std::unordered_map<std::string, Route> exactRoutes;
    std::vector<Route> prefixRoutes;
    // Before the io context: connections still queued in it are destroyed with it and count
    // themselves out here.
    std::atomic<int> connections{0};
    std::atomic<bool> running{false};
    // Set by Stop(): answers close their connections, and idle ones are closed at once.
    std::atomic<bool> stopping{false};
    std::mutex openMutex;
    std::vector<std::weak_ptr<Connection>> open;
    asio::io_context io;
    tcp::acceptor acceptor;
    // After the io context: ended first, so that no work of theirs is left to post into it.
    DatabaseWorkers workers;
    int port = 0;
};

namespace {

// One client connection: reads a request's headers, checks them, reads the body, answers, and
// goes on with the next request (pipelined ones included) while the client keeps it alive.
class Connection : public std::enable_shared_from_this<Connection> {
  public:
    // `peer` has been admitted by the server's limits; the connection counts itself out.
    Connection(VendorService::Server& server, tcp::socket socket, std::string peer)
        : server_(server),
          stream_(std::move(socket)),
          buffer_(kMaxBufferedBytes),
          peer_(std::move(peer)),
          client_(peer_) {
        ++server_.connections;
    }
    ~Connection() {
        server_.limits.Leave(peer_);
        --server_.connections;
    }

    void Start() {
        {
            std::lock_guard lock(server_.openMutex);
            std::erase_if(server_.open, [](const auto& weak) { return weak.expired(); });
            server_.open.push_back(weak_from_this());
        }
        ReadHeader();
    }

    // Since when the connection has waited for a request with nothing of it read (steady clock
    // ticks), or -1 while it has a request; taking it marks it busy, so that only one caller
    // ends it.
    std::int64_t IdleSince() const { return idleSince_.load(); }
    bool TakeIdle(std::int64_t since) { return idleSince_.compare_exchange_strong(since, -1); }

    // On stopping: a connection waiting for a new request ends now; one with a request under
    // way ends once it has sent the answer.
    void EndWhenIdle() {
        asio::post(stream_.get_executor(), [self = shared_from_this()] {
            if (self->awaitingRequest_ && !self->parser_->got_some() && self->buffer_.size() == 0)
                self->stream_.cancel();
        });
    }

  private:
    struct Note {
        std::chrono::steady_clock::time_point start;
        std::string method;
        std::string path;
    };

    void ReadHeader() {
        parser_.emplace();
        parser_->header_limit(kMaxHeaderBytes);
        parser_->body_limit(kMaxBodyBytes);
        stream_.expires_after(kHeaderDeadline);
        awaitingRequest_ = true;
        if (buffer_.size() == 0)
            idleSince_ = std::chrono::steady_clock::now().time_since_epoch().count();
        http::async_read_header(stream_, buffer_, *parser_,
                                [self = shared_from_this()](beast::error_code error, size_t) {
                                    self->OnHeader(error);
                                });
    }

    void OnHeader(beast::error_code error) {
        awaitingRequest_ = false;
        idleSince_ = -1;
        client_ = server_.limits.ClientOf(peer_, View(parser_->get()["X-Real-IP"]));
        note_ =
            Note{.start = std::chrono::steady_clock::now(),
                 .method = std::string(View(parser_->get().method_string())),
                 .path = std::string(SplitTarget(OriginForm(View(parser_->get().target()))).path)};
        if (error) return RefuseRead(error);
        if (FieldCount(*parser_) > kMaxHeaderFields)
            return Refuse(http::status::request_header_fields_too_large, "too many header fields");
        if (HasAmbiguousFraming(*parser_))
            return Refuse(http::status::bad_request, "ambiguous framing");
        // HTTP/1.1 requires Host: a request without one did not come from a client that follows
        // the protocol, whatever else it carries.
        if (parser_->get().version() == 11 && parser_->get().count(http::field::host) == 0)
            return Refuse(http::status::bad_request, "no Host");
        stream_.expires_after(kBodyDeadline);
        if (beast::iequals(parser_->get()[http::field::expect], "100-continue")) return Continue();
        ReadBody();
    }

    // A client that waits for leave to send its body gets it once the headers passed.
    void Continue() {
        static const std::string_view kContinue = "HTTP/1.1 100 Continue\r\n\r\n";
        asio::async_write(stream_, asio::buffer(kContinue.data(), kContinue.size()),
                          [self = shared_from_this()](beast::error_code error, size_t) {
                              if (!error) self->ReadBody();
                          });
    }

    void ReadBody() {
        http::async_read(stream_, buffer_, *parser_,
                         [self = shared_from_this()](beast::error_code error, size_t) {
                             if (error) return self->RefuseRead(error);
                             self->Dispatch();
                         });
    }

    // Answers at once what needs no database. Database work goes to the database workers, and
    // its answer comes back to this connection's strand; meanwhile the network threads serve
    // everyone else, and the pending work keeps Run() from returning before it is answered.
    void Dispatch() {
        WebRequest webRequest;
        const Route* route = FindRoute(webRequest);
        if (!route) return Answer(std::move(refusal_));
        if (!route->database) return Answer(RunHandler(*route, webRequest));
        server_.workers.Post(
            *route->database, [self = shared_from_this(), route, webRequest = std::move(webRequest),
                               work = asio::make_work_guard(server_.io)] {
                auto reply = std::make_shared<WebReply>(RunHandler(*route, webRequest));
                asio::post(self->stream_.get_executor(),
                           [self, reply] { self->Answer(std::move(*reply)); });
            });
    }

    // The route of the request with its values, or nothing with the refusal in `refusal_`.
    const Route* FindRoute(WebRequest& webRequest) {
        const auto& request = parser_->get();
        target_ = OriginForm(View(request.target()));
        const auto [path, query] = SplitTarget(target_);
        AddQueryValues(query, webRequest.params);

        allow_ = {};
        const Route* route = server_.FindRoute(path, webRequest.pathTail);
        if (!route) {
            refusal_ = MakeReply(404, kPlainText, "not found", "no such page");
            return nullptr;
        }
        auto verb = request.method();
        bool head = verb == http::verb::head;
        bool allowed = route->method == Method::Post ? verb == http::verb::post
                                                     : verb == http::verb::get || head;
        if (!allowed || (head && route->writes)) {
            allow_ = AllowedMethods(*route);
            refusal_ = MakeReply(405, kPlainText, "method not allowed",
                                 head ? "refused: HEAD on a page that writes" : "refused: method");
            return nullptr;
        }
        if (verb == http::verb::post && IsFormBody(request))
            AddQueryValues(request.body(), webRequest.params);
        return route;
    }

    static WebReply RunHandler(const Route& route, const WebRequest& webRequest) {
        try {
            return route.handler(webRequest);
        } catch (const std::exception& e) {
            return MakeReply(500, kPlainText, "service error", std::string("error: ") + e.what());
        }
    }

    void Answer(WebReply reply) {
        bool head = parser_->get().method() == http::verb::head;
        bool keepAlive = parser_->get().keep_alive() && !server_.stopping;
        response_ = {};
        response_.version(11);
        response_.result(static_cast<unsigned>(reply.status));
        response_.set(http::field::content_type, reply.contentType);
        if (!allow_.empty())
            response_.set(http::field::allow, beast::string_view(allow_.data(), allow_.size()));
        // A client that has the current answer already is told so instead of being sent it again.
        if (!reply.entityTag.empty() && reply.status == 200) {
            if (NamesTag(View(parser_->get()[http::field::if_none_match]), reply.entityTag)) {
                reply.status = 304;
                reply.body.clear();
                response_.result(http::status::not_modified);
            }
            response_.set(http::field::etag, reply.entityTag);
        }
        response_.body() = std::move(reply.body);
        response_.keep_alive(keepAlive);
        // A 304 has no body, and no length of its own to give.
        if (response_.result() != http::status::not_modified) response_.prepare_payload();
        if (head) response_.body().clear();  // the length stays what a GET would carry
        Log(reply.status, reply.member, reply.result);
        Write(keepAlive);
    }

    void Write(bool keepAlive) {
        stream_.expires_after(kWriteDeadline);
        http::async_write(stream_, response_,
                          [self = shared_from_this(), keepAlive](beast::error_code error, size_t) {
                              if (error) return;
                              if (keepAlive)
                                  self->ReadHeader();
                              else
                                  self->Close();
                          });
    }

    // A failed read: the connection ends, with an answer when the client can still use one.
    void RefuseRead(beast::error_code error) {
        if (error == http::error::end_of_stream || error == asio::error::eof ||
            error == asio::error::connection_reset || error == asio::error::operation_aborted)
            return;
        if (error == beast::error::timeout) {
            // The stream has closed the socket already. An idle keep-alive connection ends
            // silently; a request cut short is logged.
            if (parser_->got_some() || buffer_.size() > 0)
                Log(408, {}, "refused: request too slow");
            return;
        }
        if (error == http::error::header_limit || error == http::error::buffer_overflow)
            return Refuse(http::status::request_header_fields_too_large, "header too large");
        if (error == http::error::body_limit)
            return Refuse(http::status::payload_too_large, "body too large");
        Refuse(http::status::bad_request, "malformed request");
    }

    // Answers a request the HTTP layer refuses, and closes the connection: what follows in the
    // stream cannot be trusted to start a request.
    void Refuse(http::status status, std::string_view reason) {
        response_ = {};
        response_.version(11);
        response_.result(status);
        response_.set(http::field::content_type, kPlainText);
        response_.body() = "request refused";
        response_.keep_alive(false);
        response_.prepare_payload();
        Log(static_cast<int>(status), {}, "refused: " + std::string(reason));
        Write(false);
    }

    // Ends the answer, then reads and drops what the client still sends for a moment: closing
    // with unread bytes would reset the connection, and a reset can destroy the answer (a 413,
    // say) before the client has read it.
    void Close() {
        beast::error_code ignored;
        stream_.socket().shutdown(tcp::socket::shutdown_send, ignored);
        stream_.expires_after(kLingerDeadline);
        Drain();
    }

    void Drain() {
        stream_.async_read_some(asio::buffer(drain_),
                                [self = shared_from_this()](beast::error_code error, size_t) {
                                    if (!error) self->Drain();
                                });
    }

    void Log(int status, std::string_view member, std::string_view result) {
        server_.options.log(RequestLogLine(
            RequestLogEntry{.when = std::chrono::system_clock::now(),
                            .client = client_,
                            .method = note_.method.empty() ? "-" : note_.method,
                            .path = note_.path.empty() ? "-" : note_.path,
                            .member = member,
                            .status = status,
                            .result = result,
                            .elapsed = std::chrono::steady_clock::now() - note_.start}));
    }

    VendorService::Server& server_;
    beast::tcp_stream stream_;
    beast::flat_buffer buffer_;
    std::optional<http::request_parser<http::string_body>> parser_;
    http::response<http::string_body> response_;
    std::string peer_;    // the address the connection comes from
    std::string client_;  // the request's client: the peer, or whom the trusted proxy names
    Note note_;
    // The request's target in origin form: the handler's values point into it.
    std::string target_;
    WebReply refusal_;
    std::string_view allow_;  // the Allow header of a 405
    std::array<char, 4096> drain_;
    bool awaitingRequest_ = false;
    std::atomic<std::int64_t> idleSince_{-1};
};

}  // namespace

void VendorService::Server::Accept() {
    acceptor.async_accept(asio::make_strand(io), [this](beast::error_code error,
                                                        tcp::socket socket) {
        if (error == asio::error::operation_aborted || stopping) return;
        if (error) {
            // Out of descriptors (or a connection gone before it was taken): pause, try again.
            auto timer = std::make_shared<asio::steady_timer>(io, kAcceptRetry);
            timer->async_wait([this, timer](beast::error_code) { Accept(); });
            return;
        }
        beast::error_code ignored;
        auto remote = socket.remote_endpoint(ignored);
        std::string peer = ignored ? "-" : remote.address().to_string();
        // A flooding address is turned away at its share; at the cap, the connection idle
        // longest gives way, so that idle sockets never keep an active client out.
        if (limits.Admit(peer)) {
            if (connections.load() < limits.Total() || CloseLongestIdle()) {
                socket.set_option(tcp::no_delay(true), ignored);
                std::make_shared<Connection>(*this, std::move(socket), std::move(peer))->Start();
            } else {
                limits.Leave(peer);
            }
        }
        Accept();
    });
}

bool VendorService::Server::CloseLongestIdle() {
    std::shared_ptr<Connection> longest;
    std::int64_t since = 0;
    {
        std::lock_guard lock(openMutex);
        for (const auto& weak : open) {
            auto connection = weak.lock();
            if (!connection) continue;
            std::int64_t idle = connection->IdleSince();
            if (idle >= 0 && (!longest || idle < since)) {
                longest = std::move(connection);
                since = idle;
            }
        }
    }
    if (!longest || !longest->TakeIdle(since)) return false;
    longest->EndWhenIdle();
    return true;
}

VendorService::VendorService(AccountRules& rules, ServiceOptions options, Clock clock)
    : server_(std::make_unique<Server>(rules, std::move(options), std::move(clock))) {
    server_->AddRoutes();
}

VendorService::~VendorService() {
    Stop();
}

bool VendorService::Bind() {
    Server& s = *server_;
    beast::error_code error;
    tcp::resolver resolver(s.io);
    auto endpoints = resolver.resolve(s.options.host, std::to_string(s.options.port),
                                      tcp::resolver::numeric_service, error);
    if (error || endpoints.empty()) return false;
    tcp::endpoint endpoint = *endpoints.begin();
    s.acceptor.open(endpoint.protocol(), error);
    // SO_REUSEADDR lets a restart bind while old connections linger; the port is never shared
    // (no SO_REUSEPORT), so a second service on the same address fails here instead of taking
    // half of the requests into another database.
    if (!error) s.acceptor.set_option(tcp::acceptor::reuse_address(true), error);
    if (!error) s.acceptor.bind(endpoint, error);
    if (!error) s.acceptor.listen(kListenBacklog, error);
    if (error) {
        s.acceptor.close(error);
        return false;
    }
    s.port = s.acceptor.local_endpoint().port();
    s.sandbox = std::make_unique<MarketplaceSandbox>(s.clock, BaseUrl(), s.options.reportSecret);
    return true;
}

int VendorService::Port() const {
    return server_->port;
}

std::string VendorService::BaseUrl() const {
    return "http://" + server_->options.host + ":" + std::to_string(server_->port);
}

bool VendorService::IsRunning() const {
    return server_->running.load();
}

void VendorService::Run() {
    Server& s = *server_;
    s.Accept();
    s.running = true;
    std::vector<std::thread> threads;
    for (int i = 1; i < s.options.threads; ++i)
        threads.emplace_back([&s] { s.io.run(); });
    s.io.run();
    for (std::thread& thread : threads)
        thread.join();
    s.running = false;
}

void VendorService::Stop() {
    // Graceful: no new connection is taken, requests under way are answered, and Run() returns
    // when the last connection has ended (the read and write deadlines bound the wait).
    Server& s = *server_;
    asio::post(s.io, [&s] {
        s.stopping = true;
        beast::error_code ignored;
        s.acceptor.close(ignored);
        std::lock_guard lock(s.openMutex);
        for (const auto& weak : s.open)
            if (auto connection = weak.lock()) connection->EndWhenIdle();
    });
}

}  // namespace qinghe::service
