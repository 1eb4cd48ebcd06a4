// The marketplace sandbox's goods: a fixed catalogue of a few hundred goods with realistic
// titles, prices, rebates and sales, made up the same way on every run, so that searches, links
// and tests always see the same goods. Texts are UTF-8, amounts fen.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "util/money.h"

namespace qinghe::service {

struct Goods {
    int id = 0;  // the marketplace's goods number (commId)
    std::string title{};
    std::string category{};  // also a search word: "饰品", "女装", "男装", "化妆品", "零食" …
    Fen price = 0;
    Fen rebate = 0;  // the buyer's share of the commission, per piece
    int recentSales = 0;
    int totalSales = 0;
    int stock = 0;
    int favourites = 0;
    int comments = 0;
    std::string shopName{};
    std::string sellerQq{};
    std::string location{};
    std::uint32_t colour = 0;  // 0xRRGGBB of its picture
};

const std::vector<Goods>& Catalogue();
const Goods* FindGoods(int id);

struct GoodsMatches {
    std::vector<const Goods*> goods;  // best sellers first, at most the limit
    size_t total = 0;                 // all matches
};

// Goods whose title or category contains the keyword.
GoodsMatches SearchGoods(std::string_view keyword, size_t limit);

}  // namespace qinghe::service
