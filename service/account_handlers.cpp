#include "service/account_handlers.h"

#include "service/account_answers.h"
#include "service/account_requests.h"
#include "service/wire_text.h"

namespace qinghe::service {

namespace {

// The client reads only the body; the status codes are for people and proxies.
constexpr int kOk = 200;
constexpr int kBadRequest = 400;
constexpr int kForbidden = 403;
constexpr int kNotFound = 404;
constexpr int kConflict = 409;
constexpr int kUnavailable = 503;

constexpr const char* kAnswerType = "text/html; charset=GBK";

// Memory for members' kept snapshot answers: an answer is a few KB (at most some hundred KB with
// the record limit), so thousands of members' answers fit; the answers of members beyond them
// are made afresh, which costs time, never correctness.
constexpr size_t kKeptSnapshotBytes = 64 * 1024 * 1024;

WebReply Answer(int status, std::string body, std::string result) {
    return MakeReply(status, kAnswerType, std::move(body), std::move(result));
}

WebReply Refused(QueryFault fault) {
    bool badSign = fault == QueryFault::BadSign;
    std::string reason = badSign ? "bad sign" : "malformed input";
    return Answer(badSign ? kForbidden : kBadRequest, RefusedAnswer(reason), "refused: " + reason);
}

WebReply Refused(Refusal refusal) {
    int status = refusal == Refusal::UnknownMember     ? kNotFound
                 : refusal == Refusal::InvalidMemberId ? kBadRequest
                 : refusal == Refusal::InvalidText     ? kBadRequest
                                                       : kConflict;
    std::string reason(RefusalText(refusal));
    return Answer(status, RefusedAnswer(reason), "refused: " + reason);
}

// Parses the query, runs the rule and answers; `answer` writes an accepted outcome.
template <typename Query, typename Accepted, typename Parse, typename Run, typename Write>
WebReply Handle(const QueryParams& params, Parse parse, Run run, Write write) {
    WebReply reply = [&] {
        Parsed<Query> query = parse(params);
        if (auto* fault = std::get_if<QueryFault>(&query)) return Refused(*fault);
        Outcome<Accepted> outcome = run(std::get<Query>(query));
        if (auto* refusal = std::get_if<Refusal>(&outcome)) return Refused(*refusal);
        return write(std::get<Accepted>(outcome));
    }();
    reply.member = LogText(SingleValue(params, "u"));
    return reply;
}

}  // namespace

AccountHandlers::AccountHandlers(AccountRules& rules, Clock clock)
    : rules_(rules), clock_(std::move(clock)), snapshots_(kKeptSnapshotBytes) {}

WebReply AccountHandlers::Snapshot(const QueryParams& params) {
    return Handle<SnapshotQuery, WebReply>(
        params, ParseSnapshotQuery,
        [&](const SnapshotQuery& query) { return CurrentSnapshot(query.memberId); },
        [](WebReply& reply) { return std::move(reply); });
}

Outcome<WebReply> AccountHandlers::CurrentSnapshot(const std::string& memberId) {
    // Checked against the database every time: another process, an admin command or a queue
    // join of another member may have changed what the answer shows.
    if (auto kept = snapshots_.Find(memberId);
        kept && rules_.CurrentSnapshotVersion(memberId) == kept->version) {
        WebReply reply = kept->reply;
        reply.result += ", kept";
        return reply;
    }
    Outcome<AccountSnapshot> outcome = rules_.Snapshot(memberId);
    if (auto* refusal = std::get_if<Refusal>(&outcome)) return *refusal;
    const AccountSnapshot& snapshot = std::get<AccountSnapshot>(outcome);
    WebReply reply = Answer(kOk, SnapshotAnswer(snapshot),
                            "snapshot, " + std::to_string(snapshot.orders.size()) + " orders");
    reply.entityTag = EntityTag(reply.body);
    snapshots_.Keep(memberId, KeptAnswer{.version = snapshot.version, .reply = reply});
    return reply;
}

WebReply AccountHandlers::JoinQueue(const QueryParams& params) {
    return Handle<QueueQuery, QueueJoined>(
        params, ParseQueueQuery,
        [&](const QueueQuery& query) {
            return rules_.JoinQueue(query.memberId, query.places, query.requestKey);
        },
        [](const QueueJoined& joined) {
            return Answer(kOk, QueueJoinedAnswer(),
                          "joined the queue with " + std::to_string(joined.places) + " places");
        });
}

WebReply AccountHandlers::ApplyForWithdrawal(const QueryParams& params) {
    return Handle<WithdrawalQuery, WithdrawalAccepted>(
        params, ParseWithdrawalQuery,
        [&](const WithdrawalQuery& query) {
            return rules_.ApplyForWithdrawal(query.memberId, query.amount, query.alipayAccount,
                                             query.requestKey);
        },
        [](const WithdrawalAccepted& accepted) {
            return Answer(kOk, WithdrawalAcceptedAnswer(accepted), "withdrawal accepted");
        });
}

WebReply AccountHandlers::Time() {
    return Answer(kOk, TimeAnswer(clock_()), "time");
}

WebReply AccountHandlers::Health() {
    constexpr const char* kPlainText = "text/plain; charset=UTF-8";
    if (rules_.DatabaseAnswers()) return MakeReply(kOk, kPlainText, "ok\n", "healthy");
    return MakeReply(kUnavailable, kPlainText, "database unavailable\n", "database unavailable");
}

}  // namespace qinghe::service
