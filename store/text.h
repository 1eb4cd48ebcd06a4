// Text as Jet 4 stores it (UCS-2, optionally "Unicode compressed") and the conversions between
// the UTF-16 the store works in and the UTF-8 its callers use.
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
// Whether a stored text value equals one of `sortedFolded` without regard to letter case, where
// `sortedFolded` holds texts with their letters folded (FoldCase), in ascending order. Decoded only
// as far as it agrees with one of them, so that a row costs about one comparison however many
// texts there are.
bool JetTextInIgnoringCase(ByteView stored, const std::vector<std::u16string>& sortedFolded);

// Encodes for storage. With `compress`, the compressed form is used when it is shorter; it is
// never used for text over 1024 characters or with a character whose low byte is zero, which the
// compressed form cannot hold.
Bytes EncodeJetText(std::u16string_view text, bool compress);

// Appends a name as table definitions and property blobs hold it: its length in bytes (16 bits),
// then the name uncompressed.
void AppendJetName(Bytes& out, std::string_view utf8);

// Invalid UTF-8 becomes U+FFFD.
std::u16string Utf8ToUtf16(std::string_view utf8);
// Unpaired surrogates become U+FFFD.
std::string Utf16ToUtf8(std::u16string_view utf16);

// ASCII letters folded to upper case: Jet compares text without regard to case.
char16_t FoldCase(char16_t c);
bool EqualsIgnoringCase(std::u16string_view a, std::u16string_view b);

}  // namespace qinghe::store
