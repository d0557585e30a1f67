#pragma once
// The files of this run that no log output may write into: the tool's own
// files (ToolOwnFiles.h) as the loaded configuration names them, the inputs
// that configuration names (image bodies and head files, keys, the agent,
// the package and its extractor) and the inputs a command line names.
//
// The logging configuration makes its outputs when the components load,
// before any command knows what it reads: an output looks here before it
// opens its file, and again before its next record whenever what is noted
// here has changed.
#include <cstdint>
#include <string>
#include <vector>

#include "SharedDefs/ParaArgs.h"

namespace SharedDefs {

// The files of a configuration just loaded, in place of those of the one
// before: its own files and inputs as args names them, and more (the image
// records' paths).
void NoteConfigFiles(const ParaArgs& args, const std::vector<std::string>& more);

// Inputs a command names itself (a command line's file arguments, the file
// of a host's eFuse burn or memory write); they stay noted for the rest of
// the process.
void NoteCommandInputs(const std::vector<std::string>& paths);

// Changes whenever something is noted.
std::uint64_t RunFilesVersion();

// "<output> is <which file> <path>" for the noted file or tool file that
// writing output would change (OutputOverToolFile, OutputOverInput), or "".
std::string OutputOverRunFile(const std::string& output);

} // namespace SharedDefs
