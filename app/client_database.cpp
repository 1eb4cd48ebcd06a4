/*
 * Builds the table definitions for the client's database file and creates the file from them.
 * ClientTables gives two tables, each starting with an auto-numbered long id. Text columns sort in
 * the Chinese (PRC) order and all other columns in the general order. CreateDefaultDatabase puts
 * the password, that sort order, the Chinese code page, a creation time and these tables into a
 * NewDatabase, then passes it to store::CreateDatabase.
 */
#include "app/client_database.h"

#include "store/format.h"

namespace qinghe {

using store::UserColumn;
namespace jet = store::jet;

std::vector<store::NewTable> ClientTables() {
    constexpr uint16_t kText = jet::kSortChinesePrc;
    constexpr uint16_t kOther = jet::kSortGeneral;
    store::ColumnSpec id = UserColumn("id", jet::kLong, kOther);
    // Both tables copy this one spec, so each gets its own auto-numbered id column.
    id.autoNumber = true;
    return {
        {"lc_mocang",
         {id, UserColumn("username", jet::kText, kText, 255),
          UserColumn("qq", jet::kText, kText, 255)}},
        {"list_mocang",
         {id, UserColumn("tp", jet::kMemo, kText), UserColumn("title", jet::kMemo, kText),
          UserColumn("q1", jet::kDouble, kOther), UserColumn("q2", jet::kDouble, kOther),
          UserColumn("q3", jet::kDouble, kOther), UserColumn("sc", jet::kLong, kOther),
          UserColumn("ttime", jet::kDateTime, kOther), UserColumn("zc", jet::kBoolean, kOther),
          UserColumn("url", jet::kMemo, kText), UserColumn("username", jet::kMemo, kText)}},
    };
}

void CreateDefaultDatabase(const std::string& path, std::string_view password,
                           std::optional<store::DateTime> created) {
    store::NewDatabase database;
    database.password = std::string(password);
    database.sortOrder = jet::kSortChinesePrc;
    database.codePage = jet::kCodePageChinese;
    // With no time given, LocalNow at the moment of the call is stored as the creation time.
    database.created = created ? *created : LocalNow();
    database.tables = ClientTables();
    store::CreateDatabase(path, database);
}

}  // namespace qinghe
