#pragma once
// The regular files under a folder, to show that a refused command left
// every file as it was: compare a snapshot taken before with one taken
// after (ChangedFiles). Small files are kept by their bytes; large ones (the
// programs and libraries of a tool folder) by inode, size and modification
// time, which any write, append or replacement changes.
#include <sys/stat.h>

#include <filesystem>
#include <map>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "TestSupport/Files.h"

namespace TestSupport {

// Path relative to the folder -> its bytes or its fingerprint. Symlinks are
// not followed and FIFOs and devices are left out, so taking a snapshot
// never blocks.
inline std::map<std::string, std::string> FolderSnapshot(const std::string& folder) {
    namespace fs = std::filesystem;
    constexpr long long kKeptBytes = 1 << 20;
    std::map<std::string, std::string> files;
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
        if (entry.is_symlink() || !entry.is_regular_file()) continue;
        struct stat st {};
        if (::lstat(entry.path().c_str(), &st) != 0) throw std::runtime_error("cannot stat " + entry.path().string());
        const std::string name = fs::relative(entry.path(), folder).string();
        files[name] = st.st_size <= kKeptBytes
                          ? ReadString(entry.path().string())
                          : std::to_string(st.st_ino) + "/" + std::to_string(st.st_size) + "/" +
                                std::to_string(st.st_mtim.tv_sec) + "." + std::to_string(st.st_mtim.tv_nsec);
    }
    return files;
}

// The names whose contents differ between two snapshots, or that only one
// of them holds, leaving out those the caller names (the outputs a run may
// write), in order.
inline std::vector<std::string> ChangedFiles(const std::map<std::string, std::string>& before,
                                             const std::map<std::string, std::string>& after,
                                             const std::set<std::string>& outputs = {}) {
    std::vector<std::string> changed;
    for (const auto& [name, bytes] : before) {
        const auto it = after.find(name);
        if ((it == after.end() || it->second != bytes) && !outputs.count(name)) changed.push_back(name);
    }
    for (const auto& [name, bytes] : after)
        if (!before.count(name) && !outputs.count(name)) changed.push_back(name);
    return changed;
}

} // namespace TestSupport
