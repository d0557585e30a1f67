#include "SharedDefs/ToolOwnFiles.h"

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "SharedDefs/ToolFolder.h"

namespace SharedDefs {

namespace {

// The programs each tool folder holds.
constexpr const char* kToolPrograms[] = {"BurnCore", "childreaper", "romprobe_test", "OtpKit/OtpBuilder"};

// The files the kernel has mapped executable into this process: the program
// and every shared object it loaded, by the names the kernel gives them
// (absolute, links resolved), whatever the loader was told.
std::vector<std::string> MappedObjects() {
    std::vector<std::string> files;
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
        if (std::find(files.begin(), files.end(), file) == files.end()) files.push_back(std::move(file));
    }
    return files;
}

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
    std::vector<RunInput> programs;
    for (const std::string& tool : ToolFolders())
        for (const char* program : kToolPrograms) programs.push_back({tool + "/" + program, InputRole::ToolProgram});
    for (std::string& file : MappedObjects()) programs.push_back({std::move(file), InputRole::ToolProgram});
    // The program running, even where no name reaches it any more.
    programs.push_back({"/proc/self/exe", InputRole::ToolProgram});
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
