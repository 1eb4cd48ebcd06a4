/*
 * Brings the marketplace's order report into the accounts, either fetched with an HTTP POST that
 * carries the form-encoded secret and the since time, or read from a file. ImportOrderReport
 * parses the text through ReadOrderReport, refuses fault lines and repeated trade ids, and passes
 * the rest to AccountRules::ApplyReportedOrders in batches, counting each verdict into an
 * ImportSummary. RecordImportRun then stores that summary with a bounded copy of the refusals.
 * ScheduledImport repeats fetch, import and record on its own thread, and shares only stopping_
 * with its destructor, under mutex_, waking through wake_.
 */
#include "service/order_import.h"

#include <boost/asio/connect.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <fstream>
#include <map>
#include <sstream>

#include "service/local_time.h"
#include "service/order_report.h"
#include "service/wire_text.h"

namespace qinghe::service {

namespace {

namespace beast = boost::beast;
namespace http = beast::http;
using tcp = boost::asio::ip::tcp;

// A report of a very busy day is a few megabytes; anything far beyond is not a report.
constexpr std::uint64_t kMaxReportBytes = 64ull * 1024 * 1024;
constexpr std::chrono::seconds kFetchDeadline{60};
// The next scheduled import starts this long before the previous one did: a change the
// marketplace made while that report was being written is read again rather than missed.
constexpr std::chrono::seconds kScheduleOverlap{60};
// A recorded run or the log keeps at most this many refusals, each cut by LogSafe to
// kMaxRefusalBytes. A report with 300 refused lines keeps the first 100, while the counts keep all
// 300.
constexpr size_t kMaxLoggedRefusals = 100;
constexpr size_t kMaxRefusalBytes = 512;

std::string RefusalLine(const ReportLine& line, const std::string& tradeId, std::string_view why) {
    std::string text = "line " + std::to_string(line.number);
    if (!tradeId.empty()) text += " (" + tradeId + ")";
    return text + ": " + std::string(why);
}

// Percent-encodes each byte other than letters, digits and -_.~ as the uppercase hex digits of its
// high and low half. A space (0x20) becomes %20 and "+" becomes %2B, so a secret holding & or =
// cannot split the form body.
std::string FormValue(std::string_view value) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string encoded;
    for (unsigned char c : value) {
        if (std::isalnum(c) || c == '-' || c == '_' || c == '.' || c == '~') {
            encoded += static_cast<char>(c);
        } else {
            encoded += '%';
            encoded += kHex[c >> 4];
            encoded += kHex[c & 15];
        }
    }
    return encoded;
}

struct HttpAddress {
    std::string host;
    std::string port;
    std::string target;
};

std::optional<HttpAddress> ReadHttpAddress(std::string_view url) {
    constexpr std::string_view scheme = "http://";
    if (!url.starts_with(scheme)) return std::nullopt;
    url.remove_prefix(scheme.size());
    size_t slash = url.find('/');
    std::string_view authority = url.substr(0, slash);
    size_t colon = authority.rfind(':');
    HttpAddress address{
        .host = std::string(authority.substr(0, colon)),
        .port = colon == std::string_view::npos ? "80" : std::string(authority.substr(colon + 1)),
        .target = slash == std::string_view::npos ? "/" : std::string(url.substr(slash))};
    if (address.host.empty() || !IsDigits(address.port)) return std::nullopt;
    return address;
}

// The address as staff may see it: without user information or a query, either of which could
// carry a secret.
std::string SourceOfAddress(std::string_view url) {
    url = url.substr(0, url.find_first_of("?#"));
    size_t authorityStart = url.find("://");
    authorityStart = authorityStart == std::string_view::npos ? 0 : authorityStart + 3;
    size_t at = url.substr(0, url.find('/', authorityStart)).rfind('@');
    if (at == std::string_view::npos || at < authorityStart) return std::string(url);
    return std::string(url.substr(0, authorityStart)) + std::string(url.substr(at + 1));
}

}  // namespace

std::string SummaryText(const ImportSummary& summary) {
    return "read " + std::to_string(summary.read) + ", new " + std::to_string(summary.added) +
           ", changed " + std::to_string(summary.changed) + ", unchanged " +
           std::to_string(summary.unchanged) + ", refused " + std::to_string(summary.refused);
}

// Every trade id is counted over the whole report before anything is applied, so both lines of a
// repeated id are refused. read counts every non-blank line after the header, fault lines
// included.
ImportSummary ImportOrderReport(AccountRules& rules, std::string_view report) {
    auto lines = ReadOrderReport(report);
    if (!lines) throw ImportError("not an order report (its first line is not the header)");
    std::map<std::string, size_t> linesOfTradeId;
    for (const ReportLine& line : *lines)
        if (auto* order = std::get_if<ReportedOrder>(&line.content))
            ++linesOfTradeId[order->tradeId];

    ImportSummary summary;
    summary.read = lines->size();
    auto refuse = [&](const ReportLine& line, const std::string& tradeId, std::string_view why) {
        ++summary.refused;
        summary.refusals.push_back(RefusalLine(line, tradeId, why));
    };
    // batchLines[i] points at the report line of batch[i], so a refusal from the rules can still
    // name its line number. The pointers stay valid because lines is not changed while the batches
    // are applied.
    std::vector<const ReportLine*> batchLines;
    std::vector<ReportedOrder> batch;
    auto applyBatch = [&] {
        if (batch.empty()) return;
        auto applied = rules.ApplyReportedOrders(batch);
        for (size_t i = 0; i < applied.size(); ++i) {
            switch (applied[i].verdict) {
                case ReportVerdict::New:
                    ++summary.added;
                    break;
                case ReportVerdict::Changed:
                    ++summary.changed;
                    break;
                case ReportVerdict::Unchanged:
                    ++summary.unchanged;
                    break;
                case ReportVerdict::Refused:
                    refuse(*batchLines[i], batch[i].tradeId, applied[i].reason);
                    break;
            }
        }
        batch.clear();
        batchLines.clear();
    };
    for (const ReportLine& line : *lines) {
        if (auto* fault = std::get_if<std::string>(&line.content)) {
            refuse(line, "", *fault);
            continue;
        }
        const auto& order = std::get<ReportedOrder>(line.content);
        if (linesOfTradeId[order.tradeId] > 1) {
            refuse(line, order.tradeId, "trade id on more than one line");
            continue;
        }
        batch.push_back(order);
        batchLines.push_back(&line);
        // With 1,234 accepted lines, this sends batches of 500 and 500, and the call after the
        // loop sends the last 234.
        if (batch.size() == kImportBatchLines) applyBatch();
    }
    applyBatch();
    return summary;
}

void RecordImportRun(AccountStore& store, std::string_view source, const ImportSummary& summary) {
    ImportRun run{
        .at = LocalDateTimeText(SystemNow()),
        .source = source.starts_with("http://") ? SourceOfAddress(source) : std::string(source),
        .read = static_cast<std::int64_t>(summary.read),
        .added = static_cast<std::int64_t>(summary.added),
        .changed = static_cast<std::int64_t>(summary.changed),
        .unchanged = static_cast<std::int64_t>(summary.unchanged),
        .refused = static_cast<std::int64_t>(summary.refused)};
    for (size_t i = 0; i < summary.refusals.size() && i < kMaxLoggedRefusals; ++i)
        run.refusedLines += LogSafe(summary.refusals[i], kMaxRefusalBytes) + "\n";
    store.Write([&](AccountSession& session) { session.AddImportRun(run); });
}

// Sends one HTTP/1.1 POST with the body "secret=<encoded>&since=<seconds>". A response body over
// kMaxReportBytes makes the parser throw, and that error, like any connection error, becomes an
// ImportError naming the url. The ImportError for a status other than 200 is not a system_error,
// so it passes the catch unchanged.
std::string FetchOrderReport(const std::string& url, std::string_view secret, std::int64_t since) {
    auto address = ReadHttpAddress(url);
    if (!address) throw ImportError("the report address is not http://host[:port]/path");
    try {
        boost::asio::io_context io;
        beast::tcp_stream stream(io);
        stream.expires_after(kFetchDeadline);
        tcp::resolver resolver(io);
        stream.connect(resolver.resolve(address->host, address->port));
        http::request<http::string_body> request{http::verb::post, address->target, 11};
        request.set(http::field::host, address->host);
        request.set(http::field::content_type, "application/x-www-form-urlencoded");
        request.body() = "secret=" + FormValue(secret) + "&since=" + std::to_string(since);
        request.prepare_payload();
        http::write(stream, request);
        beast::flat_buffer buffer;
        http::response_parser<http::string_body> parser;
        parser.body_limit(kMaxReportBytes);
        http::read(stream, buffer, parser);
        beast::error_code ignored;
        stream.socket().shutdown(tcp::socket::shutdown_both, ignored);
        const auto& response = parser.get();
        if (response.result() != http::status::ok)
            throw ImportError(
                "the report address answered " + std::to_string(response.result_int()) +
                (response.result() == http::status::forbidden ? " (the report secret was refused)"
                                                              : ""));
        return response.body();
    } catch (const boost::system::system_error& e) {
        throw ImportError("cannot read the report from " + url + ": " + e.code().message());
    }
}

// The whole file is read before its size is checked. An empty file also fails on the first check,
// because inserting a stream buffer that yields no characters sets the failbit.
std::string ReadOrderReportFile(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    std::ostringstream text;
    if (!file || !(text << file.rdbuf())) throw ImportError("cannot read the report file " + path);
    if (text.tellp() > static_cast<std::streamoff>(kMaxReportBytes))
        throw ImportError("the report file " + path + " is too large to be a report");
    return std::move(text).str();
}

// thread_ is the last member, so every other member is constructed before the thread starts Run.
ScheduledImport::ScheduledImport(AccountRules& rules, AccountStore& store, std::string url,
                                 std::string secret, std::chrono::seconds every, LogSink log)
    : rules_(rules),
      store_(store),
      url_(std::move(url)),
      secret_(std::move(secret)),
      every_(every),
      log_(std::move(log)),
      thread_([this] { Run(); }) {}

// stopping_ is set under the mutex so that Run cannot miss it between its check and its wait. join
// then waits out any fetch or import that is under way, which the notification cannot cut short.
ScheduledImport::~ScheduledImport() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_all();
    thread_.join();
}

// since starts at 0, so the first run asks for every change since the epoch. The lock is held only
// for the check of stopping_ and for the wait, never during a fetch or import.
void ScheduledImport::Run() {
    std::int64_t since = 0;
    std::unique_lock lock(mutex_);
    while (!stopping_) {
        lock.unlock();
        auto started = SystemNow();
        std::string prefix = LocalDateTimeZoneText(started) + " import " + url_ + ": ";
        try {
            ImportSummary summary =
                ImportOrderReport(rules_, FetchOrderReport(url_, secret_, since));
            // A quiet report is not worth a line every few seconds.
            if (summary.read > 0) {
                log_(prefix + SummaryText(summary));
                RecordImportRun(store_, url_, summary);
            }
            for (size_t i = 0; i < summary.refusals.size() && i < kMaxLoggedRefusals; ++i)
                log_(prefix + "refused " + LogSafe(summary.refusals[i], kMaxRefusalBytes));
            // A run that started at 1,000,000 s asks next for changes from 999,940. A failed run
            // leaves since unchanged, so the next run asks again from the same point.
            since = std::chrono::duration_cast<std::chrono::seconds>(
                        (started - kScheduleOverlap).time_since_epoch())
                        .count();
        } catch (const std::exception& e) {
            log_(prefix + "failed: " + LogSafe(e.what(), 512));
        }
        lock.lock();
        // The predicate ends the wait at once when the destructor has set stopping_, and the loop
        // then ends.
        wake_.wait_for(lock, every_, [this] { return stopping_; });
    }
}

}  // namespace qinghe::service
