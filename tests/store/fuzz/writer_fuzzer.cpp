// libFuzzer target for the store's writer: the bytes become a run of the client's writes on a copy
// of a fresh client database (see writer_script.h); every write must read back as written, and
// the file must open again with its row count right. A mismatch is a finding.
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

#include "app/client_database.h"
#include "store/create.h"
#include "store/journal.h"
#include "tests/store/fuzz/scratch.h"
#include "tests/store/fuzz/writer_script.h"

namespace {
constexpr char kPassword[] = "Tq7#mLx2vB9e";

const std::string& Template() {
    static const std::string bytes = [] {
        std::string path = qinghe::store::testing::FuzzScratchPath("store-writer-fuzz-template");
        std::remove(path.c_str());
        qinghe::CreateDefaultDatabase(path, kPassword,
                                      qinghe::store::DateTime{2024, 5, 1, 10, 20, 30});
        std::ifstream in(path, std::ios::binary);
        std::string content(std::istreambuf_iterator<char>(in), {});
        std::remove(path.c_str());
        return content;
    }();
    return bytes;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace qinghe::store;
    static const std::string path = testing::FuzzScratchPath("store-writer-fuzz");
    {
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out << Template();
    }
    std::remove(JournalPathFor(path).c_str());
    std::string problem = testing::RunWriterScript(path, kPassword, {data, size});
    if (!problem.empty()) {
        std::fprintf(stderr, "writer fuzzer: %s\n", problem.c_str());
        std::abort();
    }
    return 0;
}
