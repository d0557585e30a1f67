/*
 * Gets a path's status through stat, treating an empty path, or one holding a NUL byte, as
 * missing, with errno set to ENOENT.
 */
#include "SharedDefs/FileStat.h"

#include <cerrno>

namespace SharedDefs {

std::optional<struct stat> StatOf(const std::string& path) {
    // c_str() would cut the path at the NUL, and stat would look at a different, shorter path.
    if (path.empty() || path.find('\0') != std::string::npos) {
        errno = ENOENT;
        return std::nullopt;
    }
    struct stat st{};
    if (::stat(path.c_str(), &st) != 0) return std::nullopt;
    return st;
}

} // namespace SharedDefs
