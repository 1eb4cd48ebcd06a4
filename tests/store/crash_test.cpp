// Writers killed at random moments, two at a time on one file: the file always opens afterwards,
// mdbtools still reads it, and it holds every write a writer reported as committed (plus, at most,
// the one it was in the middle of).
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <random>
#include <thread>

#include "app/client_database.h"
#include "store/create.h"
#include "store/database.h"
#include "store/text.h"
#include "tests/store/goods_script.h"
#include "tests/store/store_test_support.h"

namespace qinghe::store {
namespace {

constexpr char kPassword[] = "Tq7#mLx2vB9e";

struct Writer {
    std::string name;
    long next = 0;  // first step not known to be committed
    testing::Goods committed;
    pid_t pid = -1;
    FILE* output = nullptr;
};

void Start(Writer& writer, const std::string& path) {
    int pipeFds[2];
    ASSERT_EQ(pipe(pipeFds), 0);
    writer.pid = fork();
    ASSERT_GE(writer.pid, 0);
    if (writer.pid == 0) {
        dup2(pipeFds[1], STDOUT_FILENO);
        close(pipeFds[0]);
        close(pipeFds[1]);
        std::string step = std::to_string(writer.next);
        execl(STORE_CRASH_WRITER, STORE_CRASH_WRITER, path.c_str(), kPassword, writer.name.c_str(),
              step.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    close(pipeFds[1]);
    writer.output = fdopen(pipeFds[0], "r");
    char line[128];
    ASSERT_TRUE(std::fgets(line, sizeof line, writer.output)) << writer.name << " did not start";
    ASSERT_STREQ(line, "ready\n");
}

// Kills the writer and takes in the steps it reported as committed.
void Kill(Writer& writer) {
    kill(writer.pid, SIGKILL);
    int status = 0;
    waitpid(writer.pid, &status, 0);
    EXPECT_TRUE(WIFSIGNALED(status)) << writer.name << " stopped by itself: " << status;
    char line[128];
    while (std::fgets(line, sizeof line, writer.output)) {
        long step = -1;
        if (std::sscanf(line, "done %ld", &step) == 1) {
            EXPECT_EQ(step, writer.next);
            testing::Apply(writer.committed, writer.name, step);
            writer.next = step + 1;
        }
    }
    std::fclose(writer.output);
    writer.output = nullptr;
}

testing::Goods Stored(const std::string& path, const std::string& writer) {
    Database db(path, kPassword, true);
    Transaction t(db, Transaction::Kind::kRead);
    Table goods = t.OpenTable("list_mocang");
    testing::Goods stored;
    for (const StoredRow& row : goods.ReadAll()) {
        std::string title = Utf16ToUtf8(std::get<std::u16string>(row.values[2]));
        if (title.rfind(writer + "-", 0) == 0)
            stored[title] = Utf16ToUtf8(std::get<std::u16string>(row.values[9]));
    }
    return stored;
}

TEST(Crash, KilledWritersNeverCostCommittedRows) {
    testing::ScratchDir dir;
    std::string path = dir.File("qh_lumo.mdb");
    CreateDefaultDatabase(path, kPassword);
    unsigned seed = static_cast<unsigned>(std::random_device{}());
    SCOPED_TRACE("seed " + std::to_string(seed));
    std::mt19937 random(seed);
    Writer writers[2];
    writers[0].name.push_back('A');
    writers[1].name.push_back('B');
    for (int round = 0; round < 25; ++round) {
        for (Writer& writer : writers)
            Start(writer, path);
        std::this_thread::sleep_for(std::chrono::milliseconds(50 + random() % 400));
        Kill(writers[random() % 2]);
        std::this_thread::sleep_for(std::chrono::milliseconds(random() % 100));
        for (Writer& writer : writers) {
            if (writer.output) Kill(writer);
        }
        // The file opens (undoing an interrupted write) and holds exactly the committed state,
        // or that state with the step in flight completed.
        for (Writer& writer : writers) {
            testing::Goods stored = Stored(path, writer.name);
            testing::Goods withNext = writer.committed;
            testing::Apply(withNext, writer.name, writer.next);
            if (stored == withNext && stored != writer.committed) {
                writer.committed = withNext;
                ++writer.next;
            }
            ASSERT_EQ(stored, writer.committed) << "round " << round << " writer " << writer.name;
        }
        EXPECT_EQ(std::system(("mdb-export '" + path + "' list_mocang > /dev/null 2>&1").c_str()),
                  0);
    }
    EXPECT_GT(writers[0].next + writers[1].next, 10);  // the writers did get work done
}

}  // namespace
}  // namespace qinghe::store
