#pragma once
// Opening a log file without taking another run's: two runs of the tool may
// start in the same second, or share one tool folder, and neither may empty
// or write into the other's log.
#include <string>

#include "SharedDefs/UniqueFd.h"

namespace Journal {

struct OpenedLog {
    SharedDefs::UniqueFd fd;
    std::string path;        // the name the file was opened under
    bool emptyFirst = false; // the output empties the file before its first line
    bool created = false;    // this open made the file
};

// Opens path for a file output of the given mode ("w", "w+", "a", "a+").
// newFile: the file is created here (the output's own, never one that exists).
// "w" and "w+" otherwise take the file only while no other open output holds
// it, and hold it from then on; the output empties it (EmptyLog) just before
// its first line, so that an output refused before it writes leaves the file
// as it was. When the name is taken, the first free name with "-1", "-2", ...
// before the extension is used. Only a regular file is opened. Throws
// std::runtime_error (std::system_error with the cause where the system gave
// one) when no file can be opened.
OpenedLog OpenLogFile(const std::string& path, const std::string& mode, bool newFile);

// Empties the file of a "w" or "w+" output; throws std::system_error.
void EmptyLog(int fd);

// Removes the file at path (where a link there points) when it is still the
// empty file open at fd: an output refused before its first line takes back
// the file its open made, so that the name stays free for the command that
// writes it.
void RemoveUnwrittenLog(const std::string& path, int fd);

// path with "-n" before the extension of its last component ("a/run.log" ->
// "a/run-2.log"), or at its end when that has none.
std::string SuffixedName(const std::string& path, int n);

} // namespace Journal
