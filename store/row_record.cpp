/*
 * Packs a row read through RowReader into a flat byte record and reads it back as a StoredRow. The
 * record holds the row's page and row number, then, for each column, a kind byte followed by its
 * payload in native byte order. AppendRowRecord takes text columns through RowReader::Text, so one
 * buffer is reused and the optional TextSeen callback sees the same decoded text. DecodeRowRecord
 * walks the kinds until the record ends and checks that the number of values matches the table.
 */
#include "store/row_record.h"

#include <algorithm>
#include <cstring>

namespace qinghe::store {

namespace {

// These enumerator values are the tags written into records, so AppendRowRecord and
// DecodeRowRecord must agree on them.
enum Kind : uint8_t { kNull, kFalse, kTrue, kInteger, kReal, kNarrowText, kWideText, kBinary };

template <typename T>
void AppendRaw(Bytes& out, const T& value) {
    const auto* bytes = reinterpret_cast<const uint8_t*>(&value);
    out.insert(out.end(), bytes, bytes + sizeof value);
}

// The OR of all units is below 0x100 exactly when every unit is. For example, "Aé" gives 0x41|0xE9
// = 0xE9 and stays narrow, while any unit of 0x100 or more sets a higher bit and makes the whole
// text wide. Either form follows the kind byte with a 4-byte unit count.
void AppendText(Bytes& out, std::u16string_view text) {
    // Most texts (addresses, picture links) are Latin: one byte a character is enough for them.
    char16_t all = 0;
    for (char16_t c : text)
        all |= c;
    const bool narrow = all < 0x100;
    out.push_back(narrow ? kNarrowText : kWideText);
    AppendRaw(out, static_cast<uint32_t>(text.size()));
    const size_t at = out.size();
    if (narrow) {
        out.insert(out.end(), text.begin(), text.end());  // each unit narrowed to its byte
    } else {
        out.resize(at + text.size() * sizeof(char16_t));
        std::memcpy(out.data() + at, text.data(), text.size() * sizeof(char16_t));
    }
}

class RecordReader {
  public:
    explicit RecordReader(ByteView record) : record_(record) {}
    bool AtEnd() const { return at_ == record_.size(); }
    const uint8_t* Take(size_t length) {
        // The remaining bytes are compared with the request, so a huge length cannot wrap the
        // position past the end.
        if (record_.size() - at_ < length) throw StoreError("a sorted row was cut short");
        const uint8_t* taken = record_.data() + at_;
        at_ += length;
        return taken;
    }
    template <typename T>
    T Raw() {
        T value;
        std::memcpy(&value, Take(sizeof value), sizeof value);
        return value;
    }

  private:
    ByteView record_;
    size_t at_ = 0;
};

}  // namespace

void AppendRowRecord(const TableDef& def, const RowId& here, const RowReader& row, Bytes& out,
                     std::u16string& text, const TextSeen& seen) {
    AppendRaw(out, here.page);
    out.push_back(here.row);
    for (size_t index = 0; index < def.columns.size(); ++index) {
        if (def.columns[index].IsTextual()) {
            const bool present = row.Text(index, text);
            if (present) {
                AppendText(out, text);
            } else {
                out.push_back(kNull);
            }
            // The pointer is to the shared buffer, which the next text column overwrites, so the
            // callback must copy anything it keeps.
            if (seen) seen(index, present ? &text : nullptr);
            continue;
        }
        Value value = row.Get(index);
        if (auto* flag = std::get_if<bool>(&value)) {
            out.push_back(*flag ? kTrue : kFalse);
        } else if (auto* integer = std::get_if<int64_t>(&value)) {
            out.push_back(kInteger);
            AppendRaw(out, *integer);
        } else if (auto* real = std::get_if<double>(&value)) {
            out.push_back(kReal);
            AppendRaw(out, *real);
        } else if (auto* bytes = std::get_if<Bytes>(&value)) {
            out.push_back(kBinary);
            AppendRaw(out, static_cast<uint32_t>(bytes->size()));
            out.insert(out.end(), bytes->begin(), bytes->end());
        } else if (auto* other = std::get_if<std::u16string>(&value)) {
            AppendText(out, *other);
        } else {
            out.push_back(kNull);
        }
    }
}

StoredRow DecodeRowRecord(ByteView record, size_t columns) {
    RecordReader reader(record);
    StoredRow row;
    row.values.reserve(columns);
    row.id.page = reader.Raw<uint32_t>();
    row.id.row = reader.Raw<uint8_t>();
    while (!reader.AtEnd()) {
        const auto kind = reader.Raw<uint8_t>();
        switch (kind) {
            case kNull:
                row.values.emplace_back();
                break;
            case kFalse:
            case kTrue:
                row.values.emplace_back(kind == kTrue);
                break;
            case kInteger:
                row.values.emplace_back(reader.Raw<int64_t>());
                break;
            case kReal:
                row.values.emplace_back(reader.Raw<double>());
                break;
            case kNarrowText: {
                const auto length = reader.Raw<uint32_t>();
                const uint8_t* bytes = reader.Take(length);
                // Each stored byte widens back to one UTF-16 unit, the inverse of the narrowing in
                // AppendText.
                row.values.emplace_back(std::u16string(bytes, bytes + length));
                break;
            }
            case kWideText: {
                const auto length = reader.Raw<uint32_t>();
                std::u16string text(length, u'\0');
                // The byte count is computed in size_t, so a length near 2^32 cannot wrap before
                // Take checks it.
                std::memcpy(text.data(), reader.Take(size_t{length} * 2), size_t{length} * 2);
                row.values.emplace_back(std::move(text));
                break;
            }
            case kBinary: {
                const auto length = reader.Raw<uint32_t>();
                const uint8_t* bytes = reader.Take(length);
                row.values.emplace_back(Bytes(bytes, bytes + length));
                break;
            }
            default:
                throw StoreError("a sorted row holds an unknown kind of value");
        }
    }
    // Too few and too many values both throw, because the loop takes as many values as the record
    // holds.
    if (row.values.size() != columns) throw StoreError("a sorted row does not match its table");
    return row;
}

}  // namespace qinghe::store
