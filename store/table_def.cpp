/*
 * Reads a Jet table definition into a TableDef, writes its counters back, and builds a new
 * one-page definition from a spec. ReadTableDef joins the definition's page chain into one run of
 * bytes. It reads the header, column entries, column names, real-index entries, logical indexes
 * and their names, and the long-value page maps in that order. It then sorts the columns by
 * number. WriteTableCounters puts the row count, AutoNumber counter and real-index entry counts
 * back into the first page. BuildTableDef lays out columns with LayOutColumns and writes the same
 * sections in the order ReadTableDef reads them.
 */
#include "store/table_def.h"

#include <algorithm>
#include <set>

#include "store/text.h"
#include "util/gbk.h"

namespace qinghe::store {

namespace {
constexpr size_t kMaxIndexes = 1000;  // far above Jet's 32; only guards the arithmetic

// The definition spread over its pages, continuation pages without their 8-byte headers.
Bytes ReadDefinitionBytes(Pager& pager, uint32_t first) {
    Bytes bytes;
    std::set<uint32_t> seen;
    // Page number 0 ends the chain, and a page met twice is reported as corruption instead of
    // looping forever.
    for (uint32_t number = first; number != 0;) {
        if (!seen.insert(number).second) Corrupt("a table definition chain loops");
        const Page& page = pager.Read(number);
        if (page[0] != jet::kTableDefinitionPage)
            Corrupt("page " + std::to_string(number) + " is not a table definition");
        // The first page keeps its header, so offsets into the joined bytes match first-page
        // offsets; only continuation pages lose theirs.
        size_t skip = bytes.empty() ? 0 : jet::kTdefPageHeaderSize;
        bytes.insert(bytes.end(), page.begin() + static_cast<long>(skip), page.end());
        number = Get32(page, jet::kOffsetTdefNextPage);
    }
    return bytes;
}

std::string ReadName(ByteView bytes, size_t& at) {
    // A name is a 16-bit byte length followed by that many bytes of Jet text, so a length of 10
    // moves `at` on by 12.
    size_t length = Get16(bytes, at);
    if (length > jet::kMaxNameBytes) Corrupt("a name is too long");
    Require(bytes, at + 2, length);
    std::string name = Utf16ToUtf8(DecodeJetText(bytes.subspan(at + 2, length)));
    at += 2 + length;
    return name;
}

size_t FixedBytes(uint8_t type) {
    switch (type) {
        case jet::kByte:
            return 1;
        case jet::kInteger:
            return 2;
        case jet::kLong:
        case jet::kSingle:
            return 4;
        case jet::kCurrency:
        case jet::kDouble:
        case jet::kDateTime:
            return 8;
        case jet::kGuid:
            return 16;
        case jet::kNumeric:
            return 17;
        // Variable types and Boolean have no fixed size here, and callers read 0 that way.
        default:
            return 0;
    }
}

size_t RealIndexCountOffset(size_t index) {
    // The count lies 4 bytes into each index's slot after the header. BuildTableDef fills each
    // slot with three 32-bit words, the count second. For index 2 the offset is the header size,
    // plus twice the entry size, plus 4.
    return jet::kTdefHeaderSize + index * jet::kRealIndexEntrySize + 4;
}

bool IsVariable(uint8_t type) {
    return type == jet::kText || type == jet::kMemo || type == jet::kOle || type == jet::kBinary;
}
}  // namespace

const Column* TableDef::Find(std::string_view name) const {
    // Names are nearly always ASCII; compare those without converting.
    auto ascii = [](std::string_view text) {
        return std::all_of(text.begin(), text.end(), [](char c) { return (c & 0x80) == 0; });
    };
    // Upper-cases ASCII letters only, which is all the fast path compares.
    auto upper = [](char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c; };
    bool wantedAscii = ascii(name);
    std::u16string wanted;
    for (const Column& column : columns) {
        // When both names are ASCII, they must have the same length and match letter by letter
        // ignoring case. Otherwise both are compared in UTF-16, with the wanted name converted
        // only once.
        if (wantedAscii && ascii(column.name)) {
            if (column.name.size() == name.size() &&
                std::equal(name.begin(), name.end(), column.name.begin(),
                           [&](char a, char b) { return upper(a) == upper(b); }))
                return &column;
            continue;
        }
        if (wanted.empty()) wanted = Utf8ToUtf16(name);
        if (EqualsIgnoringCase(Utf8ToUtf16(column.name), wanted)) return &column;
    }
    return nullptr;
}

size_t TableDef::FixedAreaSize() const {
    size_t size = 0;
    for (const Column& column : columns) {
        // Booleans take no bytes in the fixed area. For the other fixed columns, the area ends at
        // the furthest offset plus length: a Long at 0 and a Double at 4 give 12.
        if (column.IsFixed() && column.type != jet::kBoolean)
            size = std::max<size_t>(size, size_t{column.fixedOffset} + column.length);
    }
    return size;
}

size_t TableDef::VariableSlots() const {
    // The header's count, raised when any variable column's index lies beyond it.
    size_t slots = variableColumns;
    for (const Column& column : columns) {
        if (!column.IsFixed()) slots = std::max<size_t>(slots, size_t{column.variableIndex} + 1);
    }
    return slots;
}

TableDef ReadTableDef(Pager& pager, uint32_t page) {
    Bytes bytes = ReadDefinitionBytes(pager, page);
    TableDef def;
    def.page = page;
    def.rowCount = Get32(bytes, jet::kOffsetTdefRowCount);
    def.lastAutoNumber = Get32(bytes, jet::kOffsetTdefLastAutoNumber);
    def.tableType = Get8(bytes, jet::kOffsetTdefTableType);
    def.maxColumns = Get16(bytes, jet::kOffsetTdefMaxColumns);
    def.variableColumns = Get16(bytes, jet::kOffsetTdefVariableColumns);
    size_t columnCount = Get16(bytes, jet::kOffsetTdefColumnCount);
    def.indexCount = Get32(bytes, jet::kOffsetTdefIndexCount);
    def.realIndexCount = Get32(bytes, jet::kOffsetTdefRealIndexCount);
    def.ownedPages = Get32(bytes, jet::kOffsetTdefOwnedPages);
    def.freeSpacePages = Get32(bytes, jet::kOffsetTdefFreeSpacePages);
    // Counts are checked before they size any offset or loop over the bytes.
    if (columnCount > jet::kMaxColumns || def.indexCount > kMaxIndexes ||
        def.realIndexCount > kMaxIndexes)
        Corrupt("a table definition has impossible counts");

    // Column entries start after one entry per real index in the header area.
    size_t at = jet::kTdefHeaderSize + def.realIndexCount * jet::kRealIndexEntrySize;
    for (size_t i = 0; i < columnCount; ++i, at += jet::kColumnEntrySize) {
        // Every read is bounds-checked with Require, so a short definition throws instead of
        // reading past the bytes.
        Require(bytes, at, jet::kColumnEntrySize);
        ByteView entry = ByteView(bytes).subspan(at, jet::kColumnEntrySize);
        Column column;
        column.type = entry[jet::kOffsetColumnType];
        column.number = Get16(entry, jet::kOffsetColumnNumber);
        column.variableIndex = Get16(entry, jet::kOffsetColumnVariableIndex);
        // The same misc bytes are kept both as a 16-bit sort order and as precision and scale
        // bytes.
        column.sortOrder = Get16(entry, jet::kOffsetColumnMisc);
        column.precision = entry[jet::kOffsetColumnMisc];
        column.scale = entry[jet::kOffsetColumnMisc + 1];
        column.flags = entry[jet::kOffsetColumnFlags];
        column.extraFlags = entry[jet::kOffsetColumnExtraFlags];
        column.fixedOffset = Get16(entry, jet::kOffsetColumnFixedOffset);
        column.length = Get16(entry, jet::kOffsetColumnLength);
        def.columns.push_back(column);
    }
    for (Column& column : def.columns)
        column.name = ReadName(bytes, at);

    for (size_t i = 0; i < def.realIndexCount; ++i, at += jet::kRealIndexColumnsSize) {
        Require(bytes, at, jet::kRealIndexColumnsSize);
        ByteView entry = ByteView(bytes).subspan(at, jet::kRealIndexColumnsSize);
        RealIndex index;
        for (size_t slot = 0; slot < jet::kIndexColumnSlots; ++slot) {
            // Each slot is a 16-bit column number followed by an order byte. Slots holding
            // kNoColumn are skipped, so the used columns keep slot order.
            size_t offset = jet::kOffsetIndexColumns + 3 * slot;
            uint16_t number = Get16(entry, offset);
            if (number == jet::kNoColumn) continue;
            index.columns.push_back({number, entry[offset + 2] == jet::kIndexColumnAscending});
        }
        index.usageMap = Get32(entry, jet::kOffsetIndexUsageMap);
        index.rootPage = Get32(entry, jet::kOffsetIndexRootPage);
        index.flags = entry[jet::kOffsetIndexFlags];
        // The entry count comes from the header area, not from this entry; WriteTableCounters
        // writes it back there.
        index.entryCount = Get32(bytes, RealIndexCountOffset(i));
        def.realIndexes.push_back(std::move(index));
    }
    for (size_t i = 0; i < def.indexCount; ++i, at += jet::kIndexInfoSize) {
        Require(bytes, at, jet::kIndexInfoSize);
        LogicalIndex index;
        index.realIndex = Get32(bytes, at + jet::kOffsetLogicalIndexReal);
        index.primary = bytes[at + jet::kOffsetLogicalIndexType] == jet::kIndexTypePrimary;
        // Checked so that realIndex can always index realIndexes.
        if (index.realIndex >= def.realIndexCount)
            Corrupt("an index stands on a real index that does not exist");
        def.logicalIndexes.push_back(std::move(index));
    }
    for (LogicalIndex& index : def.logicalIndexes)
        index.name = ReadName(bytes, at);
    // Long-value columns list their own page maps; the list ends with 0xFFFF (or the bytes).
    while (at + 2 <= bytes.size()) {
        uint16_t number = Get16(bytes, at);
        // Each entry is 10 bytes: column number, owned-pages map and free-pages map. An entry cut
        // short by the end of the bytes also ends the list, and a number matching no column is
        // ignored.
        if (number == jet::kNoColumn || at + 10 > bytes.size()) break;
        for (Column& column : def.columns) {
            if (column.number == number) {
                column.longValueOwnedPages = Get32(bytes, at + 2);
                column.longValueFreePages = Get32(bytes, at + 6);
            }
        }
        at += 10;
    }
    // Sorted only after names are attached, so each name stays with its column. The sort is
    // stable, so equal numbers keep file order.
    std::stable_sort(def.columns.begin(), def.columns.end(),
                     [](const Column& a, const Column& b) { return a.number < b.number; });
    return def;
}

void WriteTableCounters(Pager& pager, const TableDef& def) {
    // Only the first definition page changes, because every counter offset lies within it.
    Page& page = pager.Modify(def.page);
    Put32(page, jet::kOffsetTdefRowCount, def.rowCount);
    Put32(page, jet::kOffsetTdefLastAutoNumber, def.lastAutoNumber);
    for (size_t i = 0; i < def.realIndexes.size(); ++i) {
        // The counts lie right after the fixed header, far inside the first page.
        Put32(page, RealIndexCountOffset(i), def.realIndexes[i].entryCount);
    }
}

std::vector<Column> LayOutColumns(const std::vector<ColumnSpec>& specs) {
    std::vector<Column> columns;
    uint16_t fixedOffset = 0;
    uint16_t variableIndex = 0;
    for (size_t i = 0; i < specs.size(); ++i) {
        const ColumnSpec& spec = specs[i];
        Column column;
        column.name = spec.name;
        column.type = spec.type;
        // Column numbers are the positions in the spec.
        column.number = static_cast<uint16_t>(i);
        column.flags = jet::kColumnUpdatable | spec.extraFlags;
        if (spec.autoNumber) column.flags |= jet::kColumnAutoNumber;
        if (spec.compressedText) column.extraFlags = jet::kColumnExtraCompressedText;
        column.sortOrder = spec.sortOrder;
        // An explicit fixed choice in the spec wins; otherwise Text, Memo, OLE and Binary are
        // variable.
        if (spec.fixed ? !*spec.fixed : IsVariable(spec.type)) {
            column.variableIndex = variableIndex++;
            // A variable column's length is twice spec.length for Text, the type's own size for a
            // fixed-size type, spec.length for Binary, and 0 otherwise.
            column.length = spec.type == jet::kText ? static_cast<uint16_t>(spec.length * 2)
                            : FixedBytes(spec.type) > 0
                                ? static_cast<uint16_t>(FixedBytes(spec.type))
                            : spec.type == jet::kBinary ? spec.length
                                                        : 0;
        } else {
            column.flags |= jet::kColumnFixed;
            // Booleans get length 1 but no place in the fixed area: Long, Boolean and Double get
            // offsets 0, none and 4.
            column.length =
                spec.type == jet::kBoolean ? 1 : static_cast<uint16_t>(FixedBytes(spec.type));
            if (spec.type != jet::kBoolean) {
                column.fixedOffset = fixedOffset;
                fixedOffset = static_cast<uint16_t>(fixedOffset + column.length);
            }
        }
        columns.push_back(column);
    }
    return columns;
}

Page BuildTableDef(const TableDefSpec& spec) {
    std::vector<Column> columns = LayOutColumns(spec.columns);
    size_t variableCount = static_cast<size_t>(std::count_if(
        columns.begin(), columns.end(), [](const Column& c) { return !c.IsFixed(); }));
    // The header is zero-filled to full size first, so the Put calls below land inside it.
    Bytes out(jet::kTdefHeaderSize, 0);
    out[0] = jet::kTableDefinitionPage;
    out[1] = 0x01;
    Put32(out, jet::kOffsetTdefMagic, jet::kTableMagic);
    Put32(out, jet::kOffsetTdefRowCount, spec.rowCount);
    out[jet::kOffsetTdefAutoNumberFlag] = 0x01;
    out[jet::kOffsetTdefTableType] = spec.tableType;
    Put16(out, jet::kOffsetTdefMaxColumns, static_cast<uint16_t>(columns.size()));
    Put16(out, jet::kOffsetTdefVariableColumns, static_cast<uint16_t>(variableCount));
    Put16(out, jet::kOffsetTdefColumnCount, static_cast<uint16_t>(columns.size()));
    Put32(out, jet::kOffsetTdefIndexCount, static_cast<uint32_t>(spec.indexes.size()));
    // Every index spec becomes one real and one logical index, so the two counts are equal.
    Put32(out, jet::kOffsetTdefRealIndexCount, static_cast<uint32_t>(spec.indexes.size()));
    Put32(out, jet::kOffsetTdefOwnedPages, spec.ownedPages);
    Put32(out, jet::kOffsetTdefFreeSpacePages, spec.freeSpacePages);
    // Three 32-bit words per index, with spec.indexEntryCount second, where ReadTableDef and
    // WriteTableCounters look for it.
    for (size_t i = 0; i < spec.indexes.size(); ++i) {
        Append32(out, 0);
        Append32(out, spec.indexEntryCount);
        Append32(out, 0);
    }
    for (const Column& column : columns) {
        size_t at = out.size();
        out.resize(at + jet::kColumnEntrySize, 0);
        std::span<uint8_t> entry = std::span<uint8_t>(out).subspan(at);
        entry[jet::kOffsetColumnType] = column.type;
        Put32(entry, jet::kOffsetColumnMagic, jet::kTableMagic);
        Put16(entry, jet::kOffsetColumnNumber, column.number);
        Put16(entry, jet::kOffsetColumnVariableIndex, column.variableIndex);
        Put16(entry, jet::kOffsetColumnIndex, column.number);
        Put16(entry, jet::kOffsetColumnMisc, column.sortOrder);
        entry[jet::kOffsetColumnFlags] = column.flags;
        entry[jet::kOffsetColumnExtraFlags] = column.extraFlags;
        Put16(entry, jet::kOffsetColumnFixedOffset, column.fixedOffset);
        Put16(entry, jet::kOffsetColumnLength, column.length);
    }
    for (const Column& column : columns)
        AppendJetName(out, column.name);
    for (const IndexSpec& index : spec.indexes) {
        Append32(out, jet::kIndexMagic);
        for (size_t slot = 0; slot < jet::kIndexColumnSlots; ++slot) {
            // Used slots get the column number and order byte 0x01; unused slots get kNoColumn and
            // 0, which the reader skips.
            bool used = slot < index.columnNumbers.size();
            Append16(out, used ? index.columnNumbers[slot] : jet::kNoColumn);
            out.push_back(used ? 0x01 : 0x00);
        }
        Append32(out, index.usageMap);
        Append32(out, index.firstPage);
        Append32(out, 0);
        out.push_back(index.flags);
        out.insert(out.end(), 5, 0);
    }
    // Logical indexes come in name order, each naming the real index it uses.
    std::vector<size_t> byName(spec.indexes.size());
    for (size_t i = 0; i < byName.size(); ++i)
        byName[i] = i;
    // Only the output order is sorted. Each logical entry still names its real index by its
    // position in spec.indexes, and the names follow in the same sorted order.
    std::sort(byName.begin(), byName.end(),
              [&](size_t a, size_t b) { return spec.indexes[a].name < spec.indexes[b].name; });
    for (size_t real : byName) {
        Append32(out, jet::kTableMagic);
        Append32(out, static_cast<uint32_t>(real));
        Append32(out, static_cast<uint32_t>(real));
        out.push_back(0x00);
        Append32(out, 0xFFFFFFFF);
        Append32(out, 0);
        out.push_back(0x04);
        out.push_back(0x04);
        out.push_back(spec.indexes[real].primary ? 0x01 : 0x00);
        Append32(out, 0);
    }
    for (size_t real : byName)
        AppendJetName(out, spec.indexes[real].name);
    size_t longValue = 0;
    for (const Column& column : columns) {
        if (!column.IsLongValue()) continue;
        // Long-value columns take spec.longValueMaps in column order, and having too few maps
        // throws.
        if (longValue >= spec.longValueMaps.size())
            throw StoreError("internal: a long-value column has no page maps");
        Append16(out, column.number);
        Append32(out, spec.longValueMaps[longValue].first);
        Append32(out, spec.longValueMaps[longValue].second);
        ++longValue;
    }
    // kNoColumn ends the list, which is where ReadTableDef's loop stops.
    Append16(out, jet::kNoColumn);
    // The definition is built as a single page, so its bytes plus the page header must fit
    // kPageSize.
    if (out.size() + jet::kTdefPageHeaderSize > jet::kPageSize)
        throw StoreError("internal: table definition does not fit one page");
    // Length and free space are filled in last, once the final size is known.
    Put32(out, jet::kOffsetTdefLength, static_cast<uint32_t>(out.size()));
    Put16(out, jet::kOffsetTdefFreeSpace,
          static_cast<uint16_t>(jet::kPageSize - out.size() - jet::kTdefPageHeaderSize));
    Page page{};
    std::copy(out.begin(), out.end(), page.begin());
    return page;
}

}  // namespace qinghe::store
