// One row in its stored form and as values. Layout (Jet 4): column count (2 bytes), the fixed
// columns at their offsets, the variable columns' bytes, then from the end backwards the null
// mask (one bit per column number, set = not null; a Yes/No value is its bit), the number of
// variable slots, their offsets and the end of the variable data.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "store/pager.h"
#include "store/table_def.h"
#include "store/text.h"

namespace qinghe::store {

// A column value. Which alternative a column holds depends on its type: Yes/No → bool; Byte,
// Integer, Long → int64_t; Currency → int64_t in ten-thousandths; Single, Double, Date/Time →
// double; Text, Memo → std::u16string; everything else (OLE, binary, GUID, decimal) → Bytes.
using Value = std::variant<std::monostate, bool, int64_t, double, std::u16string, Bytes>;

inline bool IsNull(const Value& value) {
    return std::holds_alternative<std::monostate>(value);
}

// A stored row taken apart far enough to decode single columns, so that a reader pays only for
// the columns it looks at. Throws StoreError when the row's layout is damaged. The row's bytes
// must outlive the reader.
class RowReader {
  public:
    RowReader(Pager& pager, const TableDef& def, ByteView row);
    // For the row's own bytes only: decoding a long value that lies elsewhere throws.
    RowReader(const TableDef& def, ByteView row);

    // The value of def.columns[index].
    Value Get(size_t index) const;
    // The text of a Text or Memo column into `text` (its buffer reused); false for null.
    bool Text(size_t index, std::u16string& text) const;
    // Whether the text of a Text or Memo column equals `text` without regard to letter case;
    // nothing for null. Decodes only as far as the two agree.
    std::optional<bool> TextEquals(size_t index, std::u16string_view text) const;
    // Whether it equals one of `texts`; nothing for null.
    std::optional<bool> TextIn(size_t index, const TextSetIgnoringCase& texts) const;
    // One value per column, in def.columns order.
    std::vector<Value> All() const;
    // The column's stored bytes, or nothing for null (also for columns the row predates).
    std::optional<ByteView> Field(const Column& column) const;

  private:
    Pager& Pages() const;
    size_t VariableOffset(size_t slot) const;

    Pager* pager_ = nullptr;
    const TableDef& def_;
    ByteView bytes_;
    size_t columnCount_ = 0;
    ByteView nullMask_;
    bool hasVariable_ = false;
    size_t slots_ = 0;       // variable-column slots the row carries
    size_t offsetsEnd_ = 0;  // just after the offset of slot 0
    size_t fixedEnd_ = 0;    // where the fixed area must end at the latest
};

// One value per column of `def`, in def.columns order.
std::vector<Value> DecodeRow(Pager& pager, const TableDef& def, ByteView row);

// Converts a value given by a caller into what `column` stores, or throws StoreError (type
// mismatch, out of range, text too long). A stored value comes back unchanged, so coercing twice
// is the same as once; for Currency that means an amount in yuan is given as a double, while an
// int64_t is taken as ten-thousandths.
Value Coerce(const Column& column, Value value);

// Produces a long-value field for a column: (column, encoded value, may it go inline) → field.
using LongValueSink = std::function<Bytes(const Column&, ByteView, bool)>;

// Encodes coerced values (one per column of `def`) into a row; throws StoreError when the row
// would exceed Jet's row size.
Bytes EncodeRow(const TableDef& def, const std::vector<Value>& values,
                const LongValueSink& longValues);

// The long-value fields of a stored row, for freeing them (column, field bytes).
std::vector<std::pair<const Column*, Bytes>> LongValueFields(const TableDef& def, ByteView row);

}  // namespace qinghe::store
