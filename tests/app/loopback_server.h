// A tiny HTTP/1.1 server on 127.0.0.1 for the client's tests: each connection gets a thread of its
// own, which answers from a table of canned answers keyed by path (the query is kept in the key),
// after the delay given for that path if any, then closes it. A held answer holds up no other.
#pragma once

#include <winsock2.h>
#include <ws2tcpip.h>

#include <atomic>
#include <chrono>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace qinghe::testing {

class LoopbackServer {
  public:
    // On a free port, or on `port` (a test that stands in for a server it has stopped).
    explicit LoopbackServer(u_short port = 0) {
        WSADATA data;
        WSAStartup(MAKEWORD(2, 2), &data);
        listener_ = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        address.sin_port = htons(port);
        bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address);
        listen(listener_, 8);
        int length = sizeof address;
        getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length);
        port_ = ntohs(address.sin_port);
        thread_ = std::thread([this] { Serve(); });
    }
    LoopbackServer(const LoopbackServer&) = delete;
    LoopbackServer& operator=(const LoopbackServer&) = delete;
    ~LoopbackServer() {
        stopping_ = true;
        WakeAcceptingThread();
        closesocket(listener_);
        thread_.join();
        for (std::thread& connection : connections_)
            connection.join();
        WSACleanup();
    }

    // The whole answer (status line, headers, body) sent for a request of `pathAndQuery`; paths
    // without an answer get a 404.
    void Answer(const std::string& pathAndQuery, std::string rawAnswer) {
        std::lock_guard lock(mutex_);
        answers_[pathAndQuery] = std::move(rawAnswer);
    }
    // The answer for every path that has none of its own (instead of a 404): for requests whose
    // query changes each time, such as a signed search.
    void AnswerOtherPaths(std::string rawAnswer) {
        std::lock_guard lock(mutex_);
        otherPaths_ = std::move(rawAnswer);
    }
    // The answer for `pathAndQuery` is sent only `delay` after its request came: a slow service.
    void Delay(const std::string& pathAndQuery, std::chrono::milliseconds delay) {
        std::lock_guard lock(mutex_);
        delays_[pathAndQuery] = delay;
    }
    // … for every path that has no delay of its own.
    void DelayOtherPaths(std::chrono::milliseconds delay) {
        std::lock_guard lock(mutex_);
        otherPathsDelay_ = delay;
    }
    // A 200 answer with `body` and its length.
    static std::string Ok(const std::string& body, const std::string& type = "text/plain") {
        return "HTTP/1.1 200 OK\r\nContent-Type: " + type +
               "\r\nContent-Length: " + std::to_string(body.size()) +
               "\r\nConnection: close\r\n\r\n" + body;
    }

    std::wstring Address(const std::string& pathAndQuery) const {
        std::string text = "http://127.0.0.1:" + std::to_string(port_) + pathAndQuery;
        return std::wstring(text.begin(), text.end());
    }
    // Request lines ("GET /x HTTP/1.1") in the order they arrived.
    std::vector<std::string> Requests() const {
        std::lock_guard lock(mutex_);
        return requests_;
    }

  private:
    // A blocked accept() is not reliably ended by closing the listener from another thread, so
    // one last connection of our own lets the serving thread see that it is stopping.
    void WakeAcceptingThread() const {
        SOCKET waker = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        address.sin_port = htons(static_cast<u_short>(port_));
        connect(waker, reinterpret_cast<sockaddr*>(&address), sizeof address);
        closesocket(waker);
    }

    void Serve() {
        while (!stopping_) {
            SOCKET client = accept(listener_, nullptr, nullptr);
            if (client == INVALID_SOCKET) return;
            // A client that stops reading or keeps its end open (one that gave up on a body
            // half-way) must not hold this thread, and the destructor with it, for ever.
            DWORD waitMs = 3'000;
            for (int option : {SO_SNDTIMEO, SO_RCVTIMEO})
                setsockopt(client, SOL_SOCKET, option, reinterpret_cast<const char*>(&waitMs),
                           sizeof waitMs);
            connections_.emplace_back([this, client] {
                Handle(client);
                closesocket(client);
            });
        }
    }

    void Handle(SOCKET client) {
        std::string request;
        char buffer[4096];
        while (request.find("\r\n\r\n") == std::string::npos) {
            int got = recv(client, buffer, sizeof buffer, 0);
            if (got <= 0) return;
            request.append(buffer, got);
        }
        std::string line = request.substr(0, request.find("\r\n"));
        std::string path = line.substr(line.find(' ') + 1);
        path = path.substr(0, path.find(' '));
        std::string answer;
        std::chrono::milliseconds delay{0};
        {
            std::lock_guard lock(mutex_);
            requests_.push_back(line);
            auto held = delays_.find(path);
            delay = held != delays_.end() ? held->second : otherPathsDelay_;
            auto found = answers_.find(path);
            if (found != answers_.end()) {
                answer = found->second;
            } else if (otherPaths_) {
                answer = *otherPaths_;
            } else {
                answer =
                    "HTTP/1.1 404 Not Found\r\nContent-Length: 9\r\nConnection: close\r\n\r\n"
                    "not found";
            }
        }
        // Waits in short steps, so that a server going away is not held up by it.
        for (auto until = std::chrono::steady_clock::now() + delay;
             !stopping_ && std::chrono::steady_clock::now() < until;)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        size_t sent = 0;
        while (sent < answer.size()) {
            int put = send(client, answer.data() + sent, static_cast<int>(answer.size() - sent), 0);
            if (put <= 0) return;
            sent += put;
        }
        shutdown(client, SD_SEND);
        // Let the client read everything before the socket goes.
        while (recv(client, buffer, sizeof buffer, 0) > 0) {
        }
    }

    SOCKET listener_ = INVALID_SOCKET;
    int port_ = 0;
    std::atomic<bool> stopping_{false};
    std::thread thread_;
    std::vector<std::thread> connections_;  // only the accepting thread adds to it
    mutable std::mutex mutex_;
    std::map<std::string, std::string> answers_;
    std::map<std::string, std::chrono::milliseconds> delays_;
    std::chrono::milliseconds otherPathsDelay_{0};
    std::optional<std::string> otherPaths_;
    std::vector<std::string> requests_;
};

}  // namespace qinghe::testing
