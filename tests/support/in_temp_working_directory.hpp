#ifndef BANDCORE_TESTS_IN_TEMP_WORKING_DIRECTORY_HPP
#define BANDCORE_TESTS_IN_TEMP_WORKING_DIRECTORY_HPP

#include <gtest/gtest.h>

#include <filesystem>

#include "temp_directory.hpp"

// A fixture whose tests run with a fresh temporary directory as the working directory, where
// the boundary builders and the table runs write their files.
class InTempWorkingDirectory : public ::testing::Test {
protected:
    void SetUp() override {
        previous_ = std::filesystem::current_path();
        std::filesystem::current_path(dir_.path());
    }
    void TearDown() override { std::filesystem::current_path(previous_); }

private:
    TempDirectory dir_;
    std::filesystem::path previous_;
};

#endif
