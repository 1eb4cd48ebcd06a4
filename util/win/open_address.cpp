/*
 * Passes addresses that IsOpenableAddress allows to a replaceable opener. The opener starts as a
 * ShellExecuteW "open" call, and ReplaceAddressOpener swaps it and hands back the previous one.
 */
#include "util/win/open_address.h"

#include <windows.h>

#include <shellapi.h>

#include <utility>

#include "util/address_scheme.h"

namespace qinghe {

namespace {

void OpenWithSystem(const std::wstring& address) {
    ShellExecuteW(nullptr, L"open", address.c_str(), nullptr, nullptr, SW_SHOWNORMAL);
}

AddressOpener& CurrentOpener() {
    static AddressOpener opener = OpenWithSystem;
    return opener;
}

}  // namespace

void OpenAddress(std::wstring_view address) {
    if (!IsOpenableAddress(address)) return;
    CurrentOpener()(std::wstring(address));
}

AddressOpener ReplaceAddressOpener(AddressOpener opener) {
    // An empty opener is turned into the system default, so CurrentOpener never holds an empty
    // function.
    if (!opener) opener = OpenWithSystem;
    return std::exchange(CurrentOpener(), std::move(opener));
}

}  // namespace qinghe
