// The Jet 4 (Access 2000/2002/2003) file format in numbers: page kinds, the offsets of every field
// the store reads or writes, column types and flags. Every other file of the store takes its
// format constants from here, so the layout of the file is described in one place.
#pragma once

#include <cstddef>
#include <cstdint>

namespace qinghe::store::jet {

inline constexpr size_t kPageSize = 4096;
inline constexpr uint32_t kMaxPages = 0x80000000u / kPageSize;  // Jet 4 files end at 2 GB

// First byte of every page.
enum PageType : uint8_t {
    kDatabaseDefinitionPage = 0x00,
    kDataPage = 0x01,
    kTableDefinitionPage = 0x02,
    kIndexNodePage = 0x03,
    kIndexLeafPage = 0x04,
    kUsageMapPage = 0x05,
};

// Page 0, the database definition page.
inline constexpr char kSignature[] = "Standard Jet DB";  // at offset 4, with its terminating zero
inline constexpr size_t kOffsetSignature = 4;
inline constexpr size_t kOffsetJetVersion = 0x14;
inline constexpr uint8_t kJetVersion4 = 0x01;
// The header area from 0x18 is masked with RC4 under a fixed key.
inline constexpr size_t kOffsetMaskedHeader = 0x18;
inline constexpr size_t kMaskedHeaderLength = 128;
inline constexpr uint8_t kHeaderMaskKey[4] = {0xC7, 0xDA, 0x39, 0x6B};
inline constexpr size_t kOffsetCodePage = 0x3C;
inline constexpr size_t kOffsetEncodingKey = 0x3E;  // non-zero: every page is RC4-encrypted
inline constexpr size_t kOffsetPassword = 0x42;     // UCS-2, masked again with the creation date
inline constexpr size_t kPasswordBytes = 40;
inline constexpr size_t kOffsetSortOrder = 0x6E;     // LCID (2 bytes) and sort version (2 bytes)
inline constexpr size_t kOffsetCreationDate = 0x72;  // a Jet date (double)
inline constexpr size_t kOffsetEngineMarker = 0x98;  // outside the mask
inline constexpr uint8_t kEngineMarker[8] = {0x54, 0x06, 0x00, 0x00, '4', '.', '0', 0x00};
// The tail of a new file's first page, from here on: 01 01, then pairs 00 01.
inline constexpr size_t kOffsetNewFileTail = 0xE00;
// The unmasked header area of a new Access 2000 file starts with these words.
inline constexpr uint8_t kNewHeaderStart[24] = {0x00, 0x01, 0x00, 0x00, 0x01, 0x01, 0x00, 0x00,
                                                0x02, 0x00, 0x00, 0x00, 0x03, 0x00, 0x00, 0x00,
                                                0x04, 0x00, 0x00, 0x00, 0x05, 0x00, 0x00, 0x00};

inline constexpr uint16_t kSortGeneral = 0x0409;
inline constexpr uint16_t kSortChinesePrc = 0x0804;
inline constexpr uint16_t kCodePageWestern = 1252;
inline constexpr uint16_t kCodePageChinese = 936;

// The catalogue (MSysObjects) always has its definition on page 2; page 1 holds the global
// usage map of the file (row 0: pages that are free).
inline constexpr uint32_t kCataloguePage = 2;
inline constexpr uint32_t kGlobalUsageMapPage = 1;

// Data pages (also long-value pages).
inline constexpr size_t kOffsetDataFreeSpace = 2;
inline constexpr size_t kOffsetDataOwner = 4;  // table definition page, or kLongValueOwner
inline constexpr size_t kOffsetDataRowCount = 12;
inline constexpr size_t kOffsetDataRowTable = 14;
inline constexpr size_t kDataPageHeaderSize = 14;
inline constexpr uint32_t kLongValueOwner = 0x4C41564C;  // "LVAL"
// Row offset flags: both bits = deleted; 0x4000 alone = the row moved and its slot holds a
// 4-byte row pointer to its new place; 0x8000 alone = the new place of a moved row.
inline constexpr uint16_t kRowMovedHere = 0x8000;
inline constexpr uint16_t kRowPointer = 0x4000;
inline constexpr uint16_t kRowDeleted = 0xC000;
inline constexpr uint16_t kRowOffsetMask = 0x1FFF;
inline constexpr size_t kMaxRowsPerPage = 255;  // a row pointer has one byte for the row
inline constexpr size_t kMaxRowSize = 4060;

// Row pointers: page in the upper three bytes, row in the low byte.
inline constexpr uint32_t MakeRowPointer(uint32_t page, uint32_t row) {
    return (page << 8) | (row & 0xFF);
}

// Table definition pages. Offsets count from the start of the (first) page; continuation pages
// carry only the 8-byte page header before their share of the definition.
inline constexpr size_t kOffsetTdefFreeSpace = 2;
inline constexpr size_t kOffsetTdefNextPage = 4;
inline constexpr size_t kTdefPageHeaderSize = 8;
inline constexpr size_t kOffsetTdefLength = 8;
inline constexpr size_t kOffsetTdefMagic = 12;
inline constexpr size_t kOffsetTdefRowCount = 16;
inline constexpr size_t kOffsetTdefLastAutoNumber = 20;
inline constexpr size_t kOffsetTdefAutoNumberFlag = 24;
inline constexpr size_t kOffsetTdefTableType = 40;
inline constexpr size_t kOffsetTdefMaxColumns = 41;
inline constexpr size_t kOffsetTdefVariableColumns = 43;
inline constexpr size_t kOffsetTdefColumnCount = 45;
inline constexpr size_t kOffsetTdefIndexCount = 47;
inline constexpr size_t kOffsetTdefRealIndexCount = 51;
inline constexpr size_t kOffsetTdefOwnedPages = 55;
inline constexpr size_t kOffsetTdefFreeSpacePages = 59;
inline constexpr size_t kTdefHeaderSize = 63;
inline constexpr size_t kRealIndexEntrySize = 12;
inline constexpr size_t kRealIndexColumnsSize = 52;
inline constexpr size_t kIndexInfoSize = 28;
inline constexpr uint32_t kTableMagic = 1625;  // repeated in every column entry
inline constexpr uint32_t kIndexMagic = 1923;  // starts every index column block
inline constexpr size_t kIndexColumnSlots = 10;
// One real index's columns block; the logical index entries that follow name their real index.
inline constexpr size_t kOffsetIndexColumns = 4;
inline constexpr uint8_t kIndexColumnAscending = 0x01;
inline constexpr size_t kOffsetIndexUsageMap = 34;
inline constexpr size_t kOffsetIndexRootPage = 38;
inline constexpr size_t kOffsetIndexFlags = 46;
inline constexpr size_t kOffsetLogicalIndexReal = 8;
inline constexpr size_t kOffsetLogicalIndexType = 23;
inline constexpr uint8_t kIndexTypePrimary = 0x01;
inline constexpr uint16_t kNoColumn = 0xFFFF;  // an unused index slot; ends the long-value list
inline constexpr size_t kMaxColumns = 255;
inline constexpr size_t kMaxNameBytes = 2 * 64;  // names have at most 64 characters
inline constexpr uint8_t kUserTable = 0x4E;
inline constexpr uint8_t kSystemTable = 0x53;

// One column entry of a table definition.
inline constexpr size_t kColumnEntrySize = 25;
inline constexpr size_t kOffsetColumnType = 0;
inline constexpr size_t kOffsetColumnMagic = 1;
inline constexpr size_t kOffsetColumnNumber = 5;
inline constexpr size_t kOffsetColumnVariableIndex = 7;
inline constexpr size_t kOffsetColumnIndex = 9;
inline constexpr size_t kOffsetColumnMisc = 11;  // sort order (text) or precision, scale
inline constexpr size_t kOffsetColumnFlags = 15;
inline constexpr size_t kOffsetColumnExtraFlags = 16;
inline constexpr size_t kOffsetColumnFixedOffset = 21;
inline constexpr size_t kOffsetColumnLength = 23;

enum ColumnType : uint8_t {
    kBoolean = 0x01,
    kByte = 0x02,
    kInteger = 0x03,
    kLong = 0x04,
    kCurrency = 0x05,
    kSingle = 0x06,
    kDouble = 0x07,
    kDateTime = 0x08,
    kBinary = 0x09,
    kText = 0x0A,
    kOle = 0x0B,
    kMemo = 0x0C,
    kGuid = 0x0F,
    kNumeric = 0x10,
};

inline constexpr uint8_t kColumnFixed = 0x01;
inline constexpr uint8_t kColumnUpdatable = 0x02;
inline constexpr uint8_t kColumnAutoNumber = 0x04;
inline constexpr uint8_t kColumnReplication = 0x10;
inline constexpr uint8_t kColumnExtraCompressedText = 0x01;

// Index pages (type 0x04 leaf, 0x03 intermediate): entries from 0x1E0, a bitmap from 0x1B with a
// bit (counted from the entries' start) where each entry after the first begins and where the last
// ends. Entries after the first on a page leave out the first `prefix length` bytes they share
// with the first entry. A leaf entry is the key and a row pointer (page in 3 bytes and the row,
// most significant first); an intermediate entry repeats the last entry of a child page and adds
// the child's page number (4 bytes, most significant first).
// Keys: 0x7F before a present value, 0x00 for null; a descending column has every byte inverted;
// texts end with 0x01 0x00 (General sort order).
inline constexpr size_t kOffsetIndexFreeSpace = 2;
inline constexpr size_t kOffsetIndexTable = 4;
inline constexpr size_t kOffsetIndexPrevious = 8;
inline constexpr size_t kOffsetIndexNext = 12;
inline constexpr size_t kOffsetIndexTail = 16;
inline constexpr size_t kOffsetIndexPrefixLength = 20;
inline constexpr size_t kOffsetIndexEntryMask = 0x1B;
inline constexpr size_t kIndexEntriesStart = 0x1E0;
inline constexpr size_t kIndexRowPointerSize = 4;
inline constexpr size_t kIndexChildPointerSize = 4;
inline constexpr uint8_t kIndexKeyPresent = 0x7F;
inline constexpr uint8_t kIndexKeyNull = 0x00;
inline constexpr uint8_t kIndexTextEnd = 0x01;
inline constexpr uint8_t kIndexTextExtraEnd = 0x00;
// Index flags.
inline constexpr uint8_t kIndexUnique = 0x01;
inline constexpr uint8_t kIndexIgnoreNulls = 0x02;
inline constexpr uint8_t kIndexRequired = 0x08;
inline constexpr uint8_t kIndexAlways = 0x80;  // set on every index Access 2000 writes

// Usage maps: a row holding either the bitmap itself or pointers to bitmap pages.
inline constexpr uint8_t kUsageMapInline = 0x00;
inline constexpr uint8_t kUsageMapReference = 0x01;
inline constexpr size_t kInlineUsageMapHeader = 5;     // type, start page
inline constexpr size_t kInlineUsageMapBytes = 64;     // 512 pages
inline constexpr size_t kReferenceUsageMapPages = 17;  // pointers in a 69-byte reference row
inline constexpr size_t kUsageMapPageHeader = 4;
inline constexpr size_t kPagesPerUsageMapPage = (kPageSize - kUsageMapPageHeader) * 8;

// Long values (Memo, OLE): a 12-byte header in the row.
inline constexpr size_t kLongValueHeaderSize = 12;
inline constexpr uint32_t kLongValueInline = 0x80000000;
inline constexpr uint32_t kLongValueSinglePage = 0x40000000;
inline constexpr uint32_t kLongValueLengthMask = 0x3FFFFFFF;
inline constexpr size_t kMaxInlineLongValue = 64;
// A long-value row of its own page; a chained part also carries the 4-byte pointer to the next.
inline constexpr size_t kMaxLongValueChunk = kPageSize - kDataPageHeaderSize - 2 - 4;

// Text: Jet 4 "Unicode compression" marks a compressed value with these two bytes.
inline constexpr uint8_t kCompressedTextMarker[2] = {0xFF, 0xFE};
inline constexpr size_t kMaxCompressedText = 1024;  // longer values are stored uncompressed

// Catalogue rows.
inline constexpr int32_t kCatalogueTableType = 1;
inline constexpr uint32_t kSystemObjectFlags = 0x80000002;

}  // namespace qinghe::store::jet
