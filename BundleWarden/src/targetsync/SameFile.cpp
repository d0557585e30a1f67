#include "SameFile.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>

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

} // namespace BundleWarden
