#pragma once
// Helpers shared by the ProductDeck tests: fixture paths, a scratch folder,
// a tool-folder override and a capture of the log output.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

#include <stdlib.h>

#include "Journal/TestHooks.h"
#include "ProductDeck/PathRules.h"

namespace ProductDeckTest {

namespace fs = std::filesystem;

inline std::string DataPath(const std::string& rel) { return (fs::path(BURN_TEST_DATA) / rel).string(); }
inline std::string FixturePath(const std::string& name) { return DataPath("prmgr/" + name); }

// A fresh folder, removed with everything in it at the end of the test.
class TempDir {
public:
    TempDir() {
        std::string tmpl = (fs::temp_directory_path() / "prdeck-XXXXXX").string();
        if (!::mkdtemp(tmpl.data())) throw std::runtime_error("mkdtemp failed");
        dir = tmpl;
    }
    ~TempDir() {
        std::error_code ec;
        fs::remove_all(dir, ec);
    }
    std::string Path(const std::string& rel = "") const { return rel.empty() ? dir : (fs::path(dir) / rel).string(); }
    std::string Write(const std::string& rel, const std::string& content) const {
        std::string p = Path(rel);
        fs::create_directories(fs::path(p).parent_path());
        std::ofstream(p, std::ios::binary | std::ios::trunc) << content;
        return p;
    }

private:
    std::string dir;
};

// Points the tool folder elsewhere for the life of the object.
class ToolDirScope {
public:
    explicit ToolDirScope(const std::string& dir) : saved(ProductDeck::GetToolDir()) { ProductDeck::SetToolDir(dir); }
    ~ToolDirScope() { ProductDeck::SetToolDir(saved); }

private:
    std::string saved;
};

// Runs the working folder elsewhere for the life of the object.
class CwdScope {
public:
    explicit CwdScope(const std::string& dir) : saved(fs::current_path()) { fs::current_path(dir); }
    ~CwdScope() { fs::current_path(saved); }

private:
    fs::path saved;
};

// Collects the log lines written while it lives, with their levels.
class LogCapture {
public:
    std::vector<Journal::LogCapture::Line> Lines() const { return cap.lines(); }
    // Every line, each ended by a line break.
    std::string Text() const {
        std::string out;
        for (const auto& l : cap.lines()) out += l.text + "\n";
        return out;
    }
    bool Has(const std::string& piece) const { return Text().find(piece) != std::string::npos; }
    bool Has(Journal::Level level, const std::string& piece) const {
        for (const auto& l : cap.lines())
            if (l.level == level && l.text.find(piece) != std::string::npos) return true;
        return false;
    }

private:
    Journal::LogCapture cap;
};

} // namespace ProductDeckTest
