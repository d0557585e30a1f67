/*
 * Records, for each thread, the latest file problem a command met: its kind, its text, the base
 * its path was looked up from and any advice, until TakeFileCause hands the note over and clears
 * it. NoteInputProblem sorts a problem text from the input checks into a kind by its opening
 * words. NoteFileLookup and NoteFileAdvice only add to a note that already exists.
 * FileLimitProblem and FileLimitAdvice word the two descriptor limits, EMFILE and ENFILE.
 */
#include "SharedDefs/FileCause.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <system_error>
#include <utility>

#include "SharedDefs/InputFile.h"

namespace SharedDefs {

namespace {
// Each line's command runs on its own thread from its start to its closing line.
thread_local FileCauseNote latest;

// The order of tests matters: the exact limit texts and "is a folder" come before the general "is
// a" prefix, which would also match "is a folder".
FileCause KindOf(const std::string& problem) {
    if (problem == kLogOutputProblem) return FileCause::LogOutput;
    if (problem == FileLimitProblem(EMFILE)) return FileCause::OwnFileLimit;
    if (problem == FileLimitProblem(ENFILE)) return FileCause::SystemFileLimit;
    if (problem.starts_with("does not exist")) return FileCause::Missing;
    if (problem.starts_with("is a folder")) return FileCause::Folder;
    if (problem.starts_with("cannot be read")) return FileCause::Unreadable;
    if (problem.starts_with(kLinkLoopProblem)) return FileCause::LinkLoop;
    if (problem.starts_with("is a")) return FileCause::NotRegular;
    return FileCause::None;
}
} // namespace

std::string FileLimitProblem(int err) {
    // Only EMFILE and ENFILE get a text; any other errno gives an empty one.
    const char* limit = err == EMFILE ? kOwnFileLimit : err == ENFILE ? kSystemFileLimit : nullptr;
    if (!limit) return "";
    return std::string("cannot be opened: ") + limit + " (" + std::strerror(err) + ")";
}

std::string FileLimitAdvice(int err) {
    return err == EMFILE ? kOwnFileLimitAdvice : err == ENFILE ? kSystemFileLimitAdvice : "";
}

void NoteFileCause(FileCause kind, std::string text, PathLookup lookup) {
    latest = {kind, std::move(text), std::move(lookup), ""};
}

void NoteInputProblem(const std::string& path, const std::string& problem, PathLookup lookup) {
    if (const FileCause kind = KindOf(problem); kind != FileCause::None)
        NoteFileCause(kind, path + " " + problem, std::move(lookup));
}

void NoteFileLookup(PathLookup lookup) {
    // Fills the lookup only when a note exists and its base is still Unknown, so a base already
    // known is never overwritten.
    if (latest.kind != FileCause::None && latest.lookup.base == PathBase::Unknown) latest.lookup = std::move(lookup);
}

void NoteFileAdvice(std::string advice) {
    if (latest.kind != FileCause::None) latest.advice = std::move(advice);
}

PathLookup FromCurrentFolder() {
    std::error_code ec;
    const std::filesystem::path here = std::filesystem::current_path(ec);
    // When the current folder cannot be found, the base stays CurrentFolder with no folder text,
    // and LookedUpFrom then names the base alone.
    return {PathBase::CurrentFolder, ec ? std::string() : here.string()};
}

std::string LookedUpFrom(const PathLookup& lookup) {
    const char* where = nullptr;
    switch (lookup.base) {
    case PathBase::CurrentFolder: where = "the current folder"; break;
    case PathBase::ConfigFolder: where = "the configuration's folder"; break;
    case PathBase::ToolFolder: where = "the tool folder"; break;
    case PathBase::Unknown: return "";
    }
    // For example, base ToolFolder with folder /opt/x gives "looked up from the tool folder
    // /opt/x"; with an empty folder the sentence ends at the base.
    return std::string("looked up from ") + where + (lookup.folder.empty() ? "" : " " + lookup.folder);
}

// std::exchange leaves an empty note behind, so a second take right after finds no cause.
FileCauseNote TakeFileCause() { return std::exchange(latest, {}); }

} // namespace SharedDefs
