#include "SharedDefs/OutputDoor.h"

#include <algorithm>
#include <cerrno>
#include <array>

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
    // The package load renews the configured images from the package, and
    // records its sync in the package's image-info file.
    Allowance{OutputRole::PackageCopy, InputRole::ImageBody, false},
    Allowance{OutputRole::SyncRecord, InputRole::ImageInfo, false},
};

bool Allowed(const OutputClaim& claim, const RunInput& input) {
    return std::any_of(kAllowed.begin(), kAllowed.end(), [&](const Allowance& a) {
        return a.output == claim.role && a.input == input.role && (!a.sameEntry || input.entry == claim.entry);
    });
}

// The outputs a load writes itself, before that load notes its files (the
// configuration's rewrite and backup, its digest, the package's copies and
// sync records): the configuration inputs the load before noted, which this
// load's note replaces, and the gaps of that list (RunFiles.h, unlisted and full)
// decide nothing about them. The tool's own files and what args names do.
bool WrittenByTheLoad(OutputRole role) {
    return role == OutputRole::ConfigRewrite || role == OutputRole::ConfigBackup || role == OutputRole::Digest ||
           role == OutputRole::PackageCopy || role == OutputRole::SyncRecord;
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

// The first file of inputs that claim lands on and may not, or nullptr. A
// landing the table allows counts only when no other input of that file
// forbids it, which the walk over every input sees.
const RunInput* Forbidding(const OutputClaim& claim, const std::vector<RunInput>& inputs) {
    for (const RunInput& input : inputs)
        if (!input.path.empty() && SameFile(claim.path, input.path) && !Allowed(claim, input)) return &input;
    return nullptr;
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

std::string OutputRefusal(const OutputClaim& claim, const ParaArgs* args, const std::vector<RunInput>& reads) {
    const detail::NotedRunFiles noted = detail::NotedSnapshot();
    // A name that could not be kept may be this one: refuse rather than guess.
    if (!WrittenByTheLoad(claim.role)) {
        if (noted.full)
            return claim.path + " may be a file of the run: more than " + std::to_string(MaxNotedCommandFiles) +
                   " were named, so no file output is checked clear of them (start the program again)";
        if (!noted.unlisted.empty())
            return claim.path + " may be a file the configuration names: " + noted.unlisted +
                   ", so no file output is checked clear of its names (mend the configuration)";
    }
    // The tool's own files first, then the files the command reads: a
    // refusal names the file as the operator gave it where it can.
    std::vector<RunInput> inputs;
    if (args) inputs = ToolOwnInputs(*args);
    for (RunInput& input : ToolOwnInputs(noted.own)) inputs.push_back(std::move(input));
    inputs.insert(inputs.end(), reads.begin(), reads.end());
    if (args)
        for (RunInput& input : ConfigInputs(*args)) inputs.push_back(std::move(input));
    if (!WrittenByTheLoad(claim.role))
        inputs.insert(inputs.end(), noted.configInputs.begin(), noted.configInputs.end());
    for (const std::string& path : noted.commandInputs) inputs.push_back({path, InputRole::CommandInput});
    if (const RunInput* input = Forbidding(claim, inputs)) return Refusal(claim, *input);
    if (IsToolProgram(claim.path)) return claim.path + " is a program or library of the tool";
    // No log output lands in a file a command writes (a second write of a
    // command to one name replaces its first).
    if (claim.role == OutputRole::LogOutput)
        for (const std::string& written : noted.commandOutputs)
            if (SameFile(claim.path, written)) return claim.path + " is a file the command writes, " + written;
    return "";
}

std::string ClaimOutput(const OutputClaim& claim, const ParaArgs* args, const std::vector<RunInput>& reads) {
    std::string refusal = OutputRefusal(claim, args, reads);
    if (!refusal.empty()) {
        NoteFileCause(FileCause::NamesAnInput, refusal);
        return refusal;
    }
    if (claim.role != OutputRole::LogOutput) NoteCommandOutputs({claim.path});
    return "";
}

namespace {

// The last guard of every write below.
void Admit(const OutputClaim& claim) {
    const std::string refusal = OutputRefusal(claim);
    if (refusal.empty()) return;
    // A log output's refusal is its own line, never the command's cause.
    if (claim.role != OutputRole::LogOutput) NoteFileCause(FileCause::NamesAnInput, refusal);
    throw FileWriteError(FileWriteError::Step::Refused, EPERM, refusal);
}

} // namespace

void WriteOutput(const OutputClaim& claim, std::span<const std::uint8_t> data, std::optional<mode_t> mode,
                 Existing existing) {
    Admit(claim);
    WriteFileAtomic(claim.path, data, mode, existing);
}

void WriteOutput(const OutputClaim& claim, std::string_view data, std::optional<mode_t> mode, Existing existing) {
    Admit(claim);
    WriteFileAtomic(claim.path, data, mode, existing);
}

StagedFile StageOutput(const OutputClaim& claim, std::span<const std::uint8_t> data, std::optional<mode_t> mode) {
    Admit(claim);
    return StagedFile::Write(claim.path, data, mode);
}

StagedFile StageCopy(const OutputClaim& claim, const std::string& src) {
    Admit(claim);
    return StagedFile::Copy(src, claim.path);
}

void CopyOutput(const OutputClaim& claim, const std::string& src) { StageCopy(claim, src).Commit(); }

UniqueFd OpenOutput(const OutputClaim& claim, int flags, mode_t mode, bool* created) {
    Admit(claim);
    return OpenRegularFile(claim.path, flags, mode, created);
}

} // namespace SharedDefs
