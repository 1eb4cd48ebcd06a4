#include "store/index_key.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "store/text.h"

namespace qinghe::store {

namespace {

// Key codes of the General sort order (Access 2000 to 2007) for the characters this store
// indexes. Read off the text indexes of files written by Access (the catalogue's ParentIdName
// index holds names in letters, digits, spaces and underscores) and checked against every such
// index of the test fixtures. Letters compare without regard to case; an underscore takes two
// bytes.
constexpr uint8_t kLetterCodes[26] = {0x4A, 0x4C, 0x4D, 0x4F, 0x51, 0x53, 0x55, 0x57, 0x59,
                                      0x5B, 0x5C, 0x5E, 0x60, 0x62, 0x64, 0x66, 0x68, 0x69,
                                      0x6B, 0x6D, 0x6F, 0x71, 0x73, 0x75, 0x76, 0x78};
constexpr uint8_t kFirstDigitCode = 0x36;  // every second code from here: 0x36, 0x38, …
constexpr uint8_t kSpaceCode = 0x07;
constexpr uint8_t kUnderscoreCodes[2] = {0x2B, 0x03};

const Column& ColumnNumbered(const TableDef& def, uint16_t number) {
    for (const Column& column : def.columns) {
        if (column.number == number) return column;
    }
    Corrupt("an index names a column the table does not have");
}

size_t ValueIndex(const TableDef& def, uint16_t number) {
    return static_cast<size_t>(&ColumnNumbered(def, number) - def.columns.data());
}

// Integers as Jet sorts them: most significant byte first, the sign bit flipped so that negative
// numbers come first.
void AppendSigned(Bytes& key, int64_t value, size_t bytes) {
    auto bits = static_cast<uint64_t>(value) ^ (uint64_t{1} << (8 * bytes - 1));
    for (size_t i = bytes; i-- > 0;)
        key.push_back(static_cast<uint8_t>(bits >> (8 * i)));
}

// IEEE numbers most significant byte first; a negative number has every bit inverted and a
// positive one its sign bit set, so that the bytes sort as the numbers do.
void AppendFloating(Bytes& key, uint64_t bits, size_t bytes) {
    uint64_t sign = uint64_t{1} << (8 * bytes - 1);
    bits = (bits & sign) ? ~bits : bits | sign;
    for (size_t i = bytes; i-- > 0;)
        key.push_back(static_cast<uint8_t>(bits >> (8 * i)));
}

void AppendText(Bytes& key, const std::u16string& text) {
    for (char16_t c : text) {
        char16_t upper = FoldCase(c);
        if (upper >= u'A' && upper <= u'Z') {
            key.push_back(kLetterCodes[upper - u'A']);
        } else if (c >= u'0' && c <= u'9') {
            key.push_back(static_cast<uint8_t>(kFirstDigitCode + 2 * (c - u'0')));
        } else if (c == u' ') {
            key.push_back(kSpaceCode);
        } else if (c == u'_') {
            key.insert(key.end(), std::begin(kUnderscoreCodes), std::end(kUnderscoreCodes));
        } else {
            throw UnindexableValue("cannot index this value: the character U+" + [&] {
                char hex[8];
                std::snprintf(hex, sizeof hex, "%04X", unsigned{c});
                return std::string(hex);
            }() + " has no index key this store knows");
        }
    }
    key.push_back(jet::kIndexTextEnd);
    key.push_back(jet::kIndexTextExtraEnd);
}

void AppendValue(Bytes& key, const Column& column, const Value& value) {
    switch (column.type) {
        case jet::kByte:
            // Bytes are unsigned: their plain value already sorts.
            key.push_back(static_cast<uint8_t>(std::get<int64_t>(value)));
            return;
        case jet::kInteger:
            AppendSigned(key, std::get<int64_t>(value), 2);
            return;
        case jet::kLong:
            AppendSigned(key, std::get<int64_t>(value), 4);
            return;
        case jet::kCurrency:
            AppendSigned(key, std::get<int64_t>(value), 8);
            return;
        case jet::kSingle: {
            float number = static_cast<float>(std::get<double>(value));
            uint32_t bits;
            std::memcpy(&bits, &number, sizeof bits);
            AppendFloating(key, bits, 4);
            return;
        }
        case jet::kDouble:
        case jet::kDateTime: {
            double number = std::get<double>(value);
            uint64_t bits;
            std::memcpy(&bits, &number, sizeof bits);
            AppendFloating(key, bits, 8);
            return;
        }
        case jet::kText:
            AppendText(key, std::get<std::u16string>(value));
            return;
        default:
            throw UnindexableValue("cannot index this value: column " + column.name +
                                   " has a type this store does not index");
    }
}

}  // namespace

bool IsIndexableColumn(const Column& column) {
    switch (column.type) {
        case jet::kByte:
        case jet::kInteger:
        case jet::kLong:
        case jet::kCurrency:
        case jet::kSingle:
        case jet::kDouble:
        case jet::kDateTime:
            return true;
        case jet::kText:
            return column.sortOrder == jet::kSortGeneral;
        default:
            return false;
    }
}

Bytes IndexKey(const TableDef& def, const RealIndex& index, const std::vector<Value>& values) {
    Bytes key;
    for (const IndexColumn& part : index.columns) {
        const Column& column = ColumnNumbered(def, part.number);
        if (!IsIndexableColumn(column))
            throw UnindexableValue("cannot index this value: column " + column.name +
                                   " has a type or sort order this store does not index");
        const Value& value = values.at(ValueIndex(def, part.number));
        size_t start = key.size();
        if (IsNull(value)) {
            key.push_back(jet::kIndexKeyNull);
        } else {
            key.push_back(jet::kIndexKeyPresent);
            AppendValue(key, column, value);
        }
        // A descending column sorts by the inverted bytes of its part, flag included.
        if (!part.ascending) {
            std::for_each(key.begin() + static_cast<long>(start), key.end(),
                          [](uint8_t& byte) { byte = static_cast<uint8_t>(~byte); });
        }
    }
    return key;
}

Bytes IndexEntry(Bytes key, uint32_t page, uint8_t row) {
    key.push_back(static_cast<uint8_t>(page >> 16));
    key.push_back(static_cast<uint8_t>(page >> 8));
    key.push_back(static_cast<uint8_t>(page));
    key.push_back(row);
    return key;
}

ByteView EntryKey(ByteView entry) {
    if (entry.size() < jet::kIndexRowPointerSize) Corrupt("an index entry is too short");
    return entry.first(entry.size() - jet::kIndexRowPointerSize);
}

uint32_t EntryRowPointer(ByteView entry) {
    if (entry.size() < jet::kIndexRowPointerSize) Corrupt("an index entry is too short");
    ByteView tail = entry.last(jet::kIndexRowPointerSize);
    return uint32_t{tail[0]} << 16 << 8 | uint32_t{tail[1]} << 16 | uint32_t{tail[2]} << 8 |
           tail[3];
}

bool AnyKeyColumnNull(const TableDef& def, const RealIndex& index,
                      const std::vector<Value>& values) {
    return std::any_of(index.columns.begin(), index.columns.end(), [&](const IndexColumn& part) {
        return IsNull(values.at(ValueIndex(def, part.number)));
    });
}

bool EveryKeyColumnNull(const TableDef& def, const RealIndex& index,
                        const std::vector<Value>& values) {
    return std::all_of(index.columns.begin(), index.columns.end(), [&](const IndexColumn& part) {
        return IsNull(values.at(ValueIndex(def, part.number)));
    });
}

}  // namespace qinghe::store
