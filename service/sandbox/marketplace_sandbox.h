// The HTTP side of the sandbox that stands in for the marketplace and for Dangdang's affiliate
// pages, and the vendor's navigation and forum pages: each endpoint reads its query and answers
// with a document of sandbox_pages. A purchase goes to the account rules as an order.
#pragma once

#include <string>
#include <string_view>

#include "service/account_rules.h"
#include "service/web_reply.h"

namespace qinghe::service {

class MarketplaceSandbox {
  public:
    // `baseUrl` ("http://127.0.0.1:17080") is where links and pictures of answers point.
    MarketplaceSandbox(AccountRules& rules, Clock clock, std::string baseUrl);

    WebReply Search(const QueryParams& params);      // /cps/cpsCommSearch.xhtml
    WebReply GoodsPage(const QueryParams& params);   // /cps/item.xhtml
    WebReply Buy(const QueryParams& params);         // POST /cps/buy.xhtml
    WebReply Picture(std::string_view goodsNumber);  // /cps/pic/<commId>.png
    WebReply Transfer(const QueryParams& params);    // /transfer.php
    // /search.php: the forum's search (mod=forum) shares the path with Dangdang's.
    WebReply SearchPage(const QueryParams& params);
    WebReply Navigation(const QueryParams& params);   // /qhad/index.asp
    WebReply ForumThread(const QueryParams& params);  // /forum.php

  private:
    WebReply DangdangSearch(const QueryParams& params);
    WebReply ForumSearch(const QueryParams& params);

    AccountRules& rules_;
    Clock clock_;
    std::string baseUrl_;
};

}  // namespace qinghe::service
