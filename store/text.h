// Text as Jet 4 stores it (UCS-2, optionally "Unicode compressed"). The store works in UTF-16 and
// its callers in UTF-8: util/gbk.h converts between the two.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "store/bytes.h"

namespace qinghe::store {

// Decodes a stored text value: compressed when it starts with FF FE, else UCS-2 (an odd trailing
// byte is ignored).
std::u16string DecodeJetText(ByteView stored);
// The same into `text`, whose buffer is reused.
void DecodeJetText(ByteView stored, std::u16string& text);
// Whether a stored text value equals `text` without regard to letter case (as
// EqualsIgnoringCase), decoded only as far as the two agree.
bool JetTextEqualsIgnoringCase(ByteView stored, std::u16string_view text);
// Texts to look stored text values up among, without regard to letter case (as
// EqualsIgnoringCase). Prepared once, it decodes a stored value only as far as the value agrees
// with one of the texts, and compares a beginning all of them share a word at a time, so that a
// row costs about one short comparison however many texts there are.
class TextSetIgnoringCase {
  public:
    explicit TextSetIgnoringCase(const std::vector<std::u16string>& texts = {});
    bool ContainsJetText(ByteView stored) const;

  private:
    std::vector<std::u16string> sorted_;  // letters folded (FoldCase), ascending
    size_t shared_ = 0;                   // characters every text begins with
    Bytes sharedAscii_;                   // as many of them as are ASCII (and not zero)
};

// Encodes for storage. With `compress`, the compressed form is used when it is shorter; it is
// never used for text over 1024 characters or with a character whose low byte is zero, which the
// compressed form cannot hold.
Bytes EncodeJetText(std::u16string_view text, bool compress);

// Appends a name as table definitions and property blobs hold it: its length in bytes (16 bits),
// then the name uncompressed.
void AppendJetName(Bytes& out, std::string_view utf8);

// ASCII letters folded to upper case: Jet compares text without regard to case.
char16_t FoldCase(char16_t c);
bool EqualsIgnoringCase(std::u16string_view a, std::u16string_view b);

}  // namespace qinghe::store
