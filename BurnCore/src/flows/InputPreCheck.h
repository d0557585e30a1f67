#pragma once
// What the single operations check before the connect, so that a slip is
// refused with no reset and no agent sent rather than after the agent
// download or half way: the eFuse image of an eFuse burn, the range of a
// flash erase, the data file of a memory write, the read-back file of every
// read. A refusal logs one line "input check: ..." naming the file or the
// range and answers a code; the loader operations keep their own checks.
#include "FlowLine.h"

namespace BurnCore::Flows {

// args.efusebin: a regular readable file of exactly one eFuse image.
int PreCheckEFuseBurn(FlowLine& line, const SharedDefs::ParaArgs& args);
// [args.memaddr, + args.memlen) inside one flash window.
int PreCheckFlashErase(FlowLine& line, const SharedDefs::ParaArgs& args);
// args.memwrf, when named: a regular readable file no longer than the
// memory write can carry from args.memaddr.
int PreCheckMemWrite(FlowLine& line, const SharedDefs::ParaArgs& args);
// The read-back file of a memory, external storage, flash UUID or eFuse
// read: a name the read can write (LoaderCalls::CheckReadBackFile). A memory
// read by 64 KB blocks: its range inside one flash window as well.
int PreCheckMemRead(FlowLine& line, const SharedDefs::ParaArgs& args);
int PreCheckExtStorRead(FlowLine& line, const SharedDefs::ParaArgs& args);
int PreCheckUuidRead(FlowLine& line, const SharedDefs::ParaArgs& args);
int PreCheckEFuseRead(FlowLine& line, const SharedDefs::ParaArgs& args);

} // namespace BurnCore::Flows
