#pragma once
// Which of a configuration's values name existing files, taken as the load
// takes a configured path: an absolute one as it is, a relative one against
// the configuration's folder and against the tool folder.
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "SetupArgs/PathRules.h"

namespace SetupArgs {

class NamedFileFinder {
public:
    NamedFileFinder(std::string cfgDir, std::string toolDir, Platform plat);

    // Notes the file value names, if any; each file is noted once.
    void Try(std::string_view value);

    const std::vector<std::string>& Files() const { return files_; }

private:
    // Whether each place a value's folder part leads to is a folder: a value
    // whose folder is missing, a file or out of reach names no file there,
    // as a lookup of the whole path would find. Many values share a folder,
    // so each folder is looked up once.
    struct Reach {
        bool abs = false;
        bool cfg = false;
        bool tool = false;
    };
    struct Hash {
        using is_transparent = void;
        std::size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
    };

    const Reach& ReachOf(std::string_view folderPart);
    void TryPath(std::string path);

    std::string cfgDir_;
    std::string toolDir_;
    Platform plat_;
    std::unordered_map<std::string, Reach, Hash, std::equal_to<>> reach_;
    std::unordered_set<std::string> tried_;
    std::vector<std::string> files_;
};

} // namespace SetupArgs
