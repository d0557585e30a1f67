#pragma once
// What RunFiles.cpp has noted, as the output door reads it.
#include <string>
#include <vector>
#include <sys/stat.h>

#include "SharedDefs/OutputDoor.h"
#include "SharedDefs/ParaArgs.h"

namespace SharedDefs::detail {

// A file the one reader opened: its identity then, and the name it was read by.
struct ReadFile {
    dev_t dev;
    ino_t ino;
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
};

NotedRunFiles NotedSnapshot();

// Notes a file the one reader opened (InputFile.cpp), once per file.
void NoteReadFile(const struct stat& st, const std::string& path);

} // namespace SharedDefs::detail
