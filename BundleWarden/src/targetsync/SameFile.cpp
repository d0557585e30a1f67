#include "SameFile.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>

#include "PathForms.h"

namespace BundleWarden {

namespace {
bool StatOf(const std::string& path, struct stat& st) {
    return !path.empty() && path.find('\0') == std::string::npos && ::stat(path.c_str(), &st) == 0;
}
} // namespace

int SameExistingFile(const std::string& a, const std::string& b) {
    struct stat sa{}, sb{};
    if (!StatOf(a, sa) || !StatOf(b, sb)) return -1;
    return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino ? 1 : 0;
}

bool SameFileOrThrow(const std::string& a, const std::string& b) {
    const int same = SameExistingFile(a, b);
    if (same < 0) throw std::runtime_error("cannot compare files " + a + " and " + b + ": " + std::strerror(errno));
    return same == 1;
}

bool SamePlaceOrThrow(const std::string& a, const std::string& b) {
    struct stat sa{}, sb{};
    const bool has_a = StatOf(a, sa), has_b = StatOf(b, sb);
    if (has_a && has_b) return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
    if (has_a || has_b) return false;
    if (PathBaseName(a) != PathBaseName(b)) return false;
    const std::string dir_a = PathDirPart(a), dir_b = PathDirPart(b);
    if (StatOf(dir_a, sa) && StatOf(dir_b, sb)) return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
    return PathNorm(a) == PathNorm(b);
}

} // namespace BundleWarden
