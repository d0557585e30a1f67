#pragma once
// The files of this run that no log output may write into: the tool's own
// files (ToolOwnFiles.h) as the loaded configuration names them, the inputs
// that configuration names (image bodies and head files, keys, the agent,
// the package, its extractor and its image-info file), the inputs a command
// line names, the files the one reader opened, and the files a command
// writes itself (a read-back, a key).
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

// What a load found of the names of a configuration file it read: whether
// the load got through, and, when not all its names are listed, why not.
struct ConfigListing {
    std::string file;
    bool loaded = false;
    std::string unlisted;
};

// The files of a configuration just loaded, in place of those of the one
// before: its own files and inputs as args names them, and more (the image
// records' paths with their roles, the files a failed load's text names,
// whose roles are not told). A listing whose unlisted is not empty holds
// every file output refused (log outputs and read-backs alike), as it may be
// one of that file's names, until a load of the same file gets through: the
// same file by identity, whatever name it was loaded by, or the file under
// the same name, saved anew however it was saved. A load of another file
// does not lift it.
void NoteConfigFiles(const ParaArgs& args, const std::vector<RunInput>& more,
                     const std::vector<ConfigListing>& listings);
// The same with args.cfgfile's listing: got through unless unlisted says
// why its names are not all listed.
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
// The files the one reader opened are kept as their identities, one each,
// up to this many; past it every file output is refused as above.
inline constexpr std::size_t MaxNotedReadFiles = 65536;

// Changes whenever something is noted.
std::uint64_t RunFilesVersion();

// Whether the noted list waits for a load to list the configuration's names
// (the unlisted refusal of NoteConfigFiles): an output refused meanwhile
// may be found clear after the next note without it.
bool RunFilesAwaitListing();
// Why, while it waits: the unlisted text of that note; "" otherwise.
std::string RunFilesUnlisted();

} // namespace SharedDefs
