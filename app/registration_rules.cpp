#include "app/registration_rules.h"

#include "store/statement.h"
#include "util/vendor_config.h"

namespace qinghe {

bool IsAcceptableMemberNumber(std::string_view gbk) {
    return gbk.size() >= kMemberNumberMinBytes && gbk.size() <= kMemberNumberMaxBytes;
}

std::string UsersLookupSource(std::string_view logonUserName) {
    return "lc_mocang where username=" + store::QuoteText(logonUserName);
}

bool OpenUserRow(store::Connection& connection, store::Recordset& users,
                 const std::string& databasePath, std::string_view logonUserName) {
    if (!connection.Open(databasePath, Vendor().databasePassword.Reveal())) return false;
    users.ClearFilter();
    users.Bind(connection);
    users.Open(UsersLookupSource(logonUserName));
    return true;
}

}  // namespace qinghe
