#include "SharedDefs/ToolFolder.h"

#include <dlfcn.h>

#include <filesystem>
#include <mutex>

namespace SharedDefs {

namespace fs = std::filesystem;

namespace {

std::mutex gToolDirMu;
std::optional<std::string> gToolDir;

} // namespace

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
    // This library's own file: the tool folder both when the tool's program
    // runs and when a host program elsewhere has loaded the components.
    fs::path self;
    Dl_info info{};
    if (dladdr(reinterpret_cast<void*>(&ToolFolder), &info) && info.dli_fname && info.dli_fname[0] == '/')
        self = info.dli_fname;
    if (self.empty()) {
        // Built into the program itself: the running executable.
        std::error_code ec;
        self = fs::read_symlink("/proc/self/exe", ec);
    }
    return self.lexically_normal().parent_path().string();
}

} // namespace SharedDefs
