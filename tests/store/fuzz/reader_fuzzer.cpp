// libFuzzer target for the store's reader: any bytes, opened as a database file and read table by
// table (catalogue, definitions, rows, long values, export, every index checked against the rows)
// must end in data or a StoreError; never in a crash, a hang or a huge allocation.
#include <cstdint>
#include <cstdio>
#include <sstream>
#include <string>

#include "store/csv.h"
#include "store/database.h"
#include "store/index_check.h"
#include "tests/store/fuzz/scratch.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace qinghe::store;
    static const std::string path = testing::FuzzScratchPath("store-reader-fuzz");
    if (FILE* file = std::fopen(path.c_str(), "wb")) {
        std::fwrite(data, 1, size, file);
        std::fclose(file);
    }
    for (const char* password : {"", "password"}) {
        try {
            Database database(path, password, false);
            Transaction transaction(database, Transaction::Kind::kRead);
            for (const std::string& name : transaction.TableNames(true)) {
                try {
                    Table table = transaction.OpenTable(name);
                    std::ostringstream out;
                    ExportCsv(table, out);
                    for (size_t i = 0; i < table.Def().realIndexes.size(); ++i)
                        CheckIndex(database.GetPager(), table, i);
                } catch (const StoreError&) {
                }
            }
            break;
        } catch (const StoreError&) {
        }
    }
    return 0;
}
