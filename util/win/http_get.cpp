#include "util/win/http_get.h"

#include <windows.h>
#include <winhttp.h>

#include <optional>

#include "util/win/handles.h"

namespace qinghe {

namespace {

struct InternetHandleTraits {
    static HINTERNET Invalid() { return nullptr; }
    static void Release(HINTERNET h) { WinHttpCloseHandle(h); }
};
using UniqueInternetHandle = UniqueHandle<HINTERNET, InternetHandleTraits>;

constexpr wchar_t kUserAgent[] = L"Qinghe/1.0";

// Far above any answer or picture the program reads; a larger body is a server gone wrong or
// hostile, and reading it whole would only fill the memory.
constexpr size_t kMaxBodyBytes = 8 * 1024 * 1024;

struct AddressParts {
    bool secure = false;
    std::wstring host;
    INTERNET_PORT port = 0;
    std::wstring object;  // path and query
};

bool SplitAddress(std::wstring_view address, AddressParts& parts) {
    std::wstring text(address);
    URL_COMPONENTS components{};
    components.dwStructSize = sizeof components;
    components.dwSchemeLength = static_cast<DWORD>(-1);
    components.dwHostNameLength = static_cast<DWORD>(-1);
    components.dwUrlPathLength = static_cast<DWORD>(-1);
    components.dwExtraInfoLength = static_cast<DWORD>(-1);
    if (text.empty() ||
        !WinHttpCrackUrl(text.c_str(), static_cast<DWORD>(text.size()), 0, &components))
        return false;
    if (components.nScheme != INTERNET_SCHEME_HTTP && components.nScheme != INTERNET_SCHEME_HTTPS)
        return false;
    if (components.dwHostNameLength == 0) return false;
    parts.secure = components.nScheme == INTERNET_SCHEME_HTTPS;
    parts.host.assign(components.lpszHostName, components.dwHostNameLength);
    parts.port = components.nPort;
    parts.object.assign(components.lpszUrlPath, components.dwUrlPathLength);
    parts.object.append(components.lpszExtraInfo, components.dwExtraInfoLength);
    if (parts.object.empty()) parts.object = L"/";
    return true;
}

// A numeric header of the answer, or nothing when the answer does not carry it.
std::optional<DWORD> NumberHeader(HINTERNET request, DWORD header) {
    DWORD value = 0;
    DWORD size = sizeof value;
    if (!WinHttpQueryHeaders(request, header | WINHTTP_QUERY_FLAG_NUMBER,
                             WINHTTP_HEADER_NAME_BY_INDEX, &value, &size, WINHTTP_NO_HEADER_INDEX))
        return std::nullopt;
    return value;
}

bool ReadBody(HINTERNET request, std::string& body) {
    for (;;) {
        DWORD available = 0;
        if (!WinHttpQueryDataAvailable(request, &available)) return false;
        if (available == 0) return true;
        if (available > kMaxBodyBytes - body.size()) return false;
        size_t offset = body.size();
        body.resize(offset + available);
        DWORD read = 0;
        if (!WinHttpReadData(request, body.data() + offset, available, &read)) return false;
        body.resize(offset + read);
        if (read == 0) return true;
    }
}

}  // namespace

std::optional<std::string> HttpGet(std::wstring_view address, const HttpTimeouts& timeouts) {
    AddressParts parts;
    if (!SplitAddress(address, parts)) return std::nullopt;

    UniqueInternetHandle session(WinHttpOpen(kUserAgent, WINHTTP_ACCESS_TYPE_DEFAULT_PROXY,
                                             WINHTTP_NO_PROXY_NAME, WINHTTP_NO_PROXY_BYPASS, 0));
    if (!session) return std::nullopt;
    // The GUI thread waits for every read, so no single step may hang for long.
    WinHttpSetTimeouts(session.Get(), timeouts.resolve, timeouts.connect, timeouts.send,
                       timeouts.receive);

    UniqueInternetHandle connection(
        WinHttpConnect(session.Get(), parts.host.c_str(), parts.port, 0));
    if (!connection) return std::nullopt;

    UniqueInternetHandle request(WinHttpOpenRequest(
        connection.Get(), L"GET", parts.object.c_str(), nullptr, WINHTTP_NO_REFERER,
        WINHTTP_DEFAULT_ACCEPT_TYPES, parts.secure ? WINHTTP_FLAG_SECURE : 0));
    if (!request) return std::nullopt;

    if (!WinHttpSendRequest(request.Get(), WINHTTP_NO_ADDITIONAL_HEADERS, 0,
                            WINHTTP_NO_REQUEST_DATA, 0, 0, 0) ||
        !WinHttpReceiveResponse(request.Get(), nullptr))
        return std::nullopt;

    DWORD status = NumberHeader(request.Get(), WINHTTP_QUERY_STATUS_CODE).value_or(0);
    if (status < 200 || status > 299) return std::nullopt;

    auto announced = NumberHeader(request.Get(), WINHTTP_QUERY_CONTENT_LENGTH);
    if (announced && *announced > kMaxBodyBytes) return std::nullopt;
    std::string body;
    if (!ReadBody(request.Get(), body)) return std::nullopt;
    // WinHTTP ends the read quietly when the server closes early; a cut picture or a cut answer
    // is no more use than none.
    if (announced && *announced != body.size()) return std::nullopt;
    return body;
}

}  // namespace qinghe
