// A client that only writes, for the crash test: it applies the operations of one script (the
// goods of goods_script.h, or the indexed table of indexed_script.h) from a given step on, each in
// its own transaction through the connection interface, and prints "ready" once the file is open
// and "done N" after each step has committed. The test kills it at random moments.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "store/connection.h"
#include "tests/store/goods_script.h"
#include "tests/store/indexed_script.h"

int main(int argc, char** argv) {
    using namespace qinghe::store;
    if (argc != 6) {
        std::fprintf(stderr, "usage: crash_writer FILE PASSWORD goods|indexed WRITER FIRST-STEP\n");
        return 2;
    }
    std::string script = argv[3];
    auto apply = script == "indexed" ? testing::ApplyIndexedStep : testing::ApplyStep;
    Connection connection;
    if (!connection.Open(argv[1], argv[2])) {
        std::fprintf(stderr, "open: %s\n", connection.LastError().c_str());
        return 1;
    }
    // The test starts its clock for the kill only from here: a slow start on a busy machine must
    // not use up the time the writer has to commit.
    std::printf("ready\n");
    std::fflush(stdout);
    std::string writer = argv[4];
    for (long step = std::atol(argv[5]);; ++step) {
        // A step that failed changed nothing; on a loaded machine the other writer may keep the
        // lock from us past the store's wait, so a failed step is tried again a few times.
        std::string error;
        for (int attempt = 0; attempt < 5; ++attempt) {
            error = apply(connection, writer, step);
            if (error.empty()) break;
        }
        if (!error.empty()) {
            std::fprintf(stderr, "step %ld: %s\n", step, error.c_str());
            return 1;
        }
        std::printf("done %ld\n", step);
        std::fflush(stdout);
    }
}
