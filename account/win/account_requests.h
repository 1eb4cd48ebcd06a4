// How the windows carry the account service's requests: each request is read once over HTTP on a
// helper thread while the GUI thread keeps running window messages, and no wait lasts longer than
// a few seconds. A state-changing request (queue join, withdrawal) is therefore sent exactly once
// and its answer is the body of that one response; nothing sends it again behind the user's back.
#pragma once

#include <windows.h>

#include <string>
#include <string_view>

namespace qinghe {

// The longest the GUI thread waits for one answer; an unreachable or silent service gives an empty
// answer after at most this long, which the user does not take for a hang.
inline constexpr DWORD kAccountRequestBoundMs = 6'000;

// The whole address of a request path with its query, on the account service's host.
std::wstring AccountAddress(std::string_view pathAndQuery);

// The request second: the seconds field of the local time, 0–59.
int RequestSecond();

// The body of one GET of `address` within the account bound (empty when it failed or the bound
// passed). Window messages keep running meanwhile, so other handlers may run before this returns.
std::string FetchAccountAnswer(std::wstring_view address);

}  // namespace qinghe
