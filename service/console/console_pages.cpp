/*
 * Serves the staff console. Handle matches the method and path against the route table, requires a
 * resumed session for all but the sign-in routes, checks the form token on each signed-in post and
 * the paying right where a route needs it, then runs the route's handler. Read-only pages gather
 * rows inside store reads, while changes go through the account rules with an audit witness that
 * records them in the same transaction. Every page is a mustache template rendered into the shared
 * layout, and a store error on any route becomes a 503 message.
 */
#include "service/console/console_pages.h"

#include <kainjow/mustache.hpp>

#include <algorithm>
#include <functional>
#include <optional>
#include <ranges>

#include "service/console/console_templates.h"
#include "service/wire_text.h"
#include "util/money.h"

namespace qinghe::service {

namespace mustache = kainjow::mustache;
namespace templates = console_templates;

namespace {

// Only this many of the newest audit records are shown, and kImportRunsShown caps import runs the
// same way.
constexpr std::int64_t kAuditRecordsShown = 200;
constexpr std::int64_t kImportRunsShown = 100;
// Seconds, as Max-Age text: a sign-in form left open longer than this loses its cookie and is
// refused.
constexpr std::string_view kSignInCookieLifetime = "600";

// Refusals missing from this table still get a message, built in RefusalMessage from RefusalText.
constexpr std::pair<Refusal, std::string_view> kRefusalMessages[] = {
    {Refusal::UnknownMember, "没有这个会员"},
    {Refusal::NotEnoughAvailable, "可提现余额不足，不能撤销已结算的订单"},
    {Refusal::UnknownOrder, "没有这个订单"},
    {Refusal::AlreadySettled, "订单已结算"},
    {Refusal::NothingToSettle, "没有可结算的订单"},
    {Refusal::UnknownWithdrawal, "没有这笔提现"},
    {Refusal::AlreadyPaid, "这笔提现已付款"},
    {Refusal::AlreadyRejected, "这笔提现已拒绝"},
    {Refusal::WrongCode, "验证码不对，没有付款"},
    {Refusal::AlreadyReversed, "订单已撤销"},
};

std::string RefusalMessage(Refusal refusal) {
    for (const auto& [known, message] : kRefusalMessages)
        if (known == refusal) return std::string(message);
    return "操作被拒绝：" + std::string(RefusalText(refusal));
}

// The template is parsed again on each call.
std::string Render(std::string_view text, const mustache::data& data) {
    mustache::mustache page{std::string(text)};
    return page.render(data);
}

// Used both for the audit record's before and after texts and for the messages shown after a
// change.
std::string AmountsText(const Member& member) {
    return "可提现 " + YuanText(member.available) + " 元，待付 " + YuanText(member.pending) +
           " 元，已付 " + YuanText(member.paidOut) + " 元";
}

// Reversal wins over settlement, so an order settled and then reversed shows as reversed.
std::string OrderState(const Order& order) {
    if (order.reversed) return "已撤销";
    return order.settled ? "已结算" : "未结算";
}

// Paid is checked before rejected, and the time of that decision is shown with it.
std::string WithdrawalState(const Withdrawal& withdrawal) {
    if (withdrawal.paid) return "已付款 " + withdrawal.paidAt;
    if (withdrawal.rejected) return "已拒绝 " + withdrawal.rejectedAt;
    return "待付";
}

// HttpOnly keeps page scripts from reading the cookie, and SameSite=Strict keeps the browser from
// sending it on requests started by another site; a Max-Age of "0" deletes it, as sign-in and
// sign-out use.
std::string Cookie(std::string_view name, std::string_view value, std::string_view path,
                   std::string_view maxAge) {
    return std::string(name) + "=" + std::string(value) + "; Path=" + std::string(path) +
           "; Max-Age=" + std::string(maxAge) + "; HttpOnly; SameSite=Strict";
}

// Checks only the shape, four digits, dash, two, dash, two, so an impossible month passes; the
// text is used only as a prefix to match stored times.
bool IsDay(std::string_view text) {
    if (text.size() != 10 || text[4] != '-' || text[7] != '-') return false;
    for (size_t i : {0, 1, 2, 3, 5, 6, 8, 9})
        if (text[i] < '0' || text[i] > '9') return false;
    return true;
}

// A member id is tried first, then the member's code.
std::optional<Member> FindNamedMember(AccountSession& session, std::string_view name) {
    if (auto member = session.FindMember(name)) return member;
    return session.FindMemberByCode(name);
}

// A value for the query of a link back to a page.
std::string PercentEncoded(std::string_view text) {
    // Letters, digits, '-', '_' and '.' pass through, and every other byte becomes %XX; "a b#"
    // gives "a%20b%23", and each byte of a multi-byte UTF-8 character is escaped separately.
    constexpr std::string_view kHex = "0123456789ABCDEF";
    std::string encoded;
    for (char c : text) {
        auto byte = static_cast<unsigned char>(c);
        if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
            c == '-' || c == '_' || c == '.') {
            encoded += c;
        } else {
            encoded += '%';
            encoded += kHex[byte >> 4];
            encoded += kHex[byte & 15];
        }
    }
    return encoded;
}

// 303 makes the browser follow with a GET, so reloading the result does not post the form again.
ConsoleReply Redirect(std::string location) {
    return ConsoleReply{.status = 303, .location = std::move(location)};
}

}  // namespace

// Non-ASCII text or fewer than 7 characters is fully hidden, otherwise the first 3 and last 2
// show: "abcdefghijk" gives "abc****jk", and at 7 characters 2 stay hidden.
std::string MaskedAlipayAccount(std::string_view account) {
    const bool ascii =
        std::ranges::all_of(account, [](char c) { return static_cast<unsigned char>(c) < 0x80; });
    if (!ascii || account.size() < 7) return "****";
    return std::string(account.substr(0, 3)) + "****" +
           std::string(account.substr(account.size() - 2));
}

// One request of a signed-in staff member (or of someone signing in).
struct ConsolePages::Context {
    AccountRules& rules;
    AccountStore& store;
    StaffAccounts& staff;
    const Clock& clock;
    const ConsoleRequest& request;
    // Empty for Anyone routes; Handle fills it from the session cookie before running any other
    // route.
    std::optional<SignedInStaff> signedIn{};

    // A post reads its form and a get its query; a missing key gives "".
    std::string Param(const std::string& key) const {
        const QueryParams& params = request.post ? request.form : request.query;
        return SingleValue(params, key).value_or("");
    }

    // The staff block appears only when someone is signed in, with the session's form token and a
    // role text that depends on CanPay.
    ConsoleReply Page(int status, std::string_view title, std::string content) const {
        mustache::data layout;
        layout.set("title", std::string(title));
        layout.set("content", std::move(content));
        if (signedIn) {
            mustache::data signedInStaff;
            signedInStaff.set("name", signedIn->staff.name);
            signedInStaff.set("roleText", std::string(signedIn->CanPay() ? "付款" : "查看"));
            signedInStaff.set("token", signedIn->session.formToken);
            layout.set("staff", signedInStaff);
        }
        return ConsoleReply{.status = status, .body = Render(templates::kLayout, layout)};
    }

    ConsoleReply Message(int status, std::string_view title, std::string message,
                         std::string back) const {
        mustache::data data;
        // Below 300 the message is shown as done, otherwise as refused.
        data.set("kind", std::string(status < 300 ? "done" : "refused"));
        data.set("message", std::move(message));
        data.set("back", std::move(back));
        return Page(status, title, Render(templates::kMessage, data));
    }

    // Dereferences signedIn, so only handlers of SignedIn or Paying routes may call it.
    mustache::data PageData() const {
        mustache::data data;
        data.set("token", signedIn->session.formToken);
        data.set("canPay", signedIn->CanPay());
        return data;
    }

    // Records the change in the audit log inside the change's own transaction.
    ChangeWitness Audit(std::string action) const {
        // The rules call this with the member before and after the change, inside the change's
        // transaction, so the record is kept or dropped with the change. It captures this, so it
        // must run while the Context is alive.
        return [this, action = std::move(action)](AccountSession& session, const Member& before,
                                                  const Member& after) {
            session.AddAuditRecord(AuditRecord{.staffName = signedIn->staff.name,
                                               .action = action + "（会员 " + after.memberId + "）",
                                               .at = LocalDateTimeText(clock()),
                                               .before = AmountsText(before),
                                               .after = AmountsText(after)});
        };
    }
};

namespace {

using Context = ConsolePages::Context;

// Each showing makes a fresh random token, put both in the form and in a cookie limited to /login;
// SignIn accepts the post only when the two match, which a page of another site cannot arrange.
ConsoleReply SignInPage(const Context& c, int status, std::string message) {
    const std::string token = RandomHex(16);
    mustache::data data;
    data.set("token", token);
    if (!message.empty()) data.set("message", std::move(message));
    ConsoleReply reply = c.Page(status, "员工登录", Render(templates::kSignIn, data));
    reply.cookies.push_back(Cookie(kSignInCookie, token, "/login", kSignInCookieLifetime));
    return reply;
}

ConsoleReply ShowSignIn(Context& c) {
    return SignInPage(c, 200, "");
}

ConsoleReply SignIn(Context& c) {
    const std::string token = c.Param("token");
    // An empty form token is refused before comparing, so an empty form cannot match a missing
    // cookie.
    if (token.empty() || !SecretsEqual(token, c.request.signInToken))
        return SignInPage(c, 403, "登录表单已失效，请重新登录");
    auto outcome = c.staff.SignIn(c.Param("name"), c.Param("password"));
    // Too many failures gives 429; every other refusal gives one message, so the reply does not
    // tell a wrong name from a wrong password.
    if (auto* refusal = std::get_if<SignInRefusal>(&outcome))
        return *refusal == SignInRefusal::WaitBeforeTrying
                   ? SignInPage(c, 429, "登录失败次数太多，请稍后再试")
                   : SignInPage(c, 401, "用户名或密码不对");
    const auto& created = std::get<NewStaffSession>(outcome);
    ConsoleReply reply = Redirect("/withdrawals");
    // The session cookie lasts as long as the staff session, in whole seconds, and the sign-in
    // cookie is deleted since it is no longer needed.
    const auto lifetime =
        std::chrono::duration_cast<std::chrono::seconds>(kStaffSessionLifetime).count();
    reply.cookies.push_back(Cookie(kSessionCookie, created.id, "/", std::to_string(lifetime)));
    reply.cookies.push_back(Cookie(kSignInCookie, "", "/login", "0"));
    return reply;
}

ConsoleReply SignOut(Context& c) {
    // The server session ends first, then the cookie is expired.
    c.staff.SignOut(c.request.sessionId);
    ConsoleReply reply = Redirect("/login");
    reply.cookies.push_back(Cookie(kSessionCookie, "", "/", "0"));
    return reply;
}

ConsoleReply ShowWithdrawals(Context& c) {
    mustache::data data = c.PageData();
    mustache::list rows;
    for (const WithdrawalListing& listing : c.rules.ListWithdrawals(true)) {
        const Withdrawal& w = listing.withdrawal;
        mustache::data row;
        row.set("key", std::to_string(w.key));
        row.set("member", listing.memberId);
        row.set("amount", YuanText(w.amount));
        // Only staff who can pay see the full Alipay account; others see it masked.
        row.set("alipay",
                c.signedIn->CanPay() ? w.alipayAccount : MaskedAlipayAccount(w.alipayAccount));
        row.set("appliedAt", w.appliedAt);
        rows.push_back(row);
    }
    data.set("withdrawals", rows);
    return c.Page(200, "待付提现", Render(templates::kWithdrawals, data));
}

std::optional<std::int64_t> WithdrawalKey(const Context& c) {
    // A missing or non-numeric id gives nothing, which the callers answer with 400 before calling
    // the rules.
    return ParseWhole<std::int64_t>(c.Param("id"));
}

ConsoleReply PayWithdrawal(Context& c) {
    auto key = WithdrawalKey(c);
    if (!key) return c.Message(400, "没有完成", "没有这笔提现", "/withdrawals");
    const std::string what = "提现 #" + std::to_string(*key);
    // The code from the form goes to the rules, which refuse a wrong one with WrongCode; every
    // refusal is answered with 409.
    auto outcome = c.rules.MarkWithdrawalPaid(*key, c.Param("code"), c.Audit("付款 " + what));
    if (auto* refusal = std::get_if<Refusal>(&outcome))
        return c.Message(409, "没有完成", RefusalMessage(*refusal), "/withdrawals");
    const auto& decided = std::get<DecidedWithdrawal>(outcome);
    return c.Message(200, "已完成",
                     what + " 已付款 " + YuanText(decided.withdrawal.amount) + " 元（会员 " +
                         decided.member.memberId + "，" + AmountsText(decided.member) + "）",
                     "/withdrawals");
}

ConsoleReply RejectWithdrawal(Context& c) {
    auto key = WithdrawalKey(c);
    if (!key) return c.Message(400, "没有完成", "没有这笔提现", "/withdrawals");
    const std::string what = "提现 #" + std::to_string(*key);
    // On success the message states that the amount went back to the member's available balance.
    auto outcome = c.rules.RejectWithdrawal(*key, c.Audit("拒绝 " + what));
    if (auto* refusal = std::get_if<Refusal>(&outcome))
        return c.Message(409, "没有完成", RefusalMessage(*refusal), "/withdrawals");
    const auto& decided = std::get<DecidedWithdrawal>(outcome);
    return c.Message(200, "已完成",
                     what + " 已拒绝，" + YuanText(decided.withdrawal.amount) +
                         " 元退回可提现（会员 " + decided.member.memberId + "，" +
                         AmountsText(decided.member) + "）",
                     "/withdrawals");
}

// A query is matched as a trade id first, and failing that as a member id or code, whose orders
// are then all listed; an empty query reads nothing.
ConsoleReply ShowOrders(Context& c) {
    const std::string query = c.Param("q");
    mustache::data data = c.PageData();
    data.set("query", query);
    data.set("searched", !query.empty());
    mustache::list rows;
    if (!query.empty()) {
        c.store.Read([&](AccountSession& session) {
            // Rows are cleared at the start of the callback, so if Read calls it more than once
            // rows from an earlier call are not listed twice.
            rows = mustache::list();
            std::vector<Order> orders;
            if (auto order = session.FindOrder(query))
                orders.push_back(*order);
            else if (auto member = FindNamedMember(session, query))
                orders = session.Orders(member->key);
            for (const Order& order : orders) {
                auto member = session.FindMemberByKey(order.memberKey);
                mustache::data row;
                row.set("tradeId", order.tradeId);
                row.set("member", member ? member->memberId : std::string());
                row.set("title", order.title);
                row.set("paidFee", YuanText(order.paidFee));
                row.set("commission", YuanText(order.commission));
                row.set("payTime", order.payTime);
                row.set("state", OrderState(order));
                // Only an order neither settled nor reversed can be settled, while any order not
                // yet reversed, settled or not, can be reversed.
                row.set("canSettle", !order.settled && !order.reversed);
                row.set("canReverse", !order.reversed);
                rows.push_back(row);
            }
        });
    }
    data.set("hasOrders", !rows.empty());
    data.set("orders", rows);
    return c.Page(200, "订单", Render(templates::kOrders, data));
}

ConsoleReply SettleOrder(Context& c) {
    const std::string tradeId = c.Param("trade_id");
    // The link back repeats the search for this trade id, encoded so characters such as '&' or '#'
    // cannot break the query.
    const std::string back = "/orders?q=" + PercentEncoded(tradeId);
    auto outcome = c.rules.SettleOrder(tradeId, c.Audit("结算 订单 " + tradeId));
    if (auto* refusal = std::get_if<Refusal>(&outcome))
        return c.Message(409, "没有完成", RefusalMessage(*refusal), back);
    const auto& settled = std::get<SettledOrders>(outcome);
    return c.Message(200, "已完成",
                     "订单 " + tradeId + " 已结算（会员 " + settled.member.memberId + "，" +
                         AmountsText(settled.member) + "）",
                     back);
}

ConsoleReply ReverseOrder(Context& c) {
    const std::string tradeId = c.Param("trade_id");
    const std::string back = "/orders?q=" + PercentEncoded(tradeId);
    auto outcome = c.rules.ReverseOrder(tradeId, c.Audit("撤销 订单 " + tradeId));
    if (auto* refusal = std::get_if<Refusal>(&outcome))
        return c.Message(409, "没有完成", RefusalMessage(*refusal), back);
    const auto& reversed = std::get<ReversedOrder>(outcome);
    // The message gives the commission the reversal took back.
    return c.Message(200, "已完成",
                     "订单 " + tradeId + " 已撤销，收回返利 " + YuanText(reversed.takenBack) +
                         " 元（会员 " + reversed.member.memberId + "，" +
                         AmountsText(reversed.member) + "）",
                     back);
}

// The queue places and withdrawals shown are capped at kSnapshotRecordLimit each, while orders are
// all listed; when no member matches, the page shows the search without a member.
ConsoleReply ShowMember(Context& c) {
    const std::string query = c.Param("id");
    mustache::data data = c.PageData();
    data.set("query", query);
    data.set("searched", !query.empty());
    if (!query.empty()) {
        c.store.Read([&](AccountSession& session) {
            auto member = FindNamedMember(session, query);
            if (!member) return;
            mustache::data shown;
            shown.set("memberId", member->memberId);
            shown.set("available", YuanText(member->available));
            shown.set("pending", YuanText(member->pending));
            shown.set("paidOut", YuanText(member->paidOut));
            shown.set("createdAt", member->createdAt);
            mustache::list places;
            for (const QueuePlace& place :
                 session.NewestQueuePlaces(member->key, kSnapshotRecordLimit)) {
                mustache::data row;
                row.set("position", std::to_string(place.position));
                row.set("boughtAt", place.boughtAt);
                row.set("paidOut", std::string(place.paidOut ? "是" : "否"));
                places.push_back(row);
            }
            mustache::list orders;
            for (const Order& order : session.Orders(member->key)) {
                mustache::data row;
                row.set("tradeId", order.tradeId);
                row.set("title", order.title);
                row.set("commission", YuanText(order.commission));
                row.set("payTime", order.payTime);
                row.set("state", OrderState(order));
                orders.push_back(row);
            }
            mustache::list withdrawals;
            for (const Withdrawal& w :
                 session.NewestWithdrawals(member->key, kSnapshotRecordLimit)) {
                mustache::data row;
                row.set("key", std::to_string(w.key));
                row.set("amount", YuanText(w.amount));
                row.set("appliedAt", w.appliedAt);
                row.set("state", WithdrawalState(w));
                withdrawals.push_back(row);
            }
            shown.set("hasPlaces", !places.empty());
            shown.set("places", places);
            shown.set("hasOrders", !orders.empty());
            shown.set("orders", orders);
            shown.set("hasWithdrawals", !withdrawals.empty());
            shown.set("withdrawals", withdrawals);
            data.set("member", shown);
        });
    }
    return c.Page(200, "会员", Render(templates::kMember, data));
}

ConsoleReply ShowTotals(Context& c) {
    std::string day = c.Param("day");
    // A missing or malformed day falls back to today, the first 10 characters of the local
    // date-time text.
    if (!IsDay(day)) day = LocalDateTimeText(c.clock()).substr(0, 10);
    std::int64_t orders = 0, payments = 0;
    Fen paidFees = 0, commission = 0, paidOut = 0;
    c.store.Read([&](AccountSession& session) {
        // Reset at the start of the callback, so if Read calls it again the sums start from zero.
        orders = payments = 0;
        paidFees = commission = paidOut = 0;
        // Reads every member's orders to total one day; an order counts when not reversed and its
        // pay time starts with the day.
        for (const Member& member : session.Members())
            for (const Order& order : session.Orders(member.key)) {
                if (order.reversed || !order.payTime.starts_with(day)) continue;
                ++orders;
                paidFees += order.paidFee;
                commission += order.commission;
            }
        for (const Withdrawal& w : session.Withdrawals(std::nullopt)) {
            // Only paid withdrawals count, by the day they were paid rather than applied for.
            if (!w.paid || !w.paidAt.starts_with(day)) continue;
            ++payments;
            paidOut += w.amount;
        }
    });
    mustache::data data = c.PageData();
    data.set("day", day);
    data.set("orders", std::to_string(orders));
    data.set("paidFees", YuanText(paidFees));
    data.set("commission", YuanText(commission));
    data.set("payments", std::to_string(payments));
    data.set("paidOut", YuanText(paidOut));
    return c.Page(200, "当日汇总 " + day, Render(templates::kTotals, data));
}

ConsoleReply ShowAudit(Context& c) {
    mustache::list rows;
    c.store.Read([&](AccountSession& session) {
        rows = mustache::list();
        for (const AuditRecord& record : session.NewestAuditRecords(kAuditRecordsShown)) {
            mustache::data row;
            row.set("at", record.at);
            row.set("staff", record.staffName);
            row.set("action", record.action);
            row.set("before", record.before);
            row.set("after", record.after);
            rows.push_back(row);
        }
    });
    mustache::data data = c.PageData();
    data.set("hasRecords", !rows.empty());
    data.set("records", rows);
    return c.Page(200, "操作记录", Render(templates::kAudit, data));
}

ConsoleReply ShowImportRuns(Context& c) {
    mustache::list rows;
    c.store.Read([&](AccountSession& session) {
        rows = mustache::list();
        for (const ImportRun& run : session.NewestImportRuns(kImportRunsShown)) {
            mustache::list refusals;
            // Refused lines are stored as one newline-separated text, and empty pieces are
            // dropped.
            for (const auto& line : std::views::split(run.refusedLines, '\n'))
                if (!line.empty()) refusals.push_back(std::string(line.begin(), line.end()));
            mustache::data row;
            row.set("at", run.at);
            row.set("source", run.source);
            row.set("read", std::to_string(run.read));
            row.set("added", std::to_string(run.added));
            row.set("changed", std::to_string(run.changed));
            row.set("unchanged", std::to_string(run.unchanged));
            row.set("refused", std::to_string(run.refused));
            row.set("refusals", refusals);
            rows.push_back(row);
        }
    });
    mustache::data data = c.PageData();
    data.set("hasRuns", !rows.empty());
    data.set("runs", rows);
    return c.Page(200, "导入记录", Render(templates::kImportRuns, data));
}

// Anyone needs no session, SignedIn needs one, and Paying also needs CanPay.
enum class Access { Anyone, SignedIn, Paying };

struct Route {
    bool post;
    std::string_view path;
    Access access;
    ConsoleReply (*handle)(Context&);
};

// Matched on method and exact path; /login appears twice, GET to show the form and POST to sign
// in.
constexpr Route kRoutes[] = {
    {false, "/login", Access::Anyone, ShowSignIn},
    {true, "/login", Access::Anyone, SignIn},
    {true, "/logout", Access::SignedIn, SignOut},
    {false, "/withdrawals", Access::SignedIn, ShowWithdrawals},
    {true, "/withdrawals/pay", Access::Paying, PayWithdrawal},
    {true, "/withdrawals/reject", Access::Paying, RejectWithdrawal},
    {false, "/orders", Access::SignedIn, ShowOrders},
    {true, "/orders/settle", Access::Paying, SettleOrder},
    {true, "/orders/reverse", Access::Paying, ReverseOrder},
    {false, "/member", Access::SignedIn, ShowMember},
    {false, "/totals", Access::SignedIn, ShowTotals},
    {false, "/imports", Access::SignedIn, ShowImportRuns},
    {false, "/audit", Access::SignedIn, ShowAudit},
};

}  // namespace

ConsolePages::ConsolePages(AccountRules& rules, AccountStore& store, StaffAccounts& staff,
                           Clock clock)
    : rules_(rules), store_(store), staff_(staff), clock_(std::move(clock)) {}

ConsoleReply ConsolePages::Handle(const ConsoleRequest& request) {
    Context c{
        .rules = rules_, .store = store_, .staff = staff_, .clock = clock_, .request = request};
    try {
        // The bare root is sent on to the withdrawals page before the table is searched.
        if (!request.post && request.path == "/") return Redirect("/withdrawals");
        const auto route = std::ranges::find_if(kRoutes, [&](const Route& r) {
            return r.post == request.post && r.path == request.path;
        });
        if (route == std::end(kRoutes)) return c.Message(404, "没有这个页面", "没有这个页面", "/");
        // Sign-in routes run before the session is resumed, so their pages never show the staff
        // block.
        if (route->access == Access::Anyone) return route->handle(c);
        c.signedIn = staff_.Resume(request.sessionId);
        if (!c.signedIn)
            return request.post ? c.Message(403, "请先登录", "请先登录", "/login")
                                : Redirect("/login");
        // Every form carries its session's token: a page of another site cannot post one.
        if (request.post && !SecretsEqual(c.Param("token"), c.signedIn->session.formToken))
            return c.Message(403, "没有完成", "表单已失效，请刷新页面后重试", "/");
        // Checked after the form token, so a post with a stale token is refused as expired before
        // its role is considered.
        if (route->access == Access::Paying && !c.signedIn->CanPay())
            return c.Message(403, "没有完成", "这个账号只能查看，不能付款、拒绝、结算或撤销", "/");
        return route->handle(c);
    } catch (const StoreError&) {
        // Any store error thrown by a route, reading or changing, ends as this message, and the
        // layout still shows the staff block when the session was resumed.
        return c.Message(503, "数据库暂时不能使用", "数据库暂时不能使用，请稍后再试", "/");
    }
}

}  // namespace qinghe::service
