#pragma once
// The entries of one folder, read once, so that many names can be looked up
// in it without a lookup of the system each: a configuration of megabytes
// names a hundred thousand files.
#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

namespace SetupArgs {

class FolderEntries {
public:
    enum class Found {
        No,   // a lookup of the name finds nothing, or a folder
        File, // a lookup finds something other than a folder
        Ask,  // a link, or an entry whose kind the listing does not say: only a lookup tells
    };

    // The entries of folder, or nothing where a listing may not answer as a
    // lookup of each name would: the folder cannot be read or searched, its
    // file system is not one known to match names byte for byte, or a name
    // it does not list is found in it (a file system that folds case). A
    // folder that holds names but none to try that on is not listed either.
    static std::optional<FolderEntries> Read(const std::string& folder);

    // What a lookup of name in the folder would find; name holds no "/".
    Found Find(std::string_view name) const;

private:
    struct Hash {
        using is_transparent = void;
        std::size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
    };

    std::unordered_map<std::string, unsigned char, Hash, std::equal_to<>> types_; // name -> d_type
};

} // namespace SetupArgs
