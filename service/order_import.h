// Bringing the marketplace's affiliate report into the accounts: read it (from the marketplace's
// report address or from a file the vendor downloaded), match each order to its member by the
// rebate identity and apply it by the account rules, a batch of lines per transaction, so that an
// import can be run again and again and changes each order once. `serve` can run it on a
// schedule.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <stdexcept>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "service/account_rules.h"
#include "service/request_log.h"

namespace qinghe::service {

// Lines applied in one transaction: large enough that an import of a busy day is quick, small
// enough that it never holds the accounts for long.
inline constexpr size_t kImportBatchLines = 500;

// The report could not be read at all (not a report, the address did not answer, the secret
// was refused); nothing was applied.
class ImportError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

struct ImportSummary {
    size_t read = 0;  // order lines, refused ones included
    size_t added = 0;
    size_t changed = 0;
    size_t unchanged = 0;
    size_t refused = 0;
    std::vector<std::string> refusals{};  // "line 7 (PP…): unknown member"
};

// "read 5, new 2, changed 1, unchanged 1, refused 1"
std::string SummaryText(const ImportSummary& summary);

// Applies a report's text; throws ImportError when it is not a report. A trade id on more than
// one line is refused on every one of them: which line is right cannot be told.
ImportSummary ImportOrderReport(AccountRules& rules, std::string_view report);

// Keeps the run in the database for the console: `source` is the report address (anything in it
// that could carry a secret is left out) or the file's name. The refusals kept are bounded.
void RecordImportRun(AccountStore& store, std::string_view source, const ImportSummary& summary);

// The report of the orders changed at or after `since` (seconds since the epoch) from the
// marketplace's report address ("http://host:port/path"), authenticated with `secret`.
std::string FetchOrderReport(const std::string& url, std::string_view secret, std::int64_t since);

// A report the vendor downloaded.
std::string ReadOrderReportFile(const std::string& path);

// Imports from the report address every `every` on a thread of its own (never a thread that
// serves requests), from a little before the previous import's start, and logs the summary of
// each that read anything, and every failure; a run that read anything is recorded.
class ScheduledImport {
  public:
    ScheduledImport(AccountRules& rules, AccountStore& store, std::string url, std::string secret,
                    std::chrono::seconds every, LogSink log);
    ~ScheduledImport();  // waits for an import under way
    ScheduledImport(const ScheduledImport&) = delete;
    ScheduledImport& operator=(const ScheduledImport&) = delete;

  private:
    void Run();

    AccountRules& rules_;
    AccountStore& store_;
    std::string url_;
    std::string secret_;
    std::chrono::seconds every_;
    LogSink log_;
    std::mutex mutex_;
    std::condition_variable wake_;
    bool stopping_ = false;
    std::thread thread_;
};

}  // namespace qinghe::service
