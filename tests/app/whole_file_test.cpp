// Files written whole: a failure at any step of a write (opening, writing, flushing, replacing)
// leaves the old file whole, or no file where there was none, and nothing beside it.
#include "util/win/whole_file.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <filesystem>

namespace qinghe {
namespace {

namespace fs = std::filesystem;

class WholeFile : public ::testing::Test {
  protected:
    void SetUp() override {
        wchar_t temp[MAX_PATH];
        GetTempPathW(MAX_PATH, temp);
        dir_ = fs::path(temp) / ("qinghe-whole-file-" + std::to_string(GetCurrentProcessId()));
        fs::remove_all(dir_);
        fs::create_directories(dir_);
    }
    void TearDown() override {
        SetWholeFileFaultHook({});
        fs::remove_all(dir_);
    }

    std::wstring PathOf(const wchar_t* name) const { return (dir_ / name).wstring(); }
    std::vector<std::wstring> Files() const {
        std::vector<std::wstring> names;
        for (const auto& entry : fs::directory_iterator(dir_))
            names.push_back(entry.path().filename().wstring());
        return names;
    }

    fs::path dir_;
};

// A picture-sized answer: a cut one is easy to tell from the whole.
std::string Bytes(char seed, size_t size) {
    std::string bytes(size, '\0');
    for (size_t i = 0; i < size; ++i)
        bytes[i] = static_cast<char>(seed + i * 7);
    return bytes;
}

TEST_F(WholeFile, AFailureAtAnyStepLeavesTheOldFileWholeAndNothingBeside) {
    const std::string oldBytes = Bytes('o', 40000), newBytes = Bytes('n', 90000);
    for (WholeFileStep step : {WholeFileStep::kOpen, WholeFileStep::kWrite, WholeFileStep::kFlush,
                               WholeFileStep::kReplace}) {
        SCOPED_TRACE(static_cast<int>(step));
        const std::wstring path = PathOf(L"pai.xml");
        ASSERT_TRUE(WriteWholeFile(path, oldBytes));
        SetWholeFileFaultHook([step](WholeFileStep at) { return at == step; });
        EXPECT_FALSE(WriteWholeFile(path, newBytes));
        SetWholeFileFaultHook({});
        EXPECT_EQ(ReadWholeFile(path), oldBytes);
        EXPECT_EQ(Files(), std::vector<std::wstring>{L"pai.xml"});

        // Where there was no file, none appears.
        const std::wstring fresh = PathOf(L"main.jpg");
        SetWholeFileFaultHook([step](WholeFileStep at) { return at == step; });
        EXPECT_FALSE(WriteWholeFile(fresh, newBytes));
        SetWholeFileFaultHook({});
        EXPECT_FALSE(FileExists(fresh));
        EXPECT_EQ(Files(), std::vector<std::wstring>{L"pai.xml"});
    }
}

TEST_F(WholeFile, AWriteReplacesTheFileAndLeavesNothingBeside) {
    const std::wstring path = PathOf(L"login.jpg");
    ASSERT_TRUE(WriteWholeFile(path, Bytes('a', 5000)));
    ASSERT_TRUE(WriteWholeFile(path, "short"));
    EXPECT_EQ(ReadWholeFile(path), "short");
    ASSERT_TRUE(WriteWholeFile(path, ""));
    EXPECT_EQ(ReadWholeFile(path), "");
    EXPECT_EQ(Files(), std::vector<std::wstring>{L"login.jpg"});
}

}  // namespace
}  // namespace qinghe
