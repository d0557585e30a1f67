#include "Journal/Paths.h"

#include "ConsoleText.h"
#include "PathText.h"

#include <dlfcn.h>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <optional>

namespace Journal {

namespace fs = std::filesystem;

namespace {

std::mutex gArgvMu;
std::optional<std::string> gArgv0;

std::mutex gToolDirMu;
std::optional<std::string> gToolDir;

std::string Argv0() {
    {
        std::lock_guard<std::mutex> lk(gArgvMu);
        if (gArgv0) return *gArgv0;
    }
    std::ifstream in("/proc/self/cmdline", std::ios::binary);
    std::string first;
    std::getline(in, first, '\0');
    return first;
}

std::string CurrentDir() {
    std::error_code ec;
    const fs::path p = fs::current_path(ec);
    return ec ? std::string(".") : p.string();
}

} // namespace

void SetToolDir(std::optional<std::string> dir) {
    std::lock_guard<std::mutex> lk(gToolDirMu);
    gToolDir = std::move(dir);
}

std::optional<std::string> GetToolDirOverride() {
    std::lock_guard<std::mutex> lk(gToolDirMu);
    return gToolDir;
}

void SetArgv0(const char* argv0) {
    std::lock_guard<std::mutex> lk(gArgvMu);
    if (argv0) gArgv0 = argv0;
    else gArgv0.reset();
}

std::string GetScriptDir() {
    if (auto dir = GetToolDirOverride()) return *dir;
    const std::string path = PathText::Norm(PathText::Join(CurrentDir(), Argv0()));
    std::error_code ec;
    if (fs::is_directory(path, ec)) {
        PrintLine("fl dir:" + path);
        return path;
    }
    return PathText::Split(path).first;
}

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
