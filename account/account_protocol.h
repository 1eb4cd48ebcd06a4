// The texts of the rebate account protocol: the `sign` value, the request paths (the time path,
// which the search asks for too, is in util/protocol_paths.h) and the reading of marker-delimited
// answers. Everything here works on GBK bytes, as the service speaks.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "util/protocol_paths.h"

namespace qinghe {

// The integer part of the member number's GBK byte length times the multiplier, as decimal text.
std::string AccountSign(std::string_view memberIdGbk, double multiplier);

// Request paths with their query, keys in the protocol's order. Values are percent-encoded as GBK
// bytes, so a "&", "#" or blank typed into a field cannot add, cut or change a parameter; digits
// and ASCII letters stand as they are. `second` is the request second (0–59).
std::string SnapshotRequest(std::string_view memberIdGbk, std::string_view sign);
std::string QueueRequest(std::string_view memberIdGbk, std::string_view sign,
                         std::string_view placesGbk, int second);
std::string WithdrawalRequest(std::string_view memberIdGbk, std::string_view sign,
                              std::string_view alipayAccountGbk, std::string_view amountGbk,
                              int second);

// The text between the first and second occurrence of `marker` (or from the first to the end),
// with half-width and full-width blanks trimmed at both ends; empty when there is no such piece.
// A marker never matches across a double-byte character.
std::string MarkerValue(std::string_view gbk, std::string_view marker);

// The records enclosed by pairs of `marker`: the 2nd, 4th, 6th … pieces of the split text.
std::vector<std::string> MarkerRecords(std::string_view gbk, std::string_view marker);

}  // namespace qinghe
