// A row's values as one compact record, for keeping rows apart from their pages (the rows of an
// ordered read, sorted by sorter.h): where the row lies, then each column's value with its kind.
#pragma once

#include <functional>

#include "store/table.h"

namespace qinghe::store {

// Sees each text column's value as it is decoded (nullptr for null): a sort key is built from the
// same decoding instead of decoding the text again.
using TextSeen = std::function<void(size_t column, const std::u16string* text)>;

// Appends the record of the row at `here` (every column of `def`) to `out`; `text` is a buffer
// the texts are decoded into.
void AppendRowRecord(const TableDef& def, const RowId& here, const RowReader& row, Bytes& out,
                     std::u16string& text, const TextSeen& seen = {});
// The row back from its record of `columns` values. Throws StoreError for a record that is cut
// short or holds another number of values.
StoredRow DecodeRowRecord(ByteView record, size_t columns);

}  // namespace qinghe::store
