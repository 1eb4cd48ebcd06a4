// A test that works on a fresh default database of the client's, in a folder of its own that is
// removed afterwards.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "app/client_database.h"
#include "store/connection.h"

namespace qinghe::testing {

class DefaultDatabaseTest : public ::testing::Test {
  protected:
    static constexpr char kPassword[] = "Tq7#mLx2vB9e";

    void SetUp() override {
        const auto* unit = ::testing::UnitTest::GetInstance();
        directory_ =
            std::filesystem::temp_directory_path() /
            ("qinghe-" + std::string(unit->current_test_info()->test_suite_name()) + "-" +
             std::to_string(unit->random_seed()) + "-" + unit->current_test_info()->name());
        std::filesystem::remove_all(directory_);
        std::filesystem::create_directories(directory_);
        path_ = (directory_ / "qh_lumo.mdb").string();
        CreateDefaultDatabase(path_, kPassword);
        ASSERT_TRUE(connection_.Open(path_, kPassword));
    }
    void TearDown() override {
        connection_.Close();
        std::filesystem::remove_all(directory_);
    }

    std::filesystem::path directory_;
    std::string path_;
    store::Connection connection_;
};

}  // namespace qinghe::testing
