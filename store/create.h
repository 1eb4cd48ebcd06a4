// New database files. CreateDatabase writes a valid Access 2000 file from nothing: header with
// password, sort order and code page; the global usage map; the system tables a new Access 2000
// database has (MSysObjects, MSysACEs, MSysQueries, MSysRelationships, MSysAccessObjects) with
// their indexes, the catalogue rows of Access's containers and documents and their permissions;
// then the given user tables, empty and without indexes. The tables themselves are the caller's
// (the client's are in app/client_database.h).
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "store/jet_date.h"
#include "store/table_def.h"

namespace qinghe::store {

struct NewTable {
    std::string name;
    std::vector<ColumnSpec> columns;
};

struct NewDatabase {
    std::string password;  // up to 20 characters; empty for none
    uint16_t sortOrder = jet::kSortGeneral;
    uint16_t codePage = jet::kCodePageWestern;
    DateTime created;
    std::vector<NewTable> tables;
};

// Throws StoreError (and leaves no file behind) when `path` exists or cannot be written.
void CreateDatabase(const std::string& path, const NewDatabase& database);

// A column of a user table: text and memo columns are stored compressed, as Access writes them.
ColumnSpec UserColumn(std::string name, uint8_t type, uint16_t sortOrder, uint16_t length = 0);

}  // namespace qinghe::store
