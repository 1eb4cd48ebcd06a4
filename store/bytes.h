// Little-endian field access on pages and rows, and the error every layer of the store throws.
// Reads are bounds-checked: a damaged file makes the store fail with a reason, never read past a
// buffer.
#pragma once

#include <array>
#include <cstdint>
#include <cstring>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

#include "store/check.h"
#include "store/format.h"

namespace qinghe::store {

using Bytes = std::vector<uint8_t>;
using ByteView = std::span<const uint8_t>;
using Page = std::array<uint8_t, jet::kPageSize>;

// What a caller can do about a failure.
enum class ErrorKind {
    kRefused,  // the request itself cannot be done (a value, a statement, a password, a file
               // that may only be read): asked again the same way, it fails again
    kBusy,     // another program holds the file, or changed a row since it was read: may pass
               // when tried again a little later, with the rows read afresh
    kDamaged,  // the file is damaged or not a database: only another copy helps
    kIo,       // the system could not read or write (medium, network share, rights on the way)
    kFull,     // no space left on the disk, or the file reached Jet's 2 GB
};

// What went wrong, in words a support person can act on, and its kind. Thrown inside the store;
// the connection interface turns it into a failed call with LastError() and LastErrorKind().
class StoreError : public std::runtime_error {
  public:
    explicit StoreError(const std::string& what, ErrorKind kind = ErrorKind::kRefused)
        : std::runtime_error(what), kind_(kind) {}
    ErrorKind Kind() const { return kind_; }

  private:
    ErrorKind kind_;
};

[[noreturn]] inline void Corrupt(const std::string& what) {
    throw StoreError("damaged database file: " + what, ErrorKind::kDamaged);
}

inline void Require(ByteView bytes, size_t offset, size_t length) {
    if (offset > bytes.size() || length > bytes.size() - offset)
        Corrupt("a field lies outside its page or row");
}

inline uint8_t Get8(ByteView bytes, size_t offset) {
    Require(bytes, offset, 1);
    return bytes[offset];
}

inline uint16_t Get16(ByteView bytes, size_t offset) {
    Require(bytes, offset, 2);
    return static_cast<uint16_t>(bytes[offset] | bytes[offset + 1] << 8);
}

inline uint32_t Get24(ByteView bytes, size_t offset) {
    Require(bytes, offset, 3);
    return uint32_t{bytes[offset]} | uint32_t{bytes[offset + 1]} << 8 |
           uint32_t{bytes[offset + 2]} << 16;
}

inline uint32_t Get32(ByteView bytes, size_t offset) {
    Require(bytes, offset, 4);
    return uint32_t{bytes[offset]} | uint32_t{bytes[offset + 1]} << 8 |
           uint32_t{bytes[offset + 2]} << 16 | uint32_t{bytes[offset + 3]} << 24;
}

inline uint64_t Get64(ByteView bytes, size_t offset) {
    return uint64_t{Get32(bytes, offset)} | uint64_t{Get32(bytes, offset + 4)} << 32;
}

inline double GetDouble(ByteView bytes, size_t offset) {
    uint64_t bits = Get64(bytes, offset);
    double value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

inline float GetFloat(ByteView bytes, size_t offset) {
    uint32_t bits = Get32(bytes, offset);
    float value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

// Byte-wise order of unsigned bytes, a prefix before what extends it (how Jet orders index keys).
inline int CompareKeys(ByteView a, ByteView b) {
    size_t common = a.size() < b.size() ? a.size() : b.size();
    for (size_t i = 0; i < common; ++i) {
        if (a[i] != b[i]) return a[i] < b[i] ? -1 : 1;
    }
    return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

// Writers assume the caller sized the buffer; they are used only on buffers the store builds,
// and a wrong size is the store's own fault, caught by the check in every build but the shipped.
inline void CheckFits(std::span<uint8_t> bytes, size_t offset, size_t length) {
    QH_CHECK(offset <= bytes.size() && length <= bytes.size() - offset);
}

inline void Put8(std::span<uint8_t> bytes, size_t offset, uint8_t value) {
    CheckFits(bytes, offset, 1);
    bytes[offset] = value;
}

inline void Put16(std::span<uint8_t> bytes, size_t offset, uint16_t value) {
    CheckFits(bytes, offset, 2);
    bytes[offset] = static_cast<uint8_t>(value);
    bytes[offset + 1] = static_cast<uint8_t>(value >> 8);
}

inline void Put24(std::span<uint8_t> bytes, size_t offset, uint32_t value) {
    CheckFits(bytes, offset, 3);
    for (size_t i = 0; i < 3; ++i)
        bytes[offset + i] = static_cast<uint8_t>(value >> (8 * i));
}

inline void Put32(std::span<uint8_t> bytes, size_t offset, uint32_t value) {
    CheckFits(bytes, offset, 4);
    for (size_t i = 0; i < 4; ++i)
        bytes[offset + i] = static_cast<uint8_t>(value >> (8 * i));
}

inline void Put64(std::span<uint8_t> bytes, size_t offset, uint64_t value) {
    CheckFits(bytes, offset, 8);
    for (size_t i = 0; i < 8; ++i)
        bytes[offset + i] = static_cast<uint8_t>(value >> (8 * i));
}

inline void PutDouble(std::span<uint8_t> bytes, size_t offset, double value) {
    uint64_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    Put64(bytes, offset, bits);
}

// Appending writers for building rows and definitions.
inline void Append16(Bytes& out, uint16_t value) {
    out.push_back(static_cast<uint8_t>(value));
    out.push_back(static_cast<uint8_t>(value >> 8));
}

inline void Append32(Bytes& out, uint32_t value) {
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<uint8_t>(value >> (8 * i)));
}

}  // namespace qinghe::store
