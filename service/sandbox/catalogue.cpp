/*
 * Builds the sandbox's goods catalogue once, on first use of Catalogue. It has eight category
 * patterns of forty goods each, 320 goods numbered from 100001 in order, which lets FindGoods
 * index the vector directly. Every value of a goods comes from Pick on a seed made of its category
 * and place, with a different salt per attribute, so each run gives the same catalogue.
 * SearchGoods scans all goods by substring and returns pointers into the static vector.
 */
#include "service/sandbox/catalogue.h"

#include <algorithm>
#include <array>

namespace qinghe::service {

namespace {

// Together with the number of category patterns, this fixes the catalogue size; changing it
// renumbers every goods after the first category.
constexpr int kGoodsPerCategory = 40;
constexpr int kFirstGoodsId = 100001;

// How a category's titles are put together: "<prefix> <detail><item> <tail>".
struct CategoryPattern {
    std::string_view category;
    std::array<std::string_view, 8> prefixes;
    std::array<std::string_view, 10> details;
    std::array<std::string_view, 10> items;
    std::array<std::string_view, 6> tails;
    // Price bounds are in fen; the price pick runs from lowestPrice up to, but not including,
    // highestPrice before rounding.
    Fen lowestPrice, highestPrice;
    // The rebate share is in thousandths of the price, and both ends can be picked.
    int lowestRebatePermille, highestRebatePermille;
    std::uint32_t colour;
};

// clang-format off
constexpr CategoryPattern kCategories[] = {
    {"饰品",
     {"韩国饰品", "日韩时尚饰品", "925纯银", "S925银饰", "复古饰品", "欧美风饰品", "天然水晶", "淡水珍珠"},
     {"四叶草", "小雏菊", "蝴蝶结", "镶钻", "简约百搭", "气质", "星星月亮", "爱心", "流苏", "几何"},
     {"项链", "锁骨链", "耳钉", "耳环", "手链", "戒指", "发夹", "手镯", "胸针", "脚链"},
     {"女 送女友生日礼物", "防过敏 包邮", "正品 礼盒装", "甜美可爱", "新款 特价", "不掉色"},
     900, 19900, 60, 150, 0xC9A0DC},
    {"女装",
     {"春装新款", "韩版女装", "夏季新品", "秋冬新款女装", "欧美风女装", "淑女风", "显瘦百搭", "气质OL"},
     {"修身显瘦", "雪纺", "蕾丝", "碎花", "宽松", "中长款", "长袖", "短袖", "高腰", "加厚"},
     {"连衣裙", "雪纺衫", "针织开衫", "风衣", "半身裙", "打底裤", "T恤", "毛呢外套", "羽绒服", "牛仔裤"},
     {"女 包邮", "女装 特价", "大码 现货", "专柜正品", "韩版 潮", "时尚 新品"},
     3900, 39900, 40, 120, 0xF08CA0},
    {"男装",
     {"男装新款", "韩版男装", "商务休闲", "潮牌男装", "秋冬男士", "夏季男士", "青年男装", "英伦风"},
     {"修身", "纯棉", "免烫", "加绒", "连帽", "立领", "格子", "条纹", "水洗", "弹力"},
     {"衬衫", "T恤", "夹克", "休闲裤", "西服", "羽绒服", "卫衣", "牛仔裤", "POLO衫", "毛衣"},
     {"男 包邮", "男士 正品", "大码 特价", "潮 新品", "韩版 修身", "商务 百搭"},
     4900, 49900, 40, 110, 0x5B7DB1},
    {"化妆品",
     {"正品化妆品", "补水保湿", "美白淡斑", "控油祛痘", "专柜正品", "天然植物", "男士护肤", "深层清洁"},
     {"玻尿酸", "芦荟", "绿茶", "珍珠", "玫瑰", "蜗牛", "胶原蛋白", "维C", "竹炭", "蜂蜜"},
     {"保湿霜", "洗面奶", "爽肤水", "BB霜", "睫毛膏", "口红", "面膜", "眼霜", "防晒霜", "精华液"},
     {"包邮", "化妆品 套装", "正品 特价", "学生 平价", "孕妇可用", "送小样"},
     1900, 29900, 50, 150, 0xE8B4C8},
    {"零食",
     {"零食大礼包", "休闲零食", "特产零食", "内蒙古特产", "新疆特产", "临安特产", "办公室零食", "进口零食"},
     {"手撕", "五香", "麻辣", "原味", "奶油", "盐焗", "蜜汁", "香辣", "炭烧", "椒盐"},
     {"牛肉干", "山核桃", "碧根果", "话梅", "巧克力", "饼干", "猪肉脯", "开心果", "芒果干", "瓜子"},
     {"500g 包邮", "250g 特价", "礼盒装", "袋装 新货", "零食 小吃", "买二送一"},
     990, 9900, 30, 100, 0xE0A040},
    {"数码",
     {"数码配件", "正品行货", "超薄", "便携", "智能", "苹果安卓通用", "大容量", "高清"},
     {"10000毫安", "入耳式", "金属", "防水", "蓝牙", "硅胶", "双面", "迷你", "重低音", "折叠"},
     {"移动电源", "耳机", "U盘", "无线鼠标", "键盘", "手机壳", "数据线", "读卡器", "音箱", "摄像头"},
     {"包邮", "正品 保修", "特价 清仓", "送礼佳品", "新款", "全国联保"},
     1900, 29900, 20, 80, 0x607080},
    {"家居",
     {"家居用品", "创意家居", "纯棉", "北欧风", "田园风", "简约家居", "加厚", "居家"},
     {"卡通", "格子", "碎花", "简约", "珊瑚绒", "防滑", "折叠", "纯色", "可爱", "竹纤维"},
     {"抱枕", "四件套", "收纳盒", "拖鞋", "毛巾", "地垫", "窗帘", "保温杯", "台灯", "衣架"},
     {"包邮", "特价", "2件套", "家用", "送礼", "新品"},
     1500, 25900, 40, 120, 0x7BB07B},
    {"鞋包",
     {"女包", "男包", "潮流箱包", "真皮", "帆布", "韩版女鞋", "休闲男鞋", "学院风"},
     {"小清新", "复古", "铆钉", "编织", "磨砂", "漆皮", "撞色", "糖果色", "休闲", "英伦"},
     {"单肩包", "帆布鞋", "双肩包", "钱包", "高跟鞋", "斜挎包", "运动鞋", "手提包", "凉鞋", "靴子"},
     {"包邮", "新款 特价", "正品", "百搭 潮", "女 新款", "男 潮"},
     2900, 39900, 40, 120, 0x9C6B4E},
};

constexpr std::string_view kShopWords[] = {"悦心", "木棉", "晴天", "蓝莓", "若水", "尚品", "优选", "乐淘",
                                           "花间", "橙子", "米兰", "小蜜蜂"};
constexpr std::string_view kShopKinds[] = {"旗舰店", "专营店", "小铺", "的店", "精品店"};
constexpr std::string_view kLocations[] = {"广东 广州", "浙江 杭州", "浙江 义乌", "上海", "北京",
                                           "福建 泉州", "江苏 苏州", "四川 成都"};
// clang-format on

// A fixed scramble of two small numbers (splitmix64), so each goods has its own stable values.
std::uint64_t Scramble(std::uint64_t a, std::uint64_t b) {
    std::uint64_t x = a * 0x9E3779B97F4A7C15ULL + b + 0x632BE59BD9B4E019ULL;
    x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ULL;
    x = (x ^ (x >> 27)) * 0x94D049BB133111EBULL;
    return x ^ (x >> 31);
}

// Gives a value from 0 to range − 1 for the given seed and salt; range must not be zero, or the
// modulo is undefined.
std::uint64_t Pick(std::uint64_t seed, std::uint64_t salt, std::uint64_t range) {
    return Scramble(seed, salt) % range;
}

Goods MakeGoods(const CategoryPattern& pattern, int categoryIndex, int i, int id) {
    // Seeds stay distinct while i stays under 1000; goods 5 of category 2 gets seed 2005.
    std::uint64_t seed = static_cast<std::uint64_t>(categoryIndex) * 1000 + i;
    Goods goods;
    goods.id = id;
    goods.category = pattern.category;
    // For i = 13: prefix 13 % 8 = 5, detail (39 + 1) % 10 = 0, item (91 + 1) % 10 = 2, tail (13 +
    // 2) % 6 = 3.
    goods.title = std::string(pattern.prefixes[i % 8]) + " " +
                  std::string(pattern.details[(i * 3 + i / 8) % 10]) +
                  std::string(pattern.items[(i * 7 + i / 10) % 10]) + " " +
                  std::string(pattern.tails[(i + i / 6) % 6]);
    // Prices end in .90 or .00, as shops price them.
    Fen whole = (pattern.lowestPrice +
                 static_cast<Fen>(Pick(seed, 1, pattern.highestPrice - pattern.lowestPrice))) /
                kFenPerYuan * kFenPerYuan;
    // With 100 fen a yuan, a jewellery pick of 5437 gives 6337, which floors to 6300, then becomes
    // 6290 or 6300 depending on the second pick; the price is never under 90.
    goods.price = std::max<Fen>(whole - (Pick(seed, 2, 2) ? 10 : 0), 90);
    int permille = pattern.lowestRebatePermille +
                   static_cast<int>(Pick(
                       seed, 3, pattern.highestRebatePermille - pattern.lowestRebatePermille + 1));
    // Rounded to the nearest fen: (6290 × 60 + 500) / 1000 = 377.
    goods.rebate = (goods.price * permille + 500) / 1000;
    // Few goods sell a lot: square a uniform pick to skew the sales towards small numbers.
    auto uniform = static_cast<int>(Pick(seed, 4, 100));
    // Recent sales are at most 99 × 99 / 2 + 39 = 4939, and total sales are at least six times the
    // recent sales.
    goods.recentSales = uniform * uniform / 2 + static_cast<int>(Pick(seed, 5, 40));
    goods.totalSales = goods.recentSales * 6 + static_cast<int>(Pick(seed, 6, 3000));
    // Stock runs from 50 to 9999; seller numbers run from 10000000 to 899999999.
    goods.stock = 50 + static_cast<int>(Pick(seed, 7, 9950));
    goods.favourites = goods.totalSales / 3 + static_cast<int>(Pick(seed, 8, 200));
    goods.comments = goods.totalSales / 4 + static_cast<int>(Pick(seed, 9, 50));
    goods.shopName = std::string(kShopWords[Pick(seed, 10, std::size(kShopWords))]) +
                     std::string(pattern.category) +
                     std::string(kShopKinds[Pick(seed, 11, std::size(kShopKinds))]);
    goods.sellerQq = std::to_string(10000000 + Pick(seed, 12, 890000000));
    goods.location = kLocations[Pick(seed, 13, std::size(kLocations))];
    // The category's colour, lighter or darker per goods.
    int shade = static_cast<int>(Pick(seed, 14, 60)) - 30;
    std::uint32_t colour = 0;
    for (int shift = 16; shift >= 0; shift -= 8) {
        int channel = static_cast<int>((pattern.colour >> shift) & 0xFF) + shade;
        colour = (colour << 8) | static_cast<std::uint32_t>(std::clamp(channel, 0, 255));
    }
    goods.colour = colour;
    return goods;
}

std::vector<Goods> MakeCatalogue() {
    std::vector<Goods> catalogue;
    int id = kFirstGoodsId;
    // Goods are numbered in category order, then by place within the category.
    for (int c = 0; c < static_cast<int>(std::size(kCategories)); ++c)
        for (int i = 0; i < kGoodsPerCategory; ++i)
            catalogue.push_back(MakeGoods(kCategories[c], c, i, id++));
    return catalogue;
}

}  // namespace

const std::vector<Goods>& Catalogue() {
    // Built on the first call. C++ initializes this static once even when threads race, and it
    // lives until the program ends, so the reference and the pointers into it stay valid.
    static const std::vector<Goods> catalogue = MakeCatalogue();
    return catalogue;
}

const Goods* FindGoods(int id) {
    const auto& catalogue = Catalogue();
    // Numbers outside 100001 to 100320 give null instead of indexing past the vector.
    if (id < kFirstGoodsId || id >= kFirstGoodsId + static_cast<int>(catalogue.size()))
        return nullptr;
    return &catalogue[static_cast<size_t>(id - kFirstGoodsId)];
}

GoodsMatches SearchGoods(std::string_view keyword, size_t limit) {
    std::vector<const Goods*> matches;
    // A byte-wise substring match on the UTF-8 title and category; an empty keyword matches every
    // goods.
    for (const Goods& goods : Catalogue())
        if (goods.title.find(keyword) != std::string::npos ||
            goods.category.find(keyword) != std::string::npos)
            matches.push_back(&goods);
    // The sort is stable, so goods with equal recent sales keep their catalogue order.
    std::stable_sort(matches.begin(), matches.end(), [](const Goods* a, const Goods* b) {
        return a->recentSales > b->recentSales;
    });
    GoodsMatches result{.goods = {}, .total = matches.size()};
    // total is counted before the cut, so a limit of zero returns no goods but still the full
    // count.
    matches.resize(std::min(limit, matches.size()));
    result.goods = std::move(matches);
    return result;
}

}  // namespace qinghe::service
