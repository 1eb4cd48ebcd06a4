// What a handler of the service receives and gives back, independent of the HTTP library: the
// decoded query (and form) values, and the answer with the two facts the request log records.
#pragma once

#include <cstdint>
#include <cstdio>
#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace qinghe::service {

// Keys and values percent-decoded into bytes (GBK where the client sent GBK); a key may repeat.
using QueryParams = std::multimap<std::string, std::string>;

struct WebReply {
    int status = 200;
    std::string contentType{};
    std::string body{};
    std::string member{};  // for the log: the member the request was for (UTF-8)
    std::string result{};  // for the log: a few words on the outcome
    // A strong entity tag of the body (EntityTag), for an answer a client asks for again and may
    // have already; empty: the answer carries none.
    std::string entityTag{};
};

// A strong entity tag of an answer: a hash of its bytes (FNV-1a), so that two processes on one
// database give the same answer the same tag.
inline std::string EntityTag(std::string_view body) {
    std::uint64_t hash = 14695981039346656037ull;
    for (unsigned char byte : body)
        hash = (hash ^ byte) * 1099511628211ull;
    char text[24];
    std::snprintf(text, sizeof text, "\"%016llx\"", static_cast<unsigned long long>(hash));
    return text;
}

inline WebReply MakeReply(int status, std::string contentType, std::string body,
                          std::string result) {
    WebReply reply;
    reply.status = status;
    reply.contentType = std::move(contentType);
    reply.body = std::move(body);
    reply.result = std::move(result);
    return reply;
}

// The one value of `key`, or nothing when it is missing or given more than once.
inline std::optional<std::string> SingleValue(const QueryParams& params, const std::string& key) {
    if (params.count(key) != 1) return std::nullopt;
    return params.find(key)->second;
}

}  // namespace qinghe::service
