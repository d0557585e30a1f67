#pragma once
// Starting the outside package extractor: its program path and the
// configured arguments as one argument vector, no shell, standard input from
// /dev/null, waited for at most args.pkg_extract_waittime seconds or until
// the operator's break (SharedDefs/UserBreak.h).
#include <string>
#include <vector>

#include "SharedDefs/ParaArgs.h"

namespace BundleWarden {

// 0 when something exists at args.pkg_extract_exe; else FileNotExistErr
// after "<op> failed, pkg extract exe(<path>) not exist".
int ChkPkgExtractor(const SharedDefs::ParaArgs& args, const char* op);

// The checks, the run and its log lines, each line led by op. Answers 0 once
// the extractor exited with 0; FileNotExistErr (no program), PkgPathNotExistErr
// (no package, tested only with check_pkg), PkgExtractErr (other exit code,
// or killed with its process group past the time limit), ParameterError
// (could not be started or waited for; the cause, the system's where it is
// the system's, is logged before the argument list), ChildReaperErr (the
// tool's own reaper is missing or broken, named with its folder) or
// DownloadBreakError (the operator's break ended it with its process group).
int RunPkgExtractor(const SharedDefs::ParaArgs& args, const char* op, bool check_pkg);

} // namespace BundleWarden
