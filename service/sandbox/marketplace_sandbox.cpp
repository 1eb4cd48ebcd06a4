/*
 * Answers the marketplace sandbox's requests. Each handler reads its QueryParams and refuses
 * malformed input with an error page or plain text. Otherwise it returns a WebReply with the body,
 * content type, a short result and the member for the request log. Member codes and keywords
 * arrive as GBK bytes and are checked and turned into UTF-8 before use. Purchases go into books_,
 * which OrderReport and ChangeOrderState read and change, and those two answer only a caller
 * holding the report secret.
 */
#include "service/sandbox/marketplace_sandbox.h"

#include <algorithm>
#include <optional>

#include "service/sandbox/goods_picture.h"
#include "service/sandbox/sandbox_pages.h"
#include "service/wire_text.h"
#include "util/gbk.h"
#include "util/vendor_config.h"

namespace qinghe::service {

namespace {

constexpr const char* kXmlType = "text/xml; charset=UTF-8";
constexpr const char* kHtmlType = "text/html; charset=UTF-8";
constexpr const char* kPngType = "image/png";
constexpr const char* kPlainType = "text/plain; charset=UTF-8";
constexpr const char* kCsvType = "text/csv; charset=UTF-8";
constexpr int kMaxPieces = 99;
constexpr size_t kSearchPageLimit = 40;
// A member code must be 5 to 12 bytes of GBK text; outside that range, MemberCodeOf gives none.
constexpr size_t kMinMemberCodeBytes = 5;
constexpr size_t kMaxMemberCodeBytes = 12;

WebReply Page(int status, std::string html, std::string result) {
    return MakeReply(status, kHtmlType, std::move(html), std::move(result));
}

// At most nine characters, so any value fits an int (999999999 is below 2^31). An empty, missing
// or unparsed value gives none.
std::optional<int> ReadInt(const QueryParams& params, const std::string& key) {
    auto text = SingleValue(params, key);
    if (!text || text->empty() || text->size() > 9) return std::nullopt;
    return ParseWhole<int>(*text);
}

// Null for a missing, malformed or unknown commId.
const Goods* GoodsOf(const QueryParams& params) {
    auto id = ReadInt(params, "commId");
    return id ? FindGoods(*id) : nullptr;
}

// The member code a link carries (GBK), when it is one a member number can give.
std::optional<std::string> MemberCodeOf(const QueryParams& params) {
    auto code = SingleValue(params, "outInfo");
    if (!code || code->size() < kMinMemberCodeBytes || code->size() > kMaxMemberCodeBytes ||
        !GbkTextToUtf8(*code))
        return std::nullopt;
    return code;
}

// The GBK text of a value as UTF-8; empty when missing or not GBK text.
std::string TextOf(const QueryParams& params, const std::string& key) {
    auto value = SingleValue(params, key);
    return value ? GbkTextToUtf8(*value).value_or("") : "";
}

}  // namespace

MarketplaceSandbox::MarketplaceSandbox(Clock clock, std::string baseUrl, std::string reportSecret)
    : clock_(clock),
      baseUrl_(std::move(baseUrl)),
      reportSecret_(std::move(reportSecret)),
      books_(std::move(clock)) {}

WebReply MarketplaceSandbox::Search(const QueryParams& params) {
    // The check is given the time of day from clock_, as seconds since midnight.
    auto checked = CheckSearchRequest(params, SecondsSinceMidnight(clock_()));
    WebReply reply;
    reply.contentType = kXmlType;
    if (auto* fault = std::get_if<SearchFault>(&checked)) {
        // Missing parameters and unsupported requests give 400; every other fault gives 403.
        bool forbidden =
            *fault != SearchFault::MissingParameter && *fault != SearchFault::Unsupported;
        reply.status = forbidden ? 403 : 400;
        reply.body = SearchErrorXml(*fault);
        reply.result = std::string("refused: ") + SearchFaultText(*fault);
        // On a refused search, the logged member is outInfo as given, converted only if it is GBK.
        reply.member = TextOf(params, "outInfo");
        return reply;
    }
    const auto& query = std::get<SearchQuery>(checked);
    // The keyword is searched as UTF-8 and the page size is the limit; total still counts all
    // matches.
    auto matches = SearchGoods(GbkToUtf8(query.keyword), static_cast<size_t>(query.pageSize));
    reply.body = SearchAnswerXml(matches, baseUrl_, query.memberCode);
    reply.result =
        std::to_string(matches.goods.size()) + " of " + std::to_string(matches.total) + " goods";
    reply.member = LogText(query.memberCode);
    return reply;
}

WebReply MarketplaceSandbox::GoodsPage(const QueryParams& params) {
    const Goods* goods = GoodsOf(params);
    if (!goods)
        return Page(404, MessagePageHtml("拍拍网", "商品不存在或已下架。"), "no such goods");
    // An invalid member code doesn't refuse the page; the page is shown with an empty code.
    auto code = MemberCodeOf(params);
    WebReply reply = Page(200, GoodsPageHtml(*goods, code.value_or("")), "goods page");
    reply.member = LogText(code);
    return reply;
}

WebReply MarketplaceSandbox::Buy(const QueryParams& params) {
    const Goods* goods = GoodsOf(params);
    auto code = MemberCodeOf(params);
    auto pieces = ReadInt(params, "pieces");
    // A missing or unknown goods, an invalid member code or pieces outside 1 to 99 refuses the
    // purchase with 400 before anything reaches books_.
    if (!goods || !code || !pieces || *pieces < 1 || *pieces > kMaxPieces)
        return Page(400, MessagePageHtml("拍拍网", "购买信息有误，请返回商品页重新购买。"),
                    "refused: malformed purchase");
    // The books get the member code as UTF-8, and the reply's result names the new trade id.
    ReportedOrder order = books_.RecordPurchase(*goods, GbkToUtf8(*code), *pieces);
    WebReply reply = Page(200, PurchasePageHtml(*goods, order), "bought, order " + order.tradeId);
    reply.member = LogText(code);
    return reply;
}

WebReply MarketplaceSandbox::Picture(std::string_view goodsNumber) {
    // The number comes from the path, not the query; a non-number or unknown goods gives a 404
    // HTML page instead of a picture.
    const auto id = ParseWhole<int>(goodsNumber);
    const Goods* goods = id ? FindGoods(*id) : nullptr;
    if (!goods) return Page(404, MessagePageHtml("拍拍网", "图片不存在。"), "no such picture");
    return MakeReply(200, kPngType, GoodsPicturePng(*goods), "picture");
}

WebReply MarketplaceSandbox::Transfer(const QueryParams& params) {
    // from=P-<affiliate id>-<member code>; the vendor's links only.
    std::optional<std::string> member;
    std::string prefix = "P-" + Vendor().dangdangAffiliateId + "-";
    // Another prefix, or an empty or non-GBK remainder, leaves no member; the page is shown either
    // way.
    if (auto from = SingleValue(params, "from"); from && from->starts_with(prefix))
        if (auto code = GbkTextToUtf8(from->substr(prefix.size())); code && !code->empty())
            member = *code;

    // backurl is Dangdang's own search page with the keyword; the browser is sent to this
    // sandbox's search page with the same keyword, never to an address taken from the query.
    std::string keywordGbk;
    if (auto back = SingleValue(params, "backurl")) {
        // The keyword is everything after the first "key=" in backurl; a value that isn't GBK
        // gives an empty keyword.
        size_t key = back->find("key=");
        if (key != std::string::npos) keywordGbk = back->substr(key + 4);
    }
    auto keyword = GbkTextToUtf8(keywordGbk).value_or("");
    WebReply reply = Page(200, TransferPageHtml(SearchLink(keyword), keyword, member), "transfer");
    reply.member = member.value_or("");
    return reply;
}

WebReply MarketplaceSandbox::DangdangSearch(const QueryParams& params) {
    std::string keyword = TextOf(params, "key");
    // A missing or non-GBK key searches with an empty keyword, which matches every goods, so the
    // page lists the 40 best sellers.
    auto matches = SearchGoods(keyword, kSearchPageLimit);
    return Page(200, DangdangSearchPageHtml(keyword, matches),
                std::to_string(matches.total) + " goods");
}

WebReply MarketplaceSandbox::SearchPage(const QueryParams& params) {
    // Only mod=forum goes to the forum; any other mod, or none, goes to the Dangdang search.
    return SingleValue(params, "mod") == std::optional<std::string>("forum")
               ? ForumSearch(params)
               : DangdangSearch(params);
}

// A missing formhash is an empty optional, which never equals the token, so it is refused like a
// wrong one.
WebReply MarketplaceSandbox::ForumSearch(const QueryParams& params) {
    // The forum only searches for a form it gave out itself.
    if (SingleValue(params, "formhash") != std::optional<std::string>(Vendor().forumFormToken))
        return Page(403, MessagePageHtml("青禾论坛", "您的请求来路不明，请返回重试。"),
                    "refused: form token");
    return Page(200, ForumSearchPageHtml(TextOf(params, "srchtxt")), "forum search");
}

WebReply MarketplaceSandbox::ForumThread(const QueryParams& params) {
    const bool viewing = SingleValue(params, "mod") == std::optional<std::string>("viewthread");
    // Without mod=viewthread, or with a missing or bad tid, the thread number is 0. The page is
    // rendered either way, and only the status depends on IsForumThread.
    const int thread = viewing ? ReadInt(params, "tid").value_or(0) : 0;
    return Page(IsForumThread(thread) ? 200 : 404, ForumThreadPageHtml(thread), "forum thread");
}

WebReply MarketplaceSandbox::Navigation(const QueryParams& params) {
    bool jingdong = SingleValue(params, "lc") == std::optional<std::string>("jd");
    return Page(200, NavigationPageHtml(jingdong), jingdong ? "navigation jd" : "navigation");
}

bool MarketplaceSandbox::HoldsSecret(const QueryParams& params) const {
    auto given = SingleValue(params, "secret");
    // An empty configured secret closes both secret endpoints to everyone; a given secret of
    // another length fails at once.
    if (reportSecret_.empty() || !given || given->size() != reportSecret_.size()) return false;
    // Every byte compared, so the time taken tells nothing of how much of a guess was right.
    unsigned char difference = 0;
    for (size_t i = 0; i < given->size(); ++i)
        difference |= static_cast<unsigned char>((*given)[i] ^ reportSecret_[i]);
    return difference == 0;
}

WebReply MarketplaceSandbox::OrderReport(const QueryParams& params) {
    if (!HoldsSecret(params)) return MakeReply(403, kPlainType, "forbidden", "refused: secret");
    // A missing since counts as 0; a value that fails IsDigits or doesn't parse gives 400.
    auto sinceText = SingleValue(params, "since").value_or("0");
    auto since = IsDigits(sinceText) ? ParseWhole<std::int64_t>(sinceText) : std::nullopt;
    if (!since) return MakeReply(400, kPlainType, "since: seconds since the epoch", "bad since");
    return MakeReply(200, kCsvType, books_.Report(*since), "order report");
}

WebReply MarketplaceSandbox::ChangeOrderState(const QueryParams& params) {
    if (!HoldsSecret(params)) return MakeReply(403, kPlainType, "forbidden", "refused: secret");
    auto tradeId = SingleValue(params, "tradeId");
    auto state = SingleValue(params, "state");
    // state must be exactly "settled" or "refunded"; tradeId is passed on as given.
    if (!tradeId || !state || (*state != "settled" && *state != "refunded"))
        return MakeReply(400, kPlainType, "tradeId and state (settled or refunded)",
                         "refused: malformed");
    auto changed = books_.ChangeState(
        *tradeId, *state == "settled" ? ReportedState::Settled : ReportedState::Refunded);
    // Only an order ChangeState actually changed is answered "ok", and its result line names the
    // trade id and the new state.
    if (!changed) return MakeReply(409, kPlainType, "no such order in that state", "refused");
    return MakeReply(200, kPlainType, "ok", "order " + changed->tradeId + " " + *state);
}

}  // namespace qinghe::service
