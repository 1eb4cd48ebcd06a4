/*
 * Turns a stored Jet 4 row into Values and turns Values back into a stored row. RowReader parses
 * only the trailer when it is built (column count, null mask and variable-slot offsets) and checks
 * the offsets, so each later Field call just slices the row. Get, Text, TextEquals and TextIn
 * decode one column from that slice and reach the pager only for Memo and OLE data held as long
 * values. Coerce normalizes a caller's value for its column type. EncodeRow expects values already
 * coerced and writes the fixed area, the variable data, the reversed offset table and the null
 * mask in the order the reader parses them.
 */
#include "store/row.h"

#include <cmath>
#include <limits>

#include "store/long_value.h"
#include "store/text.h"

namespace qinghe::store {

namespace {
// A bit past the end of the mask reads as clear, so a column number the row's mask does not cover
// counts as null.
bool Bit(ByteView nullMask, uint16_t number) {
    size_t byte = number / 8;
    return byte < nullMask.size() && ((nullMask[byte] >> (number % 8)) & 1);
}

// A Text field is decoded from the row's own bytes; a Memo field is handed to VisitLongValue,
// which resolves it through the pager before decoding.
void DecodeText(Pager& pager, const Column& column, ByteView bytes, std::u16string& text) {
    if (column.type == jet::kText) return DecodeJetText(bytes, text);
    VisitLongValue(pager, bytes, [&](ByteView data) { DecodeJetText(data, text); });
}

// Byte is read unsigned, Integer and Long are sign-extended from 16 and 32 bits, Currency keeps
// its raw ten-thousandths and Single is widened to double; types with no case here come back as
// their raw bytes.
Value DecodeField(Pager& pager, const Column& column, ByteView bytes) {
    switch (column.type) {
        case jet::kByte:
            return int64_t{Get8(bytes, 0)};
        case jet::kInteger:
            return int64_t{static_cast<int16_t>(Get16(bytes, 0))};
        case jet::kLong:
            return int64_t{static_cast<int32_t>(Get32(bytes, 0))};
        case jet::kCurrency:
            return static_cast<int64_t>(Get64(bytes, 0));
        case jet::kSingle:
            return double{GetFloat(bytes, 0)};
        case jet::kDouble:
        case jet::kDateTime:
            return GetDouble(bytes, 0);
        case jet::kText:
        case jet::kMemo: {
            std::u16string text;
            DecodeText(pager, column, bytes, text);
            return text;
        }
        case jet::kOle:
            return ReadLongValue(pager, bytes);
        default:
            return Bytes(bytes.begin(), bytes.end());
    }
}

[[noreturn]] void Mismatch(const Column& column) {
    throw StoreError("type mismatch for column " + column.name);
}

// Yields a value inside [low, high] or throws. A double is rounded with nearbyint, so under the
// default rounding mode 2.5 becomes 2 and 3.5 becomes 4. A bool becomes -1 or 0, so true coerced
// into a Byte column throws because -1 is below 0.
int64_t WholeNumber(const Column& column, const Value& value, int64_t low, int64_t high) {
    int64_t number = 0;
    if (auto* integer = std::get_if<int64_t>(&value)) {
        number = *integer;
    } else if (auto* real = std::get_if<double>(&value)) {
        // Jet rounds a fraction to the nearest whole number, halves to even.
        if (!std::isfinite(*real) || *real < -9.3e18 || *real > 9.3e18)
            throw StoreError("value out of range for column " + column.name);
        number = static_cast<int64_t>(std::nearbyint(*real));
    } else if (auto* flag = std::get_if<bool>(&value)) {
        number = *flag ? -1 : 0;
    } else {
        Mismatch(column);
    }
    if (number < low || number > high)
        throw StoreError("value out of range for column " + column.name);
    return number;
}

// Converts any numeric alternative to a double, with true as -1 as in WholeNumber; text, bytes and
// null throw through Mismatch.
double RealNumber(const Column& column, const Value& value) {
    if (auto* integer = std::get_if<int64_t>(&value)) return static_cast<double>(*integer);
    if (auto* real = std::get_if<double>(&value)) return *real;
    if (auto* flag = std::get_if<bool>(&value)) return *flag ? -1 : 0;
    Mismatch(column);
}
}  // namespace

RowReader::RowReader(Pager& pager, const TableDef& def, ByteView row) : RowReader(def, row) {
    pager_ = &pager;
}

// Parses the trailer from the end of the row backwards. For example, 10 columns give a 2-byte
// mask; with 3 variable slots the trailer adds 2 bytes for the slot count and 8 for four offsets
// (one per slot plus the end of the variable data), 12 bytes in all.
RowReader::RowReader(const TableDef& def, ByteView row) : def_(def), bytes_(row) {
    columnCount_ = Get16(row, 0);
    size_t maskSize = (columnCount_ + 7) / 8;
    if (row.size() < 2 + maskSize) Corrupt("a row is shorter than its null mask");
    nullMask_ = row.subspan(row.size() - maskSize);
    size_t trailer = maskSize;
    if (def.variableColumns > 0) {
        slots_ = Get16(row, row.size() - maskSize - 2);
        trailer += 2 + 2 * (slots_ + 1);
        if (row.size() < 2 + trailer) Corrupt("a row's offset table is longer than the row");
        // Offsets run backwards from here: slot 0's offset sits in the two bytes before the slot
        // count, slot n's offset sits 2n bytes further back, and the last one is the end of the
        // variable data.
        offsetsEnd_ = row.size() - maskSize - 2;
        size_t previous = 0;
        // Every offset, the closing one included, must lie past the column count, before the
        // trailer and no lower than the one before it, so Field can take a slot's length by
        // subtraction without underflow.
        for (size_t i = 0; i <= slots_; ++i) {
            size_t offset = VariableOffset(i);
            if (offset < 2 || offset > row.size() - trailer || offset < previous)
                Corrupt("a row's variable-column offsets are out of order");
            previous = offset;
        }
        hasVariable_ = true;
    }
    // The fixed area ends where slot 0's data begins, or at the trailer when the table has no
    // variable columns.
    fixedEnd_ = hasVariable_ ? VariableOffset(0) : row.size() - trailer;
}

Pager& RowReader::Pages() const {
    if (!pager_) throw StoreError("internal: a row read without its pages");
    return *pager_;
}

size_t RowReader::VariableOffset(size_t slot) const {
    return Get16(bytes_, offsetsEnd_ - 2 - 2 * slot);
}

std::optional<ByteView> RowReader::Field(const Column& column) const {
    // A column whose number the row's count does not reach, or whose bit is clear, is null.
    if (column.number >= columnCount_ || !Bit(nullMask_, column.number)) return std::nullopt;
    if (column.IsFixed()) {
        size_t begin = 2 + size_t{column.fixedOffset};
        // A fixed column that would run past the fixed area, as in a row written before the column
        // existed, reads as null rather than as bytes of the variable data.
        if (begin + column.length > fixedEnd_) return std::nullopt;
        return bytes_.subspan(begin, column.length);
    }
    size_t slot = column.variableIndex;
    if (!hasVariable_ || slot >= slots_) return std::nullopt;
    size_t begin = VariableOffset(slot);
    // A slot's length is the next offset minus its own, so a slot whose offset equals the next one
    // is empty.
    return bytes_.subspan(begin, VariableOffset(slot + 1) - begin);
}

Value RowReader::Get(size_t index) const {
    const Column& column = def_.columns[index];
    // A Yes/No column has no stored bytes: its value is its null-mask bit, and a bit the mask does
    // not cover reads as false, never as null.
    if (column.type == jet::kBoolean)
        return column.number < columnCount_ && Bit(nullMask_, column.number);
    std::optional<ByteView> field = Field(column);
    return field ? DecodeField(Pages(), column, *field) : Value{};
}

bool RowReader::Text(size_t index, std::u16string& text) const {
    const Column& column = def_.columns[index];
    std::optional<ByteView> field = Field(column);
    if (!field) return false;
    DecodeText(Pages(), column, *field, text);
    return true;
}

std::optional<bool> RowReader::TextEquals(size_t index, std::u16string_view text) const {
    const Column& column = def_.columns[index];
    std::optional<ByteView> field = Field(column);
    if (!field) return std::nullopt;
    if (column.type == jet::kText) return JetTextEqualsIgnoringCase(*field, text);
    // Stays false if VisitLongValue never calls the callback; otherwise it holds the callback's
    // last comparison.
    bool equal = false;
    VisitLongValue(Pages(), *field,
                   [&](ByteView data) { equal = JetTextEqualsIgnoringCase(data, text); });
    return equal;
}

std::optional<bool> RowReader::TextIn(size_t index, const TextSetIgnoringCase& texts) const {
    const Column& column = def_.columns[index];
    std::optional<ByteView> field = Field(column);
    if (!field) return std::nullopt;
    if (column.type == jet::kText) return texts.ContainsJetText(*field);
    bool in = false;
    VisitLongValue(Pages(), *field, [&](ByteView data) { in = texts.ContainsJetText(data); });
    return in;
}

std::vector<Value> RowReader::All() const {
    std::vector<Value> values;
    values.reserve(def_.columns.size());
    for (size_t i = 0; i < def_.columns.size(); ++i)
        values.push_back(Get(i));
    return values;
}

std::vector<Value> DecodeRow(Pager& pager, const TableDef& def, ByteView bytes) {
    return RowReader(pager, def, bytes).All();
}

// Only Field is called on this pager-less reader and Field never touches the pager, so a damaged
// trailer still throws but long values are not followed.
std::vector<std::pair<const Column*, Bytes>> LongValueFields(const TableDef& def, ByteView bytes) {
    RowReader row(def, bytes);
    std::vector<std::pair<const Column*, Bytes>> fields;
    for (const Column& column : def.columns) {
        if (!column.IsLongValue()) continue;
        if (std::optional<ByteView> field = row.Field(column))
            fields.emplace_back(&column, Bytes(field->begin(), field->end()));
    }
    return fields;
}

// For Yes/No, null becomes false and any number becomes true when it is nonzero; other types keep
// null as null and are then checked per type.
Value Coerce(const Column& column, Value value) {
    if (column.type == jet::kBoolean) {
        if (IsNull(value)) return false;  // a Yes/No column is never empty
        if (auto* flag = std::get_if<bool>(&value)) return *flag;
        return RealNumber(column, value) != 0;
    }
    if (IsNull(value)) return value;
    switch (column.type) {
        case jet::kByte:
            return WholeNumber(column, value, 0, 255);
        case jet::kInteger:
            return WholeNumber(column, value, INT16_MIN, INT16_MAX);
        case jet::kLong:
            return WholeNumber(column, value, INT32_MIN, INT32_MAX);
        case jet::kCurrency: {
            // A whole number is the stored form already (ten-thousandths): values are coerced
            // again each time a row is written, and an amount must not grow with every rewrite.
            if (auto* stored = std::get_if<int64_t>(&value)) return *stored;
            // A double amount is as exact as a double allows; text is parsed exactly before it
            // gets here (currency.h). -2^63 is a double; 2^63 is the first one past the end.
            double scaled = std::nearbyint(RealNumber(column, value) * 10000);
            // The negated range also rejects NaN, for which both comparisons are false. For
            // example, 1.5 scales to 15000, and true becomes -1 and then -10000.
            if (!(scaled >= -0x1p63 && scaled < 0x1p63))
                throw StoreError("value out of range for column " + column.name);
            return static_cast<int64_t>(scaled);
        }
        case jet::kSingle: {
            double real = RealNumber(column, value);
            // Only finite values beyond float's range throw; the result is rounded to float
            // precision, so coercing it a second time returns it unchanged.
            if (std::isfinite(real) && std::fabs(real) > std::numeric_limits<float>::max())
                throw StoreError("value out of range for column " + column.name);
            return double{static_cast<float>(real)};
        }
        case jet::kDouble:
        case jet::kDateTime:
            return RealNumber(column, value);
        case jet::kText:
        case jet::kMemo: {
            auto* text = std::get_if<std::u16string>(&value);
            if (!text) Mismatch(column);
            // A Text column's length counts bytes of UTF-16, so a length of 510 holds at most 255
            // code units; Memo has no limit here.
            if (column.type == jet::kText && text->size() * 2 > column.length)
                throw StoreError("text too long for column " + column.name);
            return value;
        }
        default:
            if (!std::holds_alternative<Bytes>(value)) Mismatch(column);
            // Fixed-size columns of the remaining types need exactly their stored size, because
            // EncodeRow copies the bytes into the fixed area as they are.
            if (column.IsFixed() && std::get<Bytes>(value).size() != column.length)
                throw StoreError("wrong size of value for column " + column.name);
            return value;
    }
}

// Every value must already be coerced: the std::get calls throw std::bad_variant_access when an
// alternative does not match the column type.
Bytes EncodeRow(const TableDef& def, const std::vector<Value>& values,
                const LongValueSink& longValues) {
    // The count covers both maxColumns and the highest column number in use, so every column has a
    // mask bit.
    size_t columnCount = def.maxColumns;
    for (const Column& column : def.columns)
        columnCount = std::max<size_t>(columnCount, size_t{column.number} + 1);
    size_t slots = def.VariableSlots();
    Bytes nullMask((columnCount + 7) / 8, 0);
    auto setBit = [&](uint16_t number) { nullMask[number / 8] |= uint8_t(1u << (number % 8)); };

    // The fixed area starts zeroed, so a null fixed column keeps zeros and is told apart from a
    // value only by its clear bit.
    Bytes row(2 + def.FixedAreaSize(), 0);
    Put16(row, 0, static_cast<uint16_t>(columnCount));
    std::vector<Bytes> variable(slots);
    std::vector<size_t> longValueSlots;
    for (size_t i = 0; i < def.columns.size(); ++i) {
        const Column& column = def.columns[i];
        const Value& value = values.at(i);
        if (column.type == jet::kBoolean) {
            if (std::get<bool>(value)) setBit(column.number);
            continue;
        }
        // Null leaves the bit clear and, for a variable column, leaves an empty slot.
        if (IsNull(value)) continue;
        setBit(column.number);
        if (column.IsFixed()) {
            std::span<uint8_t> at = std::span<uint8_t>(row).subspan(2 + column.fixedOffset);
            switch (column.type) {
                case jet::kByte:
                    Put8(at, 0, static_cast<uint8_t>(std::get<int64_t>(value)));
                    break;
                case jet::kInteger:
                    Put16(at, 0, static_cast<uint16_t>(std::get<int64_t>(value)));
                    break;
                case jet::kLong:
                    Put32(at, 0, static_cast<uint32_t>(std::get<int64_t>(value)));
                    break;
                case jet::kCurrency:
                    Put64(at, 0, static_cast<uint64_t>(std::get<int64_t>(value)));
                    break;
                case jet::kSingle: {
                    // For a value that came from Coerce, this narrowing is exact.
                    float real = static_cast<float>(std::get<double>(value));
                    uint32_t bits;
                    std::memcpy(&bits, &real, sizeof bits);
                    Put32(at, 0, bits);
                    break;
                }
                case jet::kDouble:
                case jet::kDateTime:
                    PutDouble(at, 0, std::get<double>(value));
                    break;
                default: {
                    const Bytes& raw = std::get<Bytes>(value);
                    std::copy(raw.begin(), raw.end(), at.begin());
                }
            }
            continue;
        }
        Bytes& slot = variable.at(column.variableIndex);
        if (column.type == jet::kText) {
            slot = EncodeJetText(std::get<std::u16string>(value), column.AllowsCompression());
        } else if (column.IsLongValue()) {
            // Long values are deferred until the size of everything else is known.
            longValueSlots.push_back(i);
        } else {
            slot = std::get<Bytes>(value);
        }
    }
    // Long values go inline, in column order, while the row has room for them.
    size_t trailer = def.variableColumns > 0 ? 2 + 2 * (slots + 1) : 0;
    // The starting size counts the fixed area, the trailer, the mask, all the variable data and 12
    // bytes per long value; each long value then adds its field size less
    // jet::kLongValueHeaderSize once the sink returns it.
    size_t size = row.size() + trailer + nullMask.size() + longValueSlots.size() * 12;
    for (const Bytes& slot : variable)
        size += slot.size();
    for (size_t index : longValueSlots) {
        const Column& column = def.columns[index];
        const Value& value = values[index];
        Bytes data = column.type == jet::kMemo ? EncodeJetText(std::get<std::u16string>(value),
                                                               column.AllowsCompression())
                                               : std::get<Bytes>(value);
        // Inline storage is offered only while the row, with this value's encoded data added,
        // stays within jet::kMaxRowSize, so earlier columns get first claim on the room; the sink
        // decides the field's actual form.
        bool inlineAllowed = size + data.size() <= jet::kMaxRowSize;
        Bytes field = longValues(column, data, inlineAllowed);
        size += field.size() - jet::kLongValueHeaderSize;
        variable[column.variableIndex] = std::move(field);
    }
    if (size > jet::kMaxRowSize) throw StoreError("the row is too large for a Jet page");

    std::vector<uint16_t> offsets;
    // Each slot's offset is where its bytes start, so a null slot gets the same offset as the slot
    // after it.
    for (size_t slot = 0; slot < slots; ++slot) {
        offsets.push_back(static_cast<uint16_t>(row.size()));
        row.insert(row.end(), variable[slot].begin(), variable[slot].end());
    }
    if (def.variableColumns > 0) {
        // The closing offset is written first, then the offsets from the last slot down to slot 0,
        // then the slot count, so reading backwards from the mask finds the count, then slot 0's
        // offset, as RowReader expects.
        Append16(row, static_cast<uint16_t>(row.size()));
        for (size_t slot = slots; slot-- > 0;)
            Append16(row, offsets[slot]);
        Append16(row, static_cast<uint16_t>(slots));
    }
    row.insert(row.end(), nullMask.begin(), nullMask.end());
    return row;
}

}  // namespace qinghe::store
