#include "LoaderCalls/ReadBackName.h"

#include <sys/stat.h>

#include "SharedDefs/FileStat.h"

namespace LoaderCalls {

std::string EFuseRbfName(const SharedDefs::ParaArgs& args) {
    const std::string& given = args.efuserbf;
    const std::size_t cut = given.rfind('/') == std::string::npos ? 0 : given.rfind('/') + 1;
    return given.substr(0, cut) + "line" + std::to_string(args.LineId) + "_" + given.substr(cut);
}

std::string ReadBackFolderProblem(const std::string& name) {
    const std::size_t slash = name.rfind('/');
    if (slash == std::string::npos) return "";
    const std::string folder = slash == 0 ? "/" : name.substr(0, slash);
    const auto st = SharedDefs::StatOf(folder);
    if (!st) return "the folder " + folder + " does not exist";
    if (!S_ISDIR(st->st_mode)) return folder + " is not a folder";
    return "";
}

} // namespace LoaderCalls
