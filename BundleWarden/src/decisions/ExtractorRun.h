#pragma once
// Starting the outside package extractor: its program path and the
// configured arguments as one argument vector, no shell, waited for without
// a time limit.
#include <string>
#include <vector>

#include "SharedDefs/ParaArgs.h"

namespace BundleWarden {

// The exit code of the program run with argv (argv[0] is its path); a child
// ended by a signal answers 128 plus the signal number. Throws
// std::system_error when it cannot be started or waited for.
int RunProgram(const std::vector<std::string>& argv);

// 0 when something exists at args.pkg_extract_exe; else FileNotExistErr
// after "<op> failed, pkg extract exe(<path>) not exist".
int ChkPkgExtractor(const SharedDefs::ParaArgs& args, const char* op);

// The checks, the run and its log lines, each line led by op. Answers 0 once
// the extractor exited with 0; FileNotExistErr (no program), PkgPathNotExistErr
// (no package, tested only with check_pkg), PkgExtractErr (other exit code) or
// ParameterError (could not be started).
int RunPkgExtractor(const SharedDefs::ParaArgs& args, const char* op, bool check_pkg);

} // namespace BundleWarden
