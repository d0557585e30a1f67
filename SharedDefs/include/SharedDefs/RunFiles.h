#pragma once
// The files of this run that no log output may write into: the tool's own
// files (ToolOwnFiles.h) as the loaded configuration names them, the inputs
// that configuration names (image bodies and head files, keys, the agent,
// the package, its extractor and its image-info file), the inputs a command
// line names, and the files a command writes itself (a read-back, a key).
//
// The logging configuration makes its outputs when the components load,
// before any command knows what it reads: an output looks here before it
// opens its file, and again before its next record whenever what is noted
// here has changed.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "SharedDefs/OutputDoor.h"
#include "SharedDefs/ParaArgs.h"

namespace SharedDefs {

// The files of a configuration just loaded, in place of those of the one
// before: its own files and inputs as args names them, and more (the image
// records' paths with their roles, the files a failed load's text names,
// whose roles are not told). unlisted, when not
// empty, says why more's names are not all there: until the next note, every
// file output is refused (log outputs and read-backs alike), as it may be one
// of them.
void NoteConfigFiles(const ParaArgs& args, const std::vector<RunInput>& more, const std::string& unlisted = "");

// Inputs added to those of the configuration in use between loads (a
// host's image record added to the set), beside them; the next
// NoteConfigFiles replaces them with the rest.
void NoteMoreConfigInputs(const std::vector<RunInput>& inputs);

// Inputs a command names itself (a command line's file arguments, the file
// of a host's eFuse burn or memory write); they stay noted for the rest of
// the process.
void NoteCommandInputs(const std::vector<std::string>& paths);

// Files a command writes itself (a read-back), noted before it writes them
// as the files their names will reach (SameFile.h, WillBePath): no log
// output lands in them, by whatever name or link it reaches them. They stay
// noted for the rest of the process.
void NoteCommandOutputs(const std::vector<std::string>& paths);

// Each of the two lists above keeps this many names. A name past it is said
// once on standard error, and from then on every file output is refused
// (log outputs and read-backs alike): it can no longer be told clear of the
// name that was not kept.
inline constexpr std::size_t MaxNotedCommandFiles = 4096;

// Changes whenever something is noted.
std::uint64_t RunFilesVersion();

// The output door's refusal (OutputDoor.h) of a log output at output, or "".
// The command's own outputs count as well. untilListed, when given, tells
// whether the refusal holds only until a load lists the configuration's
// names (the unlisted refusal of NoteConfigFiles): the next note without it
// may find the output clear.
std::string OutputOverRunFile(const std::string& output, bool* untilListed = nullptr);

// The output door's refusal of output as a file no role may be written onto
// (a read-back), checked against args and reads as well, or "".
std::string OutputOverRunInput(const std::string& output, const ParaArgs& args,
                               const std::vector<std::string>& reads = {});

} // namespace SharedDefs
