// Page 0, the database definition page: format version, code page, text sort order, creation
// date, the page encryption key and the database password. Jet 4 masks the area from offset 0x18
// with RC4 under a fixed key, and the password once more with the low 32 bits of the creation
// date; both masks are format, not secrecy, so the password check here is what Jet itself does.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "store/bytes.h"

namespace qinghe::store {

struct DatabaseHeader {
    uint16_t codePage = jet::kCodePageWestern;
    uint16_t sortOrder = jet::kSortGeneral;
    uint16_t sortVersion = 0;
    uint32_t encodingKey = 0;
    double creationDate = 0;  // a Jet date: days since 1899-12-30
    std::u16string password;  // empty when the file has none
};

// Throws StoreError when the page is not a Jet 4 database definition page.
DatabaseHeader ReadHeader(const Page& page);

// True when the file has no password or `password` (UTF-8) is exactly its password.
bool PasswordMatches(const DatabaseHeader& header, std::string_view password);

// Page 0 of a new file. Throws StoreError when the password has more than 20 characters.
Page BuildHeaderPage(const DatabaseHeader& header);

}  // namespace qinghe::store
