// Writers killed at random moments, two at a time on one file: the file always opens afterwards,
// mdbtools still reads it, and it holds every write a writer reported as committed (plus, at most,
// the one it was in the middle of), each row once. The number of kills comes from
// QINGHE_CRASH_KILLS (50 unless set; `make crash-campaign` runs 1,000), and the run ends with a
// line counting unreadable files, lost rows and doubled rows.
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <map>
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

// Takes in one step the writer reported as committed; false at the end of its output.
bool TakeStep(Writer& writer) {
    char line[128];
    if (!std::fgets(line, sizeof line, writer.output)) return false;
    long step = -1;
    if (std::sscanf(line, "done %ld", &step) == 1) {
        EXPECT_EQ(step, writer.next);
        testing::Apply(writer.committed, writer.name, step);
        writer.next = step + 1;
    }
    return true;
}

// Waits (a bounded time) until the writer has committed a step, so that however slowly a loaded
// machine starts the writers, every round kills one of them in the middle of its work.
void AwaitWork(Writer& writer) {
    pollfd ready{fileno(writer.output), POLLIN, 0};
    ASSERT_EQ(poll(&ready, 1, 60'000), 1) << writer.name << " did no work for a minute";
    TakeStep(writer);
}

// Kills the writer and takes in the steps it reported as committed.
void Kill(Writer& writer) {
    kill(writer.pid, SIGKILL);
    int status = 0;
    waitpid(writer.pid, &status, 0);
    EXPECT_TRUE(WIFSIGNALED(status)) << writer.name << " stopped by itself: " << status;
    while (TakeStep(writer)) {
    }
    std::fclose(writer.output);
    writer.output = nullptr;
}

// The writer's rows as stored: title → address of each, in the order read.
std::multimap<std::string, std::string> Stored(const std::string& path, const std::string& writer) {
    Database db(path, kPassword, true);
    Transaction t(db, Transaction::Kind::kRead);
    Table goods = t.OpenTable("list_mocang");
    std::multimap<std::string, std::string> stored;
    for (const StoredRow& row : goods.ReadAll()) {
        std::string title = Utf16ToUtf8(std::get<std::u16string>(row.values[2]));
        if (title.rfind(writer + "-", 0) == 0)
            stored.emplace(title, Utf16ToUtf8(std::get<std::u16string>(row.values[9])));
    }
    return stored;
}

struct Tally {
    long kills = 0;
    long unreadable = 0;
    long lost = 0;
    long doubled = 0;
};

long KillsWanted() {
    const char* wanted = std::getenv("QINGHE_CRASH_KILLS");
    long kills = wanted ? std::atol(wanted) : 0;
    return kills > 0 ? kills : 50;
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
    Tally tally;
    for (long round = 0; tally.kills < KillsWanted() && tally.unreadable == 0; ++round) {
        for (Writer& writer : writers)
            Start(writer, path);
        // One writer is killed at a random moment of its work; the other a moment later,
        // wherever it is (starting, undoing the first one's write, writing).
        Writer& first = writers[random() % 2];
        AwaitWork(first);
        std::this_thread::sleep_for(std::chrono::milliseconds(random() % 300));
        Kill(first);
        std::this_thread::sleep_for(std::chrono::milliseconds(random() % 100));
        for (Writer& writer : writers) {
            if (writer.output) Kill(writer);
        }
        tally.kills += 2;
        // The file opens (undoing an interrupted write) and holds exactly the committed state,
        // or that state with the step in flight completed.
        for (Writer& writer : writers) {
            std::multimap<std::string, std::string> rows;
            try {
                rows = Stored(path, writer.name);
            } catch (const StoreError& error) {
                ADD_FAILURE() << "round " << round << ": " << error.what();
                ++tally.unreadable;
                break;
            }
            testing::Goods stored;
            for (const auto& [title, url] : rows) {
                if (!stored.emplace(title, url).second) ++tally.doubled;
            }
            testing::Goods withNext = writer.committed;
            testing::Apply(withNext, writer.name, writer.next);
            if (stored == withNext && stored != writer.committed) {
                writer.committed = withNext;
                ++writer.next;
            }
            for (const auto& [title, url] : writer.committed) {
                auto found = stored.find(title);
                if (found == stored.end() || found->second != url) ++tally.lost;
            }
            EXPECT_EQ(stored, writer.committed) << "round " << round << " writer " << writer.name;
            // Go on from what the file holds, so that one fault is counted once.
            writer.committed = stored;
        }
        if (std::system(("mdb-export '" + path + "' list_mocang > /dev/null 2>&1").c_str()) != 0) {
            ADD_FAILURE() << "round " << round << ": mdb-export cannot read the file";
            ++tally.unreadable;
        }
    }
    std::printf(
        "crash campaign: %ld kills, %ld unreadable files, %ld rows lost, %ld rows doubled\n",
        tally.kills, tally.unreadable, tally.lost, tally.doubled);
    EXPECT_EQ(tally.unreadable, 0);
    EXPECT_EQ(tally.lost, 0);
    EXPECT_EQ(tally.doubled, 0);
    EXPECT_GT(writers[0].next + writers[1].next, 10);  // the writers did get work done
}

}  // namespace
}  // namespace qinghe::store
