// Reading PaiPai's search answer by position: the root's fourth child element holds one element per
// item, and of each item the children 2 (rebate link), 13 (picture address), 14 (title), 26
// (commission, yuan × 300), 29 (price in fen) and 33 (recent sales) are used. Element names are
// never looked at. The answer comes from the network, so the reader is a strict XML 1.0 reader of
// its own (portable, and fuzzed natively) that accepts what the platform's XML parser accepts and
// nothing more: a document that is not well-formed gives no items at all, never a part of them.
#pragma once

#include <string_view>
#include <vector>

#include "search/paipai_search.h"

namespace qinghe {

// The items of an answer, in document order. An answer that is empty, not well-formed XML, in an
// encoding other than UTF-8, UTF-16 (with its byte-order mark) or GBK (as declared), with a
// document type declaration, nested deeper than 256 elements, or whose root has fewer than four
// child elements (PaiPai's error documents) gives no items.
std::vector<PaipaiItemTexts> ReadPaipaiAnswer(std::string_view bytes);

}  // namespace qinghe
