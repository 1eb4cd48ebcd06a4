#include "store/collation.h"

#include <array>
#include <atomic>
#include <memory>
#include <mutex>

#include "store/format.h"
#include "store/text.h"
#include "util/gbk.h"

namespace qinghe::store {

namespace {

// The GBK bytes of every UTF-16 code unit, filled in blocks of 64 as texts need them: converting
// a whole block costs one call into the platform's converter, where converting every text on its
// own would cost one per row; a list's titles use a few dozen characters scattered over the
// Chinese ones, so small blocks convert few characters that are never looked up. A single byte b is
// held as b, a double-byte character as lead << 8 | trail (leads are 0x81 or more, so the two never
// meet).
class GbkTable {
  public:
    uint16_t Of(char16_t c) {
        Block& block = blocks_[c / kBlockSize];
        // call_once prepares its call even when the block is long filled: the flag keeps that
        // out of the loop over every character of every key.
        if (!block.ready.load(std::memory_order_acquire)) {
            std::call_once(block.filled, [&] {
                Fill(block, static_cast<char16_t>(c - c % kBlockSize));
                block.ready.store(true, std::memory_order_release);
            });
        }
        return block.codes[c % kBlockSize];
    }

  private:
    static constexpr unsigned kBlockSize = 64;
    struct Block {
        std::once_flag filled;
        std::atomic<bool> ready{false};
        std::array<uint16_t, kBlockSize> codes{};
    };

    static void Fill(Block& block, char16_t first) {
        // Each character is followed by a line feed, which no GBK character contains, so the
        // converted block splits back into characters.
        std::u16string text;
        for (unsigned i = 0; i < kBlockSize; ++i) {
            char16_t c = static_cast<char16_t>(first + i);
            text.push_back(c < 0x80 || (c >= 0xD800 && c <= 0xDFFF) ? u'?' : c);
            text.push_back(u'\n');
        }
        std::string gbk = Utf8ToGbk(Utf16ToUtf8(text));
        size_t at = 0;
        for (unsigned i = 0; i < kBlockSize; ++i) {
            // The piece ends at the first line feed after one or two bytes (looked at in place:
            // a search per character would cost more than the conversion).
            size_t end = std::string::npos;
            if (at + 1 < gbk.size() && gbk[at] != '\n') {
                if (gbk[at + 1] == '\n') {
                    end = at + 1;
                } else if (at + 2 < gbk.size() && gbk[at + 2] == '\n') {
                    end = at + 2;
                }
            }
            if (end == std::string::npos) {
                // The converter did not keep one piece per character: fall back to one by one.
                for (unsigned k = 0; k < kBlockSize; ++k)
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

    std::array<Block, 0x10000 / kBlockSize> blocks_;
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
