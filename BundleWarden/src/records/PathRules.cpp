/*
 * Lexical path handling with std::filesystem, without touching the disk: joining a folder and a
 * name, and testing a name for containment.
 */
#include "PathRules.h"

#include <filesystem>

namespace fs = std::filesystem;

namespace BundleWarden {

std::string NormJoin(const std::string& folder, const std::string& name) {
    std::string out = (fs::path(folder) / fs::path(name)).lexically_normal().string();
    while (out.size() > 1 && out.back() == '/') out.pop_back();
    return out.empty() ? "." : out;
}

bool StaysInsideFolder(const std::string& name) {
    if (name.empty() || name.find('\0') != std::string::npos) return false;
    const fs::path p(name);
    if (p.has_root_path()) return false;
    const fs::path norm = p.lexically_normal();
    if (norm.empty() || norm == ".") return false;
    return *norm.begin() != "..";
}

} // namespace BundleWarden
