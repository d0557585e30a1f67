#pragma once
// The files of a configuration as a load of it names them, for a program that
// writes beside the tool without loading its configuration (the standalone
// eFuse program): it keeps off what the tool's commands keep off after the
// same load, the load's defaults included (the agent in the tool folder, the
// package's image-info file beside the package).
#include <string>

namespace SetupArgs {

// Notes the files of cfgfile ("" for the tool folder's config.ini) as those
// of the configuration in use (SharedDefs::NoteConfigFiles), as the record a
// load of it makes names them. The file is read with the load's own reading
// and checks, as the pre-load reads it: nothing is published, adopted or
// written (no digest). Where no file is there, the files a load takes by
// default are named: the agent agentboot.bin and the image-info file
// imagedata.json in the tool folder. A file the load refuses may name any file (its defaults
// are not known): every file output is then refused, with the cause
// (RunFiles.h, unlisted).
void NoteConfigAsLoaded(const std::string& cfgfile);

} // namespace SetupArgs
