// Helpers shared by the store's tests: fixture paths and scratch copies of database files.
#pragma once

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace qinghe::store::testing {

inline std::string Fixture(const std::string& name) {
    return std::string(QINGHE_FIXTURES_DIR) + "/jet4/" + name;
}

// A fresh directory under the system's temporary folder, removed when the object goes.
class ScratchDir {
  public:
    ScratchDir() {
        auto base = std::filesystem::temp_directory_path();
        for (int i = 0;; ++i) {
            path_ = base /
                    ("qinghe-store-test-" + std::to_string(std::rand()) + "-" + std::to_string(i));
            if (std::filesystem::create_directory(path_)) break;
        }
    }
    ~ScratchDir() {
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    std::string File(const std::string& name) const { return (path_ / name).string(); }
    // A writable copy of a fixture.
    std::string Copy(const std::string& fixture) const {
        std::string target = File(fixture);
        std::filesystem::copy_file(Fixture(fixture), target);
        std::filesystem::permissions(
            target, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
        return target;
    }

  private:
    std::filesystem::path path_;
};

inline std::string ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

inline void WriteAll(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
}

}  // namespace qinghe::store::testing
