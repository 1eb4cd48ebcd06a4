// Opening an address with the system's default handler: the web browser for web addresses, the
// QQ client for "tencent://" chat links. Every place of the client that opens an address goes
// through OpenAddress, so tests can put an observer in the system's place and see what would have
// been opened.
#pragma once

#include <functional>
#include <string>
#include <string_view>

namespace qinghe {

// Hands `address` to the current opener when IsOpenableAddress allows it; any other address is
// dropped before the opener sees it. A handler that refuses an address is not reported.
void OpenAddress(std::wstring_view address);

using AddressOpener = std::function<void(const std::wstring& address)>;

// Puts `opener` in place of the current one and returns the one it replaces; an empty opener
// brings back the system's default handler.
AddressOpener ReplaceAddressOpener(AddressOpener opener);

}  // namespace qinghe
