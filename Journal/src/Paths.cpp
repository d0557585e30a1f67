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

void SetArgv0(const char* argv0) {
    std::lock_guard<std::mutex> lk(gArgvMu);
    if (argv0) gArgv0 = argv0;
    else gArgv0.reset();
}

std::string GetScriptDir() {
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
    std::error_code ec;
    fs::path self = fs::read_symlink("/proc/self/exe", ec);
    if (ec) {
        // No /proc: fall back to the file of this library itself.
        Dl_info info{};
        if (dladdr(reinterpret_cast<void*>(&GetPyExeScriptDir), &info) && info.dli_fname)
            self = fs::absolute(info.dli_fname, ec);
    }
    return PathText::Split(PathText::Norm(self.string())).first;
}

std::string GetDefaultLogCfgFile() { return GetAbsFile("logging.conf"); }

} // namespace Journal
