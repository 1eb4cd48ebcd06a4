/*
 * Builds and signs PaiPai search requests. MemberCode cuts the member number to a GBK prefix.
 * BuildSearchBaseString concatenates the fixed method and path with the vendor's credentials and
 * the request's values. SignSearchRequest signs that base string through CallSignatureScript's
 * kind 4 and percent-encodes the signature's Base64 characters. CallSignatureScript dispatches by
 * a 1-based kind into a table of HMAC-SHA1 formatters.
 */
#include "search/request_signing.h"

#include "util/crypto.h"
#include "util/gbk.h"
#include "util/percent_encode.h"
#include "util/vendor_config.h"

namespace qinghe {

namespace {
constexpr size_t kMemberCodeBytes = 12;

using SignatureFunction = std::string (*)(const std::string&, const std::string&);

std::string HexHmacSha1(const std::string& key, const std::string& data) {
    return HexLower(HmacSha1(key, data));
}
std::string B64HmacSha1(const std::string& key, const std::string& data) {
    return Base64Encode(HmacSha1(key, data), /*pad=*/false);
}
std::string StrHmacSha1(const std::string& key, const std::string& data) {
    return HmacSha1(key, data);
}
// Unlike the other three, this takes the base string first and the key second, and swaps them for
// HmacSha1.
std::string BackS(const std::string& baseString, const std::string& key) {
    return Base64Encode(HmacSha1(key, baseString), /*pad=*/true);
}

// The script's functions by kind, in the order the callers number them.
constexpr SignatureFunction kSignatureFunctions[] = {HexHmacSha1, B64HmacSha1, StrHmacSha1, BackS};

void ReplaceAll(std::string& text, std::string_view from, std::string_view to) {
    // Advancing by to.size() resumes after the inserted text, so a replacement that contains
    // `from` is never matched again.
    for (size_t pos = 0; (pos = text.find(from, pos)) != std::string::npos; pos += to.size())
        text.replace(pos, from.size(), to);
}
}  // namespace

std::string MemberCode(std::string_view memberIdGbk) {
    return std::string(GbkPrefix(memberIdGbk, kMemberCodeBytes));
}

std::string CallSignatureScript(int kind, const std::string& first, const std::string& second) {
    // kind is 1-based: 4 passes the range check against the table's four entries and calls
    // kSignatureFunctions[3], BackS.
    if (kind < 1 || kind > static_cast<int>(std::size(kSignatureFunctions))) return "Error";
    return kSignatureFunctions[kind - 1](first, second);
}

std::string BuildSearchBaseString(std::string_view memberCodeGbk, std::string_view keyword,
                                  std::string_view randomValue, std::string_view timeStamp) {
    const VendorConfig& vendor = Vendor();
    // Signed as the request carries it: encoded once, like the keyword.
    const std::string memberCode = PercentEncode(memberCodeGbk);
    std::string s = "POST&%2Fcps%2FcpsCommSearch.xhtml&accessToken%3D";
    s += vendor.paipaiAccessToken.Reveal();
    s += "%26adPosition%3D";
    s += memberCode;
    s += "%26appOAuthID%3D";
    s += vendor.paipaiAppId;
    s += "%26format%3Dxml%26keyWord%3D";
    s += keyword;
    s += "%26orderStyle%3D89%26outInfo=";
    s += memberCode;
    s += "%26pageSize%3D40%26randomValue%3D";
    s += randomValue;
    s += "%26timeStamp%3D";
    s += timeStamp;
    s += "%26uin%3D";
    s += vendor.paipaiUin;
    s += "%26userId%3D";
    s += vendor.paipaiUserId;
    s += "%26adPosition%3D";
    s += memberCode;
    return s;
}

std::string SignSearchRequest(const std::string& baseString) {
    std::string signature =
        CallSignatureScript(4, baseString, Vendor().paipaiAppKey.Reveal() + "&");
    // Each replacement inserts only '%', digits and letters, so later passes never rewrite an
    // earlier one's output.
    ReplaceAll(signature, "=", "%3D");
    ReplaceAll(signature, "/", "%2F");
    ReplaceAll(signature, "*", "%2A");
    ReplaceAll(signature, "+", "%20");
    return signature;
}

}  // namespace qinghe
