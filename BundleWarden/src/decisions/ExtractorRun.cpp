#include "ExtractorRun.h"

#include <spawn.h>
#include <sys/wait.h>

#include <cerrno>
#include <filesystem>
#include <system_error>

#include "ModLog.h"
#include "records/FileFacts.h"
#include "SharedDefs/ErrorCodes.h"
#include "SharedDefs/StrFormat.h"

extern char** environ;

using SharedDefs::StrFormat;

namespace BundleWarden {

namespace {

// "['a', 'b']" for the log line of a failed start.
std::string RenderArgv(const std::vector<std::string>& argv) {
    std::string out = "[";
    for (std::size_t i = 0; i < argv.size(); ++i) out += (i ? ", '" : "'") + argv[i] + "'";
    return out + "]";
}

} // namespace

int RunProgram(const std::vector<std::string>& argv) {
    if (argv.empty()) throw std::system_error(EINVAL, std::generic_category(), "no program to run");
    std::vector<char*> cargv;
    for (const std::string& a : argv) {
        if (a.find('\0') != std::string::npos)
            throw std::system_error(EINVAL, std::generic_category(), "argument holds a NUL byte");
        cargv.push_back(const_cast<char*>(a.c_str()));
    }
    cargv.push_back(nullptr);
    pid_t pid = 0;
    if (const int err = ::posix_spawn(&pid, argv[0].c_str(), nullptr, nullptr, cargv.data(), environ); err != 0)
        throw std::system_error(err, std::generic_category(), "cannot start " + argv[0]);
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0)
        if (errno != EINTR) throw std::system_error(errno, std::generic_category(), "cannot wait for " + argv[0]);
    if (WIFEXITED(status)) return WEXITSTATUS(status);
    if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
    return -1;
}

int ChkPkgExtractor(const SharedDefs::ParaArgs& args, const char* op) {
    if (PathExists(args.pkg_extract_exe)) return 0;
    ModLog().logError(StrFormat("%s failed, pkg extract exe(%s) not exist", op, args.pkg_extract_exe.c_str()));
    return SharedDefs::FileNotExistErr;
}

int RunPkgExtractor(const SharedDefs::ParaArgs& args, const char* op, bool check_pkg) {
    if (const int ret = ChkPkgExtractor(args, op); ret != 0) return ret;
    if (check_pkg && !PathExists(args.arg_pkg_path_val)) {
        ModLog().logError(StrFormat("%s failed, arg_pkg_path_val(%s) not exist", op, args.arg_pkg_path_val.c_str()));
        return SharedDefs::PkgPathNotExistErr;
    }
    std::vector<std::string> argv{args.pkg_extract_exe};
    if (args.pkg_extract_para_list)
        argv.insert(argv.end(), args.pkg_extract_para_list->begin(), args.pkg_extract_para_list->end());
    try {
        const int code = RunProgram(argv);
        if (code != 0) {
            ModLog().logError(StrFormat("%s failed, script excuted ret = 0x%08x", op, code));
            return SharedDefs::PkgExtractErr;
        }
    } catch (...) {
        ModLog().logError(StrFormat("%s except,  %s ", op, RenderArgv(argv).c_str()));
        return SharedDefs::ParameterError;
    }
    return 0;
}

} // namespace BundleWarden
