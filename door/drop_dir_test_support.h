// For tests: a fresh folder for drop files, removed after the test.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "common/test_temp_dir.h"

class DropDirFixture : public ::testing::Test {
protected:
    std::string dir;

    void SetUp() override {
        dir = make_test_dir("drop_dir_test.");
        ASSERT_FALSE(dir.empty());
    }
    void TearDown() override {
        std::string command = "rm -rf '" + dir + "'";
        ASSERT_EQ(0, system(command.c_str()));
    }
    // Writes a file in the folder, its modification time age seconds in the past.
    std::string write(const std::string &name, const std::string &text, int age = 0) {
        std::string path = dir + "/" + name;
        EXPECT_EQ(0, write_test_file(path, text, age)) << name;
        return path;
    }
};
