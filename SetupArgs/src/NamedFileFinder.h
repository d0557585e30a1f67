#pragma once
// Which of a configuration's values name existing files, taken as the load
// takes a configured path: an absolute one as it is, a relative one against
// each folder the load may resolve it from. Each folder a value's last part
// is looked for in is read once (FolderEntries) rather than looked up once
// per name: the answer is the same, a failed load of a large configuration
// then costs about what its good load does.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "FolderEntries.h"
#include "SetupArgs/PathRules.h"

namespace SetupArgs {

class NamedFileFinder {
public:
    // folders: where a relative value is looked up, at most kMaxFolders; a
    // folder given twice is looked in once, an empty one not at all.
    NamedFileFinder(std::vector<std::string> folders, Platform plat);

    static constexpr std::size_t kMaxFolders = 32;

    // Notes the files value names, if any; each file is noted once.
    void Try(std::string_view value);

    std::vector<std::string> TakeFiles() { return std::move(files_); }

private:
    // A folder a value's last part is looked for in, as the path it is
    // joined to, and its entries where they answer for a lookup.
    struct Folder {
        std::string path;
        std::optional<FolderEntries> entries;
    };
    // Whether each place a value's folder part leads to is a folder: a value
    // whose folder is missing, a file or out of reach names no file there,
    // as a lookup of the whole path would find. Many values share a folder,
    // so each folder is looked up, and read, once.
    struct Reach {
        const Folder* abs = nullptr;  // an absolute folder part, as written
        std::vector<const Folder*> in; // the folder within folders_[i], normal form; null where none
    };
    struct Hash {
        using is_transparent = void;
        std::size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
    };

    const Reach& ReachOf(std::string_view folderPart);
    const Folder* FolderAt(std::string path);
    void TryPath(std::string path);
    // The file name in folder, if any: its entries answer where they can.
    void TryIn(const Folder& folder, std::string_view name);

    std::vector<std::string> folders_;
    Platform plat_;
    std::unordered_map<std::string, Reach, Hash, std::equal_to<>> reach_;
    std::unordered_map<std::string, Folder> listed_; // by path; a node stays where it is
    std::unordered_set<std::string> tried_;
    std::vector<std::string> files_;
};

} // namespace SetupArgs
