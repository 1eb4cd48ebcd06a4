// PaiPai's answer read by the platform's XML parser (XmlLite), the same walk by position as the
// client's reader: the reference the client's reader is compared with under Wine.
#pragma once

#include <string_view>
#include <vector>

#include "search/paipai_search.h"

namespace qinghe {

std::vector<PaipaiItemTexts> ReadAnswerWithXmlLite(std::string_view bytes);

}  // namespace qinghe
