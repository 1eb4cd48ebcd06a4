// Reading one whole address into bytes over HTTP or HTTPS, synchronously, with WinHTTP. The client
// uses it (through forms::FetchWhileMessagesRun) for thumbnails, the marketplace search and the
// account requests; all of them read only the body, so every failure comes back as no body at all,
// which the caller tells apart from an empty one.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace qinghe {

// How long each step of a read may wait, in milliseconds: resolving the host, connecting, sending,
// and each wait for the answer or the next piece of its body.
struct HttpTimeouts {
    int resolve = 5'000;
    int connect = 5'000;
    int send = 10'000;
    int receive = 20'000;  // a slow marketplace answer still has 20 s between two pieces
};

// The body of a GET of `address` after any redirects. Nothing when the address is not an http:// or
// https:// address, the host cannot be resolved or reached, a time-out passes, or the final answer
// has a status outside 200–299 (an error page is not the thing asked for), or the body is larger
// than 8 MiB.
std::optional<std::string> HttpGet(std::wstring_view address, const HttpTimeouts& timeouts = {});

}  // namespace qinghe
