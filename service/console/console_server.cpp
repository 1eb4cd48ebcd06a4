/*
 * Serves the staff console over HTTP with Boost.Beast. One thread runs the io_context: it accepts
 * connections and reads and writes them, while the worker pool in State builds the pages. A
 * connection reads one whole request under a deadline, turns it into a ConsoleRequest and hands it
 * to a worker, which calls ConsolePages::Handle and posts the finished response back to the
 * connection's executor for writing. After a keep-alive answer the connection reads the next
 * request, and any read or write error closes the socket. Bind must succeed before Run, and Stop
 * posts the shutdown onto the network thread.
 */
#include "service/console/console_server.h"

#include <utility>

#include <boost/asio.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>

#include <chrono>
#include <optional>

#include "service/query_text.h"
#include "service/request_target.h"
#include "service/worker_pool.h"

namespace qinghe::service {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
using tcp = asio::ip::tcp;

namespace {

// A console form is small; anything larger is not a browser.
constexpr std::uint64_t kMaxBodyBytes = 16 * 1024;
// The read deadline covers the whole request, headers and body alike, because async_read reads
// both. OnRead lifts it while the page is built, so a slow page never times the socket out.
constexpr auto kReadDeadline = std::chrono::seconds(15);
constexpr auto kWriteDeadline = std::chrono::seconds(15);

// The console is for staff browsers only: nothing of it may be framed, cached or sent elsewhere,
// and no script runs on its pages.
constexpr std::pair<const char*, const char*> kSafetyHeaders[] = {
    {"Cache-Control", "no-store"},
    {"X-Frame-Options", "DENY"},
    {"X-Content-Type-Options", "nosniff"},
    {"Content-Security-Policy",
     "default-src 'none'; style-src 'unsafe-inline'; img-src 'self'; form-action 'self'; "
     "frame-ancestors 'none'; base-uri 'none'"},
    {"Referrer-Policy", "no-referrer"},
};

std::string_view View(beast::string_view text) {
    return {text.data(), text.size()};
}

// The value of cookie `name` in a Cookie header ("a=1; b=2"), or empty.
std::string CookieValue(std::string_view header, std::string_view name) {
    // Example: for "a=1; qh_console=abc" the first pair fails, the second loses its leading space,
    // and "abc" is returned. The '=' check keeps "qh_consolex=1" from matching, and the first
    // matching pair wins.
    while (!header.empty()) {
        size_t end = header.find(';');
        std::string_view pair = header.substr(0, end);
        header = end == std::string_view::npos ? std::string_view() : header.substr(end + 1);
        while (!pair.empty() && pair.front() == ' ')
            pair.remove_prefix(1);
        if (pair.starts_with(name) && pair.size() > name.size() && pair[name.size()] == '=')
            return std::string(pair.substr(name.size() + 1));
    }
    return {};
}

// Form fields are read only for a POST whose Content-Type is a urlencoded form, compared without
// case and without the parameters after ';'. Any other body leaves form empty, and a missing
// cookie gives an empty id.
ConsoleRequest ToConsoleRequest(const http::request<http::string_body>& request) {
    ConsoleRequest console;
    console.post = request.method() == http::verb::post;
    const std::string target = OriginForm(View(request.target()));
    const auto [path, query] = SplitTarget(target);
    console.path = std::string(path);
    AddQueryValues(query, console.query);
    std::string_view type = View(request[http::field::content_type]);
    type = type.substr(0, type.find(';'));
    if (console.post && beast::iequals(beast::string_view(type.data(), type.size()),
                                       "application/x-www-form-urlencoded"))
        AddQueryValues(request.body(), console.form);
    std::string_view cookies = View(request[http::field::cookie]);
    console.sessionId = CookieValue(cookies, kSessionCookie);
    console.signInToken = CookieValue(cookies, kSignInCookie);
    return console;
}

// Every reply is HTML and carries the safety headers. Set-Cookie is added with insert, so several
// cookies stay separate headers, and prepare_payload sets the length after the body is in place.
http::response<http::string_body> ToResponse(const ConsoleReply& reply, unsigned version,
                                             bool keepAlive) {
    http::response<http::string_body> response{static_cast<http::status>(reply.status), version};
    response.set(http::field::content_type, "text/html; charset=utf-8");
    for (const auto& [field, value] : kSafetyHeaders)
        response.set(field, value);
    if (!reply.location.empty()) response.set(http::field::location, reply.location);
    for (const std::string& cookie : reply.cookies)
        response.insert(http::field::set_cookie, cookie);
    response.body() = reply.body;
    response.keep_alive(keepAlive);
    response.prepare_payload();
    return response;
}

}  // namespace

// Every connection holds State by reference, so State must outlive them all. The io_context gets a
// concurrency hint of one, matching the single thread that Run lends it.
struct ConsoleServer::State {
    ConsolePages& pages;
    std::string host;
    int port;
    asio::io_context io{1};
    tcp::acceptor acceptor{io};
    WorkerPool workers;

    State(ConsolePages& p, std::string h, int po, int threads)
        : pages(p), host(std::move(h)), port(po), workers(threads) {}
    void Accept();
};

namespace {

class ConsoleConnection : public std::enable_shared_from_this<ConsoleConnection> {
  public:
    ConsoleConnection(tcp::socket socket, ConsoleServer::State& state)
        : stream_(std::move(socket)), state_(state) {}

    void Read() {
        // Each request gets a fresh parser, since a parser takes one message. buffer_ persists
        // across requests, so the bytes of a pipelined next request are kept.
        parser_.emplace();
        parser_->header_limit(kMaxHeaderBytes);
        parser_->body_limit(kMaxBodyBytes);
        stream_.expires_after(kReadDeadline);
        http::async_read(
            stream_, buffer_, *parser_,
            [self = shared_from_this()](beast::error_code error, size_t) { self->OnRead(error); });
    }

  private:
    // Any error closes the connection without an answer, a timeout or an over-limit request
    // included. The request is converted here on the network thread, so the worker receives only
    // the ConsoleRequest. The response is posted back so that only the network thread touches
    // stream_, and each lambda holds self so the connection lives until its write ends.
    void OnRead(beast::error_code error) {
        if (error) return Close();
        stream_.expires_never();
        auto request = parser_->release();
        const unsigned version = request.version();
        const bool keepAlive = request.keep_alive();
        state_.workers.Post([self = shared_from_this(), console = ToConsoleRequest(request),
                             version, keepAlive] {
            auto response = std::make_shared<http::response<http::string_body>>(
                ToResponse(self->state_.pages.Handle(console), version, keepAlive));
            asio::post(self->stream_.get_executor(), [self, response] { self->Write(response); });
        });
    }

    // The response is shared so it stays alive until async_write completes. A reply that is not
    // keep-alive ends the connection once it is written.
    void Write(std::shared_ptr<http::response<http::string_body>> response) {
        stream_.expires_after(kWriteDeadline);
        http::async_write(stream_, *response,
                          [self = shared_from_this(), response](beast::error_code error, size_t) {
                              if (error || !response->keep_alive()) return self->Close();
                              self->Read();
                          });
    }

    void Close() {
        beast::error_code ignored;
        stream_.socket().shutdown(tcp::socket::shutdown_both, ignored);
        stream_.socket().close(ignored);
    }

    beast::tcp_stream stream_;
    beast::flat_buffer buffer_;
    std::optional<http::request_parser<http::string_body>> parser_;
    ConsoleServer::State& state_;
};

}  // namespace

void ConsoleServer::State::Accept() {
    // Once Stop has closed the acceptor, the callback returns without accepting again. Any other
    // accept error is followed at once by the next accept.
    acceptor.async_accept(io, [this](beast::error_code error, tcp::socket socket) {
        if (!acceptor.is_open()) return;
        if (!error) std::make_shared<ConsoleConnection>(std::move(socket), *this)->Read();
        Accept();
    });
}

ConsoleServer::ConsoleServer(ConsolePages& pages, std::string host, int port, int workers)
    : state_(std::make_unique<State>(pages, std::move(host), port, workers)) {}

ConsoleServer::~ConsoleServer() = default;

// make_address takes only a literal address, so a host name fails here as invalid. Port 0 lets the
// system choose a port, which Port and BaseUrl then report.
bool ConsoleServer::Bind() {
    beast::error_code error;
    auto address = asio::ip::make_address(state_->host, error);
    if (error) return false;
    tcp::endpoint endpoint(address, static_cast<unsigned short>(state_->port));
    state_->acceptor.open(endpoint.protocol(), error);
    if (!error) state_->acceptor.set_option(asio::socket_base::reuse_address(true), error);
    if (!error) state_->acceptor.bind(endpoint, error);
    if (!error) state_->acceptor.listen(asio::socket_base::max_listen_connections, error);
    return !error;
}

int ConsoleServer::Port() const {
    return state_->acceptor.local_endpoint().port();
}

std::string ConsoleServer::BaseUrl() const {
    auto endpoint = state_->acceptor.local_endpoint();
    std::string host = endpoint.address().to_string();
    if (endpoint.address().is_v6()) host = "[" + host + "]";
    return "http://" + host + ":" + std::to_string(endpoint.port());
}

// Blocks the calling thread, which becomes the single network thread.
void ConsoleServer::Run() {
    state_->Accept();
    state_->io.run();
}

void ConsoleServer::Stop() {
    // The work is posted so the acceptor is closed on the network thread; io.stop then makes Run
    // return.
    asio::post(state_->io, [this] {
        beast::error_code ignored;
        state_->acceptor.close(ignored);
        state_->io.stop();
    });
}

}  // namespace qinghe::service
