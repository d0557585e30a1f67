#pragma once
// Which of a configuration's values name existing files, taken as the load
// takes a configured path: an absolute one as it is, a relative one against
// each folder the load may resolve it from. A large configuration names a
// hundred thousand files, in few folders or each in its own, so each lookup
// is made the cheaper way: a folder part seen with one name only is looked
// up with that name in one lookup of the whole path; one seen with more is
// looked up once as a folder (a missing one then costs its names nothing);
// and a folder's names are looked up one by one until that has cost what
// reading the folder once (FolderEntries) would, then it is read. The answer
// is the same either way; a failed load then costs about what its good load
// does, however its names lie. Only where every name lies in a folder of its
// own is a lookup of the system needed for each: those stop at a budget the
// caller sets (Exhausted), so that a text of many megabytes does not cost
// many times its load.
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
    // folder given twice is looked in once, an empty one not at all. budget:
    // the lookups of the system it may make, a folder read counted as the
    // lookups it stands for.
    NamedFileFinder(std::vector<std::string> folders, Platform plat, std::size_t budget);

    static constexpr std::size_t kMaxFolders = 32;

    // Notes the files value names, if any; each file is noted once.
    void Try(std::string_view value);

    // The files noted, each once.
    std::vector<std::string> TakeFiles();

    // Whether the budget ran out: a value tried since may name a file that
    // was not noted, and nothing more is looked up.
    bool Exhausted() const { return spent_ > budget_; }

private:
    // A folder a value's last part is looked for in, as the path it is
    // joined to, and its entries once they answer for a lookup.
    struct Folder {
        std::string path;
        std::size_t readAfter = 0; // names looked up one by one before it is read
        std::size_t lookups = 0;   // names looked up one by one so far
        bool readTried = false;
        std::optional<FolderEntries> entries;
    };
    // Whether each place a value's folder part leads to is a folder: a value
    // whose folder is missing, a file or out of reach names no file there,
    // as a lookup of the whole path would find. Until a second name comes
    // in the folder part, its one name is looked up whole instead.
    struct Reach {
        std::string onlyName;         // the one name seen in it while unresolved
        bool resolved = false;
        Folder* abs = nullptr;        // an absolute folder part, as written
        std::vector<Folder*> in;      // the folder within folders_[i], normal form; null where none
    };
    struct Hash {
        using is_transparent = void;
        std::size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
    };

    // Lookups of the system, each spent from the budget.
    bool IsFile(const std::string& path);
    std::optional<std::size_t> FolderBytes(const std::string& path);

    void Resolve(Reach& reach, const std::string& folderPart);
    Folder* FolderAt(std::string path, std::size_t bytes);
    void TryPath(std::string path);
    // The value looked up whole in each place it may lie; a value whose
    // folder part is seen with no other name comes here, and only once.
    void TryWhole(std::string_view value, bool abs);
    // The file name in folder, if any: its entries answer where they can.
    void TryIn(Folder& folder, std::string_view name);

    std::vector<std::string> folders_;
    Platform plat_;
    std::unordered_map<std::string, Reach, Hash, std::equal_to<>> reach_;
    std::unordered_map<std::string, Folder> listed_; // by path; a node stays where it is
    std::unordered_set<std::string> tried_;
    std::vector<std::string> files_;
    std::size_t budget_;
    std::size_t spent_ = 0;
};

} // namespace SetupArgs
