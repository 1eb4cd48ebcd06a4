// The marketplace sandbox over loopback: a search signed the client's way is answered with items
// readable by position (with an independent XML parser), any changed parameter is refused, a
// purchase through a rebate link becomes the member's order once the report is imported, and the
// Dangdang and navigation pages are real pages with their charset.
#include <gtest/gtest.h>
#include <libxml/parser.h>
#include <libxml/xmlstring.h>

#include <memory>
#include <regex>
#include <utility>

#include "search/paipai_search.h"
#include "search/request_signing.h"
#include "service/local_time.h"
#include "service/sandbox/catalogue.h"
#include "tests/service/service_fixture.h"
#include "util/gbk.h"
#include "util/percent_encode.h"
#include "util/vendor_config.h"

namespace qinghe::service::testing {
namespace {

using Parameters = std::vector<std::pair<std::string, std::string>>;

// The request of the client's search: keys in its order, values as it writes them.
Parameters SearchParameters(const std::string& keywordUtf8, const std::string& memberCode,
                            int timeStamp) {
    // Builds the request the client sends. The keyword is turned into GBK and then
    // percent-encoded, and the signature covers the member code, that encoded keyword, the random
    // value and the stamp. The vector keeps the client's key order with `sign` last, which the
    // "sign missing" case relies on when it pops the last pair.
    const VendorConfig& vendor = Vendor();
    std::string keyword = PercentEncode(Utf8ToGbk(keywordUtf8));
    // The random value is fixed, so a test can rebuild the same path independently and compare the
    // two.
    std::string randomValue = "482913";
    std::string stamp = std::to_string(timeStamp);
    std::string sign =
        SignSearchRequest(BuildSearchBaseString(memberCode, keyword, randomValue, stamp));
    return {{"format", "xml"},
            {"keyWord", keyword},
            {"userId", vendor.paipaiUserId},
            {"adPosition", memberCode},
            {"outInfo", memberCode},
            {"pageSize", "40"},
            {"orderStyle", "89"},
            {"timeStamp", stamp},
            {"randomValue", randomValue},
            {"uin", vendor.paipaiUin},
            {"accessToken", vendor.paipaiAccessToken.Reveal()},
            {"appOAuthID", vendor.paipaiAppId},
            {"sign", sign}};
}

// Seconds since local midnight, from 0 to 86399, which is why changed stamps below wrap with %
// 86400.
int Now() {
    return SecondsSinceMidnight(SystemNow());
}

// Joins the pairs in vector order and encodes nothing itself, so values must arrive encoded:
// {{"format","xml"},{"keyWord","k"}} gives "/cps/cpsCommSearch.xhtml?format=xml&keyWord=k".
std::string SearchPath(const Parameters& parameters) {
    std::string path = "/cps/cpsCommSearch.xhtml";
    char separator = '?';
    for (const auto& [key, value] : parameters) {
        path += separator + key + "=" + value;
        separator = '&';
    }
    return path;
}

// Replaces the value of every pair with that key. A key that is absent is not added, so a case
// that needs a new parameter appends it itself.
void Set(Parameters& parameters, const std::string& key, const std::string& value) {
    for (auto& [k, v] : parameters)
        if (k == key) v = value;
}

// The document read by position, as the client's XML component does.
struct XmlDocument {
    // XML_PARSE_NONET keeps the parser from fetching anything over the network. A text that does
    // not parse leaves `doc` null, and Root then gives nullptr, which the refusal test asserts
    // against.
    explicit XmlDocument(const std::string& text)
        : doc(xmlReadMemory(text.data(), static_cast<int>(text.size()), "answer.xml", nullptr,
                            XML_PARSE_NONET),
              xmlFreeDoc) {}
    xmlNode* Root() const { return doc ? xmlDocGetRootElement(doc.get()) : nullptr; }
    // Freed with xmlFreeDoc through the unique_ptr's deleter, which is not called while the
    // pointer is null.
    std::unique_ptr<xmlDoc, void (*)(xmlDocPtr)> doc;
};

// Only element nodes count, so whitespace text and comments between elements never shift the
// positions ReadItems relies on. A null node gives an empty list.
std::vector<xmlNode*> ChildElements(xmlNode* node) {
    std::vector<xmlNode*> children;
    for (xmlNode* child = node ? node->children : nullptr; child; child = child->next)
        if (child->type == XML_ELEMENT_NODE) children.push_back(child);
    return children;
}

// xmlNodeGetContent returns a new string with the text of the node and all its descendants; it is
// copied and then freed here. A null result becomes an empty string.
std::string Text(xmlNode* node) {
    xmlChar* content = xmlNodeGetContent(node);
    std::string text = content ? reinterpret_cast<const char*>(content) : "";
    xmlFree(content);
    return text;
}

// The texts of the children 2, 13, 14, 26, 29 and 33 of each item.
struct SearchItem {
    // Filled in the order the positions above are listed.
    std::string link, picture, title, commission, price, sales;
};

// The items sit under the root's fourth element child; with fewer than four children, as in an
// error document, the list is empty. Positions are zero-based, so fields[1] is child 2 and
// fields[32] is child 33. An item with fewer than 33 children is recorded as a failure and
// skipped.
std::vector<SearchItem> ReadItems(const std::string& xml) {
    XmlDocument document(xml);
    auto rootChildren = ChildElements(document.Root());
    std::vector<SearchItem> items;
    if (rootChildren.size() < 4) return items;
    for (xmlNode* item : ChildElements(rootChildren[3])) {
        auto fields = ChildElements(item);
        EXPECT_GE(fields.size(), 33u);
        if (fields.size() < 33) continue;
        items.push_back({Text(fields[1]), Text(fields[12]), Text(fields[13]), Text(fields[25]),
                         Text(fields[28]), Text(fields[32])});
    }
    return items;
}

// Each item is compared, position by position, with the catalogue's own answer for the same
// keyword and a limit of 40. The service must answer with exactly those goods in that order.
TEST(MarketplaceSearch, SignedSearchForEachPresetKeywordGivesItemsReadByPosition) {
    TemporaryDirectory dir;
    RunningService service(dir.Path() / "accounts.db");
    const std::string memberCode = "123456789";
    for (std::string keyword : {"饰品", "女装", "男装", "化妆品", "零食"}) {
        SCOPED_TRACE(keyword);
        Reply reply = service.Get(SearchPath(SearchParameters(keyword, memberCode, Now())));
        ASSERT_EQ(reply.status, 200) << reply.body;
        EXPECT_EQ(reply.contentType, "text/xml; charset=UTF-8");
        auto items = ReadItems(reply.body);
        auto expected = SearchGoods(keyword, 40);
        ASSERT_FALSE(items.empty());
        ASSERT_LE(items.size(), 40u);
        ASSERT_EQ(items.size(), expected.goods.size());
        for (size_t i = 0; i < items.size(); ++i) {
            const Goods& goods = *expected.goods[i];
            EXPECT_EQ(items[i].title, goods.title);
            EXPECT_EQ(items[i].link, service.BaseUrl() + "/cps/item.xhtml?commId=" +
                                         std::to_string(goods.id) + "&outInfo=" + memberCode);
            EXPECT_EQ(items[i].price, std::to_string(goods.price));
            // The commission in the answer is the rebate times three; with a rebate of 150 the
            // item shows 450.
            EXPECT_EQ(items[i].commission, std::to_string(goods.rebate * 3)) << "yuan × 300";
            EXPECT_EQ(items[i].sales, std::to_string(goods.recentSales));
            // rfind from position 0 can only match at the start, so this is a prefix test on the
            // picture address.
            EXPECT_EQ(items[i].picture.rfind(service.BaseUrl() + "/", 0), 0u);
        }

        // The picture is a real PNG and the link opens the goods page with its buy button.
        std::string base = service.BaseUrl();
        // Addresses in the answer are absolute; cutting off the base URL leaves the path that Get
        // expects.
        Reply picture = service.Get(items[0].picture.substr(base.size()));
        EXPECT_EQ(picture.contentType, "image/png");
        // The eight bytes of the PNG file signature.
        EXPECT_EQ(picture.body.substr(0, 8), "\x89PNG\r\n\x1A\n");
        Reply page = service.Get(items[0].link.substr(base.size()));
        EXPECT_EQ(page.status, 200);
        EXPECT_NE(page.body.find(items[0].title), std::string::npos);
        EXPECT_NE(page.body.find("立即购买"), std::string::npos);
    }
}

// A keyword outside the preset list still finds goods, and every title returned contains the word.
TEST(MarketplaceSearch, FindsGoodsByAWordOfTheirTitle) {
    TemporaryDirectory dir;
    RunningService service(dir.Path() / "accounts.db");
    auto items =
        ReadItems(service.Get(SearchPath(SearchParameters("连衣裙", "123456789", Now()))).body);
    ASSERT_FALSE(items.empty());
    for (const SearchItem& item : items)
        EXPECT_NE(item.title.find("连衣裙"), std::string::npos) << item.title;
}

TEST(MarketplaceSearch, RefusesAChangedParameterWithAShortErrorDocument) {
    TemporaryDirectory dir;
    RunningService service(dir.Path() / "accounts.db");
    // One stamp serves the good request and every case built from it.
    const int now = Now();
    const Parameters good = SearchParameters("女装", "123456789", now);
    // The parameters below are the very request the client sends.
    const std::string keyword = PercentEncode(Utf8ToGbk("女装"));
    const std::string stamp = std::to_string(now);
    // First proves the good request is the client's own path, then that it is accepted, so each
    // refusal below comes from its single change.
    ASSERT_EQ(SearchPath(good), PaipaiSearchPath("123456789", keyword, stamp, "482913",
                                                 SignSearchRequest(BuildSearchBaseString(
                                                     "123456789", keyword, "482913", stamp))));
    ASSERT_EQ(service.Get(SearchPath(good)).status, 200);

    using Change = std::function<void(Parameters&)>;
    // Each case changes one thing in a copy of the good request. The stamp changes wrap with %
    // 86400, so 86399 + 1 becomes 0. The hour-off case signs its stamp correctly, so its refusal
    // cannot come from the signature.
    struct Case {
        std::string name;
        Change change;
    } cases[] = {
        {"keyword changed",
         [](Parameters& p) { Set(p, "keyWord", PercentEncode(Utf8ToGbk("男装"))); }},
        {"random value changed", [](Parameters& p) { Set(p, "randomValue", "482914"); }},
        {"time stamp changed",
         [&](Parameters& p) { Set(p, "timeStamp", std::to_string((now + 1) % 86400)); }},
        {"member code changed",
         [](Parameters& p) {
             // Both member fields change together, so they still agree with each other but no
             // longer with the signature; the next case changes outInfo alone.
             Set(p, "adPosition", "987654321");
             Set(p, "outInfo", "987654321");
         }},
        {"only outInfo changed", [](Parameters& p) { Set(p, "outInfo", "987654321"); }},
        {"sign altered",
         [](Parameters& p) {
             // Flips the first character of the signature between 'A' and 'B', so it differs
             // whatever it was.
             for (auto& [k, v] : p)
                 if (k == "sign") v[0] = v[0] == 'A' ? 'B' : 'A';
         }},
        {"sign missing", [](Parameters& p) { p.pop_back(); }},
        {"access token wrong", [](Parameters& p) { Set(p, "accessToken", std::string(32, '0')); }},
        {"application id wrong", [](Parameters& p) { Set(p, "appOAuthID", "1"); }},
        {"user id wrong", [](Parameters& p) { Set(p, "userId", "1"); }},
        {"uin wrong", [](Parameters& p) { Set(p, "uin", "10000"); }},
        {"page size changed", [](Parameters& p) { Set(p, "pageSize", "20"); }},
        {"format changed", [](Parameters& p) { Set(p, "format", "json"); }},
        {"parameter added", [](Parameters& p) { p.emplace_back("debug", "1"); }},
        {"parameter repeated", [](Parameters& p) { p.emplace_back("keyWord", "x"); }},
        {"time stamp an hour off, correctly signed",
         [&](Parameters& p) { p = SearchParameters("女装", "123456789", (now + 3600) % 86400); }},
        {"time stamp not a number", [](Parameters& p) { Set(p, "timeStamp", "12a"); }},
    };
    // Every refusal must have a status of 400 or more and a body that still parses as XML. That
    // body must have fewer than four root elements, so the client finds no item list where
    // ReadItems would look.
    for (const Case& c : cases) {
        Parameters changed = good;
        c.change(changed);
        Reply reply = service.Get(SearchPath(changed));
        EXPECT_GE(reply.status, 400) << c.name;
        XmlDocument document(reply.body);
        ASSERT_NE(document.Root(), nullptr) << c.name << ": " << reply.body;
        EXPECT_LT(ChildElements(document.Root()).size(), 4u) << c.name;
    }
}

// The buy button's form address on a goods page.
std::string BuyAction(const std::string& page) {
    // Takes the action of the first post form on the page and turns "&amp;" back into "&", since
    // HTML escapes it inside an attribute. A page with no such form gives an empty string.
    std::smatch match;
    if (!std::regex_search(page, match, std::regex(R"(<form method="post" action="([^"]+)\")")))
        return {};
    return std::regex_replace(match[1].str(), std::regex("&amp;"), "&");
}

TEST(MarketplacePurchase, BuyingThroughARebateLinkRecordsAnUnsettledOrderOfTheLinksMember) {
    TemporaryDirectory dir;
    RunningService service(dir.Path() / "accounts.db");
    // A 13-digit member number: links carry its first 12 digits.
    const std::string member = "1234567890123";
    // MemberCode keeps the first 12 digits of the 13-digit number, and the search and its links
    // carry that code, not the number.
    const std::string code = MemberCode(member);
    ASSERT_EQ(code, "123456789012");
    // The first snapshot makes the member known; without it the import below would refuse the
    // order, as the next test shows.
    service.Get(SnapshotPath(member));

    auto items = ReadItems(service.Get(SearchPath(SearchParameters("零食", code, Now()))).body);
    ASSERT_FALSE(items.empty());
    const SearchItem& item = items[0];
    Reply page = service.Get(item.link.substr(service.BaseUrl().size()));
    std::string action = BuyAction(page.body);
    ASSERT_FALSE(action.empty()) << page.body;
    // Two pieces, so the fee and commission checked below are twice the item's figures.
    Reply bought = service.Post(action, "pieces=2");
    ASSERT_EQ(bought.status, 200) << bought.body;
    EXPECT_NE(bought.body.find("购买成功"), std::string::npos);
    // The marketplace keeps the order in its own books until the vendor imports its report.
    EXPECT_TRUE(ReadSnapshot(service.Get(SnapshotPath(member)).body).orders.empty());
    EXPECT_EQ(SummaryText(service.ImportOrders()),
              "read 1, new 1, changed 0, unchanged 0, refused 0");

    SnapshotView view = ReadSnapshot(service.Get(SnapshotPath(member)).body);
    ASSERT_EQ(view.orders.size(), 1u);
    const OrderRecord order = view.orders[0];
    // The snapshot holds titles in GBK while the search answer is UTF-8, hence the conversion.
    EXPECT_EQ(order.title, Utf8ToGbk(item.title));
    EXPECT_EQ(order.fee, YuanText(std::stoll(item.price) * 2));
    EXPECT_EQ(order.pieces, "2");
    // Per piece the commission is the item's figure divided by three: 450 in the answer gives 150
    // per piece and 300 for two, shown through YuanText.
    EXPECT_EQ(order.commission, YuanText(std::stoll(item.commission) / 3 * 2));
    // Only the text "True" marks a settled order, so any other text passes here.
    EXPECT_NE(order.settled, "True");
    EXPECT_FALSE(order.tradeId.empty());
    // Nothing is available until the order is settled.
    EXPECT_EQ(view.available, "0.00");

    // Settling makes the order's commission the member's available money, to the cent.
    ASSERT_TRUE(std::holds_alternative<SettledOrders>(service.Rules().SettleMember(member)));
    view = ReadSnapshot(service.Get(SnapshotPath(member)).body);
    EXPECT_EQ(view.orders[0].settled, "True");
    EXPECT_EQ(view.available, order.commission);
}

// The report is read again on each import. The order refused while its member was unknown is added
// once the member's first snapshot exists.
TEST(MarketplacePurchase, AnOrderOfAMemberNotYetSeenWaitsInTheReportForTheirFirstSnapshot) {
    TemporaryDirectory dir;
    RunningService service(dir.Path() / "accounts.db");
    // Bought straight at the form address, without a search, for a member code the service has not
    // yet seen.
    Reply bought = service.Post("/cps/buy.xhtml?commId=100001&outInfo=55555555", "pieces=1");
    ASSERT_EQ(bought.status, 200) << bought.body;
    ImportSummary first = service.ImportOrders();
    EXPECT_EQ(SummaryText(first), "read 1, new 0, changed 0, unchanged 0, refused 1");
    ASSERT_EQ(first.refusals.size(), 1u);
    EXPECT_NE(first.refusals[0].find("unknown member"), std::string::npos) << first.refusals[0];
    EXPECT_TRUE(service.Rules().ListMembers().empty()) << "an order never creates a member";

    // The parsed snapshot is dropped; the request is made for the member it brings into being.
    ReadSnapshot(service.Get(SnapshotPath("55555555")).body);
    EXPECT_EQ(service.ImportOrders().added, 1u);
    SnapshotView view = ReadSnapshot(service.Get(SnapshotPath("55555555")).body);
    ASSERT_EQ(view.orders.size(), 1u);
    EXPECT_EQ(view.orders[0].title, Utf8ToGbk(FindGoods(100001)->title));
}

// After every refusal the import reads nothing and no member exists, so no refused purchase
// reached the marketplace's books.
TEST(MarketplacePurchase, RefusesAPurchaseItCannotRecord) {
    TemporaryDirectory dir;
    RunningService service(dir.Path() / "accounts.db");
    struct Case {
        std::string name, path, form;
    } cases[] = {
        {"no such goods", "/cps/buy.xhtml?commId=1&outInfo=123456789", "pieces=1"},
        {"no member code", "/cps/buy.xhtml?commId=100001", "pieces=1"},
        {"member code too short", "/cps/buy.xhtml?commId=100001&outInfo=1234", "pieces=1"},
        {"member code not GBK", "/cps/buy.xhtml?commId=100001&outInfo=%FF%FF%FF%FF%FF", "pieces=1"},
        {"no pieces", "/cps/buy.xhtml?commId=100001&outInfo=123456789", "pieces=0"},
        {"too many pieces", "/cps/buy.xhtml?commId=100001&outInfo=123456789", "pieces=100"},
        {"pieces not a number", "/cps/buy.xhtml?commId=100001&outInfo=123456789", "pieces=two"},
    };
    for (const Case& c : cases)
        EXPECT_GE(service.Post(c.path, c.form).status, 400) << c.name;
    EXPECT_EQ(service.ImportOrders().read, 0u) << "nothing in the marketplace's books";
    EXPECT_TRUE(service.Rules().ListMembers().empty());
    // An item page for goods the catalogue lacks answers 404.
    EXPECT_EQ(service.Get("/cps/item.xhtml?commId=99").status, 404);
}

// Every page must be declared UTF-8 both in the header and in its own markup (lower-case
// charset=utf-8), and its bytes must pass xmlCheckUTF8.
TEST(SandboxPages, DangdangTransferAndNavigationPagesAreRealPagesWithTheirCharset) {
    TemporaryDirectory dir;
    RunningService service(dir.Path() / "accounts.db");
    const VendorConfig& vendor = Vendor();
    // The transfer address exactly as the client builds it.
    std::string transfer = "/transfer.php?from=P-" + vendor.dangdangAffiliateId +
                           "-123456789&ad_type=10&sys_id=1&backurl=http%3A%2F%2F" +
                           vendor.dangdangSearchHost + "%2Fsearch.php%3Fkey%3D" +
                           PercentEncode(Utf8ToGbk("连衣裙"));
    // The local search path with the keyword in GBK and percent-encoded; the transfer page must
    // send the browser here.
    const std::string searchPath = "/search.php?key=" + PercentEncode(Utf8ToGbk("连衣裙"));
    struct Case {
        std::string name, path;
        std::vector<std::string> contains;
    } cases[] = {
        {"navigation",
         "/qhad/index.asp?var=V3.0",
         {"青禾购物导航", "/search.php?key=" + PercentEncode(Utf8ToGbk("女装")),
          "/search.php?key=" + PercentEncode(Utf8ToGbk("零食"))}},
        {"navigation, second tab",
         "/qhad/index.asp?lc=jd&var=V3.0",
         {"京东商城", "/search.php?key=" + PercentEncode(Utf8ToGbk("数码"))}},
        {"transfer", transfer, {"url=" + searchPath + "\"", "推广会员：123456789", "连衣裙"}},
        {"dangdang search", searchPath, {"当当网", "连衣裙", "¥"}},
    };
    for (const Case& c : cases) {
        Reply reply = service.Get(c.path);
        EXPECT_EQ(reply.status, 200) << c.name;
        EXPECT_EQ(reply.contentType, "text/html; charset=UTF-8") << c.name;
        EXPECT_NE(reply.body.find("charset=utf-8"), std::string::npos) << c.name;
        // xmlCheckUTF8 reads up to the first zero byte, so a body with an embedded zero would only
        // be checked up to that byte.
        EXPECT_TRUE(xmlCheckUTF8(reinterpret_cast<const xmlChar*>(reply.body.c_str())))
            << c.name << ": not UTF-8 text";
        for (const std::string& text : c.contains)
            EXPECT_NE(reply.body.find(text), std::string::npos) << c.name << " lacks " << text;
    }
    // A transfer never sends the browser to an address taken from the query.
    Reply elsewhere =
        service.Get("/transfer.php?from=P-1-2&backurl=http%3A%2F%2Fevil.example%2Fx%3Fkey%3Dabc");
    // The host in backurl must not appear. The redirect target is the local search path with the
    // key taken from backurl, so key=abc becomes url=/search.php?key=abc.
    EXPECT_EQ(elsewhere.body.find("evil.example"), std::string::npos);
    EXPECT_NE(elsewhere.body.find("url=/search.php?key=abc\""), std::string::npos);
}

// The forum answers only thread 1460 and a help search carrying the vendor's form token; any other
// thread gives 404 and another token gives 403.
TEST(SandboxPages, ForumAnswersTheDownloadAndHelpAddressesOfTheProgramMenu) {
    TemporaryDirectory dir;
    RunningService service(dir.Path() / "accounts.db");
    const std::string help = "/search.php?mod=forum&srchtxt=" + PercentEncode(Utf8ToGbk("青禾")) +
                             "&formhash=" + Vendor().forumFormToken +
                             "&searchsubmit=true&source=hotsearch";
    struct Case {
        std::string name, path;
        int status;
        std::string contains;
    } cases[] = {
        {"new version", "/forum.php?mod=viewthread&tid=1460&extra=page%3D1", 200, "最新版本下载"},
        {"help", help, 200, "搜索“青禾”的帖子"},
        {"another thread", "/forum.php?mod=viewthread&tid=1", 404, "不存在"},
        {"help with a foreign form token", "/search.php?mod=forum&srchtxt=%C7%E0&formhash=x", 403,
         "来路不明"},
        // Dangdang's search keeps the same path.
        {"dangdang search", "/search.php?key=" + PercentEncode(Utf8ToGbk("连衣裙")), 200, "当当网"},
    };
    // The last case shows that /search.php is shared: with mod=forum it is the forum's search, and
    // with key= it is the shop search.
    for (const Case& c : cases) {
        Reply reply = service.Get(c.path);
        EXPECT_EQ(reply.status, c.status) << c.name;
        EXPECT_EQ(reply.contentType, "text/html; charset=UTF-8") << c.name;
        EXPECT_NE(reply.body.find(c.contains), std::string::npos) << c.name;
    }
}

}  // namespace
}  // namespace qinghe::service::testing
