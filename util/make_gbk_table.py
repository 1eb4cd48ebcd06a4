#!/usr/bin/env python3
"""Writes the GBK tables of util/gbk.cpp as C++ from glibc's GBK charmap (Debian's `locales`).

    make_gbk_table.py /usr/share/i18n/charmaps/GBK.gz gbk_table.cpp

The charmap is code page 936 as iconv's CP936 converts it (tests/core/gbk_test.cpp holds the two
together over the whole range): every double-byte character, and the euro sign at the single byte
0x80. Decoding is one array over the lead bytes 0x81-0xFE and the trail bytes 0x40-0xFE; encoding
is one page of 256 codes per high byte of a UTF-16 unit that has any, behind an index of pages.
"""
import gzip
import re
import sys

FIRST_LEAD, LAST_LEAD = 0x81, 0xFE
FIRST_TRAIL, LAST_TRAIL = 0x40, 0xFE
TRAILS = LAST_TRAIL - FIRST_TRAIL + 1


def read_charmap(path):
    """The non-ASCII characters of the charmap: {GBK bytes: UTF-16 unit}."""
    entry = re.compile(r"<U([0-9A-Fa-f]{4})>\s+((?:/x[0-9a-fA-F]{2})+)")
    characters = {}
    with gzip.open(path, "rt", encoding="ascii", errors="replace") as charmap:
        for line in charmap:
            found = entry.match(line)
            if not found:
                continue
            code = bytes(int(byte, 16) for byte in found.group(2).split("/x")[1:])
            if code[0] >= 0x80:
                characters[code] = int(found.group(1), 16)
    return characters


def rows(values, per_line=16):
    return ",\n".join(
        "    " + ", ".join("0x%04X" % value for value in values[i : i + per_line])
        for i in range(0, len(values), per_line)
    )


def main(charmap_path, output_path):
    characters = read_charmap(charmap_path)
    single = [code for code in characters if len(code) == 1]
    if [code[0] for code in single] != [0x80]:
        sys.exit("expected one single-byte character, 0x80, beside ASCII")

    decode = [0] * ((LAST_LEAD - FIRST_LEAD + 1) * TRAILS)
    encode = {}
    for code, unit in characters.items():
        if len(code) == 2:
            lead, trail = code
            if not (FIRST_LEAD <= lead <= LAST_LEAD and FIRST_TRAIL <= trail <= LAST_TRAIL):
                sys.exit("a double-byte character outside the lead and trail ranges")
            decode[(lead - FIRST_LEAD) * TRAILS + trail - FIRST_TRAIL] = unit
            encode[unit] = lead << 8 | trail
        else:
            encode[unit] = code[0]
    if len(encode) != len(characters):
        sys.exit("two codes for one character")

    high_bytes = sorted({unit >> 8 for unit in encode})
    page_of = [0] * 256  # page 0 has no character
    pages = [[0] * 256]
    for high in high_bytes:
        page_of[high] = len(pages)
        pages.append([encode.get(high << 8 | low, 0) for low in range(256)])
    if len(pages) > 256:
        sys.exit("too many pages for a byte index")

    with open(output_path, "w", encoding="ascii") as out:
        out.write("// Made by util/make_gbk_table.py from %s.\n" % charmap_path)
        out.write('#include "util/gbk_table.h"\n\nnamespace qinghe::gbk_table {\n\n')
        out.write("const char16_t kByte80 = 0x%04X;\n\n" % characters[b"\x80"])
        out.write("const char16_t kDecode[%d] = {\n%s};\n\n" % (len(decode), rows(decode)))
        out.write("const uint8_t kEncodePage[256] = {\n%s};\n\n" % rows(page_of))
        out.write("const uint16_t kEncode[%d][256] = {\n" % len(pages))
        out.write(",\n".join("  {\n%s}" % rows(page) for page in pages))
        out.write("};\n\n}  // namespace qinghe::gbk_table\n")


if __name__ == "__main__":
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    main(sys.argv[1], sys.argv[2])
