// The request log: one line per request with the time (with its zone), the client's address,
// method, path, member, status, outcome and the time taken. Only the path is written, never the
// query, so no `sign`, key or token reaches the log; outside text is escaped so that a request
// cannot forge or break a line.
#pragma once

#include <chrono>
#include <cstdio>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

namespace qinghe::service {

using LogSink = std::function<void(const std::string& line)>;

// Writes lines to standard error.
LogSink StandardErrorLog();

// Appends lines to a file, which Reopen() opens again by its name: after the file was moved
// away (log rotation) lines go to a new file of that name.
class LogFile {
  public:
    explicit LogFile(std::string path);  // throws std::runtime_error naming the file
    ~LogFile();
    LogFile(const LogFile&) = delete;
    LogFile& operator=(const LogFile&) = delete;

    void Write(const std::string& line);
    void Reopen();  // keeps the old file when the new one cannot be opened
    LogSink Sink();

  private:
    std::string path_;
    std::mutex mutex_;
    std::FILE* file_ = nullptr;
};

struct RequestLogEntry {
    std::chrono::system_clock::time_point when;
    std::string_view client;  // the peer's address
    std::string_view method;
    std::string_view path;
    std::string_view member;  // empty when the request names none
    int status = 0;
    std::string_view result;
    std::optional<std::chrono::steady_clock::duration> elapsed;
};

std::string RequestLogLine(const RequestLogEntry& entry);

// Readable UTF-8 stays, anything else (control characters, stray bytes) becomes \xHH; cut to
// `maxBytes`.
std::string LogSafe(std::string_view text, size_t maxBytes);

}  // namespace qinghe::service
