// Long values (Memo and OLE columns). A row holds a 12-byte header: the length with two flag bits
// and a row pointer. Short values follow the header inside the row; others live in rows of
// long-value ("LVAL") pages, either whole in one row or as a chain of rows, each starting with the
// pointer to the next part. A column's long-value pages are listed in the column's own usage maps.
#pragma once

#include <cstdint>
#include <functional>

#include "store/pager.h"
#include "store/table_def.h"

namespace qinghe::store {

// The value a long-value field (header plus any inline bytes) refers to.
Bytes ReadLongValue(Pager& pager, ByteView field);
// The same, passed to `use` without a copy where the value lies in one piece.
void VisitLongValue(Pager& pager, ByteView field, const std::function<void(ByteView)>& use);

// Writes long values of one column.
class LongValueWriter {
  public:
    LongValueWriter(Pager& pager, const Column& column);

    // The field for `data`: inline when `inlineAllowed` and it is short enough, otherwise the
    // data goes to long-value pages.
    Bytes Write(ByteView data, bool inlineAllowed);
    // Gives the long-value rows of an old field back.
    void Free(ByteView field);

  private:
    uint32_t AddRow(Bytes row);

    Pager& pager_;
    const Column& column_;
};

}  // namespace qinghe::store
