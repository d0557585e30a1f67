#include "SharedDefs/ToolFolder.h"

#include <dlfcn.h>
#include <limits.h>
#include <stdlib.h>

#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <mutex>

#include "LibraryFolder.h"

namespace SharedDefs {

namespace fs = std::filesystem;

namespace {

std::mutex gToolDirMu;
std::optional<std::string> gToolDir;

// The file mapped at this library's code, as the kernel names it: absolute,
// with every symbolic link resolved, whatever the loader was given (a link
// to the library, a relative LD_LIBRARY_PATH entry) and wherever the
// current folder has moved since.
std::string MappedFile(std::uintptr_t addr) {
    std::ifstream maps("/proc/self/maps");
    std::string line;
    while (std::getline(maps, line)) {
        std::uintptr_t lo = 0, hi = 0;
        int path = 0;
        if (std::sscanf(line.c_str(), "%" SCNxPTR "-%" SCNxPTR " %*s %*s %*s %*s %n", &lo, &hi, &path) < 2 ||
            path == 0 || addr < lo || addr >= hi)
            continue;
        std::string file = line.substr(static_cast<std::size_t>(path));
        if (file.empty() || file.front() != '/') return {};
        // A library replaced on disk under a running host: the same folder.
        static const std::string deleted = " (deleted)";
        if (file.size() > deleted.size() && file.ends_with(deleted)) file.resize(file.size() - deleted.size());
        return file;
    }
    return {};
}

std::string FindLibraryFolder() {
    const auto here = reinterpret_cast<std::uintptr_t>(&FindLibraryFolder);
    std::string file = MappedFile(here);
    if (file.empty()) {
        // Without /proc: the loader's name, resolved now, while the current
        // folder is still the one a relative name was found from.
        Dl_info info{};
        char real[PATH_MAX];
        if (dladdr(reinterpret_cast<void*>(here), &info) && info.dli_fname && info.dli_fname[0] != '\0' &&
            ::realpath(info.dli_fname, real))
            file = real;
    }
    if (file.empty()) {
        // Built into the program itself: the running executable.
        std::error_code ec;
        file = fs::canonical("/proc/self/exe", ec).string();
    }
    return fs::path(file).lexically_normal().parent_path().string();
}

// At load: before a host program can move its current folder.
[[maybe_unused]] const bool gFoundAtLoad = !detail::LibraryFolder().empty();

} // namespace

const std::string& detail::LibraryFolder() {
    static const std::string folder = FindLibraryFolder();
    return folder;
}

void SetToolDir(std::optional<std::string> dir) {
    std::lock_guard<std::mutex> lk(gToolDirMu);
    gToolDir = std::move(dir);
}

std::optional<std::string> GetToolDirOverride() {
    std::lock_guard<std::mutex> lk(gToolDirMu);
    return gToolDir;
}

std::string ToolFolder() {
    if (auto dir = GetToolDirOverride()) return *dir;
    return detail::LibraryFolder();
}

std::vector<std::string> ToolFolders() {
    std::vector<std::string> folders;
    if (!detail::LibraryFolder().empty()) folders.push_back(detail::LibraryFolder());
    if (auto dir = GetToolDirOverride(); dir && (folders.empty() || *dir != folders.front()))
        folders.push_back(std::move(*dir));
    return folders;
}

} // namespace SharedDefs
