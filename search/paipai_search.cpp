/*
 * Portable helpers around a search. The answer reader stores item children through UsedChildText,
 * and a server time text becomes the request's time stamp. The request path and a transfer address
 * are assembled from the vendor configuration, with user-typed values percent-encoded, and an
 * item's price and commission texts become amounts in yuan.
 */
#include "search/paipai_search.h"

#include <cstdio>

#include "util/money.h"
#include "util/percent_encode.h"
#include "util/vendor_config.h"

namespace qinghe {

// Positions count from 1 among an item's child elements; the cases must match the fields that the
// header lists per child.
std::string* UsedChildText(PaipaiItemTexts& item, int position) {
    switch (position) {
        case 2:
            return &item.link;
        case 13:
            return &item.picture;
        case 14:
            return &item.title;
        case 26:
            return &item.commission;
        case 29:
            return &item.price;
        case 33:
            return &item.sales;
        default:
            return nullptr;
    }
}

DateTime ParseServerTime(std::string_view text) {
    constexpr DateTime kEarliest{100, 1, 1, 0, 0, 0};
    const std::string s(text);
    int y, mo, d, h, mi, se, used = 0;
    char sep1, sep2;
    const auto orEarliest = [&](DateTime t) { return IsValidDateTime(t) ? t : kEarliest; };
    const auto dateSeparators = [&] { return sep1 == sep2 && (sep1 == '-' || sep1 == '/'); };
    const auto whole = [&] { return used == static_cast<int>(s.size()); };
    // %n stores how many characters were read, and whole() compares that with the length, so
    // trailing text such as a fourth time field fails. %n does not count in the return value.
    if (std::sscanf(s.c_str(), " %d%c%d%c%d %d:%d:%d %n", &y, &sep1, &mo, &sep2, &d, &h, &mi, &se,
                    &used) == 8 &&
        whole() && dateSeparators())
        return orEarliest({y, mo, d, h, mi, se});
    // Reset, since an earlier attempt that matched but failed the separator check left its count
    // here.
    used = 0;
    if (std::sscanf(s.c_str(), " %d%c%d%c%d %n", &y, &sep1, &mo, &sep2, &d, &used) == 5 &&
        whole() && dateSeparators())
        return orEarliest({y, mo, d, 0, 0, 0});
    used = 0;
    if (std::sscanf(s.c_str(), " %d:%d:%d %n", &h, &mi, &se, &used) == 3 && whole()) {
        // A time alone is a time on the runtime's day zero, 1899-12-30.
        return orEarliest({1899, 12, 30, h, mi, se});
    }
    return kEarliest;
}

int SecondsSinceMidnight(const DateTime& time) {
    // For example, 13:05:09 gives 13 × 3600 + 5 × 60 + 9 = 47109.
    return time.hour * 3600 + time.minute * 60 + time.second;
}

std::string PaipaiSearchPath(std::string_view memberCode, std::string_view keyword,
                             std::string_view timeStamp, std::string_view randomValue,
                             std::string_view signature) {
    const VendorConfig& vendor = Vendor();
    std::string path = "/cps/cpsCommSearch.xhtml?format=xml&keyWord=";
    path += keyword;
    path += "&userId=";
    path += vendor.paipaiUserId;
    // The member number is typed (or pasted) by the user: "&" or "#" in it must not change the
    // request, so it is encoded like every other value.
    path += "&adPosition=";
    path += PercentEncode(memberCode);
    path += "&outInfo=";
    path += PercentEncode(memberCode);
    path += "&pageSize=40&orderStyle=89&timeStamp=";
    path += timeStamp;
    path += "&randomValue=";
    path += randomValue;
    path += "&uin=";
    path += vendor.paipaiUin;
    path += "&accessToken=";
    path += vendor.paipaiAccessToken.Reveal();
    path += "&appOAuthID=";
    path += vendor.paipaiAppId;
    path += "&sign=";
    path += signature;
    return path;
}

PaipaiGoodsValues GoodsValuesOf(const PaipaiItemTexts& item) {
    PaipaiGoodsValues values;
    // Fen to yuan: "1999" gives 19.99. A commission of "1500" gives 1500 / 300 = 5.00, so the
    // discounted price, taken from the already rounded values, is 14.99.
    values.price = RoundMoney(ReadNumber(item.price) / 100);
    values.rebate = RoundMoney(ReadNumber(item.commission) / 300);
    values.discounted = values.price - values.rebate;
    values.sales = TruncateCount(ReadNumber(item.sales));
    return values;
}

std::string DangdangTransferAddress(std::string_view memberCode, std::string_view searchTextGbk) {
    const VendorConfig& vendor = Vendor();
    std::string address =
        vendor.dangdangHost + "/transfer.php?from=P-" + vendor.dangdangAffiliateId;
    address += "-";
    address += PercentEncode(memberCode);
    // The fixed part of the onward address is written already percent-encoded, so its ':', '/',
    // '?' and '=' do not split the transfer query; the search text is encoded here.
    address += "&ad_type=10&sys_id=1&backurl=http%3A%2F%2F";
    address += vendor.dangdangSearchHost;
    address += "%2Fsearch.php%3Fkey%3D";
    address += PercentEncode(searchTextGbk);
    return address;
}

}  // namespace qinghe
