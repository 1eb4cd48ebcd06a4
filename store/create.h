// New database files. CreateDatabase writes a valid Access 2000 file from nothing: header with
// password, sort order and code page; the global usage map; the system tables a new Access 2000
// database has (MSysObjects, MSysACEs, MSysQueries, MSysRelationships, MSysAccessObjects) with
// their indexes, the catalogue rows of Access's containers and documents and their permissions;
// then the given user tables, empty and without indexes. CreateDefaultDatabase makes the client's
// qh_lumo.mdb: the users table lc_mocang and the goods table list_mocang, text in the Chinese
// (PRC) sort order.
#pragma once

#include <optional>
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

// The client's two tables, as the program's statements expect them.
std::vector<NewTable> ClientTables();

// qh_lumo.mdb with `password`, created now (or at `created`).
void CreateDefaultDatabase(const std::string& path, std::string_view password,
                           std::optional<DateTime> created = std::nullopt);

}  // namespace qinghe::store
