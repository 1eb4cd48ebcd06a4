// The qinghe-store tool as a person uses it: create, tables, import, export (compared with
// mdb-export), exec, and its exit codes.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdio>
#include <fstream>

#include "store/journal.h"
#include "store/side_index.h"
#include "tests/store/store_test_support.h"

namespace qinghe::store {
namespace {

struct Result {
    int status;
    std::string output;
};

Result Shell(const std::string& arguments, const std::string& input = "",
             const char* errors = "2>/dev/null") {
    testing::ScratchDir dir;
    std::string in = dir.File("stdin");
    testing::WriteAll(in, input);
    std::string command = "LC_ALL=C " + arguments + " < '" + in + "' " + errors;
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

// A writer died mid-commit: the reading commands put the file right first when they may write it,
// so that they and every other reader (mdbtools, Access) see the committed rows, not torn ones.
TEST(Tool, ReadingAFileAWriterLeftHalfWrittenPutsItRightFirst) {
    testing::ScratchDir dir;
    std::string path = dir.File("qh_lumo.mdb");
    std::string tool = std::string(QINGHE_STORE_TOOL) + " ";
    ASSERT_EQ(Shell(tool + "create '" + path + "'").status, 0);
    ASSERT_EQ(Shell(tool + "import '" + path + "' list_mocang", "title\n\"a\"\n\"b\"\n").status, 0);
    std::string committed = testing::ReadAll(path);
    {
        OsFile file = OsFile::Open(path, OsFile::Mode::kRead);
        std::vector<JournalPage> originals;
        for (uint32_t number = 1; number * jet::kPageSize < committed.size(); ++number) {
            JournalPage page{number, {}, {}};
            std::copy_n(committed.begin() + number * jet::kPageSize, jet::kPageSize,
                        page.original.begin());
            page.written.fill(0x5A);
            originals.push_back(page);
        }
        WriteJournal(JournalPathFor(path), file, file.Size() / jet::kPageSize, originals);
    }
    std::string torn = committed;
    std::fill(torn.begin() + jet::kPageSize, torn.end(), '\x5A');
    testing::WriteAll(path, torn);
    Result exported = Shell(tool + "export '" + path + "' list_mocang");
    EXPECT_EQ(exported.status, 0);
    EXPECT_EQ(exported.output, Shell("mdb-export '" + path + "' list_mocang").output);
    EXPECT_EQ(testing::ReadAll(path), committed);
}

// Another program keeps the file locked: the tool gives up after a few seconds and says why.
TEST(Tool, AFileAnotherProgramKeepsLockedIsGivenUpWithAMessage) {
    testing::ScratchDir dir;
    std::string path = dir.File("qh_lumo.mdb");
    std::string tool = std::string(QINGHE_STORE_TOOL) + " ";
    ASSERT_EQ(Shell(tool + "create '" + path + "'").status, 0);
    OsFile holder = OsFile::Open(path, OsFile::Mode::kReadWrite);
    holder.SetLock(OsFile::Lock::kExclusive);
    Result exported = Shell(tool + "export '" + path + "' list_mocang", "", "2>&1");
    EXPECT_EQ(exported.status, 1);
    EXPECT_NE(exported.output.find("another program holds"), std::string::npos) << exported.output;
}

// The uninstaller's "remove my data" for one of several Windows users sharing the file: only that
// user's row goes, with its member's goods unless another user registered the same member; the
// file goes with the last user. A user name is a value, never part of the statement.
TEST(Tool, RemoveUserTakesOnlyThatUsersMemberAndTheFileWithTheLastUser) {
    testing::ScratchDir dir;
    std::string path = dir.File("qh_lumo.mdb");
    std::string tool = std::string(QINGHE_STORE_TOOL) + " ";
    ASSERT_EQ(Shell(tool + "create '" + path + "'").status, 0);
    ASSERT_EQ(Shell(tool + "import '" + path + "' lc_mocang",
                    "username,qq\n\"张三\",\"111\"\n\"李四\",\"222\"\n\"王五\",\"111\"\n")
                  .status,
              0);
    ASSERT_EQ(
        Shell(tool + "import '" + path + "' list_mocang",
              "title,url,username\n\"a\",\"http://buy.example/1\",\"111\"\n"
              "\"b\",\"http://buy.example/2\",\"222\"\n\"c\",\"http://buy.example/3\",\"222\"\n")
            .status,
        0);
    // One column of a table as mdbtools reads it, a line per row (no field here holds a comma).
    auto column = [&](const char* table, size_t field) {
        std::string lines;
        std::string exported = Shell("mdb-export -H '" + path + "' " + table).output;
        for (size_t start = 0, end; (end = exported.find('\n', start)) != std::string::npos;
             start = end + 1) {
            std::string_view row(exported.data() + start, end - start);
            for (size_t skip = 1; skip < field; ++skip)
                row.remove_prefix(std::min(row.size(), row.find(',') + 1));
            lines += std::string(row.substr(0, row.find(','))) + "\n";
        }
        return lines;
    };
    auto users = [&] { return column("lc_mocang", 2); };
    auto owners = [&] { return column("list_mocang", 11); };

    struct Case {
        const char* user;
        const char* output;
        const char* usersLeft;
        const char* ownersLeft;
    } cases[] = {
        // A name that would end the text early if it were spliced in: matches no one.
        {"张三\" or username<>\"", "removed 0 user rows and 0 goods rows; 3 users remain\n",
         "\"张三\"\n\"李四\"\n\"王五\"\n", "\"111\"\n\"222\"\n\"222\"\n"},
        // 王五 registered the same member: its goods stay.
        {"张三",
         "member 111 is also another user's: its goods stay\n"
         "removed 1 user rows and 0 goods rows; 2 users remain\n",
         "\"李四\"\n\"王五\"\n", "\"111\"\n\"222\"\n\"222\"\n"},
        {"李四", "removed 1 user rows and 2 goods rows; 1 users remain\n", "\"王五\"\n",
         "\"111\"\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.user);
        Result removed = Shell(tool + "remove-user '" + path + "' '" + c.user + "'");
        EXPECT_EQ(removed.status, 0);
        EXPECT_EQ(removed.output, c.output);
        EXPECT_EQ(users(), c.usersLeft);
        EXPECT_EQ(owners(), c.ownersLeft);
    }

    // The address index a search left beside the file goes with it.
    std::ofstream(SideIndexPathFor(path)) << "index";
    Result last = Shell(tool + "remove-user '" + path + "' 王五");
    EXPECT_EQ(last.status, 0);
    EXPECT_EQ(last.output,
              "removed 1 user rows and 1 goods rows; 0 users remain\nremoved " + path + "\n");
    EXPECT_FALSE(FileExists(path));
    EXPECT_FALSE(FileExists(JournalPathFor(path)));
    EXPECT_FALSE(FileExists(SideIndexPathFor(path)));
    EXPECT_EQ(Shell(tool + "remove-user '" + path + "' 王五").status, 1);
}

}  // namespace
}  // namespace qinghe::store
