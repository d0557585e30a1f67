#pragma once
// What the latest refusal of a file on this thread found wrong with it. The
// component that refuses the file logs its own line and answers its own
// code; the command's closing line, written later on the same thread, takes
// the cause from here so that what it says agrees with that line.
#include <string>

namespace SharedDefs {

enum class FileCause {
    None,
    Missing,      // does not exist, or a dangling link
    LinkLoop,     // symbolic links that lead back to themselves (ELOOP)
    Folder,       // a folder where a file is wanted
    NotRegular,   // a FIFO, device or socket
    Unreadable,   // no permission, or a read failed
    NamesAnInput, // an output that would overwrite an input of the run
    WrongSize,    // a size the file's use does not allow
    ReadBack,     // a read-back file that cannot be written where it is named
    LogOutput,    // an input a log output of the run wrote into
    OwnFileLimit, // this process holds as many files open as its limit allows (EMFILE)
    SystemFileLimit, // the system's table of open files is full (ENFILE)
};

// The rule by which a relative path of the file is looked up: a name given
// to the command starts at the current folder, a name in config.ini at the
// configuration's folder, a tool file at the tool folder.
enum class PathBase { Unknown, CurrentFolder, ConfigFolder, ToolFolder };

// Where a relative path was looked up: the rule and the folder it names.
struct PathLookup {
    PathBase base = PathBase::Unknown;
    std::string folder; // "" when it cannot be told
};

struct FileCauseNote {
    FileCause kind = FileCause::None;
    std::string text; // "<path> is a folder", as the refusing line says it
    PathLookup lookup;
    std::string advice; // what to write instead, where the kind's own words do not fit; "" for those
};

// Why a path whose symbolic links lead back to themselves is not read, said
// after the path (InputProblem's words for ELOOP).
inline constexpr const char* kLinkLoopProblem = "is a link loop (its symbolic links lead back to themselves)";

// A file or program that cannot be opened for want of a descriptor is told
// so, never as a fault of its own: the limit of this process (EMFILE) does
// not lift by waiting, the system's table (ENFILE) does.
inline constexpr const char* kOwnFileLimit = "the tool's process reached its own limit of open files";
inline constexpr const char* kOwnFileLimitAdvice =
    "raise that limit (ulimit -n) in the shell or service that starts the tool or its host program";
inline constexpr const char* kSystemFileLimit = "the system's table of open files is full";
inline constexpr const char* kSystemFileLimitAdvice = "try again once other programs have closed files";
// The words after a path that could not be opened with err for want of a
// descriptor ("cannot be opened: <the limit> (<strerror>)"); "" for another err.
std::string FileLimitProblem(int err);
// What to do about it; "" for another err.
std::string FileLimitAdvice(int err);

void NoteFileCause(FileCause kind, std::string text, PathLookup lookup = {});
// The kind from InputProblem's words ("does not exist", "is a folder", ...).
void NoteInputProblem(const std::string& path, const std::string& problem, PathLookup lookup = {});
// Gives the noted refusal the rule its path was looked up by, where the
// component that refused the file could not tell it (it was handed a path the
// load had joined already); a rule the note has already stays.
void NoteFileLookup(PathLookup lookup);
// Gives the noted refusal what to write instead, where the component that
// refused the file could not tell it: the output door knows what a file is
// to the run, not the key of the configuration that named it. A thread
// without a noted refusal keeps none.
void NoteFileAdvice(std::string advice);
// The current folder as the rule for names given to the command.
PathLookup FromCurrentFolder();
// "looked up from the current folder /x" (or "the configuration's folder",
// "the tool folder"); "" when the rule is unknown.
std::string LookedUpFrom(const PathLookup& lookup);
// The note, cleared; kind None when no refusal left one since the last take.
FileCauseNote TakeFileCause();

} // namespace SharedDefs
