#pragma once
// The main component's front to configuration loading: hands a freshly
// loaded parameter record, together with the image set built from it, to the
// production line under the global lock, and guards that hand-over while
// lines run.
//
// A reload is refused while a line runs a command, unless the host asked for
// an asynchronous reload (args.mului_async_load_en == 1) and the new
// configuration is unchanged or changes only the ports of idle lines. A
// refused or failed asynchronous reload changes nothing that lines see (the
// loaded record, the image set, the shared flash-layout values, download
// states).
//
// A synchronous load that fails still becomes the loaded record (the host
// gets its code), but marked not loaded: every command that works on the
// loaded record refuses with ParameterError until a load succeeds (see
// GetDevCopyFromPLArgs).
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "BurnCore/ToolSetup.h"
#include "SharedDefs/ParaArgs.h"

namespace BurnCore {

// "loadpara": the hand-over, inside the load step (setup/LoadStep.h). On a
// successful load it also builds the image set from args and installs record
// and set together, in the same hold of the global lock. Returns 0,
// LineBusyError, UnknownExceptError, the load's code, or the build's code (ParameterError when the build raised). The
// caller must not change args afterwards: it is the loaded record.
int LoadParaToArgs(const std::shared_ptr<SharedDefs::ParaArgs>& args);

// The asynchronous reload, run by LoadParaToArgs with the global lock held
// while a line is busy. cfgRead, when given, is set as the load step's load
// sets it (setup/LoadStep.h).
int LoadParaToArgs_MuluiAsynLoad(const std::shared_ptr<SharedDefs::ParaArgs>& args, std::string* cfgRead = nullptr);

// 1 when args (just loaded) differs in its digest from the loaded record.
int IsLoadedParaChange(const SharedDefs::ParaArgs& args);
// 1 when the change of args may not be taken over now: something other than
// a line port changed, a busy line's port changed, or the test failed.
int ChkConfParaChgForbid(const SharedDefs::ParaArgs& args);

// Forwards to the configuration component. PreLoadConstPara is "preldpara"
// on the host's call record itself: its cfgfile becomes the current top
// configuration file. No lock is taken.
int PreLoadConstPara(SharedDefs::CmdArgs& cmdargs);
int SetTopCfgFile(const std::optional<std::string>& cfgfile);
// The host's front end holds the global lock around this one.
int RegenCfgFile(SharedDefs::ParaArgs& args);
// do_init and do_LoadParaToArg are the host's (BurnCore/ToolSetup.h).

} // namespace BurnCore
