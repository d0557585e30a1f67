#include "SharedDefs/OutputDoor.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <optional>

#include "InPlaceWrite.h"
#include "RegularOpen.h"
#include "RunFilesNoted.h"
#include "SharedDefs/FileCause.h"
#include "SharedDefs/InputFile.h"
#include "SharedDefs/RunFiles.h"
#include "SharedDefs/SameFile.h"
#include "SharedDefs/ToolOwnFiles.h"

namespace SharedDefs {

namespace {

// The writes onto a file of the run that a command is there to make. Every
// other landing on a file of the run is refused, and so is a write that one
// of these lets onto a file another role reads as well.
struct Allowance {
    OutputRole output;
    InputRole input;
    bool sameEntry; // only the input of the output's own entry (section, key kind)
};
constexpr std::array kAllowed{
    // A regeneration or product selection rewrites the configuration it loaded.
    Allowance{OutputRole::ConfigRewrite, InputRole::ConfigurationInUse, false},
    Allowance{OutputRole::ConfigRewrite, InputRole::ToolConfiguration, false},
    // genkey makes a configured key of its kind while it is absent (the key
    // write itself never replaces an existing file).
    Allowance{OutputRole::Key, InputRole::Key, true},
    // genimghd writes its own section's configured head file.
    Allowance{OutputRole::Head, InputRole::ImageHead, true},
    // The record of the configuration's digest renews itself.
    Allowance{OutputRole::Digest, InputRole::Digest, false},
    // A regeneration renews the backup it made and reads.
    Allowance{OutputRole::ConfigBackup, InputRole::ConfigBackup, false},
    // The package load renews the configured images from the package, and
    // records its sync in the package's image-info file.
    Allowance{OutputRole::PackageCopy, InputRole::ImageBody, false},
    Allowance{OutputRole::SyncRecord, InputRole::ImageInfo, false},
    // The extractor writes the configured image-info file anew.
    Allowance{OutputRole::ExtractorInfo, InputRole::ImageInfo, false},
};

bool Allowed(const OutputClaim& claim, const RunInput& input) {
    return std::any_of(kAllowed.begin(), kAllowed.end(), [&](const Allowance& a) {
        return a.output == claim.role && a.input == input.role && (!a.sameEntry || input.entry == claim.entry);
    });
}

// The outputs a load writes itself (the configuration's rewrite and backup,
// its digest, the package's copies and sync records, the extractor's files):
// checked against the record being loaded, which the claim carries, never
// against the configuration that load replaces or the gaps of its list
// (RunFiles.h, unlisted and full), which would keep the next good load out.
bool WrittenByTheLoad(OutputRole role) {
    switch (role) {
    case OutputRole::ConfigRewrite:
    case OutputRole::ConfigBackup:
    case OutputRole::Digest:
    case OutputRole::PackageCopy:
    case OutputRole::SyncRecord:
    case OutputRole::ExtractorInfo:
    case OutputRole::ExtractorFolder: return true;
    default: return false;
    }
}

std::string Section(const std::string& entry) { return entry.empty() ? "its section" : "[" + entry + "]"; }

// What an input is to the run, after its path; "" where the path says enough
// (a file the command names, or one of a configuration whose roles are not told).
std::string InputRoleText(const RunInput& input) {
    switch (input.role) {
    case InputRole::ImageBody: return "the image file of " + Section(input.entry);
    case InputRole::ImageHead: return "the head file of " + Section(input.entry);
    case InputRole::RawHead: return "the signed raw head of " + Section(input.entry);
    case InputRole::ChoiceFile: return "a chip-id choice file of " + Section(input.entry);
    case InputRole::Package: return "the package";
    case InputRole::Extractor: return "the package extractor";
    case InputRole::ImageInfo: return "the package's image-info file";
    case InputRole::Key: return "the configured " + (input.entry.empty() ? std::string() : input.entry + " ") + "key";
    case InputRole::ReadByTheRun: return "a file this run has read";
    case InputRole::ConfigBackup: return "the configuration's backup";
    case InputRole::NamedByConfiguration: return input.entry.empty() ? "" : "named by " + input.entry;
    default: return "";
    }
}

// What the output is, for the refusal; "" for a log output, whose own line says it.
std::string OutputRoleText(const OutputClaim& claim) {
    switch (claim.role) {
    case OutputRole::LogOutput: return "";
    case OutputRole::ReadBack: return "the read-back file";
    case OutputRole::Key: return "the new key";
    case OutputRole::KeySource: return "the key's C source";
    case OutputRole::Head: return "the head file genimghd makes for " + Section(claim.entry);
    case OutputRole::BurnHead: return "the head the burn makes for " + Section(claim.entry) + " (genhead = 1)";
    case OutputRole::EfuseImage: return "the eFuse image";
    case OutputRole::EfuseXml: return "the eFuse XML made from the configuration";
    case OutputRole::PackageCopy: return "the package's image copy";
    case OutputRole::SyncRecord: return "the sync record";
    case OutputRole::ConfigRewrite: return "the rewritten configuration";
    case OutputRole::ConfigBackup: return "the configuration's backup";
    case OutputRole::Digest: return "the configuration digest";
    case OutputRole::ExtractorInfo: return "the image-info file the package extractor writes";
    case OutputRole::ExtractorFolder: return "the folder the package extractor fills";
    }
    return "";
}

std::string Refusal(const OutputClaim& claim, const RunInput& input) {
    std::string text = claim.path;
    if (const char* own = ToolOwnRoleText(input.role)) {
        text += std::string(" is ") + own + " " + input.path;
    } else {
        text += " is the input " + input.path;
        if (const std::string role = InputRoleText(input); !role.empty()) text += ", " + role;
    }
    if (const std::string role = OutputRoleText(claim); !role.empty()) text += ": " + role + " never replaces it";
    return text;
}

// Where an output is: the file it reaches now (its status, links followed),
// or, when none is there yet, the place a create would make it.
struct Landing {
    std::optional<struct stat> file;
    std::string willBe;
};

Landing LandingOf(const std::string& path) {
    Landing at;
    struct stat st{};
    if (::stat(path.c_str(), &st) == 0) at.file = st;
    else at.willBe = WillBePath(path);
    return at;
}

bool SameId(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

// Whether input is the file at: the same file by identity, or, where
// nothing is there yet, the same place by its resolved name.
bool LandsOn(const Landing& at, const RunInput& input) {
    if (input.path.empty()) return false;
    if (at.file) {
        struct stat st{};
        return ::stat(input.path.c_str(), &st) == 0 && SameId(st, *at.file);
    }
    return !at.willBe.empty() && WillBePath(input.path) == at.willBe;
}

// The first file of inputs that claim lands on and may not, or nullptr. A
// landing the table allows counts only when no other input of that file
// forbids it, which the walk over every input sees. A file read by the run
// speaks for itself only where no input tells its role.
const RunInput* Forbidding(const OutputClaim& claim, const Landing& at, const std::vector<RunInput>& inputs,
                           const std::vector<detail::ReadFile>& reads, RunInput& readInput) {
    bool told = false;
    for (const RunInput& input : inputs) {
        if (!LandsOn(at, input)) continue;
        if (!Allowed(claim, input)) return &input;
        told = true;
    }
    if (told || !at.file) return nullptr;
    // A file read counts while the name it was read by still reaches it:
    // once it is gone, its number may be a new file's.
    struct stat now{};
    for (const detail::ReadFile& read : reads)
        if (read.dev == at.file->st_dev && read.ino == at.file->st_ino && ::stat(read.path.c_str(), &now) == 0 &&
            SameId(now, *at.file)) {
            readInput = RunInput(read.path, InputRole::ReadByTheRun);
            return &readInput;
        }
    return nullptr;
}

// OutputRefusal of claim landing at at.
std::string RefusalAt(const OutputClaim& claim, const Landing& at) {
    const detail::NotedRunFiles noted = detail::NotedSnapshot();
    const bool byTheLoad = WrittenByTheLoad(claim.role);
    if (byTheLoad && !claim.record)
        return claim.path + " is written by a load, but no record of that load is at hand to check it against";
    // A name that could not be kept may be this one: refuse rather than guess.
    if (noted.full)
        return claim.path + " may be a file of the run: more than " + std::to_string(MaxNotedCommandFiles) +
               " were named, so no file output is checked clear of them (start the program again)";
    if (!byTheLoad && !noted.unlisted.empty())
        return claim.path + " may be a file the configuration names: " + noted.unlisted +
               ", so no file output is checked clear of its names until a load of it gets through";
    // The tool's own files first, then the files the command reads: a
    // refusal names the file as the operator gave it where it can.
    std::vector<RunInput> inputs;
    if (claim.record) inputs = ToolOwnInputs(*claim.record);
    for (RunInput& input : ToolOwnInputs(noted.own)) inputs.push_back(std::move(input));
    inputs.insert(inputs.end(), claim.inputs.begin(), claim.inputs.end());
    if (claim.record)
        for (RunInput& input : ConfigInputs(*claim.record)) inputs.push_back(std::move(input));
    if (!byTheLoad) inputs.insert(inputs.end(), noted.configInputs.begin(), noted.configInputs.end());
    for (const std::string& path : noted.commandInputs) inputs.push_back({path, InputRole::CommandInput});
    RunInput readInput;
    if (const RunInput* input = Forbidding(claim, at, inputs, noted.reads, readInput)) return Refusal(claim, *input);
    if (IsToolProgram(claim.path)) return claim.path + " is a program or library of the tool";
    // No log output lands in a file a command writes (a second write of a
    // command to one name replaces its first).
    if (claim.role == OutputRole::LogOutput)
        for (const std::string& written : noted.commandOutputs)
            if (LandsOn(at, {written})) return claim.path + " is a file the command writes, " + written;
    return "";
}

// Throws the refusal, noted as the thread's file cause unless a log output's
// (whose refusal is its own line, never the command's cause).
[[noreturn]] void Refuse(const OutputClaim& claim, const std::string& refusal) {
    if (claim.role != OutputRole::LogOutput) NoteFileCause(FileCause::NamesAnInput, refusal);
    throw FileWriteError(FileWriteError::Step::Refused, EPERM, refusal);
}

// The check of the name before anything is opened or staged.
void Admit(const OutputClaim& claim) {
    if (std::string refusal = RefusalAt(claim, LandingOf(claim.path)); !refusal.empty()) Refuse(claim, refusal);
}

// The check of the file a staging reached, links followed: the temporary
// file goes with staged when it is refused, the target untouched.
StagedFile Checked(const OutputClaim& claim, StagedFile staged) {
    Landing at;
    if (staged.TargetStatus()) at.file = *staged.TargetStatus();
    else at.willBe = WillBePath(staged.Target());
    if (std::string refusal = RefusalAt(claim, at); !refusal.empty()) Refuse(claim, refusal);
    return staged;
}

} // namespace

std::vector<RunInput> ConfigInputs(const ParaArgs& a) {
    const std::array<RunInput, 21> named{{
        {a.keyfile, InputRole::Key, "union"},
        {a.keyfilebl, InputRole::Key, "union"},
        {a.privkeyfile, InputRole::Key, "private"},
        {a.privkeyfilebl, InputRole::Key, "private"},
        {a.pubkeyfile, InputRole::Key, "public"},
        {a.pubkeyfilebl, InputRole::Key, "public"},
        {a.ag_biname, InputRole::ImageBody, "agentboot"},
        {a.aghead_biname, InputRole::ImageHead, "agentboot"},
        {a.bl_biname, InputRole::ImageBody, "bootloader"},
        {a.blhead_biname, InputRole::ImageHead, "bootloader"},
        {a.bl_sign_rawhd_biname, InputRole::RawHead, "bootloader"},
        {a.bl2_biname, InputRole::ImageBody, "bootld2"},
        {a.bl2head_biname, InputRole::ImageHead, "bootld2"},
        {a.sys_biname, InputRole::ImageBody, "system"},
        {a.syshead_biname, InputRole::ImageHead, "system"},
        {a.sys_sign_rawhd_biname, InputRole::RawHead, "system"},
        {a.cp_sys_biname, InputRole::ImageBody, "cp_system"},
        {a.cp_syshead_biname, InputRole::ImageHead, "cp_system"},
        {a.arg_pkg_path_val, InputRole::Package, ""},
        {a.pkg_extract_exe, InputRole::Extractor, ""},
        {a.arg_chk_info_path, InputRole::ImageInfo, ""},
    }};
    std::vector<RunInput> inputs;
    for (const RunInput& input : named)
        if (!input.path.empty()) inputs.push_back(input);
    return inputs;
}

std::string OutputRefusal(const OutputClaim& claim) { return RefusalAt(claim, LandingOf(claim.path)); }

std::string ClaimOutput(const OutputClaim& claim) {
    std::string refusal = OutputRefusal(claim);
    if (!refusal.empty()) {
        NoteFileCause(FileCause::NamesAnInput, refusal);
        return refusal;
    }
    if (claim.role != OutputRole::LogOutput) NoteCommandOutputs({claim.path});
    return "";
}

void WriteOutput(const OutputClaim& claim, std::span<const std::uint8_t> data, std::optional<mode_t> mode,
                 Existing existing) {
    Admit(claim);
    if (existing == Existing::Replace) {
        // Staged, so that the file it would replace is checked as reached.
        std::optional<StagedFile> staged;
        try {
            staged.emplace(Checked(claim, StagedFile::Write(claim.path, data, mode)));
        } catch (const FileWriteError& e) {
            if (!detail::FolderRefusedNewFile(e)) throw;
            // A folder that takes no new file: the write goes into the file
            // itself, once the file that open reached is checked.
            detail::WriteInPlace(claim.path, data, mode, e, [&](const struct stat& st) {
                if (std::string refusal = RefusalAt(claim, Landing{st, ""}); !refusal.empty()) Refuse(claim, refusal);
            });
            return;
        }
        staged->Commit();
        return;
    }
    // Never over an existing file: the name checked is the file made.
    WriteFileAtomic(claim.path, data, mode, existing);
}

void WriteOutput(const OutputClaim& claim, std::string_view data, std::optional<mode_t> mode, Existing existing) {
    WriteOutput(claim, std::span(reinterpret_cast<const std::uint8_t*>(data.data()), data.size()), mode, existing);
}

StagedFile StageOutput(const OutputClaim& claim, std::span<const std::uint8_t> data, std::optional<mode_t> mode) {
    Admit(claim);
    return Checked(claim, StagedFile::Write(claim.path, data, mode));
}

StagedFile StageCopy(const OutputClaim& claim, const std::string& src) {
    Admit(claim);
    return Checked(claim, StagedFile::Copy(src, claim.path));
}

void CopyOutput(const OutputClaim& claim, const std::string& src) { StageCopy(claim, src).Commit(); }

UniqueFd OpenOutput(const OutputClaim& claim, int flags, mode_t mode, bool* created) {
    Admit(claim);
    struct stat st{};
    bool made = false;
    UniqueFd fd = detail::OpenRegular(claim.path, flags & ~O_TRUNC, mode, st, &made);
    if (created) *created = made;
    // The file opened, whatever name or link reached it: nothing is written
    // into a file of the run, and a file this open made for nothing goes.
    if (std::string refusal = RefusalAt(claim, Landing{st, ""}); !refusal.empty()) {
        if (made) ::unlink(claim.path.c_str());
        Refuse(claim, refusal);
    }
    if ((flags & O_TRUNC) && ::ftruncate(fd.get(), 0) != 0) {
        const int err = errno;
        throw InputFileError(InputFault::Open, err, "cannot empty " + claim.path + ": " + std::strerror(err));
    }
    return fd;
}

} // namespace SharedDefs
