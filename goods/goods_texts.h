// The texts the goods list shows: the cells of one goods row and the status texts of the fill and
// the search (UTF-8).
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace qinghe {

// One goods row as the store holds it.
struct GoodsRow {
    int32_t id = 0;
    std::string picture;  // tp
    std::string title;
    double price = 0;       // q1
    double rebate = 0;      // q2
    double discounted = 0;  // q3
    int32_t sales = 0;      // sc
    std::string url;
};

// The list's columns, as GoodsRowCells fills them; the purchase windows read them back.
inline constexpr int kIdColumn = 0;
inline constexpr int kUrlColumn = 1;
inline constexpr int kTitleColumn = 2;
inline constexpr int kPriceColumn = 3;
inline constexpr int kRebateColumn = 4;
inline constexpr int kSalesColumn = 6;
inline constexpr int kPictureColumn = 7;

// Columns 0 to 7 of the list: id, address, title, the three amounts as "12.50 元", the sales as
// "17 件", the picture address.
std::array<std::string, 8> GoodsRowCells(const GoodsRow& row);

// Status item 2 after a reload: "商品数：" and the row count.
std::string GoodsCountText(int count);

// Status item 1 while rows are read or stored: the lead ("已读取 ", "已完成 "), the whole
// percentage, "%" and the suffix.
inline constexpr std::string_view kFillProgressLead = "已读取 ";
inline constexpr std::string_view kSearchProgressLead = "已完成 ";
std::string ProgressText(std::string_view lead, double percent, std::string_view suffix);

}  // namespace qinghe
