// What registration and the start look up: the users table row of a logon user name. The member
// numbers the registration takes are the account rules' (account/account_rules.h).
#pragma once

#include <string>
#include <string_view>

#include "store/connection.h"

namespace qinghe {

// The recordset source of the users table row of `logonUserName` (UTF-8), the name quoted as one
// literal.
std::string UsersLookupSource(std::string_view logonUserName);

// Opens the local store at `databasePath` (UTF-8) on `connection` with the database password,
// then `users` on the row of `logonUserName` (no row for a user not yet registered). False when
// the store does not open.
bool OpenUserRow(store::Connection& connection, store::Recordset& users,
                 const std::string& databasePath, std::string_view logonUserName);

// What the start tells the user, once, when the store opened for reading only: nothing the user
// does will be kept, and why.
std::wstring ReadOnlyStoreMessage(store::ReadOnlyReason reason);

}  // namespace qinghe
