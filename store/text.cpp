#include "store/text.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "util/gbk.h"

namespace qinghe::store {

namespace {

bool IsCompressed(ByteView stored) {
    return stored.size() >= 2 && stored[0] == jet::kCompressedTextMarker[0] &&
           stored[1] == jet::kCompressedTextMarker[1];
}

// Hands every character of a stored text to `take`, in order, while it returns true; returns
// whether it took them all.
template <typename Take>
bool ForEachJetCharacter(ByteView stored, Take&& take) {
    const uint8_t* at = stored.data();
    const uint8_t* end = at + stored.size();
    if (IsCompressed(stored)) {
        // A zero byte switches between one byte per character (high byte zero) and two.
        at += 2;
        bool compressed = true;
        while (at < end) {
            if (*at == 0) {
                compressed = !compressed;
                ++at;
            } else if (compressed) {
                // A run of one-byte characters, up to the next switch.
                do {
                    if (!take(static_cast<char16_t>(*at++))) return false;
                } while (at < end && *at != 0);
            } else if (end - at >= 2) {
                if (!take(static_cast<char16_t>(at[0] | at[1] << 8))) return false;
                at += 2;
            } else {
                break;
            }
        }
        return true;
    }
    for (; end - at >= 2; at += 2) {
        if (!take(static_cast<char16_t>(at[0] | at[1] << 8))) return false;
    }
    return true;
}

// Whether `count` bytes, each one character, equal `folded` (ASCII letters in upper case, no
// zero) without regard to case; false also for a byte this cannot tell (not ASCII, or a zero that
// switches to two-byte characters). Eight bytes at a time: in each byte, adding 0x1F sets the top
// bit from 'a' up and adding 0x05 from past 'z' on, so the two differ on lower-case letters alone,
// which then lose 0x20.
bool AsciiEqualsFolded(const uint8_t* bytes, const uint8_t* folded, size_t count) {
    constexpr uint64_t kTopBits = 0x8080808080808080u;
    size_t i = 0;
    for (; i + 8 <= count; i += 8) {
        uint64_t word;
        uint64_t wanted;
        std::memcpy(&word, bytes + i, 8);
        std::memcpy(&wanted, folded + i, 8);
        if (word == wanted) continue;
        if (word & kTopBits) return false;
        const uint64_t lower =
            ((word + 0x1F1F1F1F1F1F1F1Fu) ^ (word + 0x0505050505050505u)) & kTopBits;
        if (word - (lower >> 2) != wanted) return false;
    }
    for (; i < count; ++i) {
        const uint8_t byte = bytes[i];
        if (byte != folded[i] && !(byte >= 'a' && byte <= 'z' && byte - 0x20 == folded[i]))
            return false;
    }
    return true;
}

// The texts of a sorted set a stored text may still equal, narrowed a character at a time. The
// texts of the range all begin alike as far as its first and last do, so up to there a character
// is checked against one of them; beyond, a text that ends sorts before any that goes on, and the
// range is narrowed by searching for the character.
class Narrowing {
  public:
    // Every text of `sortedFolded` (at least one) agrees with the first `taken` characters, which
    // all of them share.
    Narrowing(const std::vector<std::u16string>& sortedFolded, size_t taken)
        : first_(sortedFolded.begin()), last_(sortedFolded.end()), at_(taken) {
        Agree();
    }

    // Takes the next character, folded; false once no text agrees.
    bool Take(char16_t folded) {
        if (at_ < agreed_) {
            if ((*first_)[at_] != folded) return false;
            ++at_;
            return true;
        }
        auto below = [&](const std::u16string& text, char16_t wanted) {
            return text.size() <= at_ || text[at_] < wanted;
        };
        auto above = [&](char16_t wanted, const std::u16string& text) {
            return text.size() > at_ && wanted < text[at_];
        };
        first_ = std::lower_bound(first_, last_, folded, below);
        last_ = std::upper_bound(first_, last_, folded, above);
        if (first_ == last_) return false;
        ++at_;
        Agree();
        return true;
    }

    // Whether a text ends where the characters taken did.
    bool Whole() const { return first_ != last_ && first_->size() == at_; }

  private:
    void Agree() {
        const std::u16string& first = *first_;
        if (last_ - first_ == 1) {
            agreed_ = first.size();
            return;
        }
        const std::u16string& last = *(last_ - 1);
        const size_t shorter = std::min(first.size(), last.size());
        agreed_ = at_;
        while (agreed_ < shorter && first[agreed_] == last[agreed_])
            ++agreed_;
    }

    std::vector<std::u16string>::const_iterator first_;
    std::vector<std::u16string>::const_iterator last_;
    size_t at_ = 0;      // characters taken
    size_t agreed_ = 0;  // how far every text of the range begins alike
};

}  // namespace

std::u16string DecodeJetText(ByteView stored) {
    std::u16string text;
    DecodeJetText(stored, text);
    return text;
}

void DecodeJetText(ByteView stored, std::u16string& text) {
    // ForEachJetCharacter's reading, with each run of one-byte characters widened at once: the
    // addresses that fill most of a goods row are such runs.
    text.resize(stored.size());
    char16_t* out = text.data();
    const uint8_t* at = stored.data();
    const uint8_t* end = at + stored.size();
    if (IsCompressed(stored)) {
        at += 2;
        bool compressed = true;
        while (at < end) {
            if (*at == 0) {
                compressed = !compressed;
                ++at;
            } else if (compressed) {
                const auto* zero =
                    static_cast<const uint8_t*>(std::memchr(at, 0, static_cast<size_t>(end - at)));
                const uint8_t* runEnd = zero ? zero : end;
                out = std::copy(at, runEnd, out);
                at = runEnd;
            } else if (end - at >= 2) {
                *out++ = static_cast<char16_t>(at[0] | at[1] << 8);
                at += 2;
            } else {
                break;
            }
        }
    } else {
        for (; end - at >= 2; at += 2)
            *out++ = static_cast<char16_t>(at[0] | at[1] << 8);
    }
    text.resize(static_cast<size_t>(out - text.data()));
}

bool JetTextEqualsIgnoringCase(ByteView stored, std::u16string_view text) {
    if (!IsCompressed(stored) && stored.size() / 2 != text.size()) return false;
    size_t matched = 0;
    bool agreed = ForEachJetCharacter(stored, [&](char16_t c) {
        if (matched == text.size() || FoldCase(c) != FoldCase(text[matched])) return false;
        ++matched;
        return true;
    });
    return agreed && matched == text.size();
}

TextSetIgnoringCase::TextSetIgnoringCase(const std::vector<std::u16string>& texts) {
    for (const std::u16string& text : texts) {
        std::u16string folded(text);
        for (char16_t& c : folded)
            c = FoldCase(c);
        sorted_.push_back(std::move(folded));
    }
    std::sort(sorted_.begin(), sorted_.end());
    if (sorted_.empty()) return;
    const std::u16string& first = sorted_.front();
    const std::u16string& last = sorted_.back();
    while (shared_ < std::min(first.size(), last.size()) && first[shared_] == last[shared_])
        ++shared_;
    for (size_t i = 0; i < shared_ && first[i] != 0 && first[i] < 0x80; ++i)
        sharedAscii_.push_back(static_cast<uint8_t>(first[i]));
}

bool TextSetIgnoringCase::ContainsJetText(ByteView stored) const {
    if (sorted_.empty()) return false;
    // A text of one-byte characters (an address, mostly) is its own bytes after the marker:
    // compared without decoding, the beginning every text shares a word at a time, the rest a
    // character at a time with letters folded through a table, until a switch to two-byte
    // characters, if any, sends it the long way.
    if (IsCompressed(stored)) {
        static const std::array<char16_t, 256> kFolded = [] {
            std::array<char16_t, 256> folded{};
            for (size_t c = 0; c < folded.size(); ++c)
                folded[c] = FoldCase(static_cast<char16_t>(c));
            return folded;
        }();
        const uint8_t* at = stored.data() + 2;
        const uint8_t* const end = stored.data() + stored.size();
        size_t taken = 0;
        if (sharedAscii_.size() == shared_ && static_cast<size_t>(end - at) >= shared_ &&
            AsciiEqualsFolded(at, sharedAscii_.data(), shared_)) {
            at += shared_;
            taken = shared_;
        }
        Narrowing narrowing(sorted_, taken);
        for (; at < end && *at != 0; ++at) {
            if (!narrowing.Take(kFolded[*at])) return false;
        }
        if (at == end) return narrowing.Whole();
    }
    Narrowing narrowing(sorted_, 0);
    return ForEachJetCharacter(stored, [&](char16_t c) { return narrowing.Take(FoldCase(c)); }) &&
           narrowing.Whole();
}

Bytes EncodeJetText(std::u16string_view text, bool compress) {
    auto compressible = [](char16_t c) { return c != 0 && c < 0x100; };
    bool canCompress = compress && text.size() <= jet::kMaxCompressedText;
    for (char16_t c : text) {
        if ((c & 0xFF) == 0) canCompress = false;
    }
    if (canCompress) {
        Bytes out{jet::kCompressedTextMarker[0], jet::kCompressedTextMarker[1]};
        bool compressed = true;
        for (char16_t c : text) {
            if (compressible(c) != compressed) {
                out.push_back(0);
                compressed = !compressed;
            }
            if (compressed) {
                out.push_back(static_cast<uint8_t>(c));
            } else {
                out.push_back(static_cast<uint8_t>(c));
                out.push_back(static_cast<uint8_t>(c >> 8));
            }
        }
        if (out.size() < text.size() * 2) return out;
    }
    Bytes out;
    out.reserve(text.size() * 2);
    for (char16_t c : text) {
        out.push_back(static_cast<uint8_t>(c));
        out.push_back(static_cast<uint8_t>(c >> 8));
    }
    return out;
}

void AppendJetName(Bytes& out, std::string_view utf8) {
    Bytes encoded = EncodeJetText(Utf8ToUtf16(utf8), false);
    Append16(out, static_cast<uint16_t>(encoded.size()));
    out.insert(out.end(), encoded.begin(), encoded.end());
}

// Letters of the Latin (with Latin-1 and full-width forms), Greek and Cyrillic alphabets.
char16_t FoldCase(char16_t c) {
    if (c >= u'a' && c <= u'z') return static_cast<char16_t>(c - 0x20);
    if (c < 0xE0) return c;
    if (c <= 0xFE && c != 0xF7) return static_cast<char16_t>(c - 0x20);
    if (c >= 0x3B1 && c <= 0x3C9 && c != 0x3C2) return static_cast<char16_t>(c - 0x20);
    if (c >= 0x430 && c <= 0x44F) return static_cast<char16_t>(c - 0x20);
    if (c >= 0x450 && c <= 0x45F) return static_cast<char16_t>(c - 0x50);
    if (c >= 0xFF41 && c <= 0xFF5A) return static_cast<char16_t>(c - 0x20);
    return c;
}

bool EqualsIgnoringCase(std::u16string_view a, std::u16string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        if (FoldCase(a[i]) != FoldCase(b[i])) return false;
    }
    return true;
}

}  // namespace qinghe::store
