// Percent-encoding and the PaiPai request signature. Expected digests were computed with
// `openssl dgst -sha1 -hmac KEY -binary | base64`, an independent implementation.
#include <gtest/gtest.h>

#include "search/request_signing.h"
#include "util/gbk.h"
#include "util/percent_encode.h"

namespace qinghe {
namespace {

// The key that SignSearchRequest also signs with, as the digests below require.
const std::string kHmacKey = "Kp2RmWx8NcZ4bHqL&";

// Only letters, digits, '.', '-' and '_' pass unchanged, and the hex is uppercase. A byte of 0x7F
// or above also encodes the byte after it, as 'A' becoming %41 shows.
TEST(PercentEncode, FollowsTheByteRules) {
    struct Case {
        std::string_view name, in, out;
    } cases[] = {
        {"empty", "", ""},
        {"blank tilde and star are escaped", "a b~*", "a%20b%7E%2A"},
        {"unreserved pass", "Az09.-_", "Az09.-_"},
        {"slash equals ampersand", "/=&#", "%2F%3D%26%23"},
        {"women's wear", "\xC5\xAE\xD7\xB0", "%C5%AE%D7%B0"},
        {"jewellery", "\xCA\xCE\xC6\xB7", "%CA%CE%C6%B7"},
        {"ascii trail byte is written in hex", "\x81\x40", "%81%40"},
        {"lone high byte at the end", "a\xC5", "a%C5"},
        {"0x7F takes the next byte",
         "\x7F"
         "A",
         "%7F%41"},
        {"control characters", "\x01\n", "%01%0A"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(PercentEncode(c.in), c.out) << c.name;
}

// Kind 1 gives hex, kind 2 base64 without padding, kind 3 the 20 raw digest bytes and kind 4
// padded base64. Any other kind gives "Error".
TEST(Signing, ScriptFunctionsGiveTheScriptsTexts) {
    EXPECT_EQ(CallSignatureScript(1, "Jefe", "what do ya want for nothing?"),
              "effcdf6ae5eb2fa2d27416d5f184df9c259a7c79");
    EXPECT_EQ(CallSignatureScript(2, "key", "abc"), "T9CyFSdu8S8rPkyOysKBFJi2Vvw");
    EXPECT_EQ(CallSignatureScript(3, "key", "abc").size(), 20u);
    EXPECT_EQ(CallSignatureScript(4, "abc", kHmacKey), "gXV9lXrPs94WHFzP0BXVq0f/mVD=");
    for (int kind : {0, 5, -1})
        EXPECT_EQ(CallSignatureScript(kind, "a", "b"), "Error") << kind;
}

// Parameters are sorted by name after "POST&" and the encoded path. Two deviations are kept:
// outInfo's '=' stays unencoded, and adPosition is repeated at the end.
TEST(Signing, BaseStringHasTheParametersInOrderWithBothDeviations) {
    std::string base =
        BuildSearchBaseString("123456789", PercentEncode(Utf8ToGbk("女装")), "4242", "45296");
    EXPECT_EQ(base,
              "POST&%2Fcps%2FcpsCommSearch.xhtml&accessToken%3D0f1e2d3c4b5a69788796a5b4c3d2e1f0"
              "%26adPosition%3D123456789%26appOAuthID%3D700012345%26format%3Dxml"
              "%26keyWord%3D%C5%AE%D7%B0%26orderStyle%3D89%26outInfo=123456789"
              "%26pageSize%3D40%26randomValue%3D4242%26timeStamp%3D45296%26uin%3D800012345"
              "%26userId%3D2000123456%26adPosition%3D123456789");
    EXPECT_EQ(CallSignatureScript(4, base, kHmacKey), "dBMBei0sNFLhTL6Li5uFDXBkbiw=");
    // SignSearchRequest is kind 4 with kHmacKey, then made fit for the address: '=' becomes %3D.
    EXPECT_EQ(SignSearchRequest(base), "dBMRpe6zKBDzRO9Tw4cNQLChmjk%3D");
}

TEST(Signing, SignatureIsMadeUrlSafe) {
    struct Case {
        std::string_view base, sign;
    } cases[] = {
        {"abc", "gXN4rNjEp13YRJzA1OPHs6c%2FrZU%3D"},
        {"k3", "Rxguav21UMYPwoELwVRay2k%20Rhk%3D"},  // "+" becomes %20, not %2B
        {"k4", "tRx5cZhblSh3W%2FUlfy%207GyMpuIE%3D"},
    };
    // '/' becomes %2F as well.
    for (const auto& c : cases)
        EXPECT_EQ(SignSearchRequest(std::string(c.base)), c.sign) << c.base;
}

// A shorter text is returned unchanged.
TEST(Signing, MemberCodeIsTheFirstTwelveBytes) {
    EXPECT_EQ(MemberCode("1234567890123"), "123456789012");
    EXPECT_EQ(MemberCode("12345"), "12345");
}

}  // namespace
}  // namespace qinghe
