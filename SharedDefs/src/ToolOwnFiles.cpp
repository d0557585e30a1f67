#include "SharedDefs/ToolOwnFiles.h"

#include <sys/stat.h>

#include <filesystem>
#include <string_view>
#include <system_error>
#include <vector>

#include "SharedDefs/FileStat.h"
#include "SharedDefs/SameFile.h"
#include "SharedDefs/ToolFolder.h"

namespace SharedDefs {

namespace fs = std::filesystem;

namespace {

// "<name>.so" or "<name>.so.<digits and dots>".
bool SharedObjectName(std::string_view name) {
    for (std::size_t at = name.find(".so", 1); at != std::string_view::npos; at = name.find(".so", at + 1)) {
        const std::string_view rest = name.substr(at + 3);
        if (rest.empty()) return true;
        if (rest.size() > 1 && rest.front() == '.' &&
            rest.find_first_not_of("0123456789.") == std::string_view::npos)
            return true;
    }
    return false;
}

// Whether output is, once its links are followed, a program or library of
// the tool (see the header).
bool ToolProgram(const std::string& output, const std::string& tool_dir) {
    std::error_code ec;
    const fs::path real = fs::canonical(output, ec);
    if (ec) return false;
    const auto st = StatOf(real.string());
    if (!st || !S_ISREG(st->st_mode)) return false;
    const std::string folder = real.parent_path().string();
    if (!SameFile(folder, tool_dir) && !SameFile(folder, tool_dir + "/OtpKit")) return false;
    return (st->st_mode & 0111) != 0 || SharedObjectName(real.filename().string());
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

const char* ToolOwnRoleText(InputRole role) {
    switch (role) {
    case InputRole::ConfigurationInUse: return "the configuration in use";
    case InputRole::ToolConfiguration: return "the configuration";
    case InputRole::ProductFile: return "the product file";
    case InputRole::LoggingConfiguration: return "the logging configuration";
    case InputRole::EfuseXml: return "the eFuse XML";
    case InputRole::EfuseSchema: return "the eFuse schema";
    case InputRole::Digest: return "the configuration digest";
    default: return nullptr;
    }
}

bool IsToolProgram(const std::string& output) {
    for (const std::string& tool : ToolFolders())
        if (ToolProgram(output, tool)) return true;
    return false;
}

} // namespace SharedDefs
