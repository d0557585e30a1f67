#pragma once
// Rewriting the top configuration file for a package run: product selection
// generation in the product selection phase, forward or backward
// regeneration in the post-extract phase. Every rewrite goes through a
// temporary file beside the top configuration file, so the file is never
// left half written.
#include "SetupArgs/RegenCtl.h"
#include "SharedDefs/ParaArgs.h"

namespace SetupArgs {

// The "rgcfgfile" entry: runs the generator of the controller's open phase
// and marks the phase finished. ctl forwards to args.tRgMdSynCtl; null when
// the record carries no controller. 0, ParameterError for a refused call,
// FileNotExistErr, or the generator's code. File system and parser failures
// are thrown (the command entry turns them into LineExceptError).
int RegenCfgFile(SharedDefs::ParaArgs& args, RegenCtl* ctl);

// Rewrites package flex sections 0 to 3 of the top configuration file with
// fixed demonstration values after keeping a ".org.back" copy beside it.
// 0 or FileNotExistErr.
int FwdGenCfgDemoTest(SharedDefs::ParaArgs& args);

} // namespace SetupArgs
