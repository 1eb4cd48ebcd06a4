/*
 * Reads and writes page 0 of a Jet 4 file. ReadHeader checks the signature and version, unmasks a
 * copy of the page and decodes its fields and password; BuildHeaderPage does the reverse for a new
 * file, masking the header area last. Both functions derive the password's second mask from the
 * creation date in the same way, so a page that BuildHeaderPage wrote decodes again through
 * ReadHeader.
 */
#include "store/header.h"

#include <cmath>
#include <cstring>

#include "store/rc4.h"
#include "store/text.h"
#include "util/gbk.h"

namespace qinghe::store {

namespace {
// Each UCS-2 character of the password field takes two bytes, so this gives 20 characters.
constexpr size_t kPasswordCharacters = jet::kPasswordBytes / 2;

// RC4 is a stream cipher XORed into the bytes, so the same call both masks and unmasks the header
// area.
void ToggleHeaderMask(Page& page) {
    Rc4(jet::kHeaderMaskKey,
        std::span<uint8_t>(page).subspan(jet::kOffsetMaskedHeader, jet::kMaskedHeaderLength));
}

// The password's second mask: the creation date's whole days as a 32-bit integer, repeated.
std::array<uint8_t, 4> PasswordMask(double creationDate) {
    // A date outside the 32-bit range, infinity or NaN gives a mask of zero, which leaves the
    // password bytes as they are. For example, 36526.75 truncates to 36526 (0x8EAE), giving mask
    // bytes AE 8E 00 00, and -1.5 truncates to -1, giving FF FF FF FF.
    double days = std::trunc(creationDate);
    auto value = std::isfinite(days) && days > INT32_MIN && days < INT32_MAX
                     ? static_cast<uint32_t>(static_cast<int32_t>(days))
                     : 0u;
    return {static_cast<uint8_t>(value), static_cast<uint8_t>(value >> 8),
            static_cast<uint8_t>(value >> 16), static_cast<uint8_t>(value >> 24)};
}
}  // namespace

DatabaseHeader ReadHeader(const Page& original) {
    if (original[0] != jet::kDatabaseDefinitionPage ||
        std::memcmp(original.data() + jet::kOffsetSignature, jet::kSignature,
                    sizeof jet::kSignature) != 0)
        throw StoreError("not an Access database (no Jet signature)");
    if (original[jet::kOffsetJetVersion] != jet::kJetVersion4)
        throw StoreError("not an Access 2000/2002/2003 (Jet 4) database");
    // The caller's page stays masked; only this copy is unmasked.
    Page page = original;
    ToggleHeaderMask(page);
    DatabaseHeader header;
    header.codePage = Get16(page, jet::kOffsetCodePage);
    header.encodingKey = Get32(page, jet::kOffsetEncodingKey);
    header.sortOrder = Get16(page, jet::kOffsetSortOrder);
    header.sortVersion = Get16(page, jet::kOffsetSortOrder + 2);
    header.creationDate = GetDouble(page, jet::kOffsetCreationDate);
    auto mask = PasswordMask(header.creationDate);
    // The even bytes of the field are XORed with mask bytes 0 and 2 and the odd bytes with 1 and
    // 3. Reading stops at the first zero character, or after 20 characters when there is none.
    for (size_t i = 0; i < kPasswordCharacters; ++i) {
        size_t at = jet::kOffsetPassword + 2 * i;
        auto c = static_cast<char16_t>((page[at] ^ mask[(2 * i) % 4]) |
                                       (page[at + 1] ^ mask[(2 * i + 1) % 4]) << 8);
        if (c == 0) break;
        header.password.push_back(c);
    }
    return header;
}

// A file without a password accepts any input, including an empty one.
bool PasswordMatches(const DatabaseHeader& header, std::string_view password) {
    return header.password.empty() || header.password == Utf8ToUtf16(password);
}

Page BuildHeaderPage(const DatabaseHeader& header) {
    if (header.password.size() > kPasswordCharacters)
        throw StoreError("a database password has at most 20 characters");
    Page page{};
    page[1] = 0x01;
    std::memcpy(page.data() + jet::kOffsetSignature, jet::kSignature, sizeof jet::kSignature);
    page[jet::kOffsetJetVersion] = jet::kJetVersion4;
    // The header words are written before the fields that follow them; they end at 0x30, so no
    // field overwrites them.
    std::memcpy(page.data() + jet::kOffsetMaskedHeader, jet::kNewHeaderStart,
                sizeof jet::kNewHeaderStart);
    Put16(page, jet::kOffsetCodePage, header.codePage);
    Put32(page, jet::kOffsetEncodingKey, header.encodingKey);
    auto mask = PasswordMask(header.creationDate);
    // All 40 bytes are written, with zeros padding a short password, so they carry the mask too.
    for (size_t i = 0; i < jet::kPasswordBytes; ++i) {
        char16_t c = i / 2 < header.password.size() ? header.password[i / 2] : 0;
        auto byte = static_cast<uint8_t>(i % 2 == 0 ? c : c >> 8);
        page[jet::kOffsetPassword + i] = byte ^ mask[i % 4];
    }
    Put16(page, jet::kOffsetSortOrder, header.sortOrder);
    Put16(page, jet::kOffsetSortOrder + 2, header.sortVersion);
    PutDouble(page, jet::kOffsetCreationDate, header.creationDate);
    // The fields have to be in place before masking. The engine marker starts exactly where the
    // masked area ends, so it is written afterwards and stays plain.
    ToggleHeaderMask(page);
    std::memcpy(page.data() + jet::kOffsetEngineMarker, jet::kEngineMarker,
                sizeof jet::kEngineMarker);
    page[jet::kOffsetNewFileTail] = 0x01;
    page[jet::kOffsetNewFileTail + 1] = 0x01;
    // Only the odd bytes are set, which leaves the 00 01 pairs that run to the end of the page.
    for (size_t i = jet::kOffsetNewFileTail + 2; i < jet::kPageSize; i += 2)
        page[i + 1] = 0x01;
    return page;
}

}  // namespace qinghe::store
