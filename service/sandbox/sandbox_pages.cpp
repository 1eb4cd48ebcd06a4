/*
 * Builds the sandbox's documents as strings: the marketplace's search XML and its error XML, and
 * HTML pages that all begin with PageStart and end with kPageEnd. Values taken from goods or
 * queries pass through MarkupEscape before they enter markup. Member codes travel in GBK and are
 * percent-encoded into links, so the goods page, the buy form and the purchase page's back link
 * all carry the same rebate identity. Item fields are emitted in a fixed order because the client
 * reads them by position.
 */
#include "service/sandbox/sandbox_pages.h"

#include <utility>
#include <vector>

#include "util/gbk.h"
#include "util/percent_encode.h"

namespace qinghe::service {

namespace {

constexpr std::string_view kXmlDeclaration = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
constexpr std::string_view kSearchRoot = "cpsCommSearchResult";
constexpr std::string_view kFreeShippingWord = "包邮";

// Categories of the navigation pages: the first is the vendor's own page, the second the tab
// that shows a Jingdong-style page of electronics and household goods.
constexpr std::string_view kNavigationWords[] = {"饰品", "女装", "男装", "化妆品",
                                                 "零食", "数码", "家居", "鞋包"};
constexpr std::string_view kJingdongWords[] = {"数码",     "移动电源", "耳机",   "U盘",
                                               "无线鼠标", "家居",     "保温杯", "台灯"};

constexpr int kNewVersionThread = 1460;
constexpr std::string_view kHelpTopics[] = {
    "青禾使用帮助：如何通过返利链接购买", "青禾使用帮助：返利什么时候可以提现",
    "青禾使用帮助：推广赚返利怎样复制推广信息", "青禾使用帮助：更换会员号和背景图片"};

// No escaping happens here, so callers must pass values that are already escaped. An empty value
// gives an empty element, as errorMessage does on success.
std::string Element(std::string_view name, std::string_view escapedValue) {
    std::string element;
    element.append("<").append(name).append(">").append(escapedValue);
    element.append("</").append(name).append(">");
    return element;
}

std::string Yuan(Fen fen) {
    return "¥" + YuanText(fen);
}

// Gives the 1-based position of the goods' category among the navigation words (the second word
// gives 2), or 0 when the category is not among them.
int CategoryNumber(const Goods& goods) {
    int number = 1;
    for (std::string_view word : kNavigationWords) {
        if (word == goods.category) return number;
        ++number;
    }
    return 0;
}

// A date the goods went on sale, fixed per goods.
std::string ListedOn(const Goods& goods, int daysLater) {
    // Keeping the day in 1..28 makes the date valid in every month. For example, id 30 with
    // daysLater 0 gives day 3, month 2 and minute 30.
    int day = (goods.id + daysLater) % 28 + 1;
    int month = (goods.id / 28) % 12 + 1;
    char text[32];
    std::snprintf(text, sizeof text, "2011-%02d-%02d 10:%02d:00", month, day, goods.id % 60);
    return text;
}

// The item's child elements in the marketplace's order; the client reads 2, 13, 14, 26, 29, 33.
std::vector<std::pair<std::string_view, std::string>> ItemFields(const Goods& goods,
                                                                 std::string_view baseUrl,
                                                                 std::string_view memberCodeGbk) {
    // The free-shipping flags below all follow from whether the title contains this word.
    bool freeShipping = goods.title.find(kFreeShippingWord) != std::string::npos;
    std::string picture = PictureLink(baseUrl, goods);
    // The element order is the contract with the client, so a new field must go after the last one
    // or the positions it reads will shift.
    return {
        {"commId", std::to_string(goods.id)},                                    // 1
        {"clickUrl", GoodsLink(baseUrl, goods, memberCodeGbk)},                  // 2
        {"shopId", goods.sellerQq},                                              // 3
        {"shopName", goods.shopName},                                            // 4
        {"sellerUin", goods.sellerQq},                                           // 5
        {"sellerCredit", std::to_string(3 + goods.id % 17)},                     // 6
        {"classId", std::to_string(CategoryNumber(goods))},                      // 7
        {"className", goods.category},                                           // 8
        {"location", goods.location},                                            // 9
        {"stockCount", std::to_string(goods.stock)},                             // 10
        {"commState", "1"},                                                      // 11
        {"commType", "1"},                                                       // 12
        {"bigUri", picture},                                                     // 13
        {"commTitle", goods.title},                                              // 14
        {"smallUri", picture},                                                   // 15
        {"mailPrice", freeShipping ? "0" : "1000"},                              // 16
        {"expressPrice", freeShipping ? "0" : "800"},                            // 17
        {"emsPrice", "2000"},                                                    // 18
        {"isRecommend", goods.recentSales > 1000 ? "1" : "0"},                   // 19
        {"addTime", ListedOn(goods, 0)},                                         // 20
        {"lastModifyTime", ListedOn(goods, 9)},                                  // 21
        {"propertyTags", freeShipping ? "包邮" : ""},                            // 22
        {"commissionRate", std::to_string(goods.rebate * 10000 / goods.price)},  // 23
        {"activeFlag", "1"},                                                     // 24
        {"discount", "100"},                                                     // 25
        {"commission", std::to_string(goods.rebate * kCommissionUnitsPerFen)},   // 26
        {"marketPrice", std::to_string(goods.price * 13 / 10 / 100 * 100)},      // 27
        {"currency", "CNY"},                                                     // 28
        {"price", std::to_string(goods.price)},                                  // 29
        {"totalSales", std::to_string(goods.totalSales)},                        // 30
        {"favoriteCount", std::to_string(goods.favourites)},                     // 31
        {"commentCount", std::to_string(goods.comments)},                        // 32
        {"recentSales", std::to_string(goods.recentSales)},                      // 33
        {"detailUrl", GoodsLink(baseUrl, goods, std::nullopt)},                  // 34
    };
}

// Escapes the title itself, so callers pass raw text. TransferPageHtml relies on the "<title>" tag
// being present in the head this returns.
std::string PageStart(std::string_view title) {
    return "<!DOCTYPE html>\n<html><head>"
           "<meta http-equiv=\"Content-Type\" content=\"text/html; charset=utf-8\">"
           "<title>" +
           MarkupEscape(title) +
           "</title><style>"
           "body{font:14px sans-serif;margin:0;background:#f6f6f6;color:#333}"
           ".bar{background:#c00;color:#fff;padding:8px 16px;font-weight:bold}"
           ".box{background:#fff;margin:12px;padding:12px;border:1px solid #ddd}"
           ".price{color:#c00;font-size:18px;font-weight:bold}"
           "button{background:#f60;color:#fff;border:0;padding:6px 18px;font-size:14px}"
           "li{margin:4px 0}"
           "</style></head><body>";
}

constexpr std::string_view kPageEnd = "</body></html>\n";

}  // namespace

std::string SearchLink(std::string_view keywordUtf8) {
    // The keyword is converted to GBK before percent-encoding, so the link carries the bytes the
    // search page expects.
    return "/search.php?key=" + PercentEncode(Utf8ToGbk(keywordUtf8));
}

// Works byte by byte, which is sound for UTF-8 because every byte of a multibyte character is 0x80
// or above and never matches these ASCII characters.
std::string MarkupEscape(std::string_view utf8) {
    std::string escaped;
    escaped.reserve(utf8.size());
    for (char c : utf8) {
        switch (c) {
            case '&':
                escaped += "&amp;";
                break;
            case '<':
                escaped += "&lt;";
                break;
            case '>':
                escaped += "&gt;";
                break;
            case '"':
                escaped += "&quot;";
                break;
            case '\'':
                escaped += "&#39;";
                break;
            default:
                escaped += c;
        }
    }
    return escaped;
}

std::string GoodsLink(std::string_view baseUrl, const Goods& goods,
                      std::optional<std::string_view> memberCodeGbk) {
    std::string link = std::string(baseUrl) + "/cps/item.xhtml?commId=" + std::to_string(goods.id);
    // Without a member code the link opens the plain goods page, which has no buy button.
    if (memberCodeGbk) link += "&outInfo=" + PercentEncode(*memberCodeGbk);
    return link;
}

std::string PictureLink(std::string_view baseUrl, const Goods& goods) {
    return std::string(baseUrl) + "/cps/pic/" + std::to_string(goods.id) + ".png";
}

std::string SearchAnswerXml(const GoodsMatches& matches, std::string_view baseUrl,
                            std::string_view memberCodeGbk) {
    std::string xml(kXmlDeclaration);
    xml += "<" + std::string(kSearchRoot) + ">\n";
    xml += Element("errorCode", "0");
    xml += Element("errorMessage", "");
    xml += Element("totalNum", std::to_string(matches.total));
    xml += "\n<commList>\n";
    // The total printed above comes from matches.total and is not recounted from the goods listed
    // here.
    for (const Goods* goods : matches.goods) {
        xml += "<comm>";
        for (const auto& [name, value] : ItemFields(*goods, baseUrl, memberCodeGbk))
            xml += Element(name, MarkupEscape(value));
        xml += "</comm>\n";
    }
    xml += "</commList>\n</" + std::string(kSearchRoot) + ">\n";
    return xml;
}

std::string SearchErrorXml(SearchFault fault) {
    std::string xml(kXmlDeclaration);
    xml += "<" + std::string(kSearchRoot) + ">";
    // The code is 1000 plus the fault's numeric value, and there is no commList in an error
    // document.
    xml += Element("errorCode", std::to_string(1000 + static_cast<int>(fault)));
    xml += Element("errorMessage", MarkupEscape(SearchFaultText(fault)));
    xml += "</" + std::string(kSearchRoot) + ">\n";
    return xml;
}

std::string GoodsPageHtml(const Goods& goods, std::string_view memberCodeGbk) {
    std::string html = PageStart(goods.title + " - 拍拍网");
    html += "<div class=\"bar\">拍拍网</div><div class=\"box\">";
    // An empty base URL gives a path relative to this sandbox, which the browser resolves against
    // the page's own address.
    html += "<img src=\"" + MarkupEscape(PictureLink("", goods)) +
            "\" width=\"96\" height=\"96\" alt=\"\" style=\"float:left;margin-right:12px\">";
    html += "<h2>" + MarkupEscape(goods.title) + "</h2>";
    html += "<p>价格：<span class=\"price\">" + Yuan(goods.price) + "</span>　最近售出 " +
            std::to_string(goods.recentSales) + " 件　库存 " + std::to_string(goods.stock) +
            " 件</p>";
    html += "<p>店铺：" + MarkupEscape(goods.shopName) + "（" + MarkupEscape(goods.location) +
            "）</p><div style=\"clear:both\"></div>";
    if (memberCodeGbk.empty()) {
        html += "<p>请通过返利链接购买本商品。</p>";
    } else {
        html += "<p>通过本链接购买，每件可得返利 " + YuanText(goods.rebate) + " 元。</p>";
        // The member code rides in the form's query, while the number of pieces comes from the
        // posted field. The "&amp;" is needed because the URL sits inside an attribute.
        html += "<form method=\"post\" action=\"/cps/buy.xhtml?commId=" + std::to_string(goods.id) +
                "&amp;outInfo=" + PercentEncode(memberCodeGbk) +
                "\">数量：<input name=\"pieces\" value=\"1\" size=\"3\"> "
                "<button type=\"submit\">立即购买</button></form>";
    }
    html += "</div>";
    html += kPageEnd;
    return html;
}

std::string PurchasePageHtml(const Goods& goods, const ReportedOrder& order) {
    std::string html = PageStart("购买成功 - 拍拍网");
    html += "<div class=\"bar\">拍拍网</div><div class=\"box\"><h2>购买成功！</h2>";
    html += "<p>" + MarkupEscape(goods.title) + "</p>";
    html += "<p>订单号：" + MarkupEscape(order.tradeId) + "</p>";
    html += "<p>数量：" + std::to_string(order.pieces) + " 件　实付：<span class=\"price\">" +
            Yuan(order.paidFee) + "</span></p>";
    html += "<p>返利 " + YuanText(order.commission) +
            " 元将记入返利中心，卖家确认后结算为可提现金额。</p>";
    // The order keeps its member code in UTF-8, so it is converted back to GBK to rebuild the same
    // rebate link that led to the purchase.
    html += "<p><a href=\"" + MarkupEscape(GoodsLink("", goods, Utf8ToGbk(order.memberCode))) +
            "\">返回商品页</a></p></div>";
    html += kPageEnd;
    return html;
}

std::string MessagePageHtml(std::string_view title, std::string_view message) {
    std::string html = PageStart(title);
    html += "<div class=\"bar\">" + MarkupEscape(title) + "</div><div class=\"box\"><p>" +
            MarkupEscape(message) + "</p></div>";
    html += kPageEnd;
    return html;
}

std::string TransferPageHtml(std::string_view searchPath, std::string_view keyword,
                             std::optional<std::string_view> affiliateMember) {
    // Escaped once and used both in the refresh tag and in the fallback link.
    std::string target = MarkupEscape(searchPath);
    std::string html = PageStart("当当网 - 正在转到当当网");
    // Refresh rather than a redirect status, as the affiliate page did: the visit is recorded
    // and the browser moves on by itself.
    html.insert(html.find("<title>"),
                "<meta http-equiv=\"refresh\" content=\"1;url=" + target + "\">");
    html += "<div class=\"bar\">当当网</div><div class=\"box\">";
    html += "<p>正在为您转到当当网搜索“" + MarkupEscape(keyword) + "”……</p>";
    if (affiliateMember) html += "<p>推广会员：" + MarkupEscape(*affiliateMember) + "</p>";
    html += "<p><a href=\"" + target + "\">如果没有自动跳转，请点击这里</a></p></div>";
    html += kPageEnd;
    return html;
}

std::string DangdangSearchPageHtml(std::string_view keyword, const GoodsMatches& matches) {
    // The raw keyword is passed here because PageStart escapes the title.
    std::string html = PageStart("当当网 - 搜索“" + std::string(keyword) + "”");
    html += "<div class=\"bar\">当当网</div><div class=\"box\">";
    html += "<p>搜索“" + MarkupEscape(keyword) + "”，共找到 " + std::to_string(matches.total) +
            " 件商品。</p><ul>";
    for (const Goods* goods : matches.goods)
        html += "<li>" + MarkupEscape(goods->title) + "　<span class=\"price\">" +
                Yuan(goods->price) + "</span></li>";
    html += "</ul></div>";
    html += kPageEnd;
    return html;
}

std::string NavigationPageHtml(bool jingdong) {
    std::string title = jingdong ? "京东商城 - 青禾购物导航" : "青禾购物导航";
    std::string html = PageStart(title);
    html += "<div class=\"bar\">" + MarkupEscape(title) + "</div><div class=\"box\">";
    html += jingdong ? "<h3>数码家电 正品低价</h3><ul>" : "<h3>热门分类</h3><ul>";
    // Both arrays have eight elements, so the two branches share one array type; if their lengths
    // differed, `words` would decay to a pointer and the loop would not compile.
    const auto& words = jingdong ? kJingdongWords : kNavigationWords;
    for (std::string_view word : words)
        html += "<li><a href=\"" + SearchLink(word) + "\">" + MarkupEscape(word) + "</a></li>";
    html += "</ul><h3>今日热卖</h3><ul>";
    // Lists the first eight matches that SearchGoods gives, searching by the electronics word for
    // the Jingdong tab and by an empty keyword for the vendor's page.
    auto bestsellers = SearchGoods(jingdong ? "数码" : "", 8);
    for (const Goods* goods : bestsellers.goods)
        html += "<li><a href=\"" + MarkupEscape(GoodsLink("", *goods, std::nullopt)) + "\">" +
                MarkupEscape(goods->title) + "</a>　<span class=\"price\">" + Yuan(goods->price) +
                "</span></li>";
    html += "</ul></div>";
    html += kPageEnd;
    return html;
}

bool IsForumThread(int thread) {
    // Only this one thread number exists on the sandbox forum.
    return thread == kNewVersionThread;
}

std::string ForumThreadPageHtml(int thread) {
    std::string html = PageStart("青禾论坛");
    html += "<div class=\"bar\">青禾论坛</div><div class=\"box\">";
    if (IsForumThread(thread)) {
        html +=
            "<h2>青禾 最新版本下载</h2><p>当前版本 V3.0。下载后关闭旧版本，直接运行新版本即可，"
            "会员号和收藏的宝贝都会保留。</p>";
    } else {
        html += "<p>该帖子不存在或已被删除。</p>";
    }
    html += "</div>";
    html += kPageEnd;
    return html;
}

std::string ForumSearchPageHtml(std::string_view keyword) {
    std::string html = PageStart("青禾论坛 - 搜索");
    html += "<div class=\"bar\">青禾论坛</div><div class=\"box\">";
    html += "<p>搜索“" + MarkupEscape(keyword) + "”的帖子：</p><ul>";
    // The same help topics are listed whatever the keyword is; the keyword is only echoed back.
    for (std::string_view topic : kHelpTopics)
        html += "<li>" + MarkupEscape(topic) + "</li>";
    html += "</ul></div>";
    html += kPageEnd;
    return html;
}

}  // namespace qinghe::service
