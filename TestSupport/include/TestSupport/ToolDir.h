#pragma once
// The tool folder of a test program: where the code under test finds and
// writes the tool's own files ("config.ini", "cfg.digest", the product manager
// file, the logging files). Tests keep it out of the build's bin folder, so
// that test programs never share such files and can run side by side.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "Journal/LogMgr.h"
#include "Journal/Paths.h"
#include "TestSupport/Logging.h"
#include "TestSupport/TempDir.h"

namespace TestSupport {

// Points the tool folder at dir for the life of the object (nullopt: the
// folder rules of a real run), then puts back what was in force before.
class ToolDirScope {
public:
    explicit ToolDirScope(std::optional<std::string> dir) : saved_(Journal::GetToolDirOverride()) {
        Journal::SetToolDir(std::move(dir));
    }
    ~ToolDirScope() { Journal::SetToolDir(saved_); }
    ToolDirScope(const ToolDirScope&) = delete;
    ToolDirScope& operator=(const ToolDirScope&) = delete;

private:
    std::optional<std::string> saved_;
};

// A scratch tool folder for every test of a program, made before the first
// test and removed after the last; tests reach it as the tool folder
// (Journal::GetPyExeScriptDir). A program registers it once, at namespace
// scope in one of its test files:
//   const auto* const kToolDir = TestSupport::UseScratchToolDir();
class ScratchToolDir : public ::testing::Environment {
public:
    void SetUp() override {
        dir_.emplace();
        scope_.emplace(dir_->Path());
        // A component that configures logging as it loads has opened its log
        // file in the bin folder already; the tests log into the scratch folder.
        if (Journal::RootLogger().handlerCount() > 0) {
            ResetLogging();
            Journal::LogMgr::loadconfig();
        }
    }
    void TearDown() override {
        scope_.reset();
        dir_.reset();
    }

private:
    std::optional<TempDir> dir_;
    std::optional<ToolDirScope> scope_;
};

inline const ScratchToolDir* UseScratchToolDir() {
    auto* env = new ScratchToolDir; // owned by GoogleTest from here on
    ::testing::AddGlobalTestEnvironment(env);
    return env;
}

} // namespace TestSupport
