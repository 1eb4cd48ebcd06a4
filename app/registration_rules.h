// What registration and the start look up and accept: the users table row of a logon user name,
// and the member numbers the registration takes (5 to 15 bytes of GBK; digits are one byte each).
#pragma once

#include <string>
#include <string_view>

#include "store/connection.h"

namespace qinghe {

inline constexpr size_t kMemberNumberMinBytes = 5;
inline constexpr size_t kMemberNumberMaxBytes = 15;

// Only the length counts: the edit box keeps typed letters out, a pasted text is taken as it is.
bool IsAcceptableMemberNumber(std::string_view gbk);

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
