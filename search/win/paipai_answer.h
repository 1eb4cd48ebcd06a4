// Reading PaiPai's search answer by position, with the platform's XML parser (XmlLite): the root's
// fourth child element holds one element per item, and of each item the children 2 (rebate link),
// 13 (picture address), 14 (title), 26 (commission, yuan × 300), 29 (price in fen) and 33 (recent
// sales) are used. Element names are never looked at.
#pragma once

#include <string_view>
#include <vector>

#include "search/paipai_search.h"

namespace qinghe {

// The items of an answer, in document order. An answer that is empty, not well-formed XML, or whose
// root has fewer than four child elements (PaiPai's error documents) gives no items.
std::vector<PaipaiItemTexts> ReadPaipaiAnswer(std::string_view bytes);

}  // namespace qinghe
