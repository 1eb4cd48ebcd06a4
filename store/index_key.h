// The bytes an index keeps for a row: one key part per indexed column, in the order Jet compares
// them (unsigned bytes, a prefix first), followed in every entry by the row's pointer. Texts use
// the General sort order; a character whose code this store does not know for certain makes the
// value unindexable, so that no wrong key is ever written.
#pragma once

#include <vector>

#include "store/row.h"

namespace qinghe::store {

// Thrown for a value whose key this store cannot compute; the write that needed it is refused.
class UnindexableValue : public StoreError {
  public:
    using StoreError::StoreError;
};

// Whether the store can compute keys for a column at all: its type, and for text the General sort
// order (other sort orders have keys of their own).
bool IsIndexableColumn(const Column& column);

// The key of a row (coerced values, one per column of `def`) in `index`; throws
// UnindexableValue.
Bytes IndexKey(const TableDef& def, const RealIndex& index, const std::vector<Value>& values);

// The entry an index keeps for a row: its key and the row's page and slot.
Bytes IndexEntry(Bytes key, uint32_t page, uint8_t row);

// The parts of a leaf entry.
ByteView EntryKey(ByteView entry);
uint32_t EntryRowPointer(ByteView entry);  // page << 8 | row

// Whether a row has a null in any (or every) indexed column.
bool AnyKeyColumnNull(const TableDef& def, const RealIndex& index,
                      const std::vector<Value>& values);
bool EveryKeyColumnNull(const TableDef& def, const RealIndex& index,
                        const std::vector<Value>& values);

}  // namespace qinghe::store
