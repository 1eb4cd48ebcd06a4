#include "account/win/account_requests.h"

#include "forms/bounded_fetch.h"
#include "util/gbk.h"
#include "util/vendor_config.h"

namespace qinghe {

namespace {

// Every step of the read gives up well within the GUI thread's bound, so the helper thread ends
// soon after the window stops waiting for it.
constexpr forms::FetchBounds kAccountFetch{
    .steps = {.resolve = 2'000, .connect = 2'000, .send = 2'000, .receive = 4'000},
    .wholeMs = kAccountRequestBoundMs};

}  // namespace

std::wstring AccountAddress(std::string_view pathAndQuery) {
    return Utf8ToWide(Vendor().accountHost) + Utf8ToWide(pathAndQuery);
}

int RequestSecond() {
    SYSTEMTIME now;
    GetLocalTime(&now);
    return now.wSecond;
}

std::string FetchAccountAnswer(std::wstring_view address) {
    return forms::FetchWhileMessagesRun(address, kAccountFetch).value_or(std::string());
}

}  // namespace qinghe
