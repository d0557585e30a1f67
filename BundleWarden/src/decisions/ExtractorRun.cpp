#include "ExtractorRun.h"

#include <cerrno>
#include <cstring>
#include <utility>

#include "ModLog.h"
#include "records/FileFacts.h"
#include "SetupArgs/AbsentKey.h"
#include "SetupArgs/IniFile.h"
#include "SetupArgs/RecordFiles.h"
#include "SharedDefs/ConfigRefusal.h"
#include "SharedDefs/ChildProcess.h"
#include "SharedDefs/ErrorCodes.h"
#include "SharedDefs/FileCause.h"
#include "SharedDefs/OutputDoor.h"
#include "SharedDefs/StrFormat.h"
#include "SharedDefs/UserBreak.h"

using SharedDefs::StrFormat;
using How = SharedDefs::ChildEnd::How;

namespace BundleWarden {

namespace {

// "['a', 'b']" for the log line of a failed start.
std::string RenderArgv(const std::vector<std::string>& argv) {
    std::string out = "[";
    for (std::size_t i = 0; i < argv.size(); ++i) out += (i ? ", '" : "'") + argv[i] + "'";
    return out + "]";
}

// A file of the package run named by a key of [package_info].
struct PackageFileKey {
    const char* key;
    const char* what;     // "the package extractor"
    const char* noun;     // "package extractor"
    const char* absent;   // what stands for it when the key is not given
    const char* relative; // where a relative path starts
    const char* unnamed;  // what else to do when the key names nothing
};
constexpr PackageFileKey kExtractor{"pkg_extract_exe", "the package extractor", "package extractor",
                                    "the tool folder's extractor when not given", "the tool folder",
                                    ", or leave the key out for the tool folder's extractor"};
constexpr PackageFileKey kPackage{"arg_pkg_path_val", "the package", "package", "none when not given",
                                  "the configuration's folder", ""};

// The closing line of a package file that cannot be used names the key it
// comes from: a default taken because the key is absent is said so, with
// the key that stands in its place; a key that names nothing is said so
// rather than as a file that is not there. A file the process had no
// descriptor left for is not at fault: the limit is.
void NoteUnusableFile(const SharedDefs::ParaArgs& args, const char* op, const PackageFileKey& file,
                      const std::string& path, const std::string& why, int code) {
    const char* const section = "package_info";
    const SetupArgs::IniFile* conf = args.cur_conf_parsed.get();
    const bool given = conf && conf->HasOption(section, file.key);
    const auto near = SetupArgs::NearKeyStanding(conf, section, file.key);
    std::string origin = StrFormat("section[%s] option[%s]", section, file.key);
    if (given && path.empty()) origin += " is empty";
    if (!given) origin += std::string(", ") + file.absent;
    if (near) origin += "; " + near->text;
    const std::string give = StrFormat("give the path of %s as [%s] %s", file.what, section, file.key);
    // Out of descriptors (InputProblem's words for EMFILE and ENFILE).
    std::string limit;
    for (const int err : {EMFILE, ENFILE})
        if (why == SharedDefs::FileLimitProblem(err)) limit = SharedDefs::FileLimitAdvice(err);
    const std::string hint =
        !limit.empty() ? limit
        : near         ? near->hint
        : path.empty() ? give + file.unnamed
        : given ? StrFormat("check the path given as [%s] %s (a relative one starts at %s)", section, file.key,
                            file.relative)
                : give;
    // "not exist" is the package run's own word for nothing there.
    const std::string fault = why == "not exist" ? "does not exist" : why;
    const std::string text = path.empty() ? StrFormat("%s: no %s is named (%s)", op, file.noun, origin.c_str())
                                          : StrFormat("%s: %s %s %s (%s)", op, file.what, path.c_str(),
                                                      fault.c_str(), origin.c_str());
    SharedDefs::NoteConfigRefusal(text, hint, code);
}

// What to give as the extractor's folder in place of one the output door
// refused (SharedDefs::FolderRefusal), by what the refusal says: "" where no
// other folder would help (the run's files cannot be told yet).
std::string ExtractorFolderAdvice(const std::string& refusal) {
    const std::string give = "give [package_info] arg_extract_dir_val ";
    if (refusal.find(SharedDefs::kFolderPastEntries) != std::string::npos)
        return give + "an empty folder, or one not there yet (the extractor makes it): a folder of that many "
                      "entries is not looked through for the run's files";
    if (refusal.find(SharedDefs::kTheToolFolder) != std::string::npos)
        return give + "a folder that neither is nor holds the tool folder: an empty one, or one not there yet";
    if (refusal.find(SharedDefs::kMayBeAFileOfTheRun) != std::string::npos) return "";
    return give + "an empty folder, or one not there yet, that neither is nor holds the tool folder and holds no "
                  "file of the run";
}

} // namespace

int ChkPkgExtractor(const SharedDefs::ParaArgs& args, const char* op) {
    if (PathExists(args.pkg_extract_exe)) return 0;
    ModLog().logError(StrFormat("%s failed, pkg extract exe(%s) not exist", op, args.pkg_extract_exe.c_str()));
    NoteUnusableFile(args, op, kExtractor, args.pkg_extract_exe, "does not exist", SharedDefs::FileNotExistErr);
    return SharedDefs::FileNotExistErr;
}

int RunPkgExtractor(const SharedDefs::ParaArgs& args, const char* op, bool check_pkg) {
    if (const int ret = ChkPkgExtractor(args, op); ret != 0) return ret;
    if (check_pkg)
        if (const std::string why = UnusableInput(args.arg_pkg_path_val); !why.empty()) {
            ModLog().logError(
                StrFormat("%s failed, arg_pkg_path_val(%s) %s", op, args.arg_pkg_path_val.c_str(), why.c_str()));
            NoteUnusableFile(args, op, kPackage, args.arg_pkg_path_val, why, SharedDefs::PkgPathNotExistErr);
            return SharedDefs::PkgPathNotExistErr;
        }
    // What the extractor is told to write is claimed as the load's own
    // write before it starts: it never writes onto a file of the run. An
    // empty name is refused there too: the extractor may take it as its
    // current folder.
    for (const auto& [path, role] : {std::pair{args.arg_chk_info_path, SharedDefs::OutputRole::ExtractorInfo},
                                     std::pair{args.pkg_extract_dir, SharedDefs::OutputRole::ExtractorFolder}}) {
        if (const std::string clash = SharedDefs::ClaimOutput(SetupArgs::LoadWrite(path, role, args));
            !clash.empty()) {
            ModLog().logError(StrFormat("%s refused, nothing extracted: %s", op, clash.c_str()));
            // The door names what the folder holds; the key that named it is
            // the one to change.
            if (role == SharedDefs::OutputRole::ExtractorFolder)
                if (std::string advice = ExtractorFolderAdvice(clash); !advice.empty())
                    SharedDefs::NoteFileAdvice(std::move(advice));
            return SharedDefs::ParameterError;
        }
    }
    std::vector<std::string> argv{args.pkg_extract_exe};
    if (args.pkg_extract_para_list)
        argv.insert(argv.end(), args.pkg_extract_para_list->begin(), args.pkg_extract_para_list->end());
    // A stopped command starts nothing (the wait below would end what it
    // started at once, but only once it had begun).
    if (SharedDefs::CommandStopped()) {
        ModLog().logError(StrFormat("%s stopped by %s, pkg extract exe not started", op,
                                    SharedDefs::BreakCause().c_str()));
        return SharedDefs::DownloadBreakError;
    }
    try {
        // The operator's break ends the extractor and its helpers at once: it
        // runs in a process group of its own, out of the terminal's reach.
        // A stop the command took before (during the target check, say)
        // ends it too: a stopped command starts nothing that runs on.
        const SharedDefs::ChildEnd end =
            SharedDefs::RunChild(argv, SharedDefs::Seconds(static_cast<double>(args.pkg_extract_waittime)),
                                 SharedDefs::SystemClock(), [] { return SharedDefs::CommandStopped(); });
        switch (end.how) {
        case How::Exited:
            if (end.value == 0) {
                // The image-info file is written anew: what a read of the
                // old one refused is no cause of what follows.
                SharedDefs::TakeConfigRefusal();
                return 0;
            }
            [[fallthrough]];
        case How::Signaled:
            ModLog().logError(StrFormat("%s failed, script excuted ret = 0x%08x", op, end.ShellStatus()));
            return SharedDefs::PkgExtractErr;
        case How::TimedOut:
            ModLog().logError(StrFormat("%s failed, pkg extract exe no end within %lld s, killed", op,
                                        static_cast<long long>(args.pkg_extract_waittime)));
            return SharedDefs::PkgExtractErr;
        case How::ReaperFailed:
            // The tool's own program, not the configured extractor.
            ModLog().logError(StrFormat("%s failed, %s; %s", op, end.cause.c_str(), end.advice.c_str()));
            return SharedDefs::ChildReaperErr;
        case How::SystemFailed:
            // The system's doing, not the configured extractor's.
            ModLog().logError(StrFormat("%s failed, %s: %s", op, end.cause.c_str(), end.advice.c_str()));
            break;
        case How::StartFailed:
            ModLog().logError(StrFormat("%s failed, could not start %s: %s", op, argv.front().c_str(),
                                        std::strerror(end.value)));
            break;
        case How::Lost:
            ModLog().logError(StrFormat("%s failed, %s", op, end.cause.c_str()));
            break;
        case How::Stopped:
            ModLog().logError(StrFormat("%s stopped by %s, pkg extract exe and its process group killed", op,
                                        SharedDefs::BreakCause().c_str()));
            return SharedDefs::DownloadBreakError;
        }
    } catch (...) {
    }
    ModLog().logError(StrFormat("%s except,  %s ", op, RenderArgv(argv).c_str()));
    return SharedDefs::ParameterError;
}

} // namespace BundleWarden
