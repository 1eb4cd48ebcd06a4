// The vendor's commands for console accounts: add-staff and disable-staff, beside the other
// admin commands but on the staff accounts rather than the member accounts.
#pragma once

#include <istream>
#include <ostream>
#include <string>
#include <vector>

#include "service/account_store.h"

namespace qinghe::service {

bool IsStaffCommand(const std::string& command);

// Runs `arguments` (the command first). add-staff reads the password as the first line of `in`
// with --password-stdin, and otherwise makes one up and prints it, once. Returns the exit status:
// 0 done, 1 refused, 2 a usage error.
int RunStaffCommand(AccountStore& store, const std::vector<std::string>& arguments,
                    std::istream& in, std::ostream& out, std::ostream& err);

std::string StaffUsage();

}  // namespace qinghe::service
