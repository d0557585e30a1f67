#include "SharedDefs/RunFiles.h"

#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <mutex>

#include "SharedDefs/FileCause.h"
#include "SharedDefs/SameFile.h"
#include "SharedDefs/ToolOwnFiles.h"

namespace SharedDefs {

namespace {

struct Noted {
    ParaArgs own; // only the names OutputOverToolFile reads
    std::vector<std::string> configInputs;
    std::vector<std::string> commandInputs;
    std::vector<std::string> commandOutputs;
    bool full = false; // a name was past the bound: nothing can be told clear of the list
    std::string unlisted; // why the configuration's names are not all listed
};

// A leaf lock: nothing here logs or calls out while holding it.
std::mutex gMu;
Noted gNoted;
std::atomic<std::uint64_t> gVersion{0};

void AddNonEmpty(std::vector<std::string>& to, const std::string& path) {
    if (!path.empty()) to.push_back(path);
}

// Said straight on standard error: the logging sits above this component.
void SayFull(const std::string& path) {
    const std::string line = "--- Logging error --- the list of the run's files is full (" +
                             std::to_string(MaxNotedCommandFiles) + " names) at " + path +
                             ": from now on no log file and no read-back file is written (start the program again)\n";
    (void)!::write(STDERR_FILENO, line.data(), line.size());
}

// Adds the new names of paths to list, up to the bound; under gMu.
bool AddBounded(std::vector<std::string>& list, const std::vector<std::string>& paths) {
    bool added = false;
    for (const std::string& path : paths) {
        if (path.empty() || std::find(list.begin(), list.end(), path) != list.end()) continue;
        if (list.size() >= MaxNotedCommandFiles) {
            if (!gNoted.full) SayFull(path);
            gNoted.full = added = true;
            continue;
        }
        list.push_back(path);
        added = true;
    }
    return added;
}

bool Remade(const std::vector<std::string>& remakes, const std::string& input) {
    return std::find(remakes.begin(), remakes.end(), input) != remakes.end();
}

// remakes: configuration inputs passed over (OutputOverRunInput).
std::string OverNoted(const std::string& output, const Noted& noted, bool withOutputs,
                      const std::vector<std::string>& remakes = {}) {
    // A name that could not be kept may be this one: refuse rather than guess.
    if (noted.full)
        return output + " may be a file of the run: more than " + std::to_string(MaxNotedCommandFiles) +
               " were named, so no file output is checked clear of them (start the program again)";
    if (!noted.unlisted.empty())
        return output + " may be a file the configuration names: " + noted.unlisted +
               ", so no file output is checked clear of its names (mend the configuration)";
    if (std::string clash = OutputOverToolFile(output, noted.own); !clash.empty()) return clash;
    for (const std::string& input : noted.configInputs)
        if (!Remade(remakes, input) && SameFile(output, input)) return output + " is the input " + input;
    for (const std::string& input : noted.commandInputs)
        if (SameFile(output, input)) return output + " is the input " + input;
    if (withOutputs)
        for (const std::string& written : noted.commandOutputs)
            if (SameFile(output, written)) return output + " is a file the command writes, " + written;
    return "";
}

Noted Snapshot() {
    std::lock_guard<std::mutex> lk(gMu);
    return gNoted;
}

// The files a command may make anew where the configuration names them
// (genkey's keys, genimghd's heads), and the files it never writes.
std::array<const std::string*, 11> MadeFields(const ParaArgs& a) {
    return {&a.keyfile,       &a.keyfilebl,     &a.privkeyfile,   &a.pubkeyfile,     &a.privkeyfilebl,
            &a.pubkeyfilebl,  &a.aghead_biname, &a.blhead_biname, &a.bl2head_biname, &a.syshead_biname,
            &a.cp_syshead_biname};
}
std::array<const std::string*, 10> ReadFields(const ParaArgs& a) {
    return {&a.ag_biname,     &a.bl_sign_rawhd_biname, &a.bl_biname,       &a.bl2_biname,
            &a.sys_sign_rawhd_biname, &a.sys_biname,   &a.cp_sys_biname,   &a.arg_pkg_path_val,
            &a.pkg_extract_exe,       &a.arg_chk_info_path};
}

} // namespace

std::vector<std::string> ConfigInputs(const ParaArgs& args) {
    std::vector<std::string> inputs;
    for (const std::string* path : MadeFields(args)) AddNonEmpty(inputs, *path);
    for (const std::string* path : ReadFields(args)) AddNonEmpty(inputs, *path);
    return inputs;
}

void NoteConfigFiles(const ParaArgs& args, const std::vector<std::string>& more, const std::string& unlisted) {
    Noted next;
    next.unlisted = unlisted;
    next.own.cfgfile = args.cfgfile;
    next.own.prmgrcfg_path = args.prmgrcfg_path;
    next.own.xmlfile = args.xmlfile;
    next.own.xsdfile = args.xsdfile;
    next.configInputs = ConfigInputs(args);
    for (const std::string& path : more) AddNonEmpty(next.configInputs, path);
    std::lock_guard<std::mutex> lk(gMu);
    next.commandInputs = std::move(gNoted.commandInputs);
    next.commandOutputs = std::move(gNoted.commandOutputs);
    next.full = gNoted.full;
    gNoted = std::move(next);
    gVersion.fetch_add(1);
}

void NoteMoreConfigInputs(const std::vector<std::string>& paths) {
    std::lock_guard<std::mutex> lk(gMu);
    bool added = false;
    for (const std::string& path : paths) {
        if (path.empty() || std::find(gNoted.configInputs.begin(), gNoted.configInputs.end(), path) !=
                                gNoted.configInputs.end())
            continue;
        gNoted.configInputs.push_back(path);
        added = true;
    }
    if (added) gVersion.fetch_add(1);
}

void NoteCommandInputs(const std::vector<std::string>& paths) {
    std::lock_guard<std::mutex> lk(gMu);
    if (AddBounded(gNoted.commandInputs, paths)) gVersion.fetch_add(1);
}

void NoteCommandOutputs(const std::vector<std::string>& paths) {
    // As the files they will be: a name given through a link, dangling or
    // not, is the file the link reaches, and a later change of the current
    // folder moves none of them. A name whose links loop makes no file and
    // is kept as given.
    std::vector<std::string> files;
    for (const std::string& path : paths) {
        if (path.empty()) continue;
        std::string file = WillBePath(path);
        files.push_back(file.empty() ? path : std::move(file));
    }
    std::lock_guard<std::mutex> lk(gMu);
    if (AddBounded(gNoted.commandOutputs, files)) gVersion.fetch_add(1);
}

std::uint64_t RunFilesVersion() { return gVersion.load(); }

std::string OutputOverRunFile(const std::string& output, bool* untilListed) {
    const Noted noted = Snapshot();
    std::string clash = OverNoted(output, noted, true);
    // OverNoted says a full list first: that one holds for the process.
    if (untilListed) *untilListed = !clash.empty() && !noted.full && !noted.unlisted.empty();
    return clash;
}

std::string OutputOverRunInput(const std::string& output, const ParaArgs& args,
                               const std::vector<std::string>& reads, const std::vector<std::string>& remakes) {
    if (std::string clash = OutputOverToolFile(output, args); !clash.empty()) return clash;
    for (const std::string& input : reads)
        if (SameFile(output, input)) return output + " is the input " + input;
    for (const std::string* input : MadeFields(args))
        if (!Remade(remakes, *input) && SameFile(output, *input)) return output + " is the input " + *input;
    for (const std::string* input : ReadFields(args))
        if (SameFile(output, *input)) return output + " is the input " + *input;
    return OverNoted(output, Snapshot(), false, remakes);
}

std::string ClaimCommandOutput(const std::string& output, const ParaArgs& args,
                               const std::vector<std::string>& reads, const std::vector<std::string>& remakes) {
    std::string clash = OutputOverRunInput(output, args, reads, remakes);
    if (!clash.empty()) {
        NoteFileCause(FileCause::NamesAnInput, clash);
        return clash;
    }
    NoteCommandOutputs({output});
    return "";
}

} // namespace SharedDefs
