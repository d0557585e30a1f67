#pragma once
// Working copies of the loaded parameter record, one per host command, and
// the moves of the host's per-call fields onto them. A working copy shares
// nothing mutable with the loaded record or with any other copy; the host's
// record objects moved onto it (tRgMdSynCtl, tQueryAgDld, tRst2DldInfo,
// tLdCallPara) are the very same objects the host holds.
#include <memory>

#include "BurnCore/ToolSetup.h"
#include "setup/ImageSet.h"
#include "SharedDefs/ParaArgs.h"

namespace BurnCore {

struct ArgsCopy {
    std::shared_ptr<SharedDefs::ParaArgs> args; // null before the first hand-over
    bool loaded = false;                        // false also after a failed load
    ImageListsPtr images;                       // the image set installed with the record
};

// A working copy of the loaded record (SharedDefs::Clone with the
// configuration records copied too) and the image set beside it, both taken
// under the global lock (so it waits for a reload in progress and never pairs
// a record with another load's images). Never fails: no record gives a null
// copy.
ArgsCopy GetCopyFromPLArgs();

// The working copy of a command: 0 and a copy of a loaded record, or
// SharedDefs::ParameterError (logged) before the first load or after a load
// that failed, when out stays null: a half-loaded record serves no command.
// images, when given, receives the image set taken with the copy.
int GetDevCopyFromPLArgs(std::shared_ptr<SharedDefs::ParaArgs>& out, ImageListsPtr* images = nullptr);

// "loadpara": the host's load-step record, or a new internal-empty one.
void GetCopyFromLdCallArgs(SharedDefs::ParaArgs& args, const SharedDefs::CmdArgs& cmdargs);
// Lays reset, cli_port, snd_ass_cli_port, cli_flag, skipconnect, erasetype,
// mului_norecovery, tRgMdSynCtl, tQueryAgDld and tRst2DldInfo over args,
// each only when the host set it.
void GetCopyFromCmdArgs(SharedDefs::ParaArgs& args, const SharedDefs::CmdArgs& cmdargs);
// "termode": the termination-mode value when the host set it.
void GetCopyFrTermMdCmdArgs(SharedDefs::ParaArgs& args, const SharedDefs::CmdArgs& cmdargs);
// After a load: hands the host a copy of the run-parameter tree.
void GetCopyToLoadParaCmdArgs(const SharedDefs::ParaArgs& args, SharedDefs::CmdArgs& cmdargs);

// 0 when the host's opt_stor_str is "cp_flash" and the configuration has CP
// flash, else SharedDefs::OptStorNotSupErr.
int GetOptStorSup(const SharedDefs::ParaArgs& args, const SharedDefs::CmdArgs& cmdargs);
// ChkTermMdSupFrCmdArg is the host's (BurnCore/ToolSetup.h).

} // namespace BurnCore
