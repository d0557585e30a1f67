#pragma once
// The name of a line's eFuse read-back file, and the check of its folder
// that a command makes before it connects.
#include <string>

#include "SharedDefs/ParaArgs.h"

namespace LoaderCalls {

// "line<N>_" before the file's own name of args.efuserbf, in the folder that
// name gives: "efuse.bin" on line 2 is "line2_efuse.bin", "sub/rb.bin" on
// line 0 is "sub/line0_rb.bin", "/tmp/x/rb.bin" is "/tmp/x/line0_rb.bin".
std::string EFuseRbfName(const SharedDefs::ParaArgs& args);

// "" when the folder of the file name (the current folder for a bare name)
// is a folder, else "the folder <folder> does not exist" or "<folder> is
// not a folder".
std::string ReadBackFolderProblem(const std::string& name);

} // namespace LoaderCalls
