#pragma once
// Shared pieces of the Journal tests: a temporary script folder and a fixture
// that starts every test from a facility without outputs.
#include "Journal/Paths.h"
#include "Journal/TestHooks.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace JournalTest {

namespace fs = std::filesystem;

class TempDir {
public:
    TempDir() {
        std::string tpl = (fs::temp_directory_path() / "journal-XXXXXX").string();
        if (!mkdtemp(tpl.data())) throw std::runtime_error("mkdtemp failed");
        path_ = tpl;
    }
    ~TempDir() {
        std::error_code ec;
        fs::remove_all(path_, ec);
    }
    const std::string& path() const { return path_; }
    std::string operator/(const std::string& name) const { return path_ + "/" + name; }

private:
    std::string path_;
};

inline std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

inline void WriteFile(const std::string& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
}

// Each test runs with an empty root logger and the script folder pointed at a
// fresh temporary folder (argument 0 is a program file that need not exist).
class JournalFixture : public ::testing::Test {
protected:
    void SetUp() override {
        Journal::ResetForTests();
        Journal::SetArgv0((dir / "prog").c_str());
    }
    void TearDown() override { Journal::ResetForTests(); }

    TempDir dir;
};

} // namespace JournalTest
