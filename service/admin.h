// The vendor's operations on the account database, run from the command line (there is no
// admin over HTTP): list members and withdrawals, add, settle and reverse orders, pay or reject a
// withdrawal. Each change is one transaction and prints what it did.
#pragma once

#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "service/account_rules.h"

namespace qinghe::service {

// Runs `arguments` (the command and its options, e.g. {"settle", "--member", "123456"});
// returns the process exit status: 0 done, 1 refused, 2 a usage error.
int RunAdminCommand(AccountRules& rules, const std::vector<std::string>& arguments,
                    std::ostream& out, std::ostream& err);

// The usage text when `arguments` ask for it (no command, --help, or a command's --help), which
// needs no database; nothing when they name something to run.
std::optional<std::string> AdminHelp(const std::vector<std::string>& arguments);

// The commands and their options, for the usage text.
std::string AdminUsage();

}  // namespace qinghe::service
