#include "service/account_answers.h"

#include <vector>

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

// Opens a record: the record's marker, then its fields appended by the caller, then CloseRecord.
void OpenRecord(std::string& out, std::string_view marker) {
    out += marker;
}

void CloseRecord(std::string& out, std::string_view marker) {
    out += marker;
    out += kRecordBreak;
}

void AppendOrder(std::string& out, const Order& order) {
    OpenRecord(out, "[bii]");
    AppendText(out, "[item_title]", order.title);
    Append(out, "[real_pay_fee]", YuanText(order.paidFee));
    Append(out, "[item_num]", std::to_string(order.pieces));
    Append(out, "[ucommission]", YuanText(order.commission));
    Append(out, "[jf]", std::to_string(order.points));
    AppendText(out, "[pay_time]", order.payTime);
    AppendText(out, "[trade_id]", order.tradeId);
    Append(out, "[yn]", order.settled ? kSettled : kNotSettled);
    CloseRecord(out, "[bii]");
}

void AppendWithdrawal(std::string& out, const Withdrawal& withdrawal) {
    // A rejected application stays "not paid" for the client; the payment time column says why.
    static const std::string rejected = Utf8ToGbk(kWithdrawalRejected);
    OpenRecord(out, "[aii]");
    Append(out, "[tj]", YuanText(withdrawal.amount));
    AppendText(out, "[ttime1]", withdrawal.appliedAt);
    if (withdrawal.rejected)
        Append(out, "[ttime2]", rejected);
    else
        AppendText(out, "[ttime2]", withdrawal.paidAt);
    AppendText(out, "[zfb]", MaskedAccount(withdrawal.alipayAccount));
    AppendText(out, "[code]", withdrawal.code);
    Append(out, "[yn]", withdrawal.paid ? kSettled : kNotSettled);
    CloseRecord(out, "[aii]");
}

void AppendQueuePlace(std::string& out, const QueuePlace& place) {
    static const std::string paidOut = Utf8ToGbk(kQueuePlacePaidOut);
    static const std::string waiting = Utf8ToGbk(kQueuePlaceWaiting);
    OpenRecord(out, "[cii]");
    AppendText(out, "[starttime]", place.boughtAt);
    Append(out, "[ph]", std::to_string(place.position));
    Append(out, "[hc]", place.paidOut ? paidOut : waiting);
    CloseRecord(out, "[cii]");
}

// Bytes of one record with typical values, to size the answer's buffer once.
constexpr size_t kOrderBytes = 260;
constexpr size_t kOtherRecordBytes = 160;

}  // namespace

std::string MaskedAccount(std::string_view utf8) {
    // Characters, not bytes: a Chinese name keeps its first and last character whole.
    std::vector<std::string_view> characters;
    for (size_t i = 0; i < utf8.size();) {
        size_t length = 1;
        while (i + length < utf8.size() &&
               (static_cast<unsigned char>(utf8[i + length]) & 0xC0) == 0x80)
            ++length;
        characters.push_back(utf8.substr(i, length));
        i += length;
    }
    if (characters.size() <= 2) return std::string(characters.size(), '*');
    std::string masked(characters.front());
    masked.append(characters.size() - 2, '*');
    masked += characters.back();
    return masked;
}

std::string SnapshotAnswer(const AccountSnapshot& snapshot) {
    std::string text;
    text.reserve(64 + snapshot.orders.size() * kOrderBytes +
                 (snapshot.withdrawals.size() + snapshot.places.size()) * kOtherRecordBytes);
    Append(text, "[kt]", YuanText(snapshot.member.available));
    Append(text, "[yt]", YuanText(snapshot.member.paidOut));
    Append(text, "[st]", YuanText(snapshot.member.pending));
    Append(text, "[sph]", std::to_string(snapshot.queueLength));
    text += kRecordBreak;
    for (const Order& order : snapshot.orders)
        AppendOrder(text, order);
    for (const Withdrawal& withdrawal : snapshot.withdrawals)
        AppendWithdrawal(text, withdrawal);
    for (const QueuePlace& place : snapshot.places)
        AppendQueuePlace(text, place);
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
