// One HTTP read carried on a helper thread while the GUI thread keeps running window messages, so
// that the windows paint and answer during it, and given up after a bound a user accepts. Every
// read of the client goes this way: the account requests, the search's time request and PaiPai
// search, the thumbnails.
#pragma once

#include <windows.h>

#include <optional>
#include <string>
#include <string_view>

#include "util/win/http_get.h"

namespace qinghe::forms {

// How long one read may take: WinHTTP's time-out of each step, and the GUI thread's wait for the
// whole. The steps end well within the whole, so a helper thread outlives an abandoned wait only
// briefly.
struct FetchBounds {
    HttpTimeouts steps;
    DWORD wholeMs;
};

// A text answer: a few seconds to connect, about ten in all.
inline constexpr FetchBounds kTextFetch{
    .steps = {.resolve = 3'000, .connect = 3'000, .send = 3'000, .receive = 7'000},
    .wholeMs = 10'000};
// A thumbnail: a picture late by more than a few seconds is no longer wanted.
inline constexpr FetchBounds kPictureFetch{
    .steps = {.resolve = 2'000, .connect = 2'000, .send = 2'000, .receive = 3'000},
    .wholeMs = 4'000};

// The body of one GET of `address`, or nothing when the read failed or the bound passed. Window
// messages keep running meanwhile, so other handlers may run before this returns: a caller that
// must not start twice keeps its own mark.
std::optional<std::string> FetchWhileMessagesRun(std::wstring_view address,
                                                 const FetchBounds& bounds);

}  // namespace qinghe::forms
