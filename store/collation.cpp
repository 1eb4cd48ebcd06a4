#include "store/collation.h"

#include <array>
#include <memory>
#include <mutex>

#include "store/format.h"
#include "store/text.h"
#include "util/gbk.h"

namespace qinghe::store {

namespace {

// The GBK bytes of every UTF-16 code unit, filled in blocks of 256 as texts need them: converting
// a whole block costs one call into the platform's converter, where converting every text on its
// own would cost one per row. A single byte b is held as b, a double-byte character as
// lead << 8 | trail (leads are 0x81 or more, so the two never meet).
class GbkTable {
  public:
    uint16_t Of(char16_t c) {
        Block& block = blocks_[c >> 8];
        std::call_once(block.filled, [&] { Fill(block, static_cast<char16_t>(c & 0xFF00)); });
        return block.codes[c & 0xFF];
    }

  private:
    struct Block {
        std::once_flag filled;
        std::array<uint16_t, 256> codes{};
    };

    static void Fill(Block& block, char16_t first) {
        // Each character is followed by a line feed, which no GBK character contains, so the
        // converted block splits back into characters.
        std::u16string text;
        for (unsigned i = 0; i < 256; ++i) {
            char16_t c = static_cast<char16_t>(first + i);
            text.push_back(c < 0x80 || (c >= 0xD800 && c <= 0xDFFF) ? u'?' : c);
            text.push_back(u'\n');
        }
        std::string gbk = Utf8ToGbk(Utf16ToUtf8(text));
        size_t at = 0;
        for (unsigned i = 0; i < 256; ++i) {
            size_t end = gbk.find('\n', at);
            if (end == std::string::npos || end == at || end - at > 2) {
                // The converter did not keep one piece per character: fall back to one by one.
                for (unsigned k = 0; k < 256; ++k)
                    block.codes[k] = One(static_cast<char16_t>(first + k));
                return;
            }
            block.codes[i] = end - at == 1
                                 ? static_cast<uint8_t>(gbk[at])
                                 : static_cast<uint16_t>(static_cast<uint8_t>(gbk[at]) << 8 |
                                                         static_cast<uint8_t>(gbk[at + 1]));
            at = end + 1;
        }
    }

    static uint16_t One(char16_t c) {
        if (c >= 0xD800 && c <= 0xDFFF) return '?';
        std::string gbk = Utf8ToGbk(Utf16ToUtf8(std::u16string_view(&c, 1)));
        if (gbk.size() == 1) return static_cast<uint8_t>(gbk[0]);
        if (gbk.size() == 2)
            return static_cast<uint16_t>(static_cast<uint8_t>(gbk[0]) << 8 |
                                         static_cast<uint8_t>(gbk[1]));
        return '?';
    }

    std::array<Block, 256> blocks_;
};

GbkTable& Gbk() {
    static auto* table = new GbkTable;  // never destroyed: sort keys may be built at exit
    return *table;
}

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
            uint16_t code = Gbk().Of(c);
            if (code < 0x100) {
                AppendFoldedByte(key, static_cast<uint8_t>(code));
            } else {
                key.push_back(static_cast<char>(code >> 8));
                key.push_back(static_cast<char>(code & 0xFF));
            }
        }
        return;
    }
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
