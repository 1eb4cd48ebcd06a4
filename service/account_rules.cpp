#include "service/account_rules.h"

#include <algorithm>
#include <random>
#include <utility>

#include "search/request_signing.h"
#include "service/wire_text.h"
#include "util/gbk.h"

namespace qinghe::service {

namespace {

constexpr size_t kMaxTitleBytes = 200;
constexpr size_t kMaxShortTextBytes = 64;

// The client reads every queue and withdrawal answer by fetching the same address a second time
// (and the queue join may fetch it more often). A repeat carries the same request second, which
// recurs only a minute later, so anything identical within 50 seconds is the same request.
constexpr std::chrono::seconds kRepeatWindow{50};
constexpr std::chrono::hours kForgetRequestsAfter{1};

constexpr std::string_view kQueueRequestKind = "queue";
constexpr std::string_view kWithdrawalRequestKind = "withdrawal";

// Upper-case letters and digits without the look-alikes 0/O and 1/I, since customer service reads
// the code off a chat message; never lower case, so a code can never contain the "ok" that ends
// the answer.
constexpr std::string_view kCodeAlphabet = "ABCDEFGHJKLMNPQRSTUVWXYZ23456789";
constexpr int kCodeLength = 4;

constexpr std::pair<Refusal, std::string_view> kRefusalTexts[] = {
    {Refusal::InvalidMemberId, "invalid member number"},
    {Refusal::UnknownMember, "unknown member"},
    {Refusal::NotEnoughAvailable, "not enough available"},
    {Refusal::BelowMinimumWithdrawal, "below the minimum withdrawal"},
    {Refusal::AlipayAccountTooShort, "alipay account too short"},
    {Refusal::NoQueuePlace, "no queue place"},
    {Refusal::InvalidText, "invalid text"},
    {Refusal::InvalidAmount, "invalid amount"},
    {Refusal::DuplicateTradeId, "duplicate trade id"},
    {Refusal::UnknownOrder, "unknown order"},
    {Refusal::AlreadySettled, "already settled"},
    {Refusal::NothingToSettle, "nothing to settle"},
    {Refusal::UnknownWithdrawal, "unknown withdrawal"},
    {Refusal::AlreadyPaid, "already paid"},
    {Refusal::AlreadyRejected, "already rejected"},
    {Refusal::WrongCode, "wrong verification code"},
    {Refusal::AlreadyReversed, "already reversed"},
};

// The service reads amounts in fen exactly, so an amount finer than a fen never reaches the
// rules; were it to, it is an invalid amount.
constexpr std::pair<WithdrawalProblem, Refusal> kWithdrawalRefusals[] = {
    {WithdrawalProblem::NotEnoughAvailable, Refusal::NotEnoughAvailable},
    {WithdrawalProblem::BelowMinimum, Refusal::BelowMinimumWithdrawal},
    {WithdrawalProblem::FinerThanFen, Refusal::InvalidAmount},
    {WithdrawalProblem::AlipayAccountTooShort, Refusal::AlipayAccountTooShort},
};

Refusal WithdrawalRefusal(WithdrawalProblem problem) {
    for (const auto& [known, refusal] : kWithdrawalRefusals)
        if (known == problem) return refusal;
    return Refusal::InvalidAmount;
}

// A remembered refusal is kept as this prefix and the refusal's text; accepted outcomes are a
// number of places or a code, which never start with it.
constexpr std::string_view kRefusedOutcome = "refused:";

std::string RefusalOutcome(Refusal refusal) {
    return std::string(kRefusedOutcome) + std::string(RefusalText(refusal));
}

// The refusal a remembered outcome stands for, or nothing when it was accepted.
std::optional<Refusal> RememberedRefusal(std::string_view outcome) {
    if (!outcome.starts_with(kRefusedOutcome)) return std::nullopt;
    outcome.remove_prefix(kRefusedOutcome.size());
    for (const auto& [refusal, text] : kRefusalTexts)
        if (text == outcome) return refusal;
    return Refusal::InvalidAmount;
}

std::string RandomText(std::string_view alphabet, int length) {
    std::random_device device;
    std::uniform_int_distribution<size_t> pick(0, alphabet.size() - 1);
    std::string text;
    for (int i = 0; i < length; ++i)
        text += alphabet[pick(device)];
    return text;
}

std::int64_t UnixSeconds(std::chrono::system_clock::time_point when) {
    return std::chrono::duration_cast<std::chrono::seconds>(when.time_since_epoch()).count();
}

std::string CodeOf(std::string_view memberId) {
    return GbkToUtf8(MemberCode(Utf8ToGbk(memberId)));
}

// A text the vendor typed that can be kept and shown: GBK-representable, without "[", and of a
// sensible length.
bool IsStorableText(std::string_view utf8, size_t maxBytes) {
    auto gbk = Utf8TextToGbk(utf8);
    return gbk && !gbk->empty() && gbk->size() <= maxBytes && CanStandInAnswer(utf8);
}

// The member a marketplace or vendor names: by member number, else by member code.
std::optional<Member> FindNamedMember(AccountSession& session, std::string_view member) {
    if (auto found = session.FindMember(member)) return found;
    return session.FindMemberByCode(member);
}

// FindNamedMember, and created when unknown and the text can be a member number: the vendor may
// enter an order for a member who has not asked for a snapshot yet.
std::optional<Member> ResolveMember(AccountSession& session, std::string_view member,
                                    const std::string& now) {
    if (auto found = FindNamedMember(session, member)) return found;
    if (!AccountRules::IsMemberId(member)) return std::nullopt;
    return session.AddMember(member, CodeOf(member), now);
}

std::string NewTradeId(AccountSession& session, std::chrono::system_clock::time_point now) {
    for (;;) {
        std::string tradeId = "PP" + LocalDateTimeDigits(now) + RandomText("0123456789", 4);
        if (!session.FindOrder(tradeId)) return tradeId;
    }
}

struct RepeatableRequest {
    std::int64_t memberKey;
    std::string_view kind;
    std::string_view key;
    std::chrono::system_clock::time_point now;
};

// Runs a request the client may send again: an identical one within the repeat window gets the
// remembered outcome, a refusal included (so money arriving in between cannot turn an old
// address into a purchase); otherwise `decide` runs and its outcome is remembered.
template <typename Accepted, typename Read, typename Write, typename Decide>
Outcome<Accepted> Once(AccountSession& session, const RepeatableRequest& request, Read read,
                       Write write, Decide decide) {
    if (auto earlier = session.RecentOutcome(request.memberKey, request.kind, request.key,
                                             UnixSeconds(request.now - kRepeatWindow))) {
        if (auto refusal = RememberedRefusal(*earlier)) return *refusal;
        return read(*earlier);
    }
    Outcome<Accepted> outcome = decide();
    auto* refusal = std::get_if<Refusal>(&outcome);
    session.RememberOutcome(request.memberKey, request.kind, request.key,
                            refusal ? RefusalOutcome(*refusal) : write(std::get<Accepted>(outcome)),
                            UnixSeconds(request.now),
                            UnixSeconds(request.now - kForgetRequestsAfter));
    return outcome;
}

// Place k is paid out as soon as the queue holds 3k + 1 places.
void PayOutReachedPlace(AccountSession& session, std::int64_t queueLength) {
    if (queueLength < 4 || (queueLength - 1) % 3 != 0) return;
    auto place = session.FindQueuePlace((queueLength - 1) / 3);
    if (!place || place->paidOut) return;
    session.MarkQueuePlacePaidOut(place->position);
    session.ChangeAmounts(place->memberKey, kQueuePlacePayout, 0, 0);
}

// The newest records up to the limit, listed oldest first as the client has always shown them.
template <typename Record>
std::vector<Record> OldestFirst(std::vector<Record> newestFirst) {
    std::reverse(newestFirst.begin(), newestFirst.end());
    return newestFirst;
}

// The version comes first: in a change on PostgreSQL each statement sees the latest commits, so
// whatever is read after it is at least as new, and an answer is never labelled newer than it is.
std::optional<AccountSnapshot> ReadSnapshot(AccountSession& session, std::string_view memberId) {
    auto version = session.FindSnapshotVersion(memberId);
    auto member = session.FindMember(memberId);
    if (!version || !member) return std::nullopt;
    NewestRecords newest = session.Newest(member->key, kSnapshotRecordLimit);
    return AccountSnapshot{.member = *member,
                           .orders = OldestFirst(std::move(newest.orders)),
                           .withdrawals = OldestFirst(std::move(newest.withdrawals)),
                           .places = OldestFirst(std::move(newest.places)),
                           .queueLength = newest.queueLength,
                           .version = *version};
}

// The code as the vendor may type it off the member's message: any case, with or without the
// "A" the client shows in front of it.
bool CodeMatches(std::string_view typed, std::string_view code) {
    std::string upper;
    for (char c : typed)
        upper += (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
    std::string_view candidate = upper;
    if (candidate.size() == code.size() + 1 && candidate.front() == 'A') candidate.remove_prefix(1);
    return !code.empty() && candidate == code;
}

// The vendor's decision on a withdrawal that is still pending, in one transaction: `decide`
// changes the withdrawal and the amounts, or refuses.
template <typename Decide>
Outcome<DecidedWithdrawal> DecideWithdrawal(AccountStore& store, std::int64_t key, Decide decide,
                                            const ChangeWitness& witness) {
    Outcome<DecidedWithdrawal> outcome = Refusal::UnknownWithdrawal;
    store.Write([&](AccountSession& session) {
        auto withdrawal = session.FindWithdrawal(key);
        if (!withdrawal) return;
        Member before = *session.FindMemberByKey(withdrawal->memberKey);
        std::optional<Refusal> refusal;
        if (withdrawal->paid)
            refusal = Refusal::AlreadyPaid;
        else if (withdrawal->rejected)
            refusal = Refusal::AlreadyRejected;
        else
            refusal = decide(session, *withdrawal);
        if (refusal) {
            outcome = *refusal;
            return;
        }
        Member after = *session.FindMemberByKey(withdrawal->memberKey);
        if (witness) witness(session, before, after);
        outcome = DecidedWithdrawal{.member = after, .withdrawal = *withdrawal};
    });
    return outcome;
}

// Settling an order that is neither settled nor reversed: its commission becomes available.
void SettleStep(AccountSession& session, Order& order) {
    session.MarkOrderSettled(order.key);
    session.ChangeAmounts(order.memberKey, order.commission, 0, 0);
    order.settled = true;
}

// Taking back an order that is not reversed; returns the commission taken back, or the refusal.
Outcome<Fen> ReverseStep(AccountSession& session, Order& order) {
    auto member = session.FindMemberByKey(order.memberKey);
    Fen takenBack = order.settled ? order.commission : 0;
    // A commission already spent or applied for cannot be taken back here: the vendor
    // rejects the pending withdrawal first.
    if (takenBack > member->available) return Refusal::NotEnoughAvailable;
    session.MarkOrderReversed(order.key);
    if (takenBack > 0) session.ChangeAmounts(order.memberKey, -takenBack, 0, 0);
    order.reversed = true;
    return takenBack;
}

bool SameAmounts(const Order& order, const ReportedOrder& reported) {
    return order.paidFee == reported.paidFee && order.commission == reported.commission &&
           order.pieces == reported.pieces;
}

AppliedReportLine RefusedLine(std::string reason) {
    return {.verdict = ReportVerdict::Refused, .reason = std::move(reason)};
}

AppliedReportLine ApplyToNewOrder(AccountSession& session, const ReportedOrder& reported) {
    if (reported.pieces < 1 || reported.paidFee < 0 || reported.commission < 0)
        return RefusedLine(std::string(RefusalText(Refusal::InvalidAmount)));
    if (!IsStorableText(reported.title, kMaxTitleBytes) ||
        !IsStorableText(reported.payTime, kMaxShortTextBytes) ||
        !IsStorableText(reported.tradeId, kMaxShortTextBytes))
        return RefusedLine(std::string(RefusalText(Refusal::InvalidText)));
    // Only the identity of a member the service knows: an order is never the first sign of one.
    auto owner = FindNamedMember(session, reported.memberCode);
    if (!owner) return RefusedLine(std::string(RefusalText(Refusal::UnknownMember)));
    Order order = session.AddOrder(Order{.memberKey = owner->key,
                                         .title = reported.title,
                                         .paidFee = reported.paidFee,
                                         .pieces = reported.pieces,
                                         .commission = reported.commission,
                                         .points = reported.paidFee / kFenPerYuan,
                                         .payTime = reported.payTime,
                                         .tradeId = reported.tradeId});
    if (reported.state == ReportedState::Settled) SettleStep(session, order);
    // Refunded before it was ever seen: kept, so a later line cannot bring it back, but never
    // counted.
    if (reported.state == ReportedState::Refunded) ReverseStep(session, order);
    return {.verdict = ReportVerdict::New};
}

AppliedReportLine ApplyToKnownOrder(AccountSession& session, Order order,
                                    const ReportedOrder& reported) {
    auto owner = FindNamedMember(session, reported.memberCode);
    if (!owner || owner->key != order.memberKey)
        return RefusedLine("order belongs to another member");
    if (!SameAmounts(order, reported))
        return RefusedLine(order.settled ? "amount changed on a settled order" : "amount changed");
    switch (reported.state) {
        case ReportedState::Paid:
            if (order.reversed) return RefusedLine("reversed here, reported paid");
            if (order.settled) return RefusedLine("settled here, reported unsettled");
            return {.verdict = ReportVerdict::Unchanged};
        case ReportedState::Settled:
            if (order.reversed) return RefusedLine("reversed here, reported settled");
            if (order.settled) return {.verdict = ReportVerdict::Unchanged};
            SettleStep(session, order);
            return {.verdict = ReportVerdict::Changed};
        case ReportedState::Refunded:
            if (order.reversed) return {.verdict = ReportVerdict::Unchanged};
            auto reversed = ReverseStep(session, order);
            if (auto* refusal = std::get_if<Refusal>(&reversed))
                return RefusedLine(std::string(RefusalText(*refusal)));
            return {.verdict = ReportVerdict::Changed};
    }
    return RefusedLine("unknown state");
}

Outcome<RecordedOrder> InsertOrder(AccountSession& session, std::string_view member, Order order,
                                   const std::string& now) {
    auto owner = ResolveMember(session, member, now);
    if (!owner) return Refusal::InvalidMemberId;
    order.memberKey = owner->key;
    Order added = session.AddOrder(order);
    return RecordedOrder{.member = *owner, .order = added};
}

}  // namespace

std::string_view RefusalText(Refusal refusal) {
    for (const auto& [known, text] : kRefusalTexts)
        if (known == refusal) return text;
    return "refused";
}

AccountRules::AccountRules(AccountStore& store, Clock clock)
    : store_(store), clock_(std::move(clock)) {}

bool AccountRules::IsMemberId(std::string_view memberId) {
    auto gbk = Utf8TextToGbk(memberId);
    return gbk && IsMemberNumber(*gbk);
}

Outcome<AccountSnapshot> AccountRules::Snapshot(std::string_view memberId) {
    if (!IsMemberId(memberId)) return Refusal::InvalidMemberId;
    std::optional<AccountSnapshot> snapshot;
    store_.Read([&](AccountSession& session) { snapshot = ReadSnapshot(session, memberId); });
    if (snapshot) return *snapshot;
    store_.Write([&](AccountSession& session) {
        if (!session.FindMember(memberId))
            session.AddMember(memberId, CodeOf(memberId), LocalDateTimeText(clock_()));
        snapshot = ReadSnapshot(session, memberId);
    });
    return *snapshot;
}

std::optional<SnapshotVersion> AccountRules::CurrentSnapshotVersion(std::string_view memberId) {
    std::optional<SnapshotVersion> version;
    store_.Read([&](AccountSession& session) { version = session.FindSnapshotVersion(memberId); });
    return version;
}

Outcome<QueueJoined> AccountRules::JoinQueue(std::string_view memberId, std::int64_t places,
                                             std::string_view requestKey) {
    if (places < 1) return Refusal::InvalidAmount;
    auto now = clock_();
    Outcome<QueueJoined> outcome = Refusal::UnknownMember;
    store_.Write([&](AccountSession& session) {
        // Before the member: the queue is taken first wherever both are (a place reached pays
        // out to another member).
        std::int64_t length = session.QueueLength();
        auto member = session.FindMember(memberId);
        if (!member) return;
        outcome = Once<QueueJoined>(
            session, RepeatableRequest{member->key, kQueueRequestKind, requestKey, now},
            [](const std::string& earlier) { return QueueJoined{.places = std::stoll(earlier)}; },
            [](const QueueJoined& joined) { return std::to_string(joined.places); },
            [&]() -> Outcome<QueueJoined> {
                if (places > AffordablePlaces(member->available))
                    return Refusal::NotEnoughAvailable;
                session.ChangeAmounts(member->key, -places * kQueuePlacePrice, 0, 0);
                std::string boughtAt = LocalDateTimeText(now);
                for (std::int64_t i = 1; i <= places; ++i) {
                    session.AddQueuePlace(QueuePlace{
                        .position = length + i, .memberKey = member->key, .boughtAt = boughtAt});
                    PayOutReachedPlace(session, length + i);
                }
                return QueueJoined{.places = places};
            });
    });
    return outcome;
}

Outcome<WithdrawalAccepted> AccountRules::ApplyForWithdrawal(std::string_view memberId, Fen amount,
                                                             std::string_view alipayAccount,
                                                             std::string_view requestKey) {
    auto now = clock_();
    Outcome<WithdrawalAccepted> outcome = Refusal::UnknownMember;
    store_.Write([&](AccountSession& session) {
        auto member = session.FindMember(memberId);
        if (!member) return;
        outcome = Once<WithdrawalAccepted>(
            session, RepeatableRequest{member->key, kWithdrawalRequestKind, requestKey, now},
            [](const std::string& earlier) { return WithdrawalAccepted{.code = earlier}; },
            [](const WithdrawalAccepted& accepted) { return accepted.code; },
            [&]() -> Outcome<WithdrawalAccepted> {
                // The client checks the same rules first, so both refuse the same input for the
                // same reason.
                if (auto problem = CheckWithdrawal({.fen = amount}, member->available,
                                                   GbkLength(alipayAccount)))
                    return WithdrawalRefusal(*problem);
                if (!IsStorableText(alipayAccount, kMaxShortTextBytes)) return Refusal::InvalidText;
                if (session.QueuePlaces(member->key).empty()) return Refusal::NoQueuePlace;
                session.ChangeAmounts(member->key, -amount, amount, 0);
                Withdrawal withdrawal;
                withdrawal.memberKey = member->key;
                withdrawal.amount = amount;
                withdrawal.alipayAccount = alipayAccount;
                withdrawal.code = RandomText(kCodeAlphabet, kCodeLength);
                withdrawal.appliedAt = LocalDateTimeText(now);
                session.AddWithdrawal(withdrawal);
                return WithdrawalAccepted{.code = withdrawal.code};
            });
    });
    return outcome;
}

Outcome<RecordedOrder> AccountRules::AddOrder(const OrderDraft& draft) {
    if (draft.pieces < 1 || draft.paidFee < 0 || draft.commission < 0 ||
        draft.points.value_or(0) < 0)
        return Refusal::InvalidAmount;
    if (!IsStorableText(draft.title, kMaxTitleBytes)) return Refusal::InvalidText;
    if (draft.payTime && !IsStorableText(*draft.payTime, kMaxShortTextBytes))
        return Refusal::InvalidText;
    if (draft.tradeId && !IsStorableText(*draft.tradeId, kMaxShortTextBytes))
        return Refusal::InvalidText;
    auto now = clock_();
    std::string nowText = LocalDateTimeText(now);
    Outcome<RecordedOrder> outcome = Refusal::InvalidMemberId;
    store_.Write([&](AccountSession& session) {
        if (draft.tradeId && session.FindOrder(*draft.tradeId)) {
            outcome = Refusal::DuplicateTradeId;
            return;
        }
        outcome =
            InsertOrder(session, draft.member,
                        Order{.title = draft.title,
                              .paidFee = draft.paidFee,
                              .pieces = draft.pieces,
                              .commission = draft.commission,
                              .points = draft.points.value_or(draft.paidFee / kFenPerYuan),
                              .payTime = draft.payTime.value_or(nowText),
                              .tradeId = draft.tradeId ? *draft.tradeId : NewTradeId(session, now)},
                        nowText);
    });
    return outcome;
}

Outcome<SettledOrders> AccountRules::SettleOrder(std::string_view tradeId,
                                                 const ChangeWitness& witness) {
    Outcome<SettledOrders> outcome = Refusal::UnknownOrder;
    store_.Write([&](AccountSession& session) {
        auto order = session.FindOrder(tradeId);
        if (!order) return;
        if (order->settled || order->reversed) {
            outcome = order->settled ? Refusal::AlreadySettled : Refusal::AlreadyReversed;
            return;
        }
        Member before = *session.FindMemberByKey(order->memberKey);
        SettleStep(session, *order);
        Member after = *session.FindMemberByKey(order->memberKey);
        if (witness) witness(session, before, after);
        outcome = SettledOrders{.member = after, .orders = {*order}};
    });
    return outcome;
}

Outcome<SettledOrders> AccountRules::SettleMember(std::string_view member) {
    Outcome<SettledOrders> outcome = Refusal::UnknownMember;
    store_.Write([&](AccountSession& session) {
        auto owner = FindNamedMember(session, member);
        if (!owner) return;
        SettledOrders settled;
        for (Order& order : session.Orders(owner->key)) {
            if (order.settled || order.reversed) continue;
            SettleStep(session, order);
            settled.orders.push_back(order);
        }
        if (settled.orders.empty()) {
            outcome = Refusal::NothingToSettle;
            return;
        }
        settled.member = *session.FindMemberByKey(owner->key);
        outcome = settled;
    });
    return outcome;
}

Outcome<ReversedOrder> AccountRules::ReverseOrder(std::string_view tradeId,
                                                  const ChangeWitness& witness) {
    Outcome<ReversedOrder> outcome = Refusal::UnknownOrder;
    store_.Write([&](AccountSession& session) {
        auto order = session.FindOrder(tradeId);
        if (!order) return;
        if (order->reversed) {
            outcome = Refusal::AlreadyReversed;
            return;
        }
        Member before = *session.FindMemberByKey(order->memberKey);
        auto takenBack = ReverseStep(session, *order);
        if (auto* refusal = std::get_if<Refusal>(&takenBack)) {
            outcome = *refusal;
            return;
        }
        Member after = *session.FindMemberByKey(order->memberKey);
        if (witness) witness(session, before, after);
        outcome =
            ReversedOrder{.member = after, .order = *order, .takenBack = std::get<Fen>(takenBack)};
    });
    return outcome;
}

Outcome<DecidedWithdrawal> AccountRules::MarkWithdrawalPaid(std::int64_t withdrawalKey,
                                                            std::string_view code,
                                                            const ChangeWitness& witness) {
    auto now = clock_();
    return DecideWithdrawal(
        store_, withdrawalKey,
        [&](AccountSession& session, Withdrawal& withdrawal) -> std::optional<Refusal> {
            if (!CodeMatches(code, withdrawal.code)) return Refusal::WrongCode;
            withdrawal.paid = true;
            withdrawal.paidAt = LocalDateTimeText(now);
            session.MarkWithdrawalPaid(withdrawal.key, withdrawal.paidAt);
            session.ChangeAmounts(withdrawal.memberKey, 0, -withdrawal.amount, withdrawal.amount);
            return std::nullopt;
        },
        witness);
}

Outcome<DecidedWithdrawal> AccountRules::RejectWithdrawal(std::int64_t withdrawalKey,
                                                          const ChangeWitness& witness) {
    auto now = clock_();
    return DecideWithdrawal(
        store_, withdrawalKey,
        [&](AccountSession& session, Withdrawal& withdrawal) -> std::optional<Refusal> {
            withdrawal.rejected = true;
            withdrawal.rejectedAt = LocalDateTimeText(now);
            session.MarkWithdrawalRejected(withdrawal.key, withdrawal.rejectedAt);
            session.ChangeAmounts(withdrawal.memberKey, withdrawal.amount, -withdrawal.amount, 0);
            return std::nullopt;
        },
        witness);
}

std::vector<MemberSummary> AccountRules::ListMembers() {
    std::vector<MemberSummary> summaries;
    store_.Read([&](AccountSession& session) {
        for (Member& member : session.Members()) {
            MemberSummary summary{.member = member};
            for (const Order& order : session.Orders(member.key)) {
                if (order.reversed) continue;
                ++summary.orders;
                if (!order.settled) summary.unsettled += order.commission;
            }
            summary.places = static_cast<std::int64_t>(session.QueuePlaces(member.key).size());
            summaries.push_back(std::move(summary));
        }
    });
    return summaries;
}

bool AccountRules::DatabaseAnswers() {
    try {
        store_.Read([](AccountSession& session) { session.QueueLength(); });
        return true;
    } catch (const StoreError&) {
        return false;
    }
}

std::vector<WithdrawalListing> AccountRules::ListWithdrawals(bool unpaidOnly) {
    std::vector<WithdrawalListing> listings;
    store_.Read([&](AccountSession& session) {
        for (Withdrawal& withdrawal : session.Withdrawals(std::nullopt)) {
            if (unpaidOnly && (withdrawal.paid || withdrawal.rejected)) continue;
            auto member = session.FindMemberByKey(withdrawal.memberKey);
            listings.push_back({.withdrawal = std::move(withdrawal),
                                .memberId = member ? member->memberId : std::string()});
        }
    });
    return listings;
}

std::vector<AppliedReportLine> AccountRules::ApplyReportedOrders(
    const std::vector<ReportedOrder>& orders) {
    std::vector<AppliedReportLine> applied;
    store_.Write([&](AccountSession& session) {
        // Read first, as every change that may touch several members does (see QueueLength).
        session.QueueLength();
        applied.clear();
        for (const ReportedOrder& reported : orders) {
            auto known = session.FindOrder(reported.tradeId);
            applied.push_back(known ? ApplyToKnownOrder(session, *known, reported)
                                    : ApplyToNewOrder(session, reported));
        }
    });
    return applied;
}

}  // namespace qinghe::service
