// HttpGet against a real HTTP server on loopback: whole bodies (binary, chunked), redirects, and
// the failures that must all come back as no body, told apart from an empty one.
#include "util/win/http_get.h"

#include <gtest/gtest.h>

#include "tests/app/loopback_server.h"

namespace qinghe {
namespace {

using testing::LoopbackServer;

std::string BinaryBody(size_t size) {
    std::string body(size, '\0');
    for (size_t i = 0; i < size; ++i)
        body[i] = static_cast<char>((i * 131 + i / 7) & 0xFF);
    return body;
}

TEST(HttpGet, ReadsTheWholeBodyOfAnAnswer) {
    LoopbackServer server;
    std::string large = BinaryBody(700 * 1024);  // many reads, NUL bytes inside
    server.Answer("/pic.jpg", LoopbackServer::Ok(large, "image/jpeg"));
    server.Answer("/time/time.asp", LoopbackServer::Ok("2024-05-01 12:34:56"));
    server.Answer("/chunked",
                  "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\nConnection: close\r\n\r\n"
                  "5\r\nHello\r\n7\r\n, world\r\n0\r\n\r\n");
    server.Answer("/empty", LoopbackServer::Ok(""));

    EXPECT_EQ(HttpGet(server.Address("/pic.jpg")), large);
    EXPECT_EQ(HttpGet(server.Address("/time/time.asp")), "2024-05-01 12:34:56");
    EXPECT_EQ(HttpGet(server.Address("/chunked")), "Hello, world");
    EXPECT_EQ(HttpGet(server.Address("/empty")), "");
}

TEST(HttpGet, SendsPathAndQueryAsWritten) {
    LoopbackServer server;
    const std::string query = "/newxzb/user.asp?u=12345&sign=36&q=%C5%AE%D7%B0+x";
    server.Answer(query, LoopbackServer::Ok("[st]0[st]"));
    EXPECT_EQ(HttpGet(server.Address(query)), "[st]0[st]");
    ASSERT_EQ(server.Requests().size(), 1u);
    EXPECT_EQ(server.Requests()[0], "GET " + query + " HTTP/1.1");
}

TEST(HttpGet, FollowsRedirects) {
    LoopbackServer server;
    server.Answer("/old",
                  "HTTP/1.1 302 Found\r\nLocation: /new?x=1\r\nContent-Length: 0\r\n"
                  "Connection: close\r\n\r\n");
    server.Answer("/new?x=1", LoopbackServer::Ok("moved here"));
    EXPECT_EQ(HttpGet(server.Address("/old")), "moved here");
}

// A body larger than anything the program reads is refused, announced or not.
TEST(HttpGet, RefusesABodyOfMoreThanEightMebibytes) {
    LoopbackServer server;
    std::string limit = BinaryBody(8 * 1024 * 1024);
    std::string over = limit + "x";
    server.Answer("/limit", LoopbackServer::Ok(limit, "image/jpeg"));
    server.Answer("/over", LoopbackServer::Ok(over, "image/jpeg"));
    server.Answer("/over-chunked",
                  "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\nConnection: close\r\n\r\n"
                  "800001\r\n" +
                      over + "\r\n0\r\n\r\n");
    EXPECT_EQ(HttpGet(server.Address("/limit")).value_or("").size(), limit.size());
    EXPECT_EQ(HttpGet(server.Address("/over")), std::nullopt);
    EXPECT_EQ(HttpGet(server.Address("/over-chunked")), std::nullopt);
}

TEST(HttpGet, GivesNoBodyOnEveryFailure) {
    LoopbackServer server;
    server.Answer("/error",
                  "HTTP/1.1 500 Internal Server Error\r\nContent-Length: 11\r\n"
                  "Connection: close\r\n\r\n[st]oops[st]");
    server.Answer("/cut",
                  "HTTP/1.1 200 OK\r\nContent-Length: 1000\r\nConnection: close\r\n\r\n"
                  "only part of it");

    // A port that nobody listens on: taken from a socket that was just closed again.
    std::wstring refused;
    {
        LoopbackServer closed;
        refused = closed.Address("/x");
    }

    const std::wstring cases[] = {
        server.Address("/missing"),  // 404 with a body
        server.Address("/error"),    // 500, even though its body carries a marker
        server.Address("/cut"),      // connection closed before the announced length
        refused,
        L"",
        L"not an address",
        L"ftp://127.0.0.1/file",
        L"http://",
        L"http://no-such-host.invalid/",
    };
    for (const auto& address : cases)
        EXPECT_EQ(HttpGet(address), std::nullopt) << std::string(address.begin(), address.end());
}

}  // namespace
}  // namespace qinghe
