// The portable steps of a PaiPai search and of the Dangdang link: the request address with its keys
// in PaiPai's order, the goods values computed from an item's texts, the progress texts, the
// server time, and the Dangdang transfer address.
#pragma once

#include <string>
#include <string_view>

#include "util/date_time.h"

namespace qinghe {

// The texts of one item's used children (UTF-8); a child the item lacks gives empty text.
struct PaipaiItemTexts {
    std::string link;        // child 2
    std::string picture;     // child 13
    std::string title;       // child 14
    std::string commission;  // child 26
    std::string price;       // child 29
    std::string sales;       // child 33
};

// The text of `item` that the item's child at `position` (counted from 1) holds, or null for a
// child that is not used.
std::string* UsedChildText(PaipaiItemTexts& item, int position);

// Reads the account service's time: "YYYY-MM-DD HH:MM:SS" (also with "/" between the date's parts,
// or a date or a time alone). A text that is no date-time gives 0100-01-01 00:00:00, the earliest
// date, as the conversion does.
DateTime ParseServerTime(std::string_view text);

// Seconds since midnight of the server's clock: PaiPai's time stamp.
int SecondsSinceMidnight(const DateTime& time);

// The search request's path and query on PaiPai's CPS interface (without scheme and host).
// `keyword` is already percent-encoded, the member code (GBK) is encoded here; `signature` is
// SignSearchRequest's result.
std::string PaipaiSearchPath(std::string_view memberCode, std::string_view keyword,
                             std::string_view timeStamp, std::string_view randomValue,
                             std::string_view signature);

// The values a goods row gets from one item: price and rebate in yuan, rounded to two decimals;
// the discounted price, their difference; the recent sales, truncated.
struct PaipaiGoodsValues {
    double price = 0;       // q1
    double rebate = 0;      // q2
    double discounted = 0;  // q3
    long long sales = 0;    // sc
};
PaipaiGoodsValues GoodsValuesOf(const PaipaiItemTexts& item);

// Dangdang's affiliate transfer address for a search text (GBK), with the member code as the
// affiliate's sub-id and Dangdang's search page as the address to go on to.
std::string DangdangTransferAddress(std::string_view memberCode, std::string_view searchTextGbk);

}  // namespace qinghe
