// The tables behind util/gbk.cpp, made at build time from glibc's GBK charmap by
// util/make_gbk_table.py. Only util/gbk.cpp reads them.
#pragma once

#include <cstdint>

namespace qinghe::gbk_table {

inline constexpr unsigned kFirstLead = 0x81, kLastLead = 0xFE;
inline constexpr unsigned kFirstTrail = 0x40, kLastTrail = 0xFE;
inline constexpr unsigned kTrails = kLastTrail - kFirstTrail + 1;

// The character of the single byte 0x80 (the euro sign).
extern const char16_t kByte80;
// The character of lead, trail at [(lead - kFirstLead) * kTrails + trail - kFirstTrail]; 0 where
// the two bytes make none.
extern const char16_t kDecode[(kLastLead - kFirstLead + 1) * kTrails];
// The code of a UTF-16 unit at kEncode[kEncodePage[unit >> 8]][unit & 0xFF]: lead << 8 | trail,
// or the byte itself for 0x80; 0 where GBK has none (page 0 has none at all). ASCII is not in it.
extern const uint8_t kEncodePage[256];
extern const uint16_t kEncode[][256];

}  // namespace qinghe::gbk_table
