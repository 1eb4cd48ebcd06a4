/*
 * Chooses the store by the form of the location, strips URIs for display, and copies one store
 * into another with a read-back check.
 */
#include "service/database_location.h"

namespace qinghe::service {

std::unique_ptr<AccountStore> OpenStore(const std::string& location,
                                        const PostgresOptions& postgres,
                                        SqliteStore::Opening opening) {
    if (PostgresStore::IsUri(location)) return std::make_unique<PostgresStore>(location, postgres);
    return std::make_unique<SqliteStore>(location, opening);
}

// A URI keeps only what comes before its first '?', so the settings in its query never reach a
// log; a path is returned whole.
std::string LocationText(const std::string& location) {
    if (!PostgresStore::IsUri(location)) return location;
    return location.substr(0, location.find('?'));
}

// The whole read-back must equal what was exported, or StoreError is thrown. The counts come from
// the exported records.
CopiedRecords CopyRecords(AccountStore& from, AccountStore& to) {
    AccountRecords records = from.ExportRecords();
    to.ImportRecords(records);
    if (to.ExportRecords() != records)
        throw StoreError("the copy differs from the original after writing it");
    return CopiedRecords{.members = records.members.size(),
                         .orders = records.orders.size(),
                         .withdrawals = records.withdrawals.size(),
                         .places = records.places.size(),
                         .outcomes = records.outcomes.size()};
}

}  // namespace qinghe::service
