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

std::string OutputOverToolFile(const std::string& output, const ParaArgs& args) {
    struct Own {
        const char* what;
        std::string path;
    };
    std::vector<Own> own{
        {"the configuration in use", args.cfgfile},
        {"the product file", args.prmgrcfg_path},
        {"the eFuse XML", args.xmlfile},
        {"the eFuse schema", args.xsdfile},
    };
    const std::vector<std::string> folders = ToolFolders();
    for (const std::string& tool : folders) {
        own.push_back({"the configuration", tool + "/config.ini"});
        own.push_back({"the product file", tool + "/PRMgrCfg.json"});
        own.push_back({"the logging configuration", tool + "/logging.conf"});
        own.push_back({"the eFuse XML", tool + "/efuse_config.xml"});
        own.push_back({"the eFuse schema", tool + "/efuse_config.xsd"});
    }
    for (const auto& file : own)
        if (SameFile(output, file.path)) return output + " is " + file.what + " " + file.path;
    for (const std::string& tool : folders)
        if (ToolProgram(output, tool)) return output + " is a program or library of the tool";
    return "";
}

} // namespace SharedDefs
