// RC4, which Jet 4 uses to mask the header of page 0 (and, in encrypted files, every page). It is
// a masking scheme of the file format here, not protection.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <utility>

namespace qinghe::store {

// XORs `data` in place with the RC4 key stream of `key`.
inline void Rc4(std::span<const uint8_t> key, std::span<uint8_t> data) {
    std::array<uint8_t, 256> state;
    for (int i = 0; i < 256; ++i)
        state[i] = static_cast<uint8_t>(i);
    uint8_t j = 0;
    for (int i = 0; i < 256; ++i) {
        j = static_cast<uint8_t>(j + state[i] + key[static_cast<size_t>(i) % key.size()]);
        std::swap(state[i], state[j]);
    }
    uint8_t x = 0;
    uint8_t y = 0;
    for (uint8_t& byte : data) {
        x = static_cast<uint8_t>(x + 1);
        y = static_cast<uint8_t>(y + state[x]);
        std::swap(state[x], state[y]);
        byte ^= state[static_cast<uint8_t>(state[x] + state[y])];
    }
}

}  // namespace qinghe::store
