// The program's percent-encoding of GBK bytes, used for search keywords, the Dangdang transfer
// address and the values of account requests.
#pragma once

#include <string>
#include <string_view>

namespace qinghe {

// Letters, digits, ".", "-" and "_" stand as they are; every other byte becomes "%XX" (upper-case
// hex). A byte of 0x7F or above is taken together with the byte after it, whatever that is, so a
// GBK trail byte in the ASCII range is written in hex too.
std::string PercentEncode(std::string_view gbk);

}  // namespace qinghe
