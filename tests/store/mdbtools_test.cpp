// The store against mdbtools, the independent Jet reader: every table of every fixture exports to
// exactly the bytes `mdb-export` prints.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <sstream>

#include "store/csv.h"
#include "store/database.h"
#include "tests/store/store_test_support.h"

namespace qinghe::store {
namespace {

std::string RunCommand(const std::string& command) {
    std::string output;
    FILE* pipe = popen(("LC_ALL=C " + command + " 2>/dev/null").c_str(), "r");
    if (!pipe) return output;
    char buffer[4096];
    size_t got;
    while ((got = fread(buffer, 1, sizeof buffer, pipe)) > 0)
        output.append(buffer, got);
    pclose(pipe);
    return output;
}

std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        if (!line.empty()) lines.push_back(line);
    return lines;
}

TEST(Mdbtools, ExportMatchesMdbExportForEveryFixtureTable) {
    int compared = 0;
    for (const auto& entry : std::filesystem::directory_iterator(testing::Fixture(""))) {
        if (entry.path().extension() != ".mdb") continue;
        std::string path = entry.path().string();
        std::string password = path.find("with-password") != std::string::npos ? "password" : "";
        Database db(path, password, false);
        for (const std::string& table : Lines(RunCommand("mdb-tables -S -1 '" + path + "'"))) {
            Transaction t(db, Transaction::Kind::kRead);
            Table opened = t.OpenTable(table);
            std::ostringstream ours;
            ExportCsv(opened, ours);
            EXPECT_EQ(ours.str(), RunCommand("mdb-export '" + path + "' '" + table + "'"))
                << entry.path().filename() << " " << table;
            ++compared;
        }
    }
    EXPECT_GT(compared, 0);
}

}  // namespace
}  // namespace qinghe::store
