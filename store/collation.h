// How Jet compares and orders text. Comparison and `like` ignore the case of letters. Order
// follows the column's sort order: for Chinese (PRC), 0x0804, the text is compared as GBK bytes.
// GBK keeps GB2312's arrangement, whose level-1 characters (the 3,755 common ones, 0xB0A1-0xD7F9)
// stand in pinyin order, so byte order is pinyin order for them; level-2 characters follow them in
// radical-stroke order and GBK's additions after that; ASCII comes before any Chinese character,
// and a character GBK lacks counts as "?". For the General order (and others) the text is
// compared by UTF-16 code unit. In both, letters compare without regard to case.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace qinghe::store {

// A byte string whose plain byte order is the order of the texts under `sortOrder`.
std::string SortKey(uint16_t sortOrder, std::u16string_view text);
// The same appended to `key`, for building many keys in one buffer.
void AppendSortKey(uint16_t sortOrder, std::u16string_view text, std::string& key);

// Jet's `like` with the OLE DB wildcards: % for any run of characters, _ for one; no other
// character is special; letters match without regard to case.
bool Like(std::u16string_view text, std::u16string_view pattern);

}  // namespace qinghe::store
