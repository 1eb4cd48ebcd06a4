#include "service/account_rules.h"

#include <random>

#include "search/request_signing.h"
#include "service/wire_text.h"
#include "util/gbk.h"

namespace qinghe::service {

namespace {

constexpr size_t kMinMemberIdBytes = 5;
constexpr size_t kMaxMemberIdBytes = 15;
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

// FindNamedMember, and created when unknown and the text can be a member number (links carry
// the code, which is the whole number for numbers of up to 12 bytes).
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

// Place k is paid out as soon as the queue holds 3k + 1 places.
void PayOutReachedPlace(AccountSession& session, std::int64_t queueLength) {
    if (queueLength < 4 || (queueLength - 1) % 3 != 0) return;
    auto place = session.FindQueuePlace((queueLength - 1) / 3);
    if (!place || place->paidOut) return;
    session.MarkQueuePlacePaidOut(place->position);
    session.ChangeAmounts(place->memberKey, kQueuePlacePayout, 0, 0);
}

AccountSnapshot ReadSnapshot(AccountSession& session, const Member& member) {
    return AccountSnapshot{.member = member,
                           .orders = session.Orders(member.key),
                           .withdrawals = session.Withdrawals(member.key),
                           .places = session.QueuePlaces(member.key),
                           .queueLength = session.QueueLength()};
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
    switch (refusal) {
        case Refusal::InvalidMemberId:
            return "invalid member number";
        case Refusal::UnknownMember:
            return "unknown member";
        case Refusal::NotEnoughAvailable:
            return "not enough available";
        case Refusal::BelowMinimumWithdrawal:
            return "below the minimum withdrawal";
        case Refusal::AlipayAccountTooShort:
            return "alipay account too short";
        case Refusal::NoQueuePlace:
            return "no queue place";
        case Refusal::InvalidText:
            return "invalid text";
        case Refusal::InvalidAmount:
            return "invalid amount";
        case Refusal::DuplicateTradeId:
            return "duplicate trade id";
        case Refusal::UnknownOrder:
            return "unknown order";
        case Refusal::AlreadySettled:
            return "already settled";
        case Refusal::NothingToSettle:
            return "nothing to settle";
        case Refusal::UnknownWithdrawal:
            return "unknown withdrawal";
        case Refusal::AlreadyPaid:
            return "already paid";
    }
    return "refused";
}

AccountRules::AccountRules(AccountStore& store, Clock clock)
    : store_(store), clock_(std::move(clock)) {}

bool AccountRules::IsMemberId(std::string_view memberId) {
    auto gbk = Utf8TextToGbk(memberId);
    return gbk && gbk->size() >= kMinMemberIdBytes && gbk->size() <= kMaxMemberIdBytes;
}

Outcome<AccountSnapshot> AccountRules::Snapshot(std::string_view memberId) {
    if (!IsMemberId(memberId)) return Refusal::InvalidMemberId;
    std::optional<AccountSnapshot> snapshot;
    store_.Read([&](AccountSession& session) {
        if (auto member = session.FindMember(memberId)) snapshot = ReadSnapshot(session, *member);
    });
    if (snapshot) return *snapshot;
    store_.Write([&](AccountSession& session) {
        auto member = session.FindMember(memberId);
        if (!member)
            member = session.AddMember(memberId, CodeOf(memberId), LocalDateTimeText(clock_()));
        snapshot = ReadSnapshot(session, *member);
    });
    return *snapshot;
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
        if (auto earlier = session.RecentOutcome(member->key, kQueueRequestKind, requestKey,
                                                 UnixSeconds(now - kRepeatWindow))) {
            outcome = QueueJoined{.places = std::stoll(*earlier)};
            return;
        }
        if (places > member->available / kQueuePlacePrice) {
            outcome = Refusal::NotEnoughAvailable;
            return;
        }
        session.ChangeAmounts(member->key, -places * kQueuePlacePrice, 0, 0);
        std::string boughtAt = LocalDateTimeText(now);
        for (std::int64_t i = 1; i <= places; ++i) {
            session.AddQueuePlace(
                QueuePlace{.position = length + i, .memberKey = member->key, .boughtAt = boughtAt});
            PayOutReachedPlace(session, length + i);
        }
        session.RememberOutcome(member->key, kQueueRequestKind, requestKey, std::to_string(places),
                                UnixSeconds(now), UnixSeconds(now - kForgetRequestsAfter));
        outcome = QueueJoined{.places = places};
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
        if (auto earlier = session.RecentOutcome(member->key, kWithdrawalRequestKind, requestKey,
                                                 UnixSeconds(now - kRepeatWindow))) {
            outcome = WithdrawalAccepted{.code = *earlier};
            return;
        }
        // In the order the client checks them, so both refuse the same input for the same reason.
        std::optional<Refusal> refusal;
        if (amount > member->available)
            refusal = Refusal::NotEnoughAvailable;
        else if (amount < kMinimumWithdrawal)
            refusal = Refusal::BelowMinimumWithdrawal;
        else if (GbkLength(alipayAccount) < kMinimumAlipayAccountBytes)
            refusal = Refusal::AlipayAccountTooShort;
        else if (!IsStorableText(alipayAccount, kMaxShortTextBytes))
            refusal = Refusal::InvalidText;
        else if (session.QueuePlaces(member->key).empty())
            refusal = Refusal::NoQueuePlace;
        if (refusal) {
            outcome = *refusal;
            return;
        }
        session.ChangeAmounts(member->key, -amount, amount, 0);
        std::string code = RandomText(kCodeAlphabet, kCodeLength);
        Withdrawal withdrawal;
        withdrawal.memberKey = member->key;
        withdrawal.amount = amount;
        withdrawal.alipayAccount = alipayAccount;
        withdrawal.code = code;
        withdrawal.appliedAt = LocalDateTimeText(now);
        session.AddWithdrawal(withdrawal);
        session.RememberOutcome(member->key, kWithdrawalRequestKind, requestKey, code,
                                UnixSeconds(now), UnixSeconds(now - kForgetRequestsAfter));
        outcome = WithdrawalAccepted{.code = code};
    });
    return outcome;
}

Outcome<RecordedOrder> AccountRules::RecordPurchase(std::string_view memberCode,
                                                    std::string_view title, Fen unitPrice,
                                                    Fen unitCommission, std::int64_t pieces) {
    if (pieces < 1 || unitPrice < 0 || unitCommission < 0) return Refusal::InvalidAmount;
    if (!IsStorableText(title, kMaxTitleBytes)) return Refusal::InvalidText;
    auto now = clock_();
    std::string nowText = LocalDateTimeText(now);
    Outcome<RecordedOrder> outcome = Refusal::InvalidMemberId;
    store_.Write([&](AccountSession& session) {
        Fen paidFee = unitPrice * pieces;
        outcome = InsertOrder(session, memberCode,
                              Order{.title = std::string(title),
                                    .paidFee = paidFee,
                                    .pieces = pieces,
                                    .commission = unitCommission * pieces,
                                    .points = paidFee / kFenPerYuan,
                                    .payTime = nowText,
                                    .tradeId = NewTradeId(session, now)},
                              nowText);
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

Outcome<SettledOrders> AccountRules::SettleOrder(std::string_view tradeId) {
    Outcome<SettledOrders> outcome = Refusal::UnknownOrder;
    store_.Write([&](AccountSession& session) {
        auto order = session.FindOrder(tradeId);
        if (!order) return;
        if (order->settled) {
            outcome = Refusal::AlreadySettled;
            return;
        }
        session.MarkOrderSettled(order->key);
        session.ChangeAmounts(order->memberKey, order->commission, 0, 0);
        order->settled = true;
        outcome =
            SettledOrders{.member = *session.FindMemberByKey(order->memberKey), .orders = {*order}};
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
            if (order.settled) continue;
            session.MarkOrderSettled(order.key);
            session.ChangeAmounts(owner->key, order.commission, 0, 0);
            order.settled = true;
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

Outcome<PaidWithdrawal> AccountRules::MarkWithdrawalPaid(std::int64_t withdrawalKey) {
    auto now = clock_();
    Outcome<PaidWithdrawal> outcome = Refusal::UnknownWithdrawal;
    store_.Write([&](AccountSession& session) {
        auto withdrawal = session.FindWithdrawal(withdrawalKey);
        if (!withdrawal) return;
        if (withdrawal->paid) {
            outcome = Refusal::AlreadyPaid;
            return;
        }
        withdrawal->paid = true;
        withdrawal->paidAt = LocalDateTimeText(now);
        session.MarkWithdrawalPaid(withdrawal->key, withdrawal->paidAt);
        session.ChangeAmounts(withdrawal->memberKey, 0, -withdrawal->amount, withdrawal->amount);
        outcome = PaidWithdrawal{.member = *session.FindMemberByKey(withdrawal->memberKey),
                                 .withdrawal = *withdrawal};
    });
    return outcome;
}

std::vector<MemberSummary> AccountRules::ListMembers() {
    std::vector<MemberSummary> summaries;
    store_.Read([&](AccountSession& session) {
        for (Member& member : session.Members()) {
            MemberSummary summary{.member = member};
            for (const Order& order : session.Orders(member.key)) {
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
            if (unpaidOnly && withdrawal.paid) continue;
            auto member = session.FindMemberByKey(withdrawal.memberKey);
            listings.push_back({.withdrawal = std::move(withdrawal),
                                .memberId = member ? member->memberId : std::string()});
        }
    });
    return listings;
}

}  // namespace qinghe::service
