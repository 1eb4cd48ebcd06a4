// What a handler of the service receives and gives back, independent of the HTTP library: the
// decoded query (and form) values, and the answer with the two facts the request log records.
#pragma once

#include <map>
#include <optional>
#include <string>

namespace qinghe::service {

// Keys and values percent-decoded into bytes (GBK where the client sent GBK); a key may repeat.
using QueryParams = std::multimap<std::string, std::string>;

struct WebReply {
    int status = 200;
    std::string contentType{};
    std::string body{};
    std::string member{};  // for the log: the member the request was for (UTF-8)
    std::string result{};  // for the log: a few words on the outcome
};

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
