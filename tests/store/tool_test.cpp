// The qinghe-store tool as a person uses it: create, tables, import, export (compared with
// mdb-export), exec, and its exit codes.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdio>

#include "tests/store/store_test_support.h"

namespace qinghe::store {
namespace {

struct Result {
    int status;
    std::string output;
};

Result Shell(const std::string& arguments, const std::string& input = "") {
    testing::ScratchDir dir;
    std::string in = dir.File("stdin");
    testing::WriteAll(in, input);
    std::string command = "LC_ALL=C " + arguments + " < '" + in + "' 2>/dev/null";
    FILE* pipe = popen(command.c_str(), "r");
    Result result{-1, {}};
    char buffer[4096];
    size_t got;
    while ((got = fread(buffer, 1, sizeof buffer, pipe)) > 0)
        result.output.append(buffer, got);
    int status = pclose(pipe);
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return result;
}

TEST(Tool, CreatesImportsExportsAndExecutes) {
    testing::ScratchDir dir;
    std::string file;
    for (std::string piece : {std::string("'"), dir.File("qh_lumo.mdb"), std::string("'")})
        file += piece;
    std::string tool = std::string(QINGHE_STORE_TOOL) + " ";
    EXPECT_EQ(Shell(tool + "create " + file).status, 0);
    EXPECT_EQ(Shell(tool + "create " + file).status, 1);  // never overwrites
    EXPECT_EQ(Shell(tool + "tables " + file).output, "lc_mocang\nlist_mocang\n");
    EXPECT_EQ(Shell(tool + "--password wrong tables " + file).status, 1);

    std::string rows =
        "title,q1,sc,ttime,zc,url,username\n"
        "\"连衣裙 \"\"特价\"\"\",12.5,3,\"05/06/24 "
        "01:02:03\",1,\"http://buy.example/1\",\"12345\"\n"
        "\"T恤\",9.9,,,0,\"http://buy.example/2\",\"12345\"\n";
    EXPECT_EQ(Shell(tool + "import " + file + " list_mocang", rows).status, 0);
    EXPECT_EQ(Shell(tool + "exec " + file + " 'update  list_mocang set zc=true where id=2'").output,
              "1 rows changed\n");
    EXPECT_EQ(Shell(tool + "exec " + file + " 'drop table list_mocang'").status, 1);
    Result exported = Shell(tool + "export " + file + " list_mocang");
    EXPECT_EQ(exported.status, 0);
    EXPECT_EQ(
        exported.output,
        "id,tp,title,q1,q2,q3,sc,ttime,zc,url,username\n"
        "1,,\"连衣裙 \"\"特价\"\"\",12.5,,,3,\"05/06/24 01:02:03\",1,\"http://buy.example/1\","
        "\"12345\"\n"
        "2,,\"T恤\",9.9,,,,,1,\"http://buy.example/2\",\"12345\"\n");
    EXPECT_EQ(exported.output, Shell("mdb-export " + file + " list_mocang").output);
    // An export imports again: the AutoNumber column is given new numbers.
    EXPECT_EQ(Shell(tool + "import " + file + " list_mocang", exported.output).status, 0);
    EXPECT_EQ(Shell(tool + "exec " + file + " 'delete * from list_mocang where zc<>true'").output,
              "0 rows changed\n");
    EXPECT_EQ(Shell(tool + "import " + file + " list_mocang", "title,nosuch\n\"a\",1\n").status, 1);
    std::string twice = Shell(tool + "export " + file + " list_mocang").output;
    EXPECT_EQ(std::count(twice.begin(), twice.end(), '\n'), 5);
    EXPECT_NE(twice.find("\n4,,\"T恤\",9.9,,,,,1,"), std::string::npos) << twice;
    EXPECT_EQ(Shell(tool).status, 2);
}

}  // namespace
}  // namespace qinghe::store
