/*
 * A temporary folder, made uniquely by mkdtemp under the system temporary directory and removed
 * with its contents when the object goes, plus binary whole-file reads and writes.
 */
#pragma once
// Small file helpers for the tests: a temporary folder removed at scope end
// and whole-file reads and writes.
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>

namespace SetupArgs::testutil {

class TempDir {
public:
    TempDir() {
        std::string tmpl = (std::filesystem::temp_directory_path() / "setupargs-XXXXXX").string();
        // mkdtemp fills in the trailing XXXXXX in place, so tmpl names the created folder.
        if (!::mkdtemp(tmpl.data())) throw std::runtime_error("mkdtemp failed");
        path_ = tmpl;
    }
    ~TempDir() {
        std::error_code ec;
        // The error_code form never throws, so a failed removal is ignored silently.
        std::filesystem::remove_all(path_, ec);
    }
    // Not copyable, so only one object ever removes the folder.
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::string& path() const { return path_; }
    std::string file(const std::string& name) const { return path_ + "/" + name; }

private:
    std::string path_;
};

inline std::string ReadBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

inline void WriteBytes(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
}

} // namespace SetupArgs::testutil
