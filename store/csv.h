// CSV in the form `mdb-export` (mdbtools) prints by default, so that a table exported by the store
// can be compared byte for byte with the independent reader, and read back for an import: a header
// line with the column names, then one line per row; text, dates and binary values in double
// quotes with inner quotes doubled; empty and null values as nothing; Yes/No as 1 and 0; dates as
// MM/DD/YY HH:MM:SS; Currency with four decimals.
#pragma once

#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "store/table.h"

namespace qinghe::store {

// One value as mdb-export prints it (quotes included).
std::string ExportField(const Column& column, const Value& value);
void ExportCsv(Table& table, std::ostream& out);

// Splits CSV text into records of fields; `quoted` tells which fields were in quotes.
struct CsvField {
    std::string text;
    bool quoted = false;
};
std::vector<std::vector<CsvField>> ParseCsv(std::string_view text);

// The value an exported field stands for in `column` (the inverse of ExportField); throws
// StoreError for text that does not fit the column's type.
Value ImportField(const Column& column, const CsvField& field);

}  // namespace qinghe::store
