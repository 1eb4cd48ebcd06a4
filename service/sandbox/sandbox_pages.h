// The documents of the marketplace sandbox: the search answer in the marketplace's XML layout
// (read by position: the root's fourth child holds the items, each item's 2nd, 13th, 14th, 26th,
// 29th and 33rd children are link, picture, title, commission, price and recent sales), its error
// document, the goods page with its buy button, and the small pages of Dangdang and of the
// vendor's navigation and forum. All are UTF-8 and say so.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "service/account_rules.h"
#include "service/sandbox/catalogue.h"
#include "service/sandbox/search_check.h"

namespace qinghe::service {

// The commission of a search answer is written in units of 1/300 yuan (the client divides by
// 300); one fen is three such units.
inline constexpr Fen kCommissionUnitsPerFen = 3;

std::string MarkupEscape(std::string_view utf8);

// The goods page a rebate link opens; `memberCodeGbk` is the rebate identity it carries.
std::string GoodsLink(std::string_view baseUrl, const Goods& goods,
                      std::optional<std::string_view> memberCodeGbk);
std::string PictureLink(std::string_view baseUrl, const Goods& goods);
// Dangdang's search page for a keyword (a path on this sandbox).
std::string SearchLink(std::string_view keywordUtf8);

std::string SearchAnswerXml(const GoodsMatches& matches, std::string_view baseUrl,
                            std::string_view memberCodeGbk);
std::string SearchErrorXml(SearchFault fault);

// `memberCodeGbk` empty: the page shows the goods without a buy button.
std::string GoodsPageHtml(const Goods& goods, std::string_view memberCodeGbk);
std::string PurchasePageHtml(const Goods& goods, const ReportedOrder& order);
std::string MessagePageHtml(std::string_view title, std::string_view message);

// Dangdang: the affiliate transfer page, which sends the browser on to the search page.
std::string TransferPageHtml(std::string_view searchPath, std::string_view keyword,
                             std::optional<std::string_view> affiliateMember);
std::string DangdangSearchPageHtml(std::string_view keyword, const GoodsMatches& matches);

// The vendor's navigation page; `jingdong` is the second tab's variant ("lc=jd").
std::string NavigationPageHtml(bool jingdong);

// The vendor's forum: the thread with the newest version of the client, and the search for help
// on a keyword. A thread the forum does not have gets a page that says so.
bool IsForumThread(int thread);
std::string ForumThreadPageHtml(int thread);
std::string ForumSearchPageHtml(std::string_view keyword);

}  // namespace qinghe::service
