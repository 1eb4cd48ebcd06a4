/*
 * Builds the request paths of the account service and reads its marker-delimited answers, working
 * on GBK bytes. Query puts the member number and sign first, and each request builder appends its
 * own keys after them. AccountSign derives the sign from the number's byte length. MarkerValue and
 * MarkerRecords both split through SplitAtMarker, which steps over double-byte characters so a
 * marker is never found inside one; MarkerValue also trims the piece with TrimBlanks.
 */
#include "account/account_protocol.h"

#include <cmath>

#include "util/gbk.h"
#include "util/percent_encode.h"

namespace qinghe {

namespace {
constexpr std::string_view kFullWidthBlank = "\xA1\xA1";

// Splits at every occurrence of the marker, stepping over double-byte characters as units; a
// leading empty piece is kept, a trailing empty piece dropped.
std::vector<std::string_view> SplitAtMarker(std::string_view gbk, std::string_view marker) {
    std::vector<std::string_view> pieces;
    // An empty marker would match at every position without advancing the loop, so the whole text
    // is returned as one piece.
    if (marker.empty()) return {gbk};
    size_t pieceStart = 0;
    for (size_t i = 0; i < gbk.size();) {
        if (gbk.compare(i, marker.size(), marker) == 0) {
            pieces.push_back(gbk.substr(pieceStart, i - pieceStart));
            i += marker.size();
            pieceStart = i;
        } else {
            i += GbkCharLength(gbk, i);
        }
    }
    pieces.push_back(gbk.substr(pieceStart));
    // For "[a]x[a]" with marker "[a]" the pieces are "" and "x": the leading empty piece keeps
    // enclosed records at odd indices.
    if (pieces.back().empty()) pieces.pop_back();
    return pieces;
}

std::string_view TrimBlanks(std::string_view gbk) {
    // Walk characters from the front, remembering where the last non-blank one ends.
    size_t begin = 0;
    size_t end = 0;
    bool seenText = false;
    for (size_t i = 0; i < gbk.size();) {
        size_t length = GbkCharLength(gbk, i);
        std::string_view ch = gbk.substr(i, length);
        bool blank = ch == " " || ch == kFullWidthBlank;
        if (!blank) {
            if (!seenText) begin = i;
            seenText = true;
            end = i + length;
        }
        i += length;
    }
    // Empty or all-blank input gives an empty view; for " ab " the result is "ab".
    return seenText ? gbk.substr(begin, end - begin) : std::string_view{};
}

std::string Query(std::string_view path, std::string_view memberIdGbk, std::string_view sign) {
    std::string request(path);
    request += "?u=";
    request += PercentEncode(memberIdGbk);
    request += "&sign=";
    // The sign is appended unencoded; AccountSign produces only decimal text.
    request += sign;
    return request;
}
}  // namespace

std::string AccountSign(std::string_view memberIdGbk, double multiplier) {
    // For a 5-byte number and multiplier 3.7: 5 × 3.7 = 18.5, truncated to 18, sent as "18".
    double value = std::trunc(static_cast<double>(memberIdGbk.size()) * multiplier);
    return std::to_string(static_cast<long long>(value));
}

std::string SnapshotRequest(std::string_view memberIdGbk, std::string_view sign) {
    return Query("/newxzb/user.asp", memberIdGbk, sign);
}

std::string QueueRequest(std::string_view memberIdGbk, std::string_view sign,
                         std::string_view placesGbk, int second) {
    return Query("/newxzb/ph.asp", memberIdGbk, sign) + "&sl=" + PercentEncode(placesGbk) +
           "&xx=yuqiao" + std::to_string(second);
}

std::string WithdrawalRequest(std::string_view memberIdGbk, std::string_view sign,
                              std::string_view alipayAccountGbk, std::string_view amountGbk,
                              int second) {
    return Query("/newxzb/tj.asp", memberIdGbk, sign) + "&z=" + PercentEncode(alipayAccountGbk) +
           "&tj=" + PercentEncode(amountGbk) + "&c=lumo" + std::to_string(second);
}

std::string MarkerValue(std::string_view gbk, std::string_view marker) {
    auto pieces = SplitAtMarker(gbk, marker);
    // For "x[kt] 12.50 [kt]y" with marker "[kt]" the pieces are "x", " 12.50 " and "y", so the
    // value is "12.50".
    if (pieces.size() < 2) return {};
    return std::string(TrimBlanks(pieces[1]));
}

std::vector<std::string> MarkerRecords(std::string_view gbk, std::string_view marker) {
    auto pieces = SplitAtMarker(gbk, marker);
    std::vector<std::string> records;
    // Odd indices hold the enclosed records: "[b]r1[b][b]r2[b]" splits into "", "r1", "", "r2",
    // giving r1 and r2.
    for (size_t i = 1; i < pieces.size(); i += 2)
        records.emplace_back(pieces[i]);
    return records;
}

}  // namespace qinghe
