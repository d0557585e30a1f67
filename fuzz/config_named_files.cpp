// The files a configuration text names, read line by line for a load that
// stopped early: any text gives a list without fault; every name on it is an
// existing file and appears once; reading the same text again gives the same
// list. The configuration folder is the tool folder: a scratch folder with
// two small files "bl.bin" and "keys/priv.key" for values to name.
#include "Journal/Paths.h"
#include "Require.h"
#include "ScratchDir.h"
#include "SetupArgs/ConfigNamedFiles.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

using Fuzz::Require;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const bool ready = [] {
        Journal::SetToolDir(Fuzz::ScratchDir::Path().string());
        Fuzz::ScratchDir::Write("bl.bin", reinterpret_cast<const std::uint8_t*>("b"), 1);
        std::filesystem::create_directories(Fuzz::ScratchDir::Path() / "keys");
        Fuzz::ScratchDir::Write("keys/priv.key", reinterpret_cast<const std::uint8_t*>("k"), 1);
        return true;
    }();
    (void)ready;
    const std::string cfg = Fuzz::ScratchDir::Write("config.ini", data, size);
    const std::vector<std::string> named = SetupArgs::FilesNamedInConfig(cfg);
    for (const std::string& path : named) {
        struct stat st{};
        Require(::stat(path.c_str(), &st) == 0, "a named file exists");
        Require(std::count(named.begin(), named.end(), path) == 1, "a named file appears once");
    }
    Require(SetupArgs::FilesNamedInConfig(cfg) == named, "the same text gives the same list");
    return 0;
}
