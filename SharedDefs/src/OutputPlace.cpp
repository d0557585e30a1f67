/*
 * Checks whether a path can take an output file before anything is written. A regular file already
 * there passes, as does a missing name whose folder exists. Anything else gets a refusal that
 * holds a problem line and a hint. Relative paths also get the current folder in the message,
 * through Where.
 */
#include "SharedDefs/OutputPlace.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

#include "SharedDefs/FileCause.h"
#include "SharedDefs/FileStat.h"
#include "SharedDefs/InputFile.h"

namespace SharedDefs {

namespace {

constexpr const char* kNotRegularHint =
    "name a new file in a folder that is there: nothing is written into a FIFO, device, socket or folder";
constexpr const char* kNoFolderHint = "name a file in a folder that is there, or make the folder first";

// " (looked up from the current folder /x)" for a relative path, else "".
std::string Where(const std::string& path) {
    if (!std::filesystem::path(path).is_relative()) return "";
    return " (" + LookedUpFrom(FromCurrentFolder()) + ")";
}

} // namespace

OutputPlaceRefusal CheckOutputPlace(const std::string& what, const std::string& path) {
    const std::string named = what + " " + path;
    if (const auto st = StatOf(path)) {
        if (S_ISREG(st->st_mode)) return {};
        // InputProblem's words for what stands there ("is a FIFO").
        std::string kind = InputProblem(path);
        // InputProblem's wording is kept only when it reads as "is ..."; any other answer falls
        // back to the plain phrase.
        if (!kind.starts_with("is ")) kind = "is not a plain file";
        return {named + " " + kind + ", not a regular file", kNotRegularHint};
    }
    // StatOf failed and left errno; ELOOP means the name's links loop, so no file can be made
    // there.
    if (errno == ELOOP)
        return {named + " " + kLinkLoopProblem, "point the symbolic link (or the name given) at a file"};
    const std::filesystem::path folder = std::filesystem::path(path).parent_path();
    // A bare name has no parent part, so its folder is the current one, taken as present.
    if (folder.empty()) return {}; // the current folder
    if (const auto st = StatOf(folder.string())) {
        if (S_ISDIR(st->st_mode)) return {};
        return {named + " cannot be made: " + folder.string() + " is not a folder" + Where(path), kNoFolderHint};
    }
    // errno is kept first, because the calls that build the message may change it.
    const int err = errno;
    // With ENOTDIR some part of the folder's path is not a folder, so it is reported like a
    // missing folder.
    if (err == ENOENT || err == ENOTDIR)
        return {named + " cannot be made: its folder " + folder.string() + " does not exist" + Where(path),
                kNoFolderHint};
    return {named + " cannot be made: its folder " + folder.string() + " cannot be looked at (" +
                std::strerror(err) + ")" + Where(path),
            kNoFolderHint};
}

} // namespace SharedDefs
