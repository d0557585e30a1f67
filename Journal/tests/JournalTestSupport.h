#pragma once
// Shared pieces of the Journal tests: a temporary script folder and a fixture
// that starts every test from a facility without outputs.
#include "Journal/Paths.h"
#include "TestSupport/Logging.h"
#include "TestSupport/TempDir.h"
#include "TestSupport/ToolDir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace JournalTest {

namespace fs = std::filesystem;

using TestSupport::ReadString;
using TestSupport::TempDir;
using TestSupport::WriteFile;

// Each test runs with an empty root logger and the script folder pointed at a
// fresh temporary folder (argument 0 is a program file that need not exist).
class JournalFixture : public ::testing::Test {
protected:
    void SetUp() override {
        TestSupport::ResetLogging();
        Journal::SetArgv0(dir.Path("prog").c_str());
    }
    void TearDown() override { TestSupport::ResetLogging(); }

    TempDir dir;
};

} // namespace JournalTest
