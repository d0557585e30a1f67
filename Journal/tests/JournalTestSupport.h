#pragma once
// Shared pieces of the Journal tests: a fixture that starts every test from a
// facility without outputs, with the tool folder in a fresh temporary folder.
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

class JournalFixture : public ::testing::Test {
protected:
    void SetUp() override { TestSupport::ResetLogging(); }
    void TearDown() override { TestSupport::ResetLogging(); }

    TempDir dir;
    TestSupport::ToolDirScope toolDir{dir.Path()};
};

} // namespace JournalTest
