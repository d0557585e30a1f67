#pragma once
// The files the log outputs of this process have written into. Their lines
// stay in them after the output closes (a later load found the file to be an
// input and refused it), so the outside-file reader (InputFile.h) never takes
// one as an input of a run, whatever path names it and whenever it is read.
//
// A file is known by its device and inode. Each is held by a path-only
// descriptor (no read, no write, no lock) so that its inode cannot pass to
// another file while it is known; a file that loses its last name is
// forgotten, since no path reaches it any more.
#include <sys/stat.h>

namespace SharedDefs {

// Notes the file open at fd, before a log output first writes into it or
// empties it. Safe against readers on other threads.
void NoteLogOutputFile(int fd);

// Whether st is the status of a file a log output of this process wrote into.
bool IsLogOutputFile(const struct stat& st);

} // namespace SharedDefs
