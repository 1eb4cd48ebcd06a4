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
#include "service/query_text.h"
#include "service/sandbox/marketplace_sandbox.h"
#include "service/wire_text.h"

namespace qinghe::service {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
using tcp = asio::ip::tcp;

namespace {

// Limits of a request. The client's longest request line is a few hundred bytes with a dozen
// headers; a form body of the sandbox is a few fields.
constexpr std::uint32_t kMaxHeaderBytes = 8 * 1024;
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

// Beyond this many open connections new ones are closed at once, so that the descriptors of the
// process are never used up by idle sockets.
constexpr int kMaxConnections = 2048;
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
    std::string path;
    bool prefix;  // `path` is a prefix, the rest goes to the handler as `pathTail`
    Handler handler;
};

std::string_view View(beast::string_view text) {
    return {text.data(), text.size()};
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
    Server(AccountRules& rules, ServiceOptions serviceOptions, Clock serviceClock)
        : rules(rules),
          options(std::move(serviceOptions)),
          clock(std::move(serviceClock)),
          account(rules, clock),
          io(options.threads),
          acceptor(io) {}

    // The routes of the service. A new endpoint is one more line here.
    void AddRoutes() {
        auto get = [this](std::string path, bool writes, Handler handler) {
            AddRoute(Route{Method::Get, writes, std::move(path), false, std::move(handler)});
        };
        // The snapshot creates the member it is asked for, so it counts as writing.
        get("/newxzb/user.asp", true, [this](auto& r) { return account.Snapshot(r.params); });
        get("/newxzb/ph.asp", true, [this](auto& r) { return account.JoinQueue(r.params); });
        get("/newxzb/tj.asp", true,
            [this](auto& r) { return account.ApplyForWithdrawal(r.params); });
        get("/time/time.asp", false, [this](auto&) { return account.Time(); });
        get("/healthz", false, [this](auto&) { return account.Health(); });
        get("/cps/cpsCommSearch.xhtml", false,
            [this](auto& r) { return sandbox->Search(r.params); });
        get("/cps/item.xhtml", false, [this](auto& r) { return sandbox->GoodsPage(r.params); });
        AddRoute(Route{Method::Post, true, "/cps/buy.xhtml", false,
                       [this](auto& r) { return sandbox->Buy(r.params); }});
        AddRoute(Route{Method::Get, false, "/cps/pic/", true, [this](const WebRequest& r) {
                           auto number = PictureNumber(r.pathTail);
                           return number ? sandbox->Picture(*number)
                                         : MakeReply(404, kPlainText, "not found", "no such page");
                       }});
        get("/transfer.php", false, [this](auto& r) { return sandbox->Transfer(r.params); });
        get("/search.php", false, [this](auto& r) { return sandbox->SearchPage(r.params); });
        get("/qhad/index.asp", false, [this](auto& r) { return sandbox->Navigation(r.params); });
        get("/forum.php", false, [this](auto& r) { return sandbox->ForumThread(r.params); });
        AddRoute(Route{Method::Post, false, "/cps/orderReport.xhtml", false,
                       [this](auto& r) { return sandbox->OrderReport(r.params); }});
        AddRoute(Route{Method::Post, true, "/cps/orderState.xhtml", false,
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

    AccountRules& rules;
    ServiceOptions options;
    Clock clock;
    AccountHandlers account;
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
    int port = 0;
};

namespace {

// One client connection: reads a request's headers, checks them, reads the body, answers, and
// goes on with the next request (pipelined ones included) while the client keeps it alive.
class Connection : public std::enable_shared_from_this<Connection> {
  public:
    Connection(VendorService::Server& server, tcp::socket socket)
        : server_(server), stream_(std::move(socket)), buffer_(kMaxBufferedBytes) {
        beast::error_code ignored;
        auto remote = stream_.socket().remote_endpoint(ignored);
        client_ = ignored ? "-" : remote.address().to_string();
        ++server_.connections;
    }
    ~Connection() { --server_.connections; }

    void Start() {
        {
            std::lock_guard lock(server_.openMutex);
            std::erase_if(server_.open, [](const auto& weak) { return weak.expired(); });
            server_.open.push_back(weak_from_this());
        }
        ReadHeader();
    }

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
        http::async_read_header(stream_, buffer_, *parser_,
                                [self = shared_from_this()](beast::error_code error, size_t) {
                                    self->OnHeader(error);
                                });
    }

    void OnHeader(beast::error_code error) {
        awaitingRequest_ = false;
        note_ = Note{.start = std::chrono::steady_clock::now(),
                     .method = std::string(View(parser_->get().method_string())),
                     .path = std::string(PathOf(View(parser_->get().target())))};
        if (error) return RefuseRead(error);
        if (FieldCount(*parser_) > kMaxHeaderFields)
            return Refuse(http::status::request_header_fields_too_large, "too many header fields");
        if (HasAmbiguousFraming(*parser_))
            return Refuse(http::status::bad_request, "ambiguous framing");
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
                             self->Answer(self->Handle());
                         });
    }

    static std::string_view PathOf(std::string_view target) {
        return target.substr(0, target.find('?'));
    }

    WebReply Handle() {
        const auto& request = parser_->get();
        std::string_view target = View(request.target());
        size_t question = target.find('?');
        std::string_view path = target.substr(0, question);
        WebRequest webRequest;
        if (question != std::string_view::npos)
            AddQueryValues(target.substr(question + 1), webRequest.params);

        const Route* route = server_.FindRoute(path, webRequest.pathTail);
        if (!route) return MakeReply(404, kPlainText, "not found", "no such page");
        auto verb = request.method();
        bool head = verb == http::verb::head;
        bool allowed = route->method == Method::Post ? verb == http::verb::post
                                                     : verb == http::verb::get || head;
        if (!allowed || (head && route->writes))
            return MakeReply(405, kPlainText, "method not allowed",
                             head ? "refused: HEAD on a page that writes" : "refused: method");
        if (verb == http::verb::post && IsFormBody(request))
            AddQueryValues(request.body(), webRequest.params);
        try {
            return route->handler(webRequest);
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
        response_.body() = std::move(reply.body);
        response_.keep_alive(keepAlive);
        response_.prepare_payload();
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
    std::string client_;
    Note note_;
    std::array<char, 4096> drain_;
    bool awaitingRequest_ = false;
};

}  // namespace

void VendorService::Server::Accept() {
    acceptor.async_accept(
        asio::make_strand(io), [this](beast::error_code error, tcp::socket socket) {
            if (error == asio::error::operation_aborted || stopping) return;
            if (error) {
                // Out of descriptors (or a connection gone before it was taken): pause, try again.
                auto timer = std::make_shared<asio::steady_timer>(io, kAcceptRetry);
                timer->async_wait([this, timer](beast::error_code) { Accept(); });
                return;
            }
            if (connections.load() < kMaxConnections) {
                beast::error_code ignored;
                socket.set_option(tcp::no_delay(true), ignored);
                std::make_shared<Connection>(*this, std::move(socket))->Start();
            }
            Accept();
        });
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
