#include "SharedDefs/RunFiles.h"

#include <algorithm>
#include <atomic>
#include <mutex>

#include "SharedDefs/SameFile.h"
#include "SharedDefs/ToolOwnFiles.h"

namespace SharedDefs {

namespace {

struct Noted {
    ParaArgs own; // only the names OutputOverToolFile reads
    std::vector<std::string> configInputs;
    std::vector<std::string> commandInputs;
};

// A leaf lock: nothing here logs or calls out while holding it.
std::mutex gMu;
Noted gNoted;
std::atomic<std::uint64_t> gVersion{0};

// A command names a handful of files; a bound keeps a host that runs
// commands on many files from growing the list without end.
constexpr std::size_t kMaxCommandInputs = 256;

void AddNonEmpty(std::vector<std::string>& to, const std::string& path) {
    if (!path.empty()) to.push_back(path);
}

} // namespace

void NoteConfigFiles(const ParaArgs& args, const std::vector<std::string>& more) {
    Noted next;
    next.own.cfgfile = args.cfgfile;
    next.own.prmgrcfg_path = args.prmgrcfg_path;
    next.own.xmlfile = args.xmlfile;
    next.own.xsdfile = args.xsdfile;
    for (const std::string* path :
         {&args.keyfile, &args.keyfilebl, &args.privkeyfile, &args.pubkeyfile, &args.privkeyfilebl,
          &args.pubkeyfilebl, &args.aghead_biname, &args.ag_biname, &args.bl_sign_rawhd_biname, &args.blhead_biname,
          &args.bl_biname, &args.bl2head_biname, &args.bl2_biname, &args.sys_sign_rawhd_biname, &args.syshead_biname,
          &args.sys_biname, &args.cp_sys_biname, &args.cp_syshead_biname, &args.arg_pkg_path_val,
          &args.pkg_extract_exe})
        AddNonEmpty(next.configInputs, *path);
    for (const std::string& path : more) AddNonEmpty(next.configInputs, path);
    std::lock_guard<std::mutex> lk(gMu);
    next.commandInputs = std::move(gNoted.commandInputs);
    gNoted = std::move(next);
    gVersion.fetch_add(1);
}

void NoteCommandInputs(const std::vector<std::string>& paths) {
    std::lock_guard<std::mutex> lk(gMu);
    auto& noted = gNoted.commandInputs;
    bool added = false;
    for (const std::string& path : paths) {
        if (path.empty() || noted.size() >= kMaxCommandInputs ||
            std::find(noted.begin(), noted.end(), path) != noted.end())
            continue;
        noted.push_back(path);
        added = true;
    }
    if (added) gVersion.fetch_add(1);
}

std::uint64_t RunFilesVersion() { return gVersion.load(); }

std::string OutputOverRunFile(const std::string& output) {
    Noted noted;
    {
        std::lock_guard<std::mutex> lk(gMu);
        noted = gNoted;
    }
    if (std::string clash = OutputOverToolFile(output, noted.own); !clash.empty()) return clash;
    for (const auto* list : {&noted.configInputs, &noted.commandInputs})
        for (const std::string& input : *list)
            if (SameFile(output, input)) return output + " is the input " + input;
    return "";
}

} // namespace SharedDefs
