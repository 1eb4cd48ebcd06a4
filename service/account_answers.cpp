#include "service/account_answers.h"

#include "service/wire_text.h"
#include "util/gbk.h"

namespace qinghe::service {

namespace {

constexpr std::string_view kSettled = "True";
constexpr std::string_view kNotSettled = "False";
constexpr std::string_view kRecordBreak = "\r\n";

// Every value between two copies of its marker, as the client's reader expects. The answer is
// built in GBK directly: markers and numbers are ASCII, and only stored texts are converted
// (they were checked to have a GBK form when they came in).
void Append(std::string& out, std::string_view marker, std::string_view value) {
    out += marker;
    out += value;
    out += marker;
}

void AppendText(std::string& out, std::string_view marker, std::string_view utf8) {
    Append(out, marker, StoredTextToGbk(utf8));
}

std::string Record(std::string_view marker, const std::string& fields) {
    std::string record;
    Append(record, marker, fields);
    record += kRecordBreak;
    return record;
}

std::string OrderFields(const Order& order) {
    std::string fields;
    AppendText(fields, "[item_title]", order.title);
    Append(fields, "[real_pay_fee]", YuanText(order.paidFee));
    Append(fields, "[item_num]", std::to_string(order.pieces));
    Append(fields, "[ucommission]", YuanText(order.commission));
    Append(fields, "[jf]", std::to_string(order.points));
    AppendText(fields, "[pay_time]", order.payTime);
    AppendText(fields, "[trade_id]", order.tradeId);
    Append(fields, "[yn]", order.settled ? kSettled : kNotSettled);
    return fields;
}

std::string WithdrawalFields(const Withdrawal& withdrawal) {
    std::string fields;
    Append(fields, "[tj]", YuanText(withdrawal.amount));
    AppendText(fields, "[ttime1]", withdrawal.appliedAt);
    AppendText(fields, "[ttime2]", withdrawal.paidAt);
    AppendText(fields, "[zfb]", withdrawal.alipayAccount);
    AppendText(fields, "[code]", withdrawal.code);
    Append(fields, "[yn]", withdrawal.paid ? kSettled : kNotSettled);
    return fields;
}

std::string QueuePlaceFields(const QueuePlace& place) {
    std::string fields;
    AppendText(fields, "[starttime]", place.boughtAt);
    Append(fields, "[ph]", std::to_string(place.position));
    static const std::string paidOut = Utf8ToGbk(kQueuePlacePaidOut);
    static const std::string waiting = Utf8ToGbk(kQueuePlaceWaiting);
    Append(fields, "[hc]", place.paidOut ? paidOut : waiting);
    return fields;
}

}  // namespace

std::string SnapshotAnswer(const AccountSnapshot& snapshot) {
    std::string text;
    Append(text, "[kt]", YuanText(snapshot.member.available));
    Append(text, "[yt]", YuanText(snapshot.member.paidOut));
    Append(text, "[st]", YuanText(snapshot.member.pending));
    Append(text, "[sph]", std::to_string(snapshot.queueLength));
    text += kRecordBreak;
    for (const Order& order : snapshot.orders)
        text += Record("[bii]", OrderFields(order));
    for (const Withdrawal& withdrawal : snapshot.withdrawals)
        text += Record("[aii]", WithdrawalFields(withdrawal));
    for (const QueuePlace& place : snapshot.places)
        text += Record("[cii]", QueuePlaceFields(place));
    return text;
}

std::string QueueJoinedAnswer() {
    return "ok";
}

std::string WithdrawalAcceptedAnswer(const WithdrawalAccepted& accepted) {
    return accepted.code + "ok";
}

std::string RefusedAnswer(std::string_view reason) {
    return "refused: " + std::string(reason);
}

std::string TimeAnswer(std::chrono::system_clock::time_point now) {
    return LocalDateTimeText(now);
}

}  // namespace qinghe::service
