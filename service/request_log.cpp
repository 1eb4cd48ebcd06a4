/*
 * Builds request log lines and writes them out. RequestLogLine joins an entry's fields with spaces
 * and passes each outside text through LogSafe, which escapes it and cuts it to length. The line
 * then goes to a LogSink, either standard error or a LogFile. LogFile keeps one open stream behind
 * a mutex, and Reopen swaps in a fresh stream under that same lock.
 */
#include "service/request_log.h"

#include <cstdio>
#include <mutex>
#include <stdexcept>

#include "service/local_time.h"
#include "service/wire_text.h"

namespace qinghe::service {

namespace {
constexpr size_t kMaxPathBytes = 160;
constexpr size_t kMaxMemberBytes = 48;
constexpr size_t kMaxResultBytes = 120;
}  // namespace

LogSink StandardErrorLog() {
    return [](const std::string& line) {
        // This is one function-local static inside a single lambda type, so every sink
        // StandardErrorLog returns shares this mutex, and their lines never interleave.
        static std::mutex mutex;
        std::lock_guard lock(mutex);
        std::fprintf(stderr, "%s\n", line.c_str());
    };
}

std::string LogSafe(std::string_view text, size_t maxBytes) {
    // The readability test covers the whole text. If any part fails the UTF-8-to-GBK conversion,
    // every byte of 0x80 or above is escaped, not only the bad ones.
    bool readable = Utf8TextToGbk(text).has_value();
    std::string safe;
    for (size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        auto byte = static_cast<unsigned char>(c);
        bool keep = byte >= 0x20 && byte != 0x7F && byte != '\\' && (byte < 0x80 || readable);
        if (keep) {
            safe += c;
        } else {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\x%02X", byte);
            safe += escaped;
        }
        // With maxBytes 16 and a 20-character ASCII path, the cut comes after the 16th character,
        // giving those 16 and "…". A text of exactly 16 bytes ends without the ellipsis.
        if (safe.size() >= maxBytes && i + 1 < text.size()) {
            // Never end in half a UTF-8 character.
            while (!safe.empty() && (static_cast<unsigned char>(safe.back()) & 0xC0) == 0x80)
                safe.pop_back();
            if (!safe.empty() && static_cast<unsigned char>(safe.back()) >= 0xC0) safe.pop_back();
            safe += "…";
            break;
        }
    }
    return safe;
}

LogFile::LogFile(std::string path) : path_(std::move(path)) {
    file_ = std::fopen(path_.c_str(), "a");
    if (!file_) throw std::runtime_error("cannot open the log file " + path_);
}

LogFile::~LogFile() {
    std::fclose(file_);
}

void LogFile::Write(const std::string& line) {
    std::lock_guard lock(mutex_);
    std::fprintf(file_, "%s\n", line.c_str());
    std::fflush(file_);
}

void LogFile::Reopen() {
    std::FILE* reopened = std::fopen(path_.c_str(), "a");
    if (!reopened) return;
    std::lock_guard lock(mutex_);
    std::fclose(file_);
    file_ = reopened;
}

LogSink LogFile::Sink() {
    // The sink captures `this`, so the LogFile must outlive every sink it hands out.
    return [this](const std::string& line) { Write(line); };
}

std::string RequestLogLine(const RequestLogEntry& entry) {
    std::string line = LocalDateTimeZoneText(entry.when);
    line += ' ';
    line += entry.client.empty() ? "-" : LogSafe(entry.client, 64);
    line += ' ';
    line += LogSafe(entry.method, 16);
    line += ' ';
    line += LogSafe(entry.path, kMaxPathBytes);
    line += " member=";
    line += entry.member.empty() ? "-" : LogSafe(entry.member, kMaxMemberBytes);
    line += ' ';
    line += std::to_string(entry.status);
    line += ' ';
    line += entry.result.empty() ? "-" : LogSafe(entry.result, kMaxResultBytes);
    if (entry.elapsed) {
        char elapsed[32];
        std::snprintf(elapsed, sizeof elapsed, " %.2f ms",
                      std::chrono::duration<double, std::milli>(*entry.elapsed).count());
        line += elapsed;
    }
    return line;
}

}  // namespace qinghe::service
