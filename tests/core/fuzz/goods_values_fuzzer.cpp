// libFuzzer target for the numbers of PaiPai's answer items (the portable part of reading an
// answer; the XML itself is read by the platform's parser): any texts for price, commission and
// sales give finite amounts, rounded to cents, and a count; never a crash. The input is cut at
// zero bytes into the item's texts.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "search/paipai_search.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace qinghe;
    std::vector<std::string> texts(3);
    size_t field = 0;
    for (size_t i = 0; i < size && field < texts.size(); ++i) {
        if (data[i] == 0) {
            ++field;
        } else {
            texts[field].push_back(static_cast<char>(data[i]));
        }
    }
    PaipaiItemTexts item;
    item.price = texts[0];
    item.commission = texts[1];
    item.sales = texts[2];
    PaipaiGoodsValues values = GoodsValuesOf(item);
    if (!std::isfinite(values.price) || !std::isfinite(values.rebate) ||
        !std::isfinite(values.discounted))
        std::abort();
    return 0;
}
