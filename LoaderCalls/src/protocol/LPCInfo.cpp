/*
 * LPCInfo's dump writes only a header line; DumpAll writes its own header, then the command, reply
 * and info dumps in that order.
 */
#include "LoaderCalls/LPCInfo.h"

#include "Journal/LogMgr.h"
#include "LoaderCalls/LPCCmd.h"
#include "LoaderCalls/LPCRsp.h"

namespace LoaderCalls {

void LPCInfo::Dump() const { Journal::LogMgr::Instance().ModLog(ModName).log("LPCInfo Dump:"); }

void DumpAll(const std::string& ModName, LPCCmd& Cmd, const LPCRsp& Rsp, const LPCInfo& Info) {
    Journal::LogMgr::Instance().ModLog(ModName).log("DumpAll:");
    Cmd.Dump();
    Rsp.Dump();
    Info.Dump();
}

} // namespace LoaderCalls
