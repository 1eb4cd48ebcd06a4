// A fuzzer's scratch database file: in the system's temporary folder (TMPDIR), named for the
// process, and removed with its journal and any journal set aside beside it when the fuzzer ends
// (libFuzzer leaves through exit(); after a finding the files stay for a look).
#pragma once

#include <unistd.h>

#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

namespace qinghe::store::testing {

inline std::string FuzzScratchPath(const std::string& name) {
    struct Scratch {
        std::vector<std::filesystem::path> files;
        ~Scratch() {
            std::error_code ignored;
            for (const std::filesystem::path& file : files) {
                std::string prefix = file.filename().string();
                for (const auto& entry :
                     std::filesystem::directory_iterator(file.parent_path(), ignored)) {
                    if (entry.path().filename().string().starts_with(prefix))
                        std::filesystem::remove(entry.path(), ignored);
                }
            }
        }
    };
    static Scratch scratch;
    std::filesystem::path path = std::filesystem::temp_directory_path() /
                                 ("qinghe-" + name + "-" + std::to_string(getpid()) + ".mdb");
    scratch.files.push_back(path);
    return path.string();
}

}  // namespace qinghe::store::testing
