// Only web pages and the QQ chat link are ever handed to the system's default handler.
#include "util/address_scheme.h"

#include <gtest/gtest.h>

#include <string>

namespace qinghe {
namespace {

// Only http and https in any letter case, and the tencent chat scheme, are accepted, and only when
// the scheme starts the address. Paths, shares, bare names and other schemes are refused, and so
// is an address carrying CR, LF or an embedded NUL after a valid scheme.
TEST(AddressScheme, OpensWebPagesAndTheChatLinkOnly) {
    struct Case {
        std::wstring address;
        bool openable;
    } cases[] = {
        {L"http://127.0.0.1:17080/cps/item.xhtml?commId=1", true},
        {L"https://shop.example/item", true},
        {L"HTTP://SHOP.EXAMPLE/", true},
        {L"tencent://message/?uin=800012345&Site=青禾&Menu=yes", true},
        {L"file:///C:/Windows/system32/calc.exe", false},
        {L"C:\\Windows\\system32\\calc.exe", false},
        {L"\\\\server\\share\\setup.exe", false},
        {L"calc.exe", false},
        {L"shop.example/item", false},
        {L"javascript:alert(1)", false},
        {L"ms-settings:", false},
        {L" http://shop.example/", false},  // the scheme must lead
        {L"httpx://shop.example/", false},
        {L"http://shop.example/\r\nfile:///C:/x", false},
        {std::wstring(L"http://shop.example/\0.exe", 25), false},
        {L"", false},
    };
    // Each wide character is narrowed to char only for the failure message, so non-ASCII text
    // prints garbled.
    for (const Case& c : cases)
        EXPECT_EQ(IsOpenableAddress(c.address), c.openable)
            << std::string(c.address.begin(), c.address.end());
}

}  // namespace
}  // namespace qinghe
