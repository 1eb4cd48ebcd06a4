/*
 * Reads and writes the marketplace's order report as comma-separated text: a header line, then one
 * line of nine fields per order. ReadOrderReport checks the header and numbers each non-blank
 * line. ReadLine splits a line with SplitFields and checks each field in turn, giving a
 * ReportedOrder or the reason the line is refused. OrderReportLine writes an order back in the
 * same layout, quoting its text fields through Quoted.
 */
#include "service/order_report.h"

#include <array>
#include <utility>

#include "service/wire_text.h"

namespace qinghe::service {

namespace {

constexpr size_t kFieldCount = 9;
constexpr size_t kMaxTradeIdBytes = 64;
constexpr std::int64_t kMaxPieces = 99999;

constexpr std::pair<ReportedState, std::string_view> kStateNames[] = {
    {ReportedState::Paid, "paid"},
    {ReportedState::Settled, "settled"},
    {ReportedState::Refunded, "refunded"},
};

// A field is quoted only when it holds a comma or a quote, and each quote inside it is doubled:
// ab"c,d is written as "ab""c,d".
std::string Quoted(std::string_view field) {
    if (field.find_first_of(",\"") == std::string_view::npos) return std::string(field);
    std::string quoted = "\"";
    for (char c : field) {
        if (c == '"') quoted += '"';
        quoted += c;
    }
    return quoted + "\"";
}

// The fields of one line, or nothing when its quoting is broken.
std::optional<std::vector<std::string>> SplitFields(std::string_view line) {
    std::vector<std::string> fields(1);
    size_t i = 0;
    while (i <= line.size()) {
        std::string& field = fields.back();
        if (i < line.size() && line[i] == '"') {
            for (++i;; ++i) {
                if (i >= line.size()) return std::nullopt;
                if (line[i] != '"') {
                    field += line[i];
                } else if (i + 1 < line.size() && line[i + 1] == '"') {
                    field += '"';
                    ++i;
                } else {
                    break;
                }
            }
            ++i;  // the closing quote
            if (i < line.size() && line[i] != ',') return std::nullopt;
        } else {
            size_t comma = line.find(',', i);
            size_t end = comma == std::string_view::npos ? line.size() : comma;
            field.assign(line.substr(i, end - i));
            if (field.find('"') != std::string::npos) return std::nullopt;
            i = end;
        }
        if (i >= line.size()) break;
        ++i;  // the comma
        fields.emplace_back();
    }
    return fields;
}

// Only ASCII letters, digits, _ and - are allowed, so OrderReportLine can write a trade id read
// here without quoting it.
bool IsTradeId(std::string_view text) {
    if (text.empty() || text.size() > kMaxTradeIdBytes) return false;
    for (char c : text)
        if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
              c == '_' || c == '-'))
            return false;
    return true;
}

std::optional<ReportedState> StateNamed(std::string_view name) {
    for (const auto& [state, known] : kStateNames)
        if (known == name) return state;
    return std::nullopt;
}

// A text field that can be kept: UTF-8 that converts to GBK, without control characters.
bool IsText(std::string_view field) {
    return !field.empty() && Utf8TextToGbk(field).has_value();
}

// The checks run in a fixed order, and the first fault found is the reason returned. pieces must
// be from 1 to 99999. changed_at must be a whole number but is not stored in the order.
std::variant<ReportedOrder, std::string> ReadLine(std::string_view line) {
    if (line.size() > kMaxReportLineBytes) return std::string("line too long");
    auto fields = SplitFields(line);
    if (!fields) return std::string("broken quoting");
    if (fields->size() != kFieldCount) return std::string("not 9 fields");
    const auto& f = *fields;
    ReportedOrder order;
    if (!IsTradeId(f[0])) return std::string("bad trade id");
    order.tradeId = f[0];
    if (!IsText(f[1]) || !IsText(f[2]) || !IsText(f[7])) return std::string("not UTF-8 text");
    order.memberCode = f[1];
    order.title = f[2];
    order.payTime = f[7];
    auto pieces = IsDigits(f[3]) ? ParseWhole<std::int64_t>(f[3]) : std::nullopt;
    if (!pieces || *pieces < 1 || *pieces > kMaxPieces) return std::string("bad pieces");
    order.pieces = *pieces;
    auto paid = ParseYuanText(f[4]);
    auto commission = ParseYuanText(f[5]);
    if (!paid || !commission) return std::string("bad amount");
    order.paidFee = *paid;
    order.commission = *commission;
    auto state = StateNamed(f[6]);
    if (!state) return std::string("unknown state");
    order.state = *state;
    if (!IsDigits(f[8]) || !ParseWhole<std::int64_t>(f[8])) return std::string("bad changed_at");
    return order;
}

}  // namespace

// Gives "?" for a state that is not in kStateNames.
std::string_view ReportedStateName(ReportedState state) {
    for (const auto& [known, name] : kStateNames)
        if (known == state) return name;
    return "?";
}

std::string OrderReportLine(const ReportedOrder& order, std::int64_t changedAt) {
    return order.tradeId + "," + Quoted(order.memberCode) + "," + Quoted(order.title) + "," +
           std::to_string(order.pieces) + "," + YuanText(order.paidFee) + "," +
           YuanText(order.commission) + "," + std::string(ReportedStateName(order.state)) + "," +
           Quoted(order.payTime) + "," + std::to_string(changedAt) + "\n";
}

std::optional<std::vector<ReportLine>> ReadOrderReport(std::string_view text) {
    auto nextLine = [&text]() {
        size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
        if (line.ends_with('\r')) line.remove_suffix(1);
        return line;
    };
    if (text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);  // a spreadsheet's BOM
    if (nextLine() != kOrderReportHeader) return std::nullopt;
    std::vector<ReportLine> lines;
    for (size_t number = 2; !text.empty(); ++number) {
        std::string_view line = nextLine();
        if (line.empty()) continue;
        lines.push_back({.number = number, .content = ReadLine(line)});
    }
    return lines;
}

}  // namespace qinghe::service
