#pragma once
// The one door out: every file a shipped library or program writes (a log
// output, a read-back, a key, a key as C source, a head file, an eFuse image
// or XML, a package's copy, a sync record, a configuration rewrite, the
// configuration digest) is opened here and nowhere else.
//
// The door checks the file an output opens, by its identity (device and
// file number, fstat on the descriptor), against every file of the run: the
// tool's own files, every file the run has read through the one reader
// (InputFile.h), the inputs the configuration in use or the record being
// loaded names, and the command's own inputs. Each of them is known with its
// role, and each output comes with its own; a write onto a file of the run is
// let through only where the one table of OutputDoor.cpp pairs the two roles
// (a regeneration rewriting the configuration it loaded, genkey making a
// configured key of its kind that is absent, genimghd writing its own
// section's configured head file, the digest renewing itself, a package copy
// renewing its own section's configured body), and only when no other role
// reads that file.
// A link onto a file of the run is refused, never written through.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>
#include <sys/types.h>

#include "SharedDefs/AtomicFile.h"
#include "SharedDefs/ParaArgs.h"
#include "SharedDefs/UniqueFd.h"

namespace SharedDefs {

// What a file is to the run.
enum class InputRole {
    ConfigurationInUse, // the configuration loaded
    ToolConfiguration,  // the tool folder's config.ini
    ProductFile,
    LoggingConfiguration,
    EfuseXml,
    EfuseSchema,
    Digest, // the record of the configuration's digest
    ToolProgram, // a program or library of the tool (ToolOwnFiles.h)
    ConfigBackup, // the configuration's backup a regeneration made and reads
    ImageBody,
    ImageHead,
    RawHead, // a signed raw head
    ChoiceFile, // a chip-id choice file of a flex section
    Package,
    Extractor,
    // A file the external reset command runs: the shell, and each word of
    // the command that names a file (its program, the script it is given).
    ResetCommand,
    ImageInfo, // the package's image-info file
    Key,
    NamedByConfiguration, // named by a configuration whose roles are not told (a failed load)
    CommandInput,         // named by the command itself
    // Read through the one reader and named by no role the door is told of:
    // where another entry tells the file's role, that role speaks for it.
    ReadByTheRun,
    Count, // not a role: how many there are, for a walk over every role; stays last
};

// A file of the run with its role. entry tells which one: the section of an
// image ("system", "flexfile1"), the kind of a key ("private", "public",
// "union").
struct RunInput {
    // A bare name is a file whose role is not told: no write is let onto it.
    RunInput(std::string p = "", InputRole r = InputRole::NamedByConfiguration, std::string e = "")
        : path(std::move(p)), role(r), entry(std::move(e)) {}
    std::string path;
    InputRole role;
    std::string entry;
};

// What a file written is.
enum class OutputRole {
    LogOutput,
    ReadBack,
    Key,       // entry: its kind, as RunInput's
    KeySource, // a key as C source
    Head,      // genimghd's; entry: the section
    BurnHead,  // the head a burn writes beside the body (genhead = 1); entry: the section
    EfuseImage,
    EfuseXml, // cfgtoxml's
    // The load's own writes, checked against the record being loaded
    // (OutputClaim::record) rather than the configuration it replaces.
    PackageCopy,
    SyncRecord,
    ConfigRewrite, // a regeneration's or product selection's rewrite of the configuration it loaded
    ConfigBackup,
    Digest,
    ExtractorInfo,   // the image-info file the package extractor is told to write
    ExtractorFolder, // the folder the package extractor is told to fill
    Count,           // not a role: how many there are, for a walk over every role; stays last
};

// A file about to be written, with what it is checked against beyond what
// the run has noted (RunFiles.h).
struct OutputClaim {
    OutputClaim(std::string p = "", OutputRole r = OutputRole::LogOutput, std::string e = "",
                const ParaArgs* rec = nullptr, std::vector<RunInput> in = {})
        : path(std::move(p)), role(r), entry(std::move(e)), record(rec), inputs(std::move(in)) {}
    std::string path;
    OutputRole role;
    std::string entry;
    // The record of the command, or of the load whose own write this is:
    // its tool's own files and the inputs it names (ConfigInputs). A load's
    // own write without one is refused.
    const ParaArgs* record;
    // Files the record names beyond ConfigInputs (its flex bodies and
    // choice files), and the files the command reads, with their roles.
    std::vector<RunInput> inputs;
};

// "<output> is ..." naming the file of the run and both roles, or "" when
// claim may be written: the check of the name as it stands, the same one
// every write below makes again on the file it opens. A load's own write is
// checked against its record, the tool's own files, what the run has read and
// the command's inputs; every other output against the configuration in use
// as noted as well, and it fails closed while that list is not whole. A log
// output is also kept off the files commands write.
std::string OutputRefusal(const OutputClaim& claim);

// The refusal of a folder a child is told to fill (OutputRole::ExtractorFolder,
// which OutputRefusal hands here): the folder, links followed, is refused
// when it is or holds at any depth (links followed, each folder once) a file
// of the run, by identity, or a tool folder; where it cannot be looked
// through whole (a folder that cannot be read, more entries than are looked
// at), it is refused as well. A folder not there yet is clear.
std::string FolderRefusal(const OutputClaim& claim);
// The words of FolderRefusal that tell its kind, for the advice of a caller
// that knows the key naming the folder: a folder of more entries than are
// looked through, the tool folder as the folder or in it, and a list of the
// run's files not whole yet (no other folder would do better).
inline constexpr const char* kFolderPastEntries = " entries, more than are looked through";
inline constexpr const char* kTheToolFolder = "the tool folder ";
inline constexpr const char* kMayBeAFileOfTheRun = " may be a file ";

// OutputRefusal before a command writes anything: a refusal is noted as the
// thread's file cause (FileCause::NamesAnInput) for the closing line and
// returned; a clear output is noted as a file the command writes (no log
// output lands in it), and "".
std::string ClaimOutput(const OutputClaim& claim);

// The inputs a loaded record names, each with its role.
std::vector<RunInput> ConfigInputs(const ParaArgs& args);

// The writes, each the only way to its kind of file. Each opens or stages
// the file without changing it, checks the file it reached as OutputRefusal
// does, and only then writes; a staged file is put in place only while its
// target is still the file checked. A refusal throws FileWriteError with
// Step::Refused and the refusal's text (noted as the thread's file cause
// unless claim is a log output); otherwise they fail as AtomicFile.h says.
void WriteOutput(const OutputClaim& claim, std::span<const std::uint8_t> data,
                 std::optional<mode_t> mode = std::nullopt, Existing existing = Existing::Replace);
void WriteOutput(const OutputClaim& claim, std::string_view data, std::optional<mode_t> mode = std::nullopt,
                 Existing existing = Existing::Replace);
StagedFile StageOutput(const OutputClaim& claim, std::span<const std::uint8_t> data,
                       std::optional<mode_t> mode = std::nullopt);
StagedFile StageCopy(const OutputClaim& claim, const std::string& src);
void CopyOutput(const OutputClaim& claim, const std::string& src);

// A file appended to or rewritten in place (a log output, a sync record):
// opened with flags (O_WRONLY or O_RDWR, O_APPEND, O_CREAT, O_EXCL, O_TRUNC)
// without blocking and only as a regular file; O_TRUNC is applied once the
// opened file is checked. Throws FileWriteError (Step::Refused) or
// InputFileError (Open or NotRegular). created, when given, tells whether
// this open made the file.
UniqueFd OpenOutput(const OutputClaim& claim, int flags, mode_t mode = 0666, bool* created = nullptr);

} // namespace SharedDefs
