#include "SharedDefs/FileCause.h"

#include <utility>

namespace SharedDefs {

namespace {
// Each line's command runs on its own thread from its start to its closing line.
thread_local FileCauseNote latest;

FileCause KindOf(const std::string& problem) {
    if (problem.starts_with("does not exist")) return FileCause::Missing;
    if (problem.starts_with("is a folder")) return FileCause::Folder;
    if (problem.starts_with("cannot be read")) return FileCause::Unreadable;
    if (problem.starts_with("is a")) return FileCause::NotRegular;
    return FileCause::None;
}
} // namespace

void NoteFileCause(FileCause kind, std::string text) { latest = {kind, std::move(text)}; }

void NoteInputProblem(const std::string& path, const std::string& problem) {
    if (const FileCause kind = KindOf(problem); kind != FileCause::None) NoteFileCause(kind, path + " " + problem);
}

FileCauseNote TakeFileCause() { return std::exchange(latest, {}); }

} // namespace SharedDefs
