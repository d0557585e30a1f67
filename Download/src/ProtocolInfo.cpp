/*
 * Holds the transfer counters and the values a reply hands on. Reset zeroes them for a new image,
 * UpdateRemain lowers Remain by the last block's length, and DumpAll logs command, reply and
 * record together.
 */
#include "Download/ProtocolInfo.h"

#include "DldLog.h"
#include "Download/ProtocolCmd.h"
#include "Download/ProtocolRsp.h"

namespace Download {

void ProtocolInfo::Reset() {
    CurDownCmdSequence = 0;
    CurOtherCmdSequence = 0;
    BufferLen = 0;
    CurImageId = 0;
    CurLen = 0;
    Remain = 0;
    ReadBackData.reset();
}

void ProtocolInfo::UpdateRemain(const ProtocolCmd& cmd) { Remain -= cmd.Lenth; }

void ProtocolInfo::Dump() const { ModLogOf(ModName).log("ProtocolInfo Dump:"); }

// cmd is not const because its Dump rebuilds the frame and sets FCS.
void DumpAll(const std::string& modName, const SharedDefs::SerialPort& ser, ProtocolCmd& cmd,
             const ProtocolRsp& rsp, const ProtocolInfo& info) {
    ModLogOf(modName).log("DumpAll:");
    cmd.Dump(ser);
    rsp.Dump();
    info.Dump();
}

} // namespace Download
