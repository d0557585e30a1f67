#include "SharedDefs/OutputDoor.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <dirent.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <map>
#include <optional>
#include <set>
#include <system_error>

#include "InPlaceWrite.h"
#include "RegularOpen.h"
#include "RunFileKept.h"
#include "RunFilesNoted.h"
#include "SharedDefs/FileCause.h"
#include "SharedDefs/InputFile.h"
#include "SharedDefs/RunFiles.h"
#include "SharedDefs/SameFile.h"
#include "SharedDefs/ToolFolder.h"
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
    // The package load renews each configured image from the package, a
    // copy its own section's body only, and records its sync in the
    // package's image-info file.
    Allowance{OutputRole::PackageCopy, InputRole::ImageBody, true},
    Allowance{OutputRole::SyncRecord, InputRole::ImageInfo, false},
    // The extractor writes the configured image-info file anew, in its
    // folder or beside it.
    Allowance{OutputRole::ExtractorInfo, InputRole::ImageInfo, false},
    Allowance{OutputRole::ExtractorFolder, InputRole::ImageInfo, false},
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
    case InputRole::ResetCommand: return "a file the external reset command runs ([control] externreset)";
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
    case OutputRole::PackageCopy:
        return "the package's image copy" + (claim.entry.empty() ? std::string() : " for [" + claim.entry + "]");
    case OutputRole::SyncRecord: return "the sync record";
    case OutputRole::ConfigRewrite: return "the rewritten configuration";
    case OutputRole::ConfigBackup: return "the configuration's backup";
    case OutputRole::Digest: return "the configuration digest";
    case OutputRole::ExtractorInfo: return "the image-info file the package extractor writes";
    case OutputRole::ExtractorFolder: return "the folder the package extractor fills";
    case OutputRole::Count: break;
    }
    return "";
}

// What input is to the run, with its path.
std::string WhatItIs(const RunInput& input) {
    if (const char* own = ToolOwnRoleText(input.role)) return std::string(own) + " " + input.path;
    std::string text = "the input " + input.path;
    if (const std::string role = InputRoleText(input); !role.empty()) text += ", " + role;
    return text;
}

std::string Refusal(const OutputClaim& claim, const RunInput& input) {
    std::string text = claim.path + " is " + WhatItIs(input);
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
    struct stat st{};
    const bool there = ::stat(input.path.c_str(), &st) == 0;
    if (at.file) return there && SameId(st, *at.file);
    // A file that is there is not the place where nothing is yet: only a
    // name that reaches nothing is resolved (one look per folder of it).
    return !there && !at.willBe.empty() && WillBePath(input.path) == at.willBe;
}

// The first file of inputs that claim lands on and may not, or nullptr. A
// landing the table allows counts only when no other input of that file
// forbids it, which the walk over every input sees. A file read by the run
// speaks for itself only where no input tells its role.
const RunInput* Forbidding(const OutputClaim& claim, const Landing& at, const std::vector<RunInput>& inputs,
                           const detail::NotedRunFiles& noted, RunInput& readInput) {
    bool told = false;
    for (const RunInput& input : inputs) {
        if (!LandsOn(at, input)) continue;
        if (!Allowed(claim, input)) return &input;
        told = true;
    }
    if (told || !at.file) return nullptr;
    if (const detail::ReadFile* read = detail::FileReadAs(noted, *at.file)) {
        readInput = RunInput(read->path, InputRole::ReadByTheRun);
        return &readInput;
    }
    return nullptr;
}

// Why no output of claim's kind can be checked clear of the run's files
// now, or "".
std::string NotClear(const OutputClaim& claim, const detail::NotedRunFiles& noted) {
    const bool byTheLoad = WrittenByTheLoad(claim.role);
    if (byTheLoad && !claim.record)
        return claim.path + " is written by a load, but no record of that load is at hand to check it against";
    // A name that could not be kept may be this one: refuse rather than guess.
    if (noted.full)
        return claim.path + kMayBeAFileOfTheRun + "of the run: more than " + std::to_string(MaxNotedCommandFiles) +
               " were named, so no file output is checked clear of them (start the program again)";
    if (!byTheLoad && !noted.unlisted.empty())
        return claim.path + kMayBeAFileOfTheRun + "the configuration names: " + noted.unlisted +
               ", so no file output is checked clear of its names until a load of it gets through";
    return "";
}

// The files of the run with their roles, as claim (when given) is checked
// against them: the tool's own files first, then the files the command
// reads, so that a refusal names the file as the operator gave it where it
// can. A load's own write is kept off the configuration it replaces only
// with every (whether the files of both are to be kept, as a clean-up does).
std::vector<RunInput> RunInputsOf(const OutputClaim* claim, const detail::NotedRunFiles& noted, bool every) {
    const ParaArgs* record = claim ? claim->record : nullptr;
    std::vector<RunInput> inputs;
    if (record) inputs = ToolOwnInputs(*record);
    for (RunInput& input : ToolOwnInputs(noted.own)) inputs.push_back(std::move(input));
    for (RunInput& input : ToolPrograms()) inputs.push_back(std::move(input));
    if (claim) inputs.insert(inputs.end(), claim->inputs.begin(), claim->inputs.end());
    if (record)
        for (RunInput& input : ConfigInputs(*record)) inputs.push_back(std::move(input));
    if (every || !claim || !WrittenByTheLoad(claim->role))
        inputs.insert(inputs.end(), noted.configInputs.begin(), noted.configInputs.end());
    for (const std::string& path : noted.commandInputs) inputs.push_back({path, InputRole::CommandInput});
    return inputs;
}

// An empty name reaches no file that can be checked (a child may take it
// as its current folder): refused, never judged as nothing there.
std::string EmptyName(const OutputClaim& claim) {
    if (!claim.path.empty()) return "";
    const std::string what = OutputRoleText(claim);
    return (what.empty() ? std::string("a file output") : what) + " has an empty name, which names no file to check";
}

// OutputRefusal of claim landing at at.
std::string RefusalAt(const OutputClaim& claim, const Landing& at) {
    if (std::string empty = EmptyName(claim); !empty.empty()) return empty;
    const detail::NotedRunFiles noted = detail::NotedSnapshot();
    if (std::string why = NotClear(claim, noted); !why.empty()) return why;
    const std::vector<RunInput> inputs = RunInputsOf(&claim, noted, false);
    RunInput readInput;
    if (const RunInput* input = Forbidding(claim, at, inputs, noted, readInput)) return Refusal(claim, *input);
    // No log output lands in a file a command writes (a second write of a
    // command to one name replaces its first).
    if (claim.role == OutputRole::LogOutput)
        for (const std::string& written : noted.commandOutputs)
            if (LandsOn(at, {written})) return claim.path + " is a file the command writes, " + written;
    return "";
}

// A folder a child is told to fill holds nothing it may not replace: walked
// with its links followed, each folder once, up to this many entries.
constexpr std::size_t kMaxFolderEntries = 100000;

// The files of the run as a folder's walk meets them: by identity, or, for
// a file not there yet, by the place a create would make it.
class RunFileIndex {
public:
    RunFileIndex(const OutputClaim& claim, const detail::NotedRunFiles& noted, const std::string& realFolder)
        : claim_(claim), noted_(noted), realFolder_(realFolder), inputs_(RunInputsOf(&claim, noted, false)) {
        for (const RunInput& input : inputs_) {
            if (input.path.empty()) continue;
            struct stat st{};
            if (::stat(input.path.c_str(), &st) == 0) {
                byId_.emplace(Id(st), &input);
            } else if (std::string place = WillBePath(input.path); !place.empty()) {
                byPlace_.emplace(std::move(place), &input);
            }
        }
        for (const std::string& tool : ToolFolders()) {
            struct stat st{};
            if (::stat(tool.c_str(), &st) == 0) tools_.emplace(Id(st), tool);
        }
    }

    // Why claim's child may not write at entry (st its status, links
    // followed, or nullptr where it reaches nothing yet), or "".
    std::string Refusal(const std::string& entry, const struct stat* st) const {
        const std::string subject =
            entry == claim_.path ? claim_.path + " is " : claim_.path + " holds " + entry + ", which is ";
        const std::string end = ": " + OutputRoleText(claim_) + " holds no file of the run";
        bool told = false;
        const auto landed = [&](const RunInput* input) -> std::string {
            if (!Allowed(claim_, *input)) return subject + WhatItIs(*input) + end;
            told = true;
            return "";
        };
        if (!st) {
            const std::string place = WillBePath(entry);
            for (auto [it, last] = byPlace_.equal_range(place); !place.empty() && it != last; ++it)
                if (std::string refusal = landed(it->second); !refusal.empty()) return refusal;
            return "";
        }
        for (auto [it, last] = byId_.equal_range(Id(*st)); it != last; ++it)
            if (std::string refusal = landed(it->second); !refusal.empty()) return refusal;
        if (const auto tool = tools_.find(Id(*st)); tool != tools_.end())
            return subject + kTheToolFolder + tool->second + end;
        if (told) return "";
        // A file the run has read by a name in the folder is the child's
        // own earlier output; by a name elsewhere, that file's.
        for (const detail::ReadFile& read : noted_.reads)
            if (detail::IsTheFileRead(read, *st) && !Below(read.path))
                return subject + WhatItIs(RunInput(read.path, InputRole::ReadByTheRun)) + end;
        return "";
    }

private:
    using FileId = std::pair<dev_t, ino_t>;
    static FileId Id(const struct stat& st) { return {st.st_dev, st.st_ino}; }
    bool Below(const std::string& path) const {
        std::error_code ec;
        const std::string real = std::filesystem::canonical(path, ec).string();
        return !ec && !realFolder_.empty() && real.starts_with(realFolder_ + "/");
    }

    const OutputClaim& claim_;
    const detail::NotedRunFiles& noted_;
    std::string realFolder_;
    std::vector<RunInput> inputs_;
    std::multimap<FileId, const RunInput*> byId_;
    std::multimap<std::string, const RunInput*> byPlace_;
    std::map<FileId, std::string> tools_;
};

// The refusal of a folder claim's child is told to fill: the folder, links
// followed, and everything it holds at any depth.
std::string FolderRefusalAt(const OutputClaim& claim) {
    if (std::string empty = EmptyName(claim); !empty.empty()) return empty;
    const detail::NotedRunFiles noted = detail::NotedSnapshot();
    if (std::string why = NotClear(claim, noted); !why.empty()) return why;
    struct stat top{};
    if (::stat(claim.path.c_str(), &top) != 0) {
        // Nothing there: a folder the child makes holds nothing yet.
        const int err = errno;
        if (err == ENOENT) return "";
        return claim.path + " cannot be looked at (" + std::strerror(err) + "): " + OutputRoleText(claim) +
               " is not known to hold no file of the run";
    }
    std::error_code ec;
    const RunFileIndex index(claim, noted, std::filesystem::canonical(claim.path, ec).string());
    if (std::string refusal = index.Refusal(claim.path, &top); !refusal.empty() || !S_ISDIR(top.st_mode))
        return refusal;
    std::set<std::pair<dev_t, ino_t>> seen{{top.st_dev, top.st_ino}};
    std::vector<std::string> folders{claim.path};
    std::size_t entries = 0;
    while (!folders.empty()) {
        const std::string folder = std::move(folders.back());
        folders.pop_back();
        DIR* dir = ::opendir(folder.c_str());
        if (!dir) {
            const int err = errno;
            return claim.path + " holds " + folder + ", which cannot be looked through (" + std::strerror(err) +
                   "): " + OutputRoleText(claim) + " is not known to hold no file of the run";
        }
        std::string refusal;
        while (const dirent* e = ::readdir(dir)) {
            const std::string name = e->d_name;
            if (name == "." || name == "..") continue;
            if (++entries > kMaxFolderEntries) {
                refusal = claim.path + " holds more than " + std::to_string(kMaxFolderEntries) +
                          kFolderPastEntries + ": " + OutputRoleText(claim) +
                          " is not known to hold no file of the run";
                break;
            }
            const std::string entry = folder + "/" + name;
            struct stat st{};
            if (::stat(entry.c_str(), &st) != 0) {
                // A link that reaches nothing yet: the file a write through
                // it would make.
                refusal = index.Refusal(entry, nullptr);
                if (!refusal.empty()) break;
                continue;
            }
            refusal = index.Refusal(entry, &st);
            if (!refusal.empty()) break;
            if (S_ISDIR(st.st_mode) && seen.insert({st.st_dev, st.st_ino}).second) folders.push_back(entry);
        }
        ::closedir(dir);
        if (!refusal.empty()) return refusal;
    }
    return "";
}

// Throws the refusal, noted as the thread's file cause unless a log output's
// (whose refusal is its own line, never the command's cause).
[[noreturn]] void Refuse(const OutputClaim& claim, const std::string& refusal) {
    if (claim.role != OutputRole::LogOutput) NoteFileCause(FileCause::NamesAnInput, refusal);
    throw FileWriteError(FileWriteError::Step::Refused, EPERM, refusal);
}

// The clean-up of claim's write keeps every file of the run.
KeepFile KeptFor(const OutputClaim& claim) {
    return [&claim](const struct stat& st) { return detail::KeptByTheRun(st, &claim); };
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

// The files the external reset command runs: the shell it is run by, and
// each word of it that names a file (a path, or a file in the current
// folder), its quotes taken off. "dummy" runs nothing.
std::vector<RunInput> ResetCommandFiles(const std::string& command) {
    std::vector<RunInput> files;
    if (command.empty() || command == "dummy") return files;
    files.emplace_back("/bin/sh", InputRole::ResetCommand);
    std::size_t at = 0;
    while ((at = command.find_first_not_of(" \t", at)) != std::string::npos) {
        const std::size_t end = std::min(command.find_first_of(" \t", at), command.size());
        std::string word = command.substr(at, end - at);
        at = end;
        if (word.size() >= 2 && (word.front() == '"' || word.front() == '\'') && word.back() == word.front())
            word = word.substr(1, word.size() - 2);
        struct stat st{};
        if (!word.empty() && (word.find('/') != std::string::npos || ::stat(word.c_str(), &st) == 0))
            files.emplace_back(std::move(word), InputRole::ResetCommand);
    }
    return files;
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
    for (RunInput& input : ResetCommandFiles(a.externreset)) inputs.push_back(std::move(input));
    return inputs;
}

std::string OutputRefusal(const OutputClaim& claim) {
    if (claim.role == OutputRole::ExtractorFolder) return FolderRefusal(claim);
    return RefusalAt(claim, LandingOf(claim.path));
}

std::string FolderRefusal(const OutputClaim& claim) { return FolderRefusalAt(claim); }

bool detail::KeptByTheRun(const struct stat& st, const OutputClaim* claim) {
    const detail::NotedRunFiles noted = detail::NotedSnapshot();
    // Not known to be clear of the run's files: kept.
    if (noted.full || !noted.unlisted.empty()) return true;
    std::vector<RunInput> inputs = RunInputsOf(claim, noted, true);
    for (const std::string& path : noted.commandOutputs) inputs.push_back({path, InputRole::CommandInput});
    struct stat now{};
    for (const RunInput& input : inputs)
        if (!input.path.empty() && ::stat(input.path.c_str(), &now) == 0 && SameId(now, st)) return true;
    return detail::FileReadAs(noted, st) != nullptr;
}

std::string ClaimOutput(const OutputClaim& claim) {
    std::string refusal = OutputRefusal(claim);
    if (!refusal.empty()) {
        NoteFileCause(FileCause::NamesAnInput, refusal);
        return refusal;
    }
    if (claim.role != OutputRole::LogOutput && claim.role != OutputRole::ExtractorFolder)
        NoteCommandOutputs({claim.path});
    return "";
}

void WriteOutput(const OutputClaim& claim, std::span<const std::uint8_t> data, std::optional<mode_t> mode,
                 Existing existing) {
    Admit(claim);
    if (existing == Existing::Replace) {
        // Staged, so that the file it would replace is checked as reached.
        std::optional<StagedFile> staged;
        try {
            staged.emplace(Checked(claim, StagedFile::Write(claim.path, data, mode, KeptFor(claim))));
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
    WriteFileAtomic(claim.path, data, mode, existing, KeptFor(claim));
}

void WriteOutput(const OutputClaim& claim, std::string_view data, std::optional<mode_t> mode, Existing existing) {
    WriteOutput(claim, std::span(reinterpret_cast<const std::uint8_t*>(data.data()), data.size()), mode, existing);
}

StagedFile StageOutput(const OutputClaim& claim, std::span<const std::uint8_t> data, std::optional<mode_t> mode) {
    Admit(claim);
    return Checked(claim, StagedFile::Write(claim.path, data, mode, KeptFor(claim)));
}

StagedFile StageCopy(const OutputClaim& claim, const std::string& src) {
    Admit(claim);
    return Checked(claim, StagedFile::Copy(src, claim.path, KeptFor(claim)));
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
