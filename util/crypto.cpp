/*
 * Computes HMAC-SHA1 through the platform library, BCrypt on Windows and OpenSSL elsewhere, and
 * writes bytes as Base64 or lower-case hexadecimal. Both HMAC paths return an empty string when a
 * library call fails.
 */
#include "util/crypto.h"

#ifdef _WIN32
#include <windows.h>
// windows.h first: bcrypt.h needs its types.
#include <bcrypt.h>
#else
#include <openssl/evp.h>
#include <openssl/hmac.h>
#endif

#include <algorithm>
#include <memory>

namespace qinghe {

#ifdef _WIN32
namespace {
// Deleters for std::unique_ptr, so each BCrypt handle opened below is released on every early
// return.
struct AlgorithmCloser {
    void operator()(void* handle) const { BCryptCloseAlgorithmProvider(handle, 0); }
};
struct HashDestroyer {
    void operator()(void* handle) const { BCryptDestroyHash(handle); }
};
}  // namespace

std::string HmacSha1(std::string_view key, std::string_view data) {
    BCRYPT_ALG_HANDLE algorithm = nullptr;
    if (BCryptOpenAlgorithmProvider(&algorithm, BCRYPT_SHA1_ALGORITHM, nullptr,
                                    BCRYPT_ALG_HANDLE_HMAC_FLAG) < 0)
        return {};
    // ownedHash is declared after this, so it is destroyed first: the hash goes before the
    // provider it was made from.
    std::unique_ptr<void, AlgorithmCloser> ownedAlgorithm(algorithm);
    BCRYPT_HASH_HANDLE hash = nullptr;
    // The const_cast only meets BCrypt's non-const byte pointer type; the key is input to
    // BCryptCreateHash.
    auto* keyBytes = reinterpret_cast<PUCHAR>(const_cast<char*>(key.data()));
    if (BCryptCreateHash(algorithm, &hash, nullptr, 0, keyBytes, static_cast<ULONG>(key.size()),
                         0) < 0)
        return {};
    std::unique_ptr<void, HashDestroyer> ownedHash(hash);
    auto* dataBytes = reinterpret_cast<PUCHAR>(const_cast<char*>(data.data()));
    if (BCryptHashData(hash, dataBytes, static_cast<ULONG>(data.size()), 0) < 0) return {};
    std::string digest(20, '\0');
    if (BCryptFinishHash(hash, reinterpret_cast<PUCHAR>(digest.data()), 20, 0) < 0) return {};
    return digest;
}
#else
std::string HmacSha1(std::string_view key, std::string_view data) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    if (!HMAC(EVP_sha1(), key.data(), static_cast<int>(key.size()),
              reinterpret_cast<const unsigned char*>(data.data()), data.size(), digest, &length))
        return {};
    return std::string(reinterpret_cast<char*>(digest), length);
}
#endif

std::string Base64Encode(std::string_view bytes, bool pad) {
    static constexpr char kAlphabet[] =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    // Four characters for each started group of three bytes, so 5 bytes reserve 8.
    out.reserve((bytes.size() + 2) / 3 * 4);
    for (size_t i = 0; i < bytes.size(); i += 3) {
        size_t n = std::min<size_t>(3, bytes.size() - i);
        unsigned group = static_cast<unsigned char>(bytes[i]) << 16;
        if (n > 1) group |= static_cast<unsigned char>(bytes[i + 1]) << 8;
        if (n > 2) group |= static_cast<unsigned char>(bytes[i + 2]);
        for (size_t k = 0; k < 4; ++k) {
            // A group of n bytes yields n + 1 characters and 3 - n pads; the byte 0x4D makes group
            // 0x4D0000, which gives "T" and "Q", then "==" when padded.
            if (k <= n)
                out += kAlphabet[(group >> (18 - 6 * k)) & 0x3F];
            else if (pad)
                out += '=';
        }
    }
    return out;
}

std::string HexLower(std::string_view bytes) {
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string out;
    out.reserve(bytes.size() * 2);
    for (unsigned char b : bytes) {
        // High nibble first: 0xA7 gives "a7".
        out += kDigits[b >> 4];
        out += kDigits[b & 0x0F];
    }
    return out;
}

}  // namespace qinghe
