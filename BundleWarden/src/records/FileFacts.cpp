/*
 * Wraps SharedDefs' stat and file-opening calls so that the package records get facts, a yes or
 * no, or a reason text instead of exceptions.
 */
#include "FileFacts.h"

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
    // A missing path that holds a NUL byte skips "not exist" and gets InputProblem's answer
    // instead.
    if (!PathExists(path) && path.find('\0') == std::string::npos) return "not exist";
    return SharedDefs::InputProblem(path);
}

} // namespace BundleWarden
