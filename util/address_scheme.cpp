/*
 * Decides whether an address may be handed to the system's default handler: it must hold no
 * control character, and the text before its first colon must equal one of a fixed list of
 * schemes, with only ASCII letters folded to lower case.
 */
#include "util/address_scheme.h"

#include <algorithm>

namespace qinghe {

namespace {

constexpr std::wstring_view kOpenableSchemes[] = {L"http", L"https", L"tencent"};

wchar_t AsciiLower(wchar_t c) {
    return c >= L'A' && c <= L'Z' ? static_cast<wchar_t>(c - L'A' + L'a') : c;
}

bool EqualsIgnoringAsciiCase(std::wstring_view a, std::wstring_view b) {
    return a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(),
                      [](wchar_t x, wchar_t y) { return AsciiLower(x) == AsciiLower(y); });
}

}  // namespace

bool IsOpenableAddress(std::wstring_view address) {
    // A control character could end the address early for the handler or start a second line.
    if (std::any_of(address.begin(), address.end(),
                    [](wchar_t c) { return c < 0x20 || c == 0x7F; }))
        return false;
    const size_t colon = address.find(L':');
    if (colon == std::wstring_view::npos) return false;
    const std::wstring_view scheme = address.substr(0, colon);
    return std::any_of(
        std::begin(kOpenableSchemes), std::end(kOpenableSchemes),
        [&](std::wstring_view openable) { return EqualsIgnoringAsciiCase(scheme, openable); });
}

}  // namespace qinghe
