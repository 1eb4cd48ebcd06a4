/*
 * Builds byte keys whose plain byte order is the order of texts under a column's sort order, and
 * matches text against like patterns. For the Chinese (PRC) order each character becomes its GBK
 * code: one byte when the code is below 0x100, otherwise lead byte then trail byte, with only
 * single-byte letters a to z raised to capitals. For every other order each UTF-16 unit is
 * case-folded by FoldCase and written as two bytes, high first. Like compares characters through
 * FoldCase on both sides.
 */
#include "store/collation.h"

#include "store/format.h"
#include "store/text.h"
#include "util/gbk.h"

namespace qinghe::store {

namespace {

// Only a to z move by 32 to A to Z, so "abc" and "ABC" give the same key; every other byte passes
// unchanged.
void AppendFoldedByte(std::string& key, uint8_t byte) {
    key.push_back(static_cast<char>(byte >= 'a' && byte <= 'z' ? byte - 32 : byte));
}

}  // namespace

void AppendSortKey(uint16_t sortOrder, std::u16string_view text, std::string& key) {
    if (sortOrder == jet::kSortChinesePrc) {
        // Letters fold on single-byte characters only: a trail byte may look like one.
        for (size_t i = 0; i < text.size(); ++i) {
            char16_t c = text[i];
            if (c < 0x80) {
                AppendFoldedByte(key, static_cast<uint8_t>(c));
                continue;
            }
            if (c >= 0xD800 && c <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 &&
                text[i + 1] <= 0xDFFF)
                ++i;  // a character beyond the BMP, which GBK lacks: one '?'
            // A code below 0x100 is one byte; a wider code is written lead byte first, so byte
            // order of the key follows numeric order of the codes.
            const uint16_t code = GbkCodeOf(c);
            if (code < 0x100) {
                AppendFoldedByte(key, static_cast<uint8_t>(code));
            } else {
                key.push_back(static_cast<char>(code >> 8));
                key.push_back(static_cast<char>(code & 0xFF));
            }
        }
        return;
    }
    // Two bytes per unit, high first, make byte order equal numeric order of the folded units:
    // 0x00E9 gives 00 E9, which sorts before 0x4E00's 4E 00.
    for (char16_t c : text) {
        char16_t folded = FoldCase(c);
        key.push_back(static_cast<char>(folded >> 8));
        key.push_back(static_cast<char>(folded & 0xFF));
    }
}

std::string SortKey(uint16_t sortOrder, std::u16string_view text) {
    std::string key;
    AppendSortKey(sortOrder, text, key);
    return key;
}
bool Like(std::u16string_view text, std::u16string_view pattern) {
    // Greedy matching with one backtrack point: the last % seen.
    size_t t = 0, p = 0;
    size_t starPattern = std::u16string_view::npos, starText = 0;
    while (t < text.size()) {
        if (p < pattern.size() && pattern[p] == u'%') {
            starPattern = p++;
            starText = t;
        } else if (p < pattern.size() &&
                   (pattern[p] == u'_' || FoldCase(pattern[p]) == FoldCase(text[t]))) {
            ++p;
            ++t;
        } else if (starPattern != std::u16string_view::npos) {
            // On a mismatch after a %, the % absorbs one more text character and matching resumes
            // just after it: "abc" against "a%c" fails 'b' against 'c', so % takes 'b' and 'c'
            // then matches.
            p = starPattern + 1;
            t = ++starText;
        } else {
            return false;
        }
    }
    // Trailing % signs may match nothing, so "ab" matches "ab%"; any other pattern left means the
    // text ended too soon.
    while (p < pattern.size() && pattern[p] == u'%')
        ++p;
    return p == pattern.size();
}

}  // namespace qinghe::store
