/*
 * Formats one stored row into the eight list cells in the order of the column constants, with the
 * discounted price in column 5, and builds the count and progress status texts.
 */
#include "goods/goods_texts.h"

#include "util/money.h"

namespace qinghe {

std::array<std::string, 8> GoodsRowCells(const GoodsRow& row) {
    return {std::to_string(row.id),
            row.url,
            row.title,
            MoneyLabel(row.price),
            MoneyLabel(row.rebate),
            MoneyLabel(row.discounted),
            std::to_string(row.sales) + " 件",
            row.picture};
}

std::string GoodsCountText(int count) {
    return "商品数：" + std::to_string(count);
}

std::string ProgressText(std::string_view lead, double percent, std::string_view suffix) {
    std::string text(lead);
    text += PlainDecimalText(percent);
    text += "%";
    text += suffix;
    return text;
}

}  // namespace qinghe
