#pragma once
// Helpers shared by the ProductDeck tests: fixture paths, the tool-folder
// override, a working-folder override and a capture of the log output.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "TestSupport/Logging.h"
#include "PathRules.h"
#include "TestSupport/TempDir.h"
#include "TestSupport/ToolDir.h"

namespace ProductDeckTest {

namespace fs = std::filesystem;

using TestSupport::DataPath;
using TestSupport::ReadString;
using TestSupport::TempDir;
using TestSupport::ToolDirScope;

inline std::string FixturePath(const std::string& name) { return DataPath("prmgr/" + name); }


// Runs the working folder elsewhere for the life of the object.
class CwdScope {
public:
    explicit CwdScope(const std::string& dir) : saved(fs::current_path()) { fs::current_path(dir); }
    ~CwdScope() { fs::current_path(saved); }

private:
    fs::path saved;
};

// Collects the log lines written while it lives, with their levels.
class LogCapture : public TestSupport::LogCapture {
public:
    bool Has(const std::string& piece) const { return Text().find(piece) != std::string::npos; }
    bool Has(Journal::Level level, const std::string& piece) const {
        for (const auto& l : lines())
            if (l.level == level && l.text.find(piece) != std::string::npos) return true;
        return false;
    }
};

} // namespace ProductDeckTest
