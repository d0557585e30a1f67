/*
 * Compares paths by device and inode taken from StatOf, so two spellings or hard links of one file
 * match. SameExistingFile reports failure as -1, SameFileOrThrow throws on it, and
 * SamePlaceOrThrow also handles files that do not exist yet.
 */
#include "SameFile.h"

#include <cerrno>
#include <cstring>
#include <stdexcept>

#include "PathForms.h"
#include "SharedDefs/FileStat.h"

namespace BundleWarden {

using SharedDefs::StatOf;

namespace {
bool OneFile(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }
} // namespace

int SameExistingFile(const std::string& a, const std::string& b) {
    const auto sa = StatOf(a);
    if (!sa) return -1;
    const auto sb = StatOf(b);
    if (!sb) return -1;
    return OneFile(*sa, *sb) ? 1 : 0;
}

bool SameFileOrThrow(const std::string& a, const std::string& b) {
    const int same = SameExistingFile(a, b);
    if (same < 0) throw std::runtime_error("cannot compare files " + a + " and " + b + ": " + std::strerror(errno));
    return same == 1;
}

bool SamePlaceOrThrow(const std::string& a, const std::string& b) {
    const auto sa = StatOf(a), sb = StatOf(b);
    if (sa && sb) return OneFile(*sa, *sb);
    // One existing and one missing path can never be one file.
    if (sa || sb) return false;
    if (PathBaseName(a) != PathBaseName(b)) return false;
    const auto da = StatOf(PathDirPart(a)), db = StatOf(PathDirPart(b));
    if (da && db) return OneFile(*da, *db);
    return PathNorm(a) == PathNorm(b);
}

} // namespace BundleWarden
