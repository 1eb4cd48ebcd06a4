// Which addresses the program hands to the system's default handler. The client opens web pages
// (http, https) and the QQ client's chat link ("tencent:"); addresses come partly from marketplace
// answers, so anything else — a local file, a path, another program's scheme — is never opened.
#pragma once

#include <string_view>

namespace qinghe {

// True for an address that starts with "http:", "https:" or "tencent:" (scheme in any case) and
// holds no control characters.
bool IsOpenableAddress(std::wstring_view address);

}  // namespace qinghe
