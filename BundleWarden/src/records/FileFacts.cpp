#include "FileFacts.h"

#include <ctime>
#include <limits>

#include "SharedDefs/FileStat.h"
#include "SharedDefs/InputFile.h"

namespace BundleWarden {

std::optional<FileFacts> StatPath(const std::string& path) {
    const auto st = SharedDefs::StatOf(path);
    if (!st) return std::nullopt;
    FileFacts facts;
    facts.regular = S_ISREG(st->st_mode);
    facts.size = static_cast<int64_t>(st->st_size);
    facts.mtime = static_cast<int64_t>(st->st_mtim.tv_sec);
    // tv_sec rounds down; a time before the epoch truncates toward zero.
    if (facts.mtime < 0 && st->st_mtim.tv_nsec > 0) ++facts.mtime;
    return facts;
}

bool CanOpenForRead(const std::string& path) {
    try {
        SharedDefs::OpenInputFile(path);
        return true;
    } catch (const SharedDefs::InputFileError&) {
        return false;
    }
}

std::string UnusableInput(const std::string& path) {
    if (!PathExists(path) && path.find('\0') == std::string::npos) return "not exist";
    return SharedDefs::InputProblem(path);
}

std::string LocalTimeText(int64_t secs) {
    if (secs < std::numeric_limits<std::time_t>::min() || secs > std::numeric_limits<std::time_t>::max()) return "";
    const std::time_t t = static_cast<std::time_t>(secs);
    std::tm tm{};
    if (!localtime_r(&t, &tm)) return "";
    char buf[64];
    const std::size_t n = std::strftime(buf, sizeof buf, "%Y-%m-%d %H:%M:%S", &tm);
    return n == 0 ? "" : std::string(buf, n);
}

} // namespace BundleWarden
