// The portable steps of a PaiPai search and of the Dangdang link: the request address with its keys
// in PaiPai's order, the goods values computed from an item's texts, the progress texts, the
// server time, and the Dangdang transfer address.
#pragma once

#include <string>
#include <string_view>

#include "search/paipai_answer.h"

namespace qinghe {

// A calendar date and time as the account service's time endpoint gives it.
struct ServerTime {
    int year = 100, month = 1, day = 1, hour = 0, minute = 0, second = 0;

    // Seconds since midnight of the server's clock: PaiPai's time stamp.
    int SecondsSinceMidnight() const { return hour * 3600 + minute * 60 + second; }
};

// Reads "YYYY-MM-DD HH:MM:SS" (also with "/" between the date's parts, or a date or a time alone).
// A text that is no date-time gives 0100-01-01 00:00:00, the earliest date, as the conversion does.
ServerTime ParseServerTime(std::string_view text);

// The search request's path and query on PaiPai's CPS interface (without scheme and host).
// `keyword` is already percent-encoded; `signature` is SignSearchRequest's result.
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
