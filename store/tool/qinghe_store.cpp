// qinghe-store: look into a Jet 4 database from the command line (first cut: tables, export).
#include <iostream>
#include <string>
#include <vector>

#include "store/create.h"
#include "store/csv.h"
#include "store/database.h"

using namespace qinghe::store;

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    std::string password;
    // Takes the first "--password" and its value out of args, wherever they stand, so the checks
    // below see only the command and its operands; a "--password" with no value after it stays in
    // args.
    for (size_t i = 0; i + 1 < args.size(); ++i) {
        if (args[i] == "--password") {
            password = args[i + 1];
            args.erase(args.begin() + static_cast<long>(i),
                       args.begin() + static_cast<long>(i) + 2);
            break;
        }
    }
    // Only StoreError is caught, exiting with 1; a wrong command line exits with 2, and success
    // exits with 0 at the end of main.
    try {
        if (args.size() == 2 && args[0] == "create") {
            CreateDefaultDatabase(args[1], password);
        } else if (args.size() >= 2 && args[0] == "tables") {
            Database db(args[1], password, false);
            Transaction t(db, Transaction::Kind::kRead);
            // A third argument of any value makes TableNames get true.
            for (auto& name : t.TableNames(args.size() > 2))
                std::cout << name << '\n';
        } else if (args.size() == 3 && args[0] == "export") {
            Database db(args[1], password, false);
            Transaction t(db, Transaction::Kind::kRead);
            Table table = t.OpenTable(args[2]);
            ExportCsv(table, std::cout);
        } else {
            std::cerr << "usage\n";
            return 2;
        }
    } catch (const StoreError& e) {
        std::cerr << "qinghe-store: " << e.what() << '\n';
        return 1;
    }
}
