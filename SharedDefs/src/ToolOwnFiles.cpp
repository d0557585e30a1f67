#include "SharedDefs/ToolOwnFiles.h"

#include <dirent.h>
#include <time.h>
#include <link.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <mutex>
#include <string>
#include <tuple>
#include <vector>

#include "SharedDefs/ToolFolder.h"

namespace SharedDefs {

namespace {

// The programs each tool folder holds.
constexpr const char* kToolPrograms[] = {"BurnCore", "childreaper", "romprobe_test", "OtpKit/OtpBuilder"};

// The files the kernel has mapped executable into this process: the program
// and every shared object it loaded, by the names the kernel gives them
// (absolute, links resolved), whatever the loader was told.
void AddMappedObjects(std::vector<std::string>& files) {
    std::ifstream maps("/proc/self/maps");
    std::string line;
    while (std::getline(maps, line)) {
        char perms[5] = {};
        int path = 0;
        if (std::sscanf(line.c_str(), "%*x-%*x %4s %*s %*s %*s %n", perms, &path) < 1 || path == 0 ||
            perms[2] != 'x')
            continue;
        std::string file = line.substr(static_cast<std::size_t>(path));
        if (file.empty() || file.front() != '/') continue;
        // A file replaced on disk while mapped: its old name may still reach it.
        static const std::string deleted = " (deleted)";
        if (file.ends_with(deleted)) file.resize(file.size() - deleted.size());
        files.push_back(std::move(file));
    }
}

// The shared objects as the dynamic loader lists them: no file system is
// read, so they stay known where /proc cannot be read.
void AddLoadedObjects(std::vector<std::string>& files) {
    ::dl_iterate_phdr(
        [](dl_phdr_info* info, std::size_t, void* out) {
            if (info->dlpi_name && info->dlpi_name[0] == '/')
                static_cast<std::vector<std::string>*>(out)->emplace_back(info->dlpi_name);
            return 0;
        },
        &files);
}

// Whether name is a shared library's: lib<name>.so, with or without a version.
bool LibraryName(const std::string& name) {
    const std::size_t so = name.find(".so");
    return name.starts_with("lib") && so != std::string::npos && so > 3 &&
           (so + 3 == name.size() || name[so + 3] == '.');
}

// Every library a tool folder holds, loaded by this process or not: another
// program of the tool loads it.
void AddFolderLibraries(const std::string& folder, std::vector<std::string>& files) {
    DIR* dir = ::opendir(folder.c_str());
    if (!dir) return;
    while (const dirent* e = ::readdir(dir))
        if (LibraryName(e->d_name)) files.push_back(folder + "/" + e->d_name);
    ::closedir(dir);
}

// What the list below is made from: the tool folders as they stand (any
// entry added, removed or renamed changes a folder's times) and the objects
// the loader has added and removed. While none of it changes, the list is
// the same names, and each check looks at the files behind them anew.
struct ListingKey {
    std::vector<std::tuple<std::string, dev_t, ino_t, long, long, long, long>> folders;
    unsigned long long adds = 0, subs = 0;
    // A folder changed this recently may change again within the same tick
    // of its clock, leaving its times as they were: not kept.
    bool settled = true;
    bool operator==(const ListingKey& o) const { return folders == o.folders && adds == o.adds && subs == o.subs; }
};

constexpr long kSettleNs = 200'000'000;

bool Settled(const struct timespec& t, const struct timespec& now) {
    return (now.tv_sec - t.tv_sec) * 1'000'000'000L + (now.tv_nsec - t.tv_nsec) > kSettleNs;
}

ListingKey KeyNow(const std::vector<std::string>& tools) {
    ListingKey key;
    struct timespec now{};
    ::clock_gettime(CLOCK_REALTIME, &now);
    for (const std::string& tool : tools)
        for (const std::string& folder : {tool, tool + "/OtpKit"}) {
            struct stat st{};
            if (::stat(folder.c_str(), &st) != 0) st = {};
            key.settled = key.settled && Settled(st.st_mtim, now) && Settled(st.st_ctim, now);
            key.folders.emplace_back(folder, st.st_dev, st.st_ino, st.st_mtim.tv_sec, st.st_mtim.tv_nsec,
                                     st.st_ctim.tv_sec, st.st_ctim.tv_nsec);
        }
    ::dl_iterate_phdr(
        [](dl_phdr_info* info, std::size_t, void* out) {
            auto* k = static_cast<ListingKey*>(out);
            k->adds = info->dlpi_adds;
            k->subs = info->dlpi_subs;
            return 1; // the counts are the same in every entry
        },
        &key);
    return key;
}

std::vector<std::string> ListPrograms(const std::vector<std::string>& tools) {
    std::vector<std::string> files;
    for (const std::string& tool : tools) {
        for (const char* program : kToolPrograms) files.push_back(tool + "/" + program);
        AddFolderLibraries(tool, files);
    }
    AddMappedObjects(files);
    AddLoadedObjects(files);
    // The program running, even where no name reaches it any more.
    files.emplace_back("/proc/self/exe");
    std::sort(files.begin(), files.end());
    files.erase(std::unique(files.begin(), files.end()), files.end());
    return files;
}

// A leaf lock: the listing reads only the file system.
std::mutex gListMu;
ListingKey gListKey;
std::vector<std::string> gListed;
bool gListValid = false;

} // namespace

std::vector<RunInput> ToolOwnInputs(const ParaArgs& args) {
    std::vector<RunInput> own{
        {args.cfgfile, InputRole::ConfigurationInUse},
        {args.prmgrcfg_path, InputRole::ProductFile},
        {args.xmlfile, InputRole::EfuseXml},
        {args.xsdfile, InputRole::EfuseSchema},
    };
    for (const std::string& tool : ToolFolders()) {
        own.push_back({tool + "/config.ini", InputRole::ToolConfiguration});
        own.push_back({tool + "/PRMgrCfg.json", InputRole::ProductFile});
        own.push_back({tool + "/logging.conf", InputRole::LoggingConfiguration});
        own.push_back({tool + "/efuse_config.xml", InputRole::EfuseXml});
        own.push_back({tool + "/efuse_config.xsd", InputRole::EfuseSchema});
        own.push_back({tool + "/cfg.digest", InputRole::Digest});
    }
    return own;
}

std::vector<RunInput> ToolPrograms() {
    const std::vector<std::string> tools = ToolFolders();
    ListingKey key = KeyNow(tools);
    std::vector<std::string> files;
    {
        std::lock_guard<std::mutex> lk(gListMu);
        // A list kept was made while its folders were settled: the same
        // times now are settled still.
        if (gListValid && gListKey == key) files = gListed;
    }
    if (files.empty()) {
        files = ListPrograms(tools);
        std::lock_guard<std::mutex> lk(gListMu);
        gListValid = key.settled;
        gListKey = std::move(key);
        gListed = files;
    }
    std::vector<RunInput> programs;
    programs.reserve(files.size());
    for (std::string& file : files) programs.push_back({std::move(file), InputRole::ToolProgram});
    return programs;
}

const char* ToolOwnRoleText(InputRole role) {
    switch (role) {
    case InputRole::ConfigurationInUse: return "the configuration in use";
    case InputRole::ToolConfiguration: return "the configuration";
    case InputRole::ProductFile: return "the product file";
    case InputRole::LoggingConfiguration: return "the logging configuration";
    case InputRole::EfuseXml: return "the eFuse XML";
    case InputRole::EfuseSchema: return "the eFuse schema";
    case InputRole::Digest: return "the configuration digest";
    case InputRole::ToolProgram: return "a program or library of the tool";
    default: return nullptr;
    }
}

} // namespace SharedDefs
