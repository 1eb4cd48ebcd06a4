// The hash and encodings the request signature needs. HMAC-SHA1 comes from the platform's crypto
// (BCrypt on Windows, OpenSSL's libcrypto on Linux); only the text encodings are our own.
#pragma once

#include <string>
#include <string_view>

namespace qinghe {

// The 20-byte HMAC-SHA1 (RFC 2104) digest of `data` under `key`, as raw bytes.
std::string HmacSha1(std::string_view key, std::string_view data);

// Base64 with the RFC 4648 alphabet; `pad` adds the "=" padding.
std::string Base64Encode(std::string_view bytes, bool pad = true);

// Lower-case hexadecimal, two digits a byte.
std::string HexLower(std::string_view bytes);

}  // namespace qinghe
