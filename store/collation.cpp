#include "store/collation.h"

#include "store/format.h"
#include "store/text.h"
#include "util/gbk.h"

namespace qinghe::store {

std::string SortKey(uint16_t sortOrder, std::u16string_view text) {
    std::string key;
    if (sortOrder == jet::kSortChinesePrc) {
        std::string gbk = Utf8ToGbk(Utf16ToUtf8(text));
        // Fold single-byte letters only: a trail byte of a Chinese character may look like one.
        for (size_t i = 0; i < gbk.size(); i += GbkCharLength(gbk, i)) {
            char c = gbk[i];
            if (GbkCharLength(gbk, i) == 1 && c >= 'a' && c <= 'z')
                gbk[i] = static_cast<char>(c - 32);
        }
        return gbk;
    }
    key.reserve(text.size() * 2);
    for (char16_t c : text) {
        char16_t folded = FoldCase(c);
        key.push_back(static_cast<char>(folded >> 8));
        key.push_back(static_cast<char>(folded & 0xFF));
    }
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
            p = starPattern + 1;
            t = ++starText;
        } else {
            return false;
        }
    }
    while (p < pattern.size() && pattern[p] == u'%')
        ++p;
    return p == pattern.size();
}

}  // namespace qinghe::store
