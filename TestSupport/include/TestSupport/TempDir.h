#pragma once
// A scratch folder for one test.
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "TestSupport/Files.h"

namespace TestSupport {

// A fresh folder under the system's temporary folder, removed with everything
// in it when the object goes. Paths are plain strings, as the code under test
// takes them.
class TempDir {
public:
    TempDir() {
        std::string tmpl = (std::filesystem::temp_directory_path() / "burntest-XXXXXX").string();
        if (!::mkdtemp(tmpl.data())) throw std::runtime_error("mkdtemp failed for " + tmpl);
        path_ = tmpl;
    }
    ~TempDir() {
        // A test may have taken the owner's rights away to provoke a failure.
        std::error_code ec;
        std::filesystem::permissions(path_, std::filesystem::perms::owner_all, std::filesystem::perm_options::add, ec);
        std::filesystem::remove_all(path_, ec);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    // The folder itself.
    const std::string& Path() const { return path_; }
    // A path inside the folder ("a/b.txt"); nothing is created. "" is the folder.
    std::string Path(const std::string& rel) const { return rel.empty() ? path_ : path_ + "/" + rel; }

    // Writes a file inside the folder, making its parent folders; its path.
    std::string Write(const std::string& rel, std::string_view bytes) const {
        const std::string p = MakeParents(rel);
        WriteFile(p, bytes);
        return p;
    }
    std::string Write(const std::string& rel, const std::vector<std::uint8_t>& bytes) const {
        const std::string p = MakeParents(rel);
        WriteFile(p, bytes);
        return p;
    }

    // The whole content of a file inside the folder; "" when it is missing.
    std::string Read(const std::string& rel) const { return ReadString(Path(rel)); }

private:
    std::string MakeParents(const std::string& rel) const {
        const std::string p = Path(rel);
        std::filesystem::create_directories(std::filesystem::path(p).parent_path());
        return p;
    }

    std::string path_;
};

} // namespace TestSupport
