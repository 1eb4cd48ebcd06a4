// The HTTP side of the sandbox that stands in for the marketplace and for Dangdang's affiliate
// pages, and the vendor's navigation and forum pages: each endpoint reads its query and answers
// with a document of sandbox_pages. A purchase goes into the sandbox's own books, which the
// vendor reads through the authenticated affiliate report, as from a real marketplace.
#pragma once

#include <string>
#include <string_view>

#include "service/local_time.h"
#include "service/sandbox/sandbox_books.h"
#include "service/web_reply.h"

namespace qinghe::service {

class MarketplaceSandbox {
  public:
    // `baseUrl` ("http://127.0.0.1:17080") is where links and pictures of answers point;
    // `reportSecret` is what the report and the order state pages require (empty: they are off).
    MarketplaceSandbox(Clock clock, std::string baseUrl, std::string reportSecret);

    WebReply Search(const QueryParams& params);      // /cps/cpsCommSearch.xhtml
    WebReply GoodsPage(const QueryParams& params);   // /cps/item.xhtml
    WebReply Buy(const QueryParams& params);         // POST /cps/buy.xhtml
    WebReply Picture(std::string_view goodsNumber);  // /cps/pic/<commId>.png
    WebReply Transfer(const QueryParams& params);    // /transfer.php
    // /search.php: the forum's search (mod=forum) shares the path with Dangdang's.
    WebReply SearchPage(const QueryParams& params);
    WebReply Navigation(const QueryParams& params);   // /qhad/index.asp
    WebReply ForumThread(const QueryParams& params);  // /forum.php
    // The affiliate report (POST /cps/orderReport.xhtml: secret, since) and the marketplace's
    // own settling and refunding of an order (POST /cps/orderState.xhtml: secret, tradeId,
    // state), both for the holder of the report's secret only.
    WebReply OrderReport(const QueryParams& params);
    WebReply ChangeOrderState(const QueryParams& params);

  private:
    WebReply DangdangSearch(const QueryParams& params);
    WebReply ForumSearch(const QueryParams& params);

    bool HoldsSecret(const QueryParams& params) const;

    Clock clock_;
    std::string baseUrl_;
    std::string reportSecret_;
    SandboxBooks books_;
};

}  // namespace qinghe::service
