/*
 * Turns the two network answers of a PaiPai search into what the caller needs. SignedPaipaiRequest
 * takes the server time from the time service's answer and derives the timestamp, the encoded
 * keyword and the member code from it and from its other inputs. It signs those texts and appends
 * the same texts to the host as the search path. FoundGoodsOf converts each item of the
 * marketplace's answer into a FoundGoods row, keeping the answer's order.
 */
#include "search/paipai_steps.h"

#include <algorithm>
#include <limits>

#include "search/paipai_answer.h"
#include "search/paipai_search.h"
#include "search/request_signing.h"
#include "util/percent_encode.h"
#include "util/vendor_config.h"

namespace qinghe {

namespace {

constexpr int kRandomValueMin = 100;
constexpr int kRandomValueMax = 999999;

// Sales beyond the int32_t range saturate: 3000000000 becomes 2147483647.
int32_t ToSalesCount(long long sales) {
    return static_cast<int32_t>(std::clamp<long long>(sales, std::numeric_limits<int32_t>::min(),
                                                      std::numeric_limits<int32_t>::max()));
}

}  // namespace

// Both bounds are inclusive, so "100" and "999999" can both occur.
std::string PaipaiRandomValue(std::mt19937& random) {
    return std::to_string(
        std::uniform_int_distribution<int>(kRandomValueMin, kRandomValueMax)(random));
}

PaipaiRequest SignedPaipaiRequest(std::string_view timeAnswer, std::string_view memberIdGbk,
                                  std::string_view searchTextGbk, std::string_view randomValue) {
    PaipaiRequest request;
    request.serverTime = ParseServerTime(timeAnswer);
    const std::string timeStamp = std::to_string(SecondsSinceMidnight(request.serverTime));
    // Computed once and handed to both the base string and the path, so the signature covers
    // exactly the texts the request carries.
    const std::string keyword = PercentEncode(searchTextGbk);
    const std::string memberCode = MemberCode(memberIdGbk);
    const std::string signature =
        SignSearchRequest(BuildSearchBaseString(memberCode, keyword, randomValue, timeStamp));
    request.address = Vendor().paipaiHost +
                      PaipaiSearchPath(memberCode, keyword, timeStamp, randomValue, signature);
    return request;
}

std::vector<FoundGoods> FoundGoodsOf(std::string_view answer) {
    const std::vector<PaipaiItemTexts> items = ReadPaipaiAnswer(answer);
    std::vector<FoundGoods> found;
    found.reserve(items.size());
    for (const PaipaiItemTexts& item : items) {
        const PaipaiGoodsValues values = GoodsValuesOf(item);
        found.push_back({item.link, item.picture, item.title, values.price, values.rebate,
                         values.discounted, ToSalesCount(values.sales)});
    }
    return found;
}

}  // namespace qinghe
