#include "Journal/Paths.h"

#include "PathText.h"

#include <dlfcn.h>
#include <filesystem>
#include <mutex>
#include <optional>

namespace Journal {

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

// Not the folder of argument 0: for a program started through PATH that is
// the current folder, and the logs would land wherever the user stands.
std::string GetScriptDir() { return GetPyExeScriptDir(); }

std::string GetAbsFile(const std::string& fname) {
    if (fname.empty() || fname.front() == '/') return fname;
    return PathText::Join(GetScriptDir(), fname);
}

std::string GetPyExeScriptDir() {
    if (auto dir = GetToolDirOverride()) return *dir;
    // This library's own file: the tool folder both when the tool's program runs
    // and when a host program elsewhere has loaded the components.
    fs::path self;
    Dl_info info{};
    if (dladdr(reinterpret_cast<void*>(&GetPyExeScriptDir), &info) && info.dli_fname && info.dli_fname[0] == '/')
        self = info.dli_fname;
    if (self.empty()) {
        // Built into the program itself: the running executable.
        std::error_code ec;
        self = fs::read_symlink("/proc/self/exe", ec);
    }
    return PathText::Split(PathText::Norm(self.string())).first;
}

std::string GetDefaultLogCfgFile() { return GetAbsFile("logging.conf"); }

} // namespace Journal
