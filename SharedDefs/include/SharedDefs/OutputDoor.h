#pragma once
// The one door out: every file a shipped library or program writes (a log
// output, a read-back, a key, a key as C source, a head file, an eFuse image
// or XML, a package's copy, a sync record, a configuration rewrite, the
// configuration digest) is opened here and nowhere else.
//
// The door refuses the files of the run by file identity (SameFile.h): the
// tool's own files, the inputs the loaded configuration names (RunFiles.h),
// the files a command reads. Each of them is known with its role, and each
// output comes with its own; a write onto a file of the run is let through
// only where the one table of OutputDoor.cpp pairs the two roles (a
// regeneration rewriting the configuration it loaded, genkey making a
// configured key of its kind that is absent, genimghd writing its own
// section's configured head file, the digest renewing itself), and only
// when no other role reads that file.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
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
    ImageBody,
    ImageHead,
    RawHead, // a signed raw head
    ChoiceFile, // a chip-id choice file of a flex section
    Package,
    Extractor,
    ImageInfo, // the package's image-info file
    Key,
    NamedByConfiguration, // named by a configuration whose roles are not told (a failed load)
    CommandInput,         // named by the command itself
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
    PackageCopy,
    SyncRecord,
    ConfigRewrite, // a regeneration's or product selection's rewrite of the configuration it loaded
    ConfigBackup,
    Digest,
};

struct OutputClaim {
    std::string path;
    OutputRole role;
    std::string entry;
};

// "<output> is ..." naming the file of the run and both roles, or "" when
// claim may be written. Checked against the tool's own files (of args when
// given, and of the tool folders), the inputs args names, reads, and every
// file noted in RunFiles.h; a log output also against the files commands
// write. Fails closed while the noted list is not whole.
std::string OutputRefusal(const OutputClaim& claim, const ParaArgs* args = nullptr,
                          const std::vector<RunInput>& reads = {});

// OutputRefusal before a command writes anything: a refusal is noted as the
// thread's file cause (FileCause::NamesAnInput) for the closing line and
// returned; a clear output is noted as a file the command writes (no log
// output lands in it), and "".
std::string ClaimOutput(const OutputClaim& claim, const ParaArgs* args = nullptr,
                        const std::vector<RunInput>& reads = {});

// The inputs a loaded record names, each with its role.
std::vector<RunInput> ConfigInputs(const ParaArgs& args);

// The writes. Each asks the door again at the moment it opens (the last
// guard, whatever checked before) and throws FileWriteError with
// Step::Refused and the refusal's text (noted as the thread's file cause)
// when the claim lands on a file of the run; otherwise they are the
// writes of AtomicFile.h.
void WriteOutput(const OutputClaim& claim, std::span<const std::uint8_t> data,
                 std::optional<mode_t> mode = std::nullopt, Existing existing = Existing::Replace);
void WriteOutput(const OutputClaim& claim, std::string_view data, std::optional<mode_t> mode = std::nullopt,
                 Existing existing = Existing::Replace);
StagedFile StageOutput(const OutputClaim& claim, std::span<const std::uint8_t> data,
                       std::optional<mode_t> mode = std::nullopt);
StagedFile StageCopy(const OutputClaim& claim, const std::string& src);
void CopyOutput(const OutputClaim& claim, const std::string& src);

// A file appended to or rewritten in place (a log output, a sync record):
// OpenRegularFile (InputFile.h) with flags, once the door let claim
// through. Throws FileWriteError (Step::Refused) or InputFileError.
UniqueFd OpenOutput(const OutputClaim& claim, int flags, mode_t mode = 0666, bool* created = nullptr);

} // namespace SharedDefs
