#pragma once
// What RunFiles.cpp has noted, as the output door reads it.
#include <optional>
#include <string>
#include <vector>
#include <sys/stat.h>
#include <time.h>

#include "SharedDefs/OutputDoor.h"
#include "SharedDefs/ParaArgs.h"

namespace SharedDefs::detail {

// A file the one reader opened: its identity then, what tells it from a
// later file given the same number (its birth time, where the file system
// keeps one, and the place its name reached), and the name it was read by.
struct ReadFile {
    dev_t dev;
    ino_t ino;
    std::optional<struct timespec> birth;
    std::string place; // WillBePath of path at the read, where no birth time is kept
    std::string path;
};

struct NotedRunFiles {
    ParaArgs own; // only the tool's own files of the configuration in use
    std::vector<RunInput> configInputs;
    std::vector<std::string> commandInputs;
    std::vector<std::string> commandOutputs;
    std::vector<ReadFile> reads;
    bool full = false;    // a name was past the bound: nothing can be told clear of the list
    std::string unlisted; // why the configuration's names are not all listed
    std::string unlistedFile; // which configuration that is
};

NotedRunFiles NotedSnapshot();

// Notes a file the one reader opened (InputFile.cpp) on fd, once per file.
void NoteReadFile(int fd, const struct stat& st, const std::string& path);

// Whether file (a status, links followed) is the file read: the same
// identity, reached still by the name it was read by, and no later file
// that took its number when it was removed (another birth time, or, where
// the file system keeps none, another place the name reaches).
bool IsTheFileRead(const ReadFile& read, const struct stat& file);

// The read of noted that file is, or nullptr.
const ReadFile* FileReadAs(const NotedRunFiles& noted, const struct stat& file);

} // namespace SharedDefs::detail
