// The steps of a PaiPai search between the goods page's two reads of the network: the signed
// request made from the time service's answer, and the goods read from the marketplace's answer
// (the bytes received, never a file an earlier search may have left).
#pragma once

#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "goods/found_goods.h"
#include "util/date_time.h"

namespace qinghe {

// The random value a request carries: a whole number from 100 to 999999, as text.
std::string PaipaiRandomValue(std::mt19937& random);

struct PaipaiRequest {
    DateTime serverTime;  // the time the request is signed with, and the stored goods' ttime
    std::string address;  // PaiPai's host and the signed search path
};
// The request for `searchTextGbk` on behalf of `memberIdGbk`, signed with the clock of the time
// service's answer `timeAnswer` (a text that is no time signs with the earliest date).
PaipaiRequest SignedPaipaiRequest(std::string_view timeAnswer, std::string_view memberIdGbk,
                                  std::string_view searchTextGbk, std::string_view randomValue);

// The goods of PaiPai's answer, in its order; none for an answer that is not a well-formed item
// list (see paipai_answer.h).
std::vector<FoundGoods> FoundGoodsOf(std::string_view answer);

}  // namespace qinghe
