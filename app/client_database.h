// The client's own file, qh_lumo.mdb: the users table lc_mocang and the goods table list_mocang,
// text in the Chinese (PRC) sort order, as the program's statements expect them.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "store/create.h"
#include "store/jet_date.h"

namespace qinghe {

std::vector<store::NewTable> ClientTables();

// qh_lumo.mdb with `password`, created now (or at `created`). Throws store::StoreError (and
// leaves no file behind) when `path` exists or cannot be written.
void CreateDefaultDatabase(const std::string& path, std::string_view password,
                           std::optional<store::DateTime> created = std::nullopt);

}  // namespace qinghe
