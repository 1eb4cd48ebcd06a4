/*
 * Carries out the add-staff and disable-staff admin commands on a StaffAccounts built over the
 * given store. RunStaffCommand dispatches on the first argument; anything other than add-staff is
 * treated as disable-staff, so callers check IsStaffCommand first. Each path writes to `err` and
 * returns 2 for a malformed command line or 1 for a refusal. On success it writes to `out` and
 * returns 0.
 */
#include "service/staff_admin.h"

#include "service/staff_accounts.h"

namespace qinghe::service {

namespace {

constexpr std::string_view kAddStaffSynopsis = "add-staff NAME --role look|pay [--password-stdin]";
constexpr std::string_view kDisableStaffSynopsis = "disable-staff NAME";

int Usage(std::ostream& err, std::string_view synopsis) {
    err << "usage: qinghe-service admin " << synopsis << "\n";
    return 2;
}

int AddStaff(StaffAccounts& accounts, const std::vector<std::string>& arguments, std::istream& in,
             std::ostream& out, std::ostream& err) {
    // Expected layout: [0] add-staff, [1] NAME, [2] --role, [3] ROLE, and an optional [4];
    // "add-staff ann --role pay" has 4 items.
    if (arguments.size() < 4 || arguments[2] != "--role") return Usage(err, kAddStaffSynopsis);
    const std::string& name = arguments[1];
    const std::string& role = arguments[3];
    bool fromInput = arguments.size() == 5 && arguments[4] == "--password-stdin";
    // A fifth item other than --password-stdin, or six or more items, is a usage error.
    if (arguments.size() > 4 && !fromInput) return Usage(err, kAddStaffSynopsis);
    if (!StaffAccounts::IsStaffName(name)) {
        err << "a staff name is 1 to 32 letters, digits, '.', '_' or '-'\n";
        return 2;
    }
    if (role != kLookingRole && role != kPayingRole) return Usage(err, kAddStaffSynopsis);
    std::string password;
    if (fromInput) {
        // Only the first line is read, without its newline; empty input gives an empty password,
        // which is refused below.
        std::getline(in, password);
        if (password.size() < kMinimumStaffPasswordBytes) {
            err << "refused: a password has at least " << kMinimumStaffPasswordBytes << " bytes\n";
            return 1;
        }
    } else {
        password = StaffAccounts::GeneratePassword();
    }
    if (!accounts.Add(name, role, password)) {
        err << "refused: staff " << name << " exists\n";
        return 1;
    }
    out << "added staff " << name << " (" << role << ")";
    // Only a generated password is printed; one read from the input is never echoed.
    if (!fromInput) out << "; password, shown this once: " << password;
    out << "\n";
    return 0;
}

int DisableStaff(StaffAccounts& accounts, const std::vector<std::string>& arguments,
                 std::ostream& out, std::ostream& err) {
    if (arguments.size() != 2) return Usage(err, kDisableStaffSynopsis);
    // Disable returning false is reported as no such staff.
    if (!accounts.Disable(arguments[1])) {
        err << "refused: no staff " << arguments[1] << "\n";
        return 1;
    }
    out << "disabled staff " << arguments[1] << "; their sessions are ended\n";
    return 0;
}

}  // namespace

bool IsStaffCommand(const std::string& command) {
    return command == "add-staff" || command == "disable-staff";
}

int RunStaffCommand(AccountStore& store, const std::vector<std::string>& arguments,
                    std::istream& in, std::ostream& out, std::ostream& err) {
    StaffAccounts accounts(store);
    // at() throws on an empty argument list instead of reading past it.
    if (arguments.at(0) == "add-staff") return AddStaff(accounts, arguments, in, out, err);
    return DisableStaff(accounts, arguments, out, err);
}

std::string StaffUsage() {
    return "  qinghe-service admin [--db PATH|URI] " + std::string(kAddStaffSynopsis) + "\n" +
           "  qinghe-service admin [--db PATH|URI] " + std::string(kDisableStaffSynopsis) + "\n";
}

}  // namespace qinghe::service
